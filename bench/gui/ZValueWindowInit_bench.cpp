// The first initialisation of a window of 500 labelled value buttons in a
// two-column grid (labels made by CreateLabelForControl, percent values)
// beside the floor of that work: the same 500 value texts formatted and
// every text, labels and values, measured straight through the font. What
// styles, contents, minimal sizes and the grid cost over the measuring
// itself.
//
// BM_InitializeBesideMeasuring alternates the two sides, one window or one
// pass each, and reports the medians in milliseconds and their ratio; the
// two single benchmarks give either side alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ZBenchPairs.h"
#include "core/ZStringFormatter.h"
#include "data/ZFileStream.h"
#include "graphics/ZFont.h"
#include "gui/ZControl.h"
#include "gui/ZControlContent.h"
#include "gui/ZControlValue.h"
#include "gui/values/ZValueUnits.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"

namespace ZValueWindowInitBench {
namespace {

constexpr int Buttons = 500;
const char* const FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The flat style with one real face for every text.
class FontStyle : public ZFlatTestStyle {
public:
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return Font; }
  ZFont* Font = nullptr;
};

struct Scene {
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  FontStyle Style;
  ZFont Font;
  std::vector<ZStringT<60>> Labels;
  // The anchor's values, set as the window's are.
  std::vector<std::unique_ptr<ZValuePercents>> Values;

  Scene() {
    ZFileStream face(ZStringT<60>(FontPath), ZFileStream::ModeRead);
    Font.LoadFile(face, 0, 0, -13, 0);
    Style.Font = &Font;
    Module.DefaultStyle = &Style;
    for (int i = 0; i < Buttons; ++i) {
      Labels.push_back(ZStringFormatter("Parameter {0}").arg(i).GetString());
      Values.push_back(std::make_unique<ZValuePercents>());
      Values.back()->SetRatio(Ratio(i));
    }
  }
  ~Scene() { Module.DefaultStyle = nullptr; }

  static double Ratio(int i) { return double(i) / (Buttons - 1); }

  // A hidden window with its tree built, not yet initialised.
  ZControl* BuildWindow() {
    auto* window = new ZControl(Module.GetRootControl(), ZStringT<60>("Values"));
    // No state file: the road measured is styles, sizes and layout.
    window->AutoSaveState = false;
    window->MakeWindow(nullptr, ZStringT<60>("Values"), 1, ZVector2DT<int>(), ZVector2DT<int>(), 0);
    for (int i = 0; i < Buttons; ++i) {
      auto* value = new ZValuePercents();
      value->SetRatio(Ratio(i));
      auto* button = new ZValueButton(*window, ZStringFormatter("v{0}").arg(i).GetString(), value, 1);
      window->CreateLabelForControl<ZLabel>(ZContent(Labels[size_t(i)]), *button);
    }
    return window;
  }

  // Formats every value and measures every label and value text.
  int MeasureStraight() {
    int total = 0;
    for (int i = 0; i < Buttons; ++i) {
      const ZVector2DT<int> label = Font.GetTextSize(Labels[size_t(i)]);
      const ZVector2DT<int> value = Font.GetTextSize(Values[size_t(i)]->GetText());
      total += label.x + label.y + value.x + value.y;
    }
    return total;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

using ZBenchPairs::Clock;
using ZBenchPairs::Median;
using ZBenchPairs::Milliseconds;

void BM_FirstInitialize500ValueButtons(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    state.PauseTiming();
    ZControl* window = scene.BuildWindow();
    state.ResumeTiming();
    window->FirstInitialize();
    benchmark::DoNotOptimize(window->MinSize);
    state.PauseTiming();
    window->DestroySystemWindow();
    delete window;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstInitialize500ValueButtons)->Unit(benchmark::kMillisecond);

void BM_Format500AndMeasureTextsStraight(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) benchmark::DoNotOptimize(scene.MeasureStraight());
}
BENCHMARK(BM_Format500AndMeasureTextsStraight)->Unit(benchmark::kMillisecond);

void BM_InitializeBesideMeasuring(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<double> window, straight;
  for (auto _ : state) {
    state.PauseTiming();
    ZControl* built = scene.BuildWindow();
    Clock::time_point start = Clock::now();
    built->FirstInitialize();
    window.push_back(Milliseconds(Clock::now() - start));
    benchmark::DoNotOptimize(built->MinSize);
    built->DestroySystemWindow();
    delete built;
    start = Clock::now();
    benchmark::DoNotOptimize(scene.MeasureStraight());
    straight.push_back(Milliseconds(Clock::now() - start));
    state.ResumeTiming();
  }
  const double w = Median(window), s = Median(straight);
  state.counters["window_ms"] = w;
  state.counters["straight_ms"] = s;
  state.counters["ratio"] = s > 0 ? w / s : 0.0;
  state.counters["pairs"] = double(window.size());
}
BENCHMARK(BM_InitializeBesideMeasuring)->Iterations(41)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZValueWindowInitBench
