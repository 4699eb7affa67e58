// The skinned slider's paint beside the five drawer calls it is made of
// (nine-slice background, value-span fill, clipped highlight, shadow and
// handle), issued directly with the rectangles, bitmaps and opacities the
// slider computes, on the same drawer; the two sides alternate in one run
// (thread CPU time, medians of the rounds, ratio and load in the output).
// Then a rectangle-mode switch of eight states, in microseconds. Run pinned
// to one core:
//   taskset -c 2 build/release/bench/bench_editor --benchmark_filter='Slider|Switch'
#include <benchmark/benchmark.h>

#include <vector>

#include "../ZAlternated.h"
#include "ZEditorBenchScene.h"
#include "editor/ZCustomSlider.h"
#include "editor/ZCustomSwitch.h"
#include "gui/values/ZValue.h"

namespace {

// A value with fixed answers, so what a paint costs depends on the control and not on the value's
// own parsing or formatting.
class SliderValue : public ZValue {
public:
  // The direct side of the slider benchmark repeats this ratio and the origin 0.1 as literals in
  // its GetSpan call, so a change here has to be made there too, or the two sides fill different
  // spans.
  double Ratio = 0.62;
  bool SetDefault() override { return false; }
  ZStringT<60> GetText_() const override { return ZStringT<60>("62 %"); }
  bool SetText_(const ZStringT<60>&) override { return false; }
  void EnsureRange() override {}
  bool UpDown(int, int) override { return false; }
  bool Increase(int) override { return false; }
  double GetRatio() const override { return Ratio; }
  // Stores the ratio without clamping and reports true even when it is unchanged.
  bool SetRatio(double r) override {
    Ratio = r;
    return true;
  }
  ZStringT<60> GetRatioText(double) const override { return GetText_(); }
  double ParseRatioText(const ZStringT<60>&) const override { return 0; }
  double GetOrigin() const override { return 0.1; }
  int GetAvailableValueCount() const override { return 0; }
};

using SliderScene = ZEditorBenchScene<SliderValue>;

void BM_SliderPaintAgainstItsFiveBlits(benchmark::State& state) {
  SliderScene s({"handle", "shadow", "track", "trackhl"});
  // Declared after the scene, so it is destroyed first, while the window, value and repository it
  // was given still exist.
  ZCustomSlider slider(s.Window, ZStringT<60>("S"), &s.Value, 0);
  slider.LoadCustomDefinition(s.Element({{"image", "handle"},
                                         {"imageshadow", "shadow"},
                                         {"imagebg", "track"},
                                         {"imagehighlight", "trackhl"},
                                         {"bgcorner", "3,3"},
                                         {"start", "4"},
                                         {"color", "FF000060"}}),
                              &s.Repository);
  slider.GuiScale = ZVector2DT<double>(2, 2);
  // Scale and size come before the geometry queries below. 40 x 200 at scale 2 gives the nominal
  // 20 x 100 passed as nominalBg, and the 20 * 2.0 = 40 used to pick the bitmaps.
  slider.Size = ZVector2DT<int>(40, 200);
  // What the slider computes, once.
  const ZRectT<int> R = slider.GetBackgroundRect();
  ZBitmap& bg = *slider.ImageBg.GetBitmap(ZCustomRound(20 * 2.0), 0);
  ZBitmap& hl = *slider.ImageHighlight.GetBitmap(ZCustomRound(20 * 2.0), 0);
  const ZRectT<double> H = slider.GetSliderRect();
  // The handle rectangle has fractional edges, so its width is a plain difference, without the + 1
  // an inclusive integer rectangle needs.
  const int width = ZCustomRound(H.right - H.left);
  ZBitmap& shadow = *slider.ImageShadow.GetBitmap(width, 1);
  ZBitmap& handle = *slider.Image.GetBitmap(width, 1);
  const ZVector2DT<int> nominalBg(20, 100), corner(3, 3);
  // Draws the background once before timing, because GetSpan needs the factor this call returns.
  const double f = s.Drawer.StretchBltWithCornersSubSampled(R, bg, nominalBg, corner, 255, ZColorOp::AlphaBlend, 2);
  const ZRectT<int> span = slider.GetSpan(R, 0.1, 0.62, f);
  // The definition's alpha 0x60 scaled by full opacity: (97 * 255) >> 8 = 96, which is 0x60 again.
  const ZColor fill(255, 0, 0, uint8(((0x60 + 1) * 255) >> 8));
  // Integer rectangles include their right and bottom edges: a bitmap 40 wide spans 0 to 39.
  const auto whole = [](const ZBitmap& b) { return ZRectT<int>(0, 0, b.GetWidth() - 1, b.GetHeight() - 1); };
  ZAlternatedRun(
      state, [&] { slider.PaintBackground(s.Drawer); },
      [&] {
        s.Drawer.StretchBltWithCornersSubSampled(R, bg, nominalBg, corner, 255, ZColorOp::AlphaBlend, 2);
        s.Drawer.FillRectangle(span, fill, ZColorOp::AlphaBlend);
        {
          // The clip lasts only to the end of this block, so the shadow and handle that follow are
          // not cut to the span.
          ZClipRect clip(s.Drawer, span, 1);
          if (!clip.Empty)
            s.Drawer.StretchBltWithCornersSubSampled(R, hl, nominalBg, corner, 255, ZColorOp::AlphaBlend, 2);
        }
        // The shadow goes down at half opacity before the handle, which uses the same rectangle
        // and must end up on top.
        s.Drawer.StretchBltF(H, shadow, whole(shadow), 128, ZColorOp::AlphaBlend);
        s.Drawer.StretchBltF(H, handle, whole(handle), 255, ZColorOp::AlphaBlend);
      },
      50, "direct");
}
BENCHMARK(BM_SliderPaintAgainstItsFiveBlits)->Iterations(101)->Unit(benchmark::kMicrosecond);

void BM_SwitchRectangleModeEightStates(benchmark::State& state) {
  SliderScene s({"handle"});
  ZCustomSwitch control(s.Window, ZStringT<60>("W"), &s.Value, 0);
  control.LoadCustomDefinition(s.Element({{"size", "240,24"},
                                          {"count", "8"},
                                          {"rectenable", "1"},
                                          {"rectcolor0", "4080FFFF"},
                                          {"rectcolor1", "FFC020FF"},
                                          {"rectfilled0", "60"},
                                          {"rectround", "4"},
                                          {"spacing", "3"}}),
                               &s.Repository);
  std::vector<double> t;
  for (auto _ : state) {
    const double start = ZAlternatedNow();
    // Fifty paints share one clock reading to keep the timer's own cost small. The division gives
    // one paint: 400,000 ns for the batch is 8 us.
    for (int k = 0; k < 50; ++k) control.PaintBackground(s.Drawer);
    t.push_back((ZAlternatedNow() - start) / 50 / 1000);
  }
  // The counter is per paint, whereas the time column of the benchmark library covers a whole
  // batch of fifty.
  state.counters["paint_us"] = ZBenchMedian(t);
  state.SetLabel(ZAlternatedLoad());
}
BENCHMARK(BM_SwitchRectangleModeEightStates)->Iterations(101)->Unit(benchmark::kMicrosecond);

}  // namespace
