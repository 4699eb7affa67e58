// The envelope graph's curve: painting a 1000-point envelope into a
// 1000-pixel field against evaluating the same samples with GetIncreasing
// and issuing the same line calls directly. The graph is not interactive
// and does not fill, so both sides draw only the curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "../ZAlternated.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "support/ZFlatTestStyle.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "support/ZGraphEditorTest.h"

namespace ZEnvelopeGraphBench {
namespace {

constexpr int FieldWidth = 1000, FieldHeight = 300, Points = 1000;

struct Scene {
  Scene() {
    Frame.Create({FieldWidth + 20, FieldHeight + 20});
    Drawer.Target = &Frame;
    ZEditorField(Host.Editor);
    ZEnvelope& e = *Graph.GetEnvelope();
    for (int i = 0; i < Points; ++i) {
      auto* p = new ZEnvelopeItem(double(i) / (Points - 1), 0.5 + 0.4 * std::sin(i * 0.37), 0.3 * std::cos(i * 0.11));
      p->type = uint32(i % 6);
      e.AddItem(p);
    }
    e.RepairFull();
    Graph.Color = ZColor(250, 200, 0, 255);  // drawn at alpha 200, as the anchor draws
    Graph.SetFlag(ZGraph::Interactive, false);
    Graph.Flags &= uint8(~ZEnvelopeGraph::FillCurve);
    Host.Editor.AddGraph(Graph, 1);
    Graph.Zoomed(Host.Editor);
    Computer.Initialize(e, 1, 1);
    Samples.resize(FieldWidth);
  }
  static void ZEditorField(ZGraphEditor& editor) {
    editor.Field = ZRectT<int>(10, 10, 10 + FieldWidth - 1, 10 + FieldHeight - 1);
    editor.FieldFrame = ZRectT<int>(8, 8, 12 + FieldWidth - 1, 12 + FieldHeight - 1);
    editor.OverlayRect = editor.FieldFrame;
  }
  // The anchor: the samples of the field's columns, then per segment the
  // line runs the painting makes.
  void Direct() {
    const ZRectT<int>& f = Host.Editor.Field;
    const double left = Graph.PixelToX(f.left), right = Graph.PixelToX(f.right);
    Computer.GetIncreasing(Samples.data(), left, (right - left) / FieldWidth, FieldWidth);
    const ZEnvelope& e = *Graph.GetEnvelope();
    ZLineParams line;
    line.Color = Colour;
    line.Width = 2;
    for (int i = 0; i + 1 < e.GetCount(); ++i) {
      const int xs = int(std::floor(Graph.XToPixel(e.GetItem(i).x) + 0.5));
      const int xe = int(std::floor(Graph.XToPixel(e.GetItem(i + 1).x) + 0.5));
      const int a = std::max(xs, f.left), b = std::min(xe, f.right);
      for (int x = a; x <= b; ++x) Drawer.LineToF(ZVector2DT<double>(x, Graph.YToPixel(Samples[x - f.left])), line);
      Drawer.LineFinish();
    }
  }

  ZGraphEditorHost Host;
  ZEnvelopeGraph Graph;
  ZEnvelopeComputer Computer;
  std::vector<double> Samples;
  ZBitmap Frame;
  ZFlatTestStyle Style;
  // The style gives the graph its opaque shape colour.
  ZDrawerUsingStyle<ZDrawerToZBitmap> Drawer{nullptr, ZControlState::Set(), &Style};
  ZColor Colour = ZColor(250, 200, 0, 200);
};

void BM_EnvelopeGraphPaintVsDirectCurve(benchmark::State& state) {
  Scene s;
  // Both sides must draw the same picture, or the ratio means nothing.
  const auto picture = [&](auto draw) {
    s.Frame.Fill(ZColor(0, 0, 0, 0));
    draw();
    return std::vector<ZColor>(s.Frame.GetPixels(), s.Frame.GetPixels() + s.Frame.GetWidth() * s.Frame.GetHeight());
  };
  if (picture([&] { s.Graph.Paint(s.Host.Editor, s.Drawer); }) != picture([&] { s.Direct(); })) {
    state.SkipWithError("the two sides draw different pictures");
    return;
  }
  ZAlternatedRun(
      state, [&] { s.Graph.Paint(s.Host.Editor, s.Drawer); }, [&] { s.Direct(); }, 10, "direct");
}
BENCHMARK(BM_EnvelopeGraphPaintVsDirectCurve)->Iterations(60);

}  // namespace
}  // namespace ZEnvelopeGraphBench
