// The skinned controls' painting beside the drawer calls it is made of, on
// the same drawer and input, the two sides alternating in one run:
//  - a strip knob's paint against the StretchBltWithCorners call it makes
//    (the frame of its ratio, corners, GuiScale 1.5 into 96 x 96);
//  - StretchBltWithCornersSubSampled against StretchBltWithCorners with the
//    corner and factor it computes;
//  - a unit display's paint (panel, highlight, text), in microseconds.
// Each pair reports the medians of rounds of Batch calls per side and their
// ratio, with the machine's load average. Run pinned to one core:
//   taskset -c 2 build/release/bench/bench_editor
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/ZCustomKnob.h"
#include "editor/ZCustomUnitDisplay.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"
#include "gui/values/ZValue.h"
#include "plugin/ZParameter.h"
#include "../gui/ZBenchPairs.h"
#include "ZEditorBenchScene.h"

namespace {

using namespace ZBenchPairs;
constexpr int Batch = 200, Rounds = 41;

class BenchValue : public ZValue {
public:
  bool SetDefault() override { return false; }
  ZStringT<60> GetText_() const override { return ZStringT<60>("-3.5 dB"); }
  bool SetText_(const ZStringT<60>&) override { return false; }
  void EnsureRange() override {}
  bool UpDown(int, int) override { return false; }
  bool Increase(int) override { return false; }
  double GetRatio() const override { return 0.37; }
  bool SetRatio(double) override { return false; }
  ZStringT<60> GetRatioText(double) const override { return GetText_(); }
  double ParseRatioText(const ZStringT<60>&) const override { return 0; }
  double GetOrigin() const override { return 0.5; }
  int GetAvailableValueCount() const override { return 0; }
};

class BenchParameter : public ZParameter {
public:
  BenchValue Value;
  ZValue* GetValue() override { return &Value; }
  ZStringT<60> GetParameterValueText() override { return Value.GetText_(); }
};

using Scene = ZEditorBenchScene<BenchValue>;

double LoadAverage() {
  std::ifstream file("/proc/loadavg");
  double load = -1;
  file >> load;
  return load;
}

template <class A, class B>
void Pair(benchmark::State& state, A&& a, B&& b) {
  std::vector<double> ta, tb;
  for (auto _ : state) {
    ta.clear();
    tb.clear();
    for (int r = 0; r < Rounds; ++r) {
      const auto t0 = Clock::now();
      for (int i = 0; i < Batch; ++i) a();
      const auto t1 = Clock::now();
      for (int i = 0; i < Batch; ++i) b();
      const auto t2 = Clock::now();
      ta.push_back(Milliseconds(t1 - t0) * 1000.0 / Batch);
      tb.push_back(Milliseconds(t2 - t1) * 1000.0 / Batch);
    }
  }
  state.counters["control_us"] = Median(ta);
  state.counters["direct_us"] = Median(tb);
  state.counters["ratio"] = Median(ta) / Median(tb);
  state.counters["load"] = LoadAverage();
}

void BM_KnobPaintAgainstItsBlit(benchmark::State& state) {
  Scene s({"knob", "knob2", "panel"});
  ZCustomKnob knob(s.Window, ZStringT<60>("K"), &s.Value, 0);
  knob.LoadCustomDefinition(s.Element({{"image", "knob"}, {"corner", "8,8"}}), &s.Repository);
  knob.Size = ZVector2DT<int>(96, 96);
  knob.GuiScale = ZVector2DT<double>(1.5, 1.5);
  ZBitmap& bitmap = *knob.Image.GetBitmap(96, 0);
  const int fh = bitmap.GetHeight() / knob.FrameCount;
  const int frame = ZCustomRound((knob.FrameCount - 1) * s.Value.GetRatioVisual());
  const ZRectT<int> source(0, frame * fh, bitmap.GetWidth() - 1, frame * fh + fh - 1), dest(0, 0, 95, 95);
  Pair(
      state, [&] { knob.PaintBackground(s.Drawer); },
      [&] {
        s.Drawer.StretchBltWithCorners(dest, bitmap, source, knob.Corner, 0, 0, 0, 255, ZColorOp::AlphaBlend, 1.5);
      });
}
BENCHMARK(BM_KnobPaintAgainstItsBlit)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SubSampledAgainstCorners(benchmark::State& state) {
  Scene s({"knob", "knob2", "panel"});
  ZBitmapSet set;
  set.LoadGlobal(ZStringT<60>("knob"), &s.Repository, ZColorizationSettings(), ZStringT<60>());
  ZBitmap& small = *set.GetBitmap(32, 0);  // the 32-wide variant of a 64-wide nominal strip
  const ZVector2DT<int> nominal(64, 1280), corner(8, 8);
  const ZRectT<int> dest(0, 0, 95, 95), whole(0, 0, small.GetWidth() - 1, small.GetHeight() - 1);
  const double ratio = 64.0 / small.GetWidth();
  const ZVector2DT<int> inBitmap(corner.x * small.GetWidth() / nominal.x, corner.y * small.GetHeight() / nominal.y);
  Pair(
      state,
      [&] { s.Drawer.StretchBltWithCornersSubSampled(dest, small, nominal, corner, 255, ZColorOp::AlphaBlend, 1.5); },
      [&] {
        s.Drawer.StretchBltWithCorners(dest, small, whole, inBitmap, 0, 0, 0, 255, ZColorOp::AlphaBlend, 1.5 * ratio);
      });
}
BENCHMARK(BM_SubSampledAgainstCorners)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UnitDisplayPaint(benchmark::State& state) {
  ZFont::Init();
  Scene s({"knob", "knob2", "panel"});
  BenchParameter parameter;
  ZCustomUnitDisplay display(s.Window, ZStringT<60>("U"), parameter);
  display.LoadCustomDefinition(s.Element({{"image", "panel"}, {"corner", "6,6"}, {"hl", "1"}, {"hlround", "4"},
                                          {"size", "120,30"}, {"color", "FFFFFFFF"}, {"fontheight", "14"}}),
                               &s.Repository);
  bool painted = true;
  try {
    display.PaintBackground(s.Drawer);
  } catch (const ZException&) {
    painted = false;  // no font installed: the text part is left out
  }
  std::vector<double> t;
  for (auto _ : state) {
    for (int r = 0; r < Rounds; ++r) {
      const auto t0 = Clock::now();
      for (int i = 0; i < Batch; ++i) {
        try {
          display.PaintBackground(s.Drawer);
        } catch (const ZException&) {
        }
      }
      t.push_back(Milliseconds(Clock::now() - t0) * 1000.0 / Batch);
    }
  }
  state.counters["paint_us"] = Median(t);
  state.counters["with_text"] = painted ? 1 : 0;
  state.counters["load"] = LoadAverage();
  ZFont::Close();
}
BENCHMARK(BM_UnitDisplayPaint)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
