// The oscillator viewer's paint at 800 pixels wide against the render of
// the same settings alone, which every paint makes: what the viewer adds
// (the read per column, the area, the curve, the centre line) is the
// difference.
#include <benchmark/benchmark.h>

#include <vector>

#include "../ZAlternated.h"
#include "dsp/ZGraphColors.h"
#include "dsp/ZOscillator.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/shapes/ZOscillatorViewer.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// The height the oscillator editor gives its viewer at least.
constexpr int ViewerBenchWidth = 800, ViewerBenchHeight = 170;

class ViewerShapeColourDrawer : public ZDrawerToZBitmap {
public:
  using ZDrawerToZBitmap::ZDrawerToZBitmap;
  ZColor GetColor(ZStdColor::Enum) override { return ZColor(230, 230, 230, 255); }
  int ConvertStandardX(int v) override { return v; }
};

// A saw with a little smoothing and the highlight line: the render path
// an edited shape takes.
struct ViewerScene {
  ViewerScene() {
    oscillator.EditedNormal.Value = 12.5;
    oscillator.EditedNormal.Smoothness = 0.1;
    oscillator.HighlightPosition = 0.3;
    viewer = new ZOscillatorViewer(window, ZStringT<60>("Viewer"), oscillator);  // owned by the window
    viewer->ClientRect = ZRectT<int>(0, 0, ViewerBenchWidth - 1, ViewerBenchHeight - 1);
    frame.Create({ViewerBenchWidth, ViewerBenchHeight});
  }
  ZWindowsModule module;
  ZControl window{module.GetRootControl(), ZStringT<60>("W")};
  ZOscillator oscillator;
  ZOscillatorViewer* viewer = nullptr;
  ZBitmap frame;
  ViewerShapeColourDrawer drawer{&frame};
  std::vector<float> table = std::vector<float>(ZOscillator::TableSize);
};

void BM_OscillatorViewerPaintVsRenderEdited(benchmark::State& state) {
  ViewerScene s;
  ZAlternatedRun(
      state, [&] { s.viewer->Paint(s.drawer); }, [&] { s.oscillator.RenderEdited(s.table.data()); }, 10, "render");
}
BENCHMARK(BM_OscillatorViewerPaintVsRenderEdited)->Iterations(40);

// The same paint against the render followed by the drawer calls the
// paint makes, sent directly with the points of the first paint: what the
// viewer itself adds (the read per column, the point list).
void BM_OscillatorViewerPaintVsRenderAndDrawerCalls(benchmark::State& state) {
  ViewerScene s;
  s.viewer->Paint(s.drawer);
  ZPolygonT<ZVector2DT<double> > points = s.viewer->Points;
  const ZColor c = s.drawer.GetColor(ZStdColor::Shape);
  ZLineParams centre;
  centre.Color = ZColor(c.R, c.G, c.B, 80);
  ZLineParams curve;
  curve.Color = ZColor(c.R, c.G, c.B, 200);
  curve.Width = 3;
  const ZColor fill(c.R, c.G, c.B, 100);
  const int mid = (ViewerBenchHeight - 1) / 2, x = 5 + int(0.3 * (ViewerBenchWidth - 10) + 0.5);
  const auto direct = [&] {
    s.drawer.Line(ZVector2DT<int>(5, mid), ZVector2DT<int>(ViewerBenchWidth - 6, mid), centre);
    s.oscillator.RenderEdited(s.table.data());
    ZGraphColorsConstant colours(fill, fill);
    s.drawer.PaintHorizontalGraph(points, mid, colours, ZColorOp::AlphaBlend, ZVector2DT<int>(0, 0));
    s.drawer.PaintHorizontalPolyLine(points, curve, ZVector2DT<int>(0, 0));
    s.drawer.FillRectangle(ZRectT<int>(x, 1, x, ViewerBenchHeight - 2), ZColor(c.R, c.G, c.B, 78), ZColorOp::AlphaBlend);
  };
  ZAlternatedRun(state, [&] { s.viewer->Paint(s.drawer); }, direct, 10, "render_and_calls");
}
BENCHMARK(BM_OscillatorViewerPaintVsRenderAndDrawerCalls)->Iterations(40);

}  // namespace
