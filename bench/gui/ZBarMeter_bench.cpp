// A vertical level bar with two ranges (a level and a held-top hair line)
// painted onto the bitmap drawer, beside the same fills made directly on a
// drawer of the same bitmap: what the bar adds over its drawing. Solid
// bars, and a bar of three-pixel gradient segments. Each round paints 10 000
// times per side, the sides alternating; medians in nanoseconds per paint.
#include <benchmark/benchmark.h>

#include <vector>

#include "../ZAlternated.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/meters/ZBarMeter.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"

namespace ZBarMeterBench {

using R = ZRectT<int>;

// The bar's fills, written down once for the direct side.
struct Fill {
  R Rect;
  ZColor First, Second;
  int Gradient;  // 0 solid, else the orientation
};

class Recording : public ZDrawerUsingStyle<ZDrawerToZBitmap> {
public:
  using ZDrawerUsingStyle<ZDrawerToZBitmap>::ZDrawerUsingStyle;
  void FillRectangle(R rect, ZColor colour, ZColorOp::Enum op) override {
    if (Into && !InGradient) Into->push_back({rect, colour, colour, 0});
    ZDrawerUsingStyle<ZDrawerToZBitmap>::FillRectangle(rect, colour, op);
  }
  void FillRectangleGradient(R rect, ZColor first, ZColor second, ZOrientation::Enum orientation,
                             ZColorOp::Enum op) override {
    if (Into) Into->push_back({rect, first, second, int(orientation)});
    // The gradient's own strips are its business, not the bar's calls.
    InGradient = true;
    ZDrawerUsingStyle<ZDrawerToZBitmap>::FillRectangleGradient(rect, first, second, orientation, op);
    InGradient = false;
  }
  std::vector<Fill>* Into = nullptr;
  bool InGradient = false;
};

void Run(benchmark::State& state, int lineSize) {
  ZWindowsModule module;
  ZFlatTestStyle style;
  ZControl window(module.GetRootControl(), ZStringT<60>("W"));
  window.Style = &style;
  auto* bar = new ZBarMeter(window, ZStringT<60>("bar"), 0, 0, ZStdFont::Small, 40, 16);
  bar->Size = ZVector2DT<int>(16, 200);
  bar->ClientRect = R(0, 0, 15, 199);
  bar->LineSize = lineSize;
  ZBarMeter::Range2Colors level, top;
  level.OwnTo = 0.7;
  top.OwnFrom = 0.93;
  top.OwnTo = 0.93 + 1e-5;
  top.Split = 0.9;
  bar->Ranges.Add(&level);
  bar->Ranges.Add(&top);

  ZBitmap frame;
  frame.Create({16, 200});
  Recording drawer(bar, ZControlState::Set(), &style);
  drawer.Target = &frame;
  std::vector<Fill> fills;
  drawer.Into = &fills;
  bar->Paint(drawer);
  drawer.Into = nullptr;

  ZDrawerToZBitmap direct(&frame);
  auto ours = [&] { bar->Paint(drawer); };
  auto anchor = [&] {
    for (const Fill& f : fills) {
      if (f.Gradient)
        direct.FillRectangleGradient(f.Rect, f.First, f.Second, ZOrientation::Enum(f.Gradient), ZColorOp::AlphaBlend);
      else
        direct.FillRectangle(f.Rect, f.First, ZColorOp::AlphaBlend);
    }
  };
  ZAlternatedRun(state, ours, anchor, 10000, "fills");
  state.counters["fills_per_paint"] = double(fills.size());
  window.DestroyControls(0);
}

void BM_BarMeterSolidAgainstItsFills(benchmark::State& state) { Run(state, 0); }
void BM_BarMeterThreePixelSegmentsAgainstItsFills(benchmark::State& state) { Run(state, 3); }

BENCHMARK(BM_BarMeterSolidAgainstItsFills)->Iterations(15);
BENCHMARK(BM_BarMeterThreePixelSegmentsAgainstItsFills)->Iterations(15);

}  // namespace ZBarMeterBench
