// The oscillator viewer's paint at 800 pixels wide against the render of
// the same settings alone, which every paint makes: what the viewer adds
// (the read per column, the area, the curve, the centre line) is the
// difference.
#include <benchmark/benchmark.h>

#include <vector>

#include "../ZAlternated.h"
#include "dsp/ZOscillator.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/shapes/ZOscillatorViewer.h"
#include "gui/style/ZWindowsModule.h"

namespace {

constexpr int ViewerWidth = 800, ViewerHeight = 200;

class ShapeColourDrawer : public ZDrawerToZBitmap {
public:
  using ZDrawerToZBitmap::ZDrawerToZBitmap;
  ZColor GetColor(ZStdColor::Enum) override { return ZColor(230, 230, 230, 255); }
  int ConvertStandardX(int v) override { return v; }
};

// A saw with a little smoothing and the highlight line: the render path
// an edited shape takes.
void BM_OscillatorViewerPaintVsRenderEdited(benchmark::State& state) {
  ZWindowsModule module;
  ZControl window(module.GetRootControl(), ZStringT<60>("W"));
  ZOscillator oscillator;
  oscillator.EditedNormal.Value = 12.5;
  oscillator.EditedNormal.Smoothness = 0.1;
  oscillator.HighlightPosition = 0.3;
  auto* viewer = new ZOscillatorViewer(window, ZStringT<60>("Viewer"), oscillator);  // owned by the window
  viewer->ClientRect = ZRectT<int>(0, 0, ViewerWidth - 1, ViewerHeight - 1);
  ZBitmap frame;
  frame.Create({ViewerWidth, ViewerHeight});
  ShapeColourDrawer drawer(&frame);
  std::vector<float> table(ZOscillator::TableSize);
  ZAlternatedRun(
      state, [&] { viewer->Paint(drawer); }, [&] { oscillator.RenderEdited(table.data()); }, 10, "render");
}
BENCHMARK(BM_OscillatorViewerPaintVsRenderEdited)->Iterations(40);

}  // namespace
