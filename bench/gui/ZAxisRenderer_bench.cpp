// Laying out an unzoomed ten-second time axis (an entry per millisecond,
// labels every 100 ms) against measuring the same level-0 labels with the
// same drawer in a plain loop: what the layout adds to the measuring it
// cannot avoid. Both sides alternate in one run (medians, machine load in
// the label).
#include <benchmark/benchmark.h>

#include <vector>

#include "../ZAlternated.h"
#include "ZBenchDrawing.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"
#include "gui/graphs/ZAxisRenderer.h"

namespace ZAxisRendererBench {
namespace {

using namespace ZBenchDrawing;

// Roboto at 11 pixels for every standard font.
class LabelDrawer : public ZDrawerToZBitmap {
public:
  explicit LabelDrawer(ZBitmap* target) : ZDrawerToZBitmap(target) {
    ZFontStyle s;
    s.Family = ZStringT<60>("Roboto");
    s.Height = -11;
    Face.Load(s);
  }
  ~LabelDrawer() override { Face.Clear(); }
  ZFont* GetFont(ZStdFont::Enum) override { return &Face; }
  ZFont Face;
};

void BM_TimeAxisProcessAgainstMeasuringItsLabels(benchmark::State& state) {
  Fonts fonts;
  ZBitmap frame;
  frame.Create(V(600, 20));
  LabelDrawer drawer(&frame);
  ZAxisRendererTimeMS axis;
  axis.Initialize(0, 10, 0.1, ZAxisRendererTimeMS::UseTo);
  std::vector<ZContent> labels;
  for (int i = 0; i < axis.Labels.GetCount(); ++i)
    if (axis.Labels.Get(i).ZoomLevel == 0) labels.push_back(axis.Labels.Get(i).Content);
  const ZAxisRenderer::Params params;
  auto process = [&] {
    ZAxisRenderer::Result result;
    benchmark::DoNotOptimize(axis.Process(drawer, R(40, 0, 599, 19), ZOrientation::Horizontal, result, params, 0, 1,
                                          ZStdFont::Enum(-1)));
  };
  auto measure = [&] {
    int sum = 0;
    for (const ZContent& c : labels) {
      int w = 0, h = 0;
      c.GetSize(drawer, w, h);
      sum += w;
    }
    benchmark::DoNotOptimize(sum);
  };
  ZAlternatedRun(state, process, measure, 20, "measure");
  state.counters["labels"] = double(labels.size());
  state.counters["entries"] = axis.Labels.GetCount();
}
BENCHMARK(BM_TimeAxisProcessAgainstMeasuringItsLabels)->Iterations(200);

}  // namespace
}  // namespace ZAxisRendererBench
