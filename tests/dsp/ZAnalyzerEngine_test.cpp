// The analyser engine: decimation, frames, block processors and results.
#include "dsp/ZAnalyzerEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "support/ZSignalTest.h"

namespace ZSpectralAnalyzerTests {
namespace {

using Analyzer = ZSpectralAnalyzerT<float, 1024>;
using Result = ZFFTState<1024, float, -200>;

// A frequency of k * rate / n puts exactly k cycles in n samples, which centres the tone on bin k.
std::vector<float> Sine(int n, double frequency, double rate, double amplitude = 1) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[size_t(i)] = float(amplitude * std::sin(2 * M_PI * frequency * i / rate));
  return x;
}

// Only these four settings vary between tests; everything else keeps the StateSettings defaults.
Analyzer::StateSettings Settings(double averaging, double overlap, bool staged, bool logDomain) {
  Analyzer::StateSettings s;
  s.AveragingTime = averaging;
  s.Overlap = overlap;
  s.Staged = staged;
  s.LogDomain = logDomain;
  return s;
}

TEST(ZSpectralAnalyzer, DecimationFactorKeepsTheAnalysisRateBetween50And100k) {
  const struct {
    double rate;
    int factor;
  } cases[] = {{48000, 1}, {100000, 1}, {100001, 2}, {150000, 2}, {176400, 2}, {192000, 2},
               {200000, 4}, {352800, 4}, {384000, 4}, {768000, 8}};
  // The cases lie on both sides of each change: 100000 keeps 1 and 100001 takes 2, 192000 takes 2
  // and 200000 takes 4.
  for (const auto& c : cases) EXPECT_EQ(Analyzer::DecimationFactorFor(c.rate), c.factor) << c.rate;
}

TEST(ZSpectralAnalyzer, OverlapHistoryAndWindowLength) {
  Analyzer a;
  a.Initialize(48000, 2048, 20000, 0);
  EXPECT_EQ(a.GetWindowLength(), 2048);
  Analyzer::State state;
  a.InitializeState(state, Settings(1, 0.75, true, true));
  // 2048 * 0.75 = 1536 overlapping samples, leaving a hop of 512.
  EXPECT_EQ(state.OverlapSamples, 1536);
  // 48000 / 512 = 93.75 frames in one second of averaging, kept as 93 in stage 0 and 46 in stage
  // 1.
  EXPECT_EQ(state.GetHistory(0), 93);
  EXPECT_EQ(state.GetHistory(1), 46);
  a.InitializeState(state, Settings(0, 0.75, true, true));
  // With no averaging, each of the five stages keeps a history of one frame.
  for (int s = 0; s < 5; ++s) EXPECT_EQ(state.GetHistory(s), 1);

  Analyzer b;
  b.Initialize(48000, 256, 20000, 0);
  b.InitializeState(state, Settings(0, 0.9921875, true, true));
  // 256 * 0.9921875 would be 254, but the overlap comes out as 252, leaving a 4-sample hop.
  EXPECT_EQ(state.OverlapSamples, 252);

  a.Initialize(48000, 2048, 20000, 1);
  EXPECT_EQ(a.GetWindowLength(), 960);
}

TEST(ZSpectralAnalyzer, BinCentredSineGivesHalfItsAmplitude) {
  Analyzer a;
  a.Initialize(48000, 2048, 20000, 0);
  Analyzer::State state;
  a.InitializeState(state, Settings(0, 0, false, false));
  // Bin 100 sits at 100 * 48000 / 2048 Hz, so the whole tone falls in one bin.
  const auto x = Sine(2048, 100.0 * 48000 / 2048, 48000);
  a.ProcessSamples(state, x.data(), 2048);
  EXPECT_NEAR(a.GetMagnitudes()[100], 0.5, 0.005);
  EXPECT_LT(a.GetMagnitudes()[110], 1e-3);
}

TEST(ZSpectralAnalyzer, LogDomainMagnitudesMatchTheExactLogarithm) {
  Analyzer linear, logarithmic;
  linear.Initialize(48000, 1024, 20000, 0);
  logarithmic.Initialize(48000, 1024, 20000, 0);
  Analyzer::State a, b;
  linear.InitializeState(a, Settings(0, 0, false, false));
  logarithmic.InitializeState(b, Settings(0, 0, false, true));
  auto x = ZTestNoise(1024, 3);
  x[100] = 1e20f;  // overflowing powers take the exact route
  for (int pass = 0; pass < 2; ++pass) {
    linear.ProcessSamples(a, x.data(), 1024);
    logarithmic.ProcessSamples(b, x.data(), 1024);
    for (int k = 0; k < 512; ++k) {
      const float m = linear.GetMagnitudes()[k];
      if (std::isinf(m)) {
        ASSERT_EQ(logarithmic.GetMagnitudes()[k], m);
        continue;
      }
      // The tolerance scales with the size of the log, and magnitudes are floored at 1e-10 before
      // the exact log.
      ASSERT_NEAR(logarithmic.GetMagnitudes()[k], std::log(std::max(m, 1e-10f)), 2e-6 * std::max(1.0f, std::fabs(std::log(m))))
          << pass << " " << k;
    }
    // The second pass runs without the huge sample, on the state left by the first.
    x[100] = 0;
  }
}

TEST(ZSpectralAnalyzer, PeakDetectionKeepsOnlyStrictPeaks) {
  Analyzer a;
  a.Initialize(48000, 2048, 20000, 0);
  a.PeakDetection = 1;
  Analyzer::State state;
  a.InitializeState(state, Settings(0, 0, false, false));
  const auto x = Sine(2048, 100.0 * 48000 / 2048, 48000);
  a.ProcessSamples(state, x.data(), 2048);
  EXPECT_NEAR(a.GetMagnitudes()[100], 0.5, 0.005);
  // Hann's neighbouring bins (a quarter) drop by 120 dB.
  EXPECT_NEAR(a.GetMagnitudes()[101], 0.25e-6, 0.01e-6);
}

TEST(ZSpectralAnalyzer, BlockProcessorsSummariseFrames) {
  std::vector<float> f1 = {1, 2, 3, 4}, f2 = {3, 2, 1, 0}, out(4);
  Analyzer::BlockProcessor* average = Analyzer::BlockProcessorType::Create(0);
  average->Initialize(1, 8, 10);
  average->Get(out.data(), 4);
  // An empty average reads ln(1e-10), the same floor the log-domain comparison above uses.
  EXPECT_FLOAT_EQ(out[0], -23.0258503f);
  average->Process(f1.data(), 4);
  average->Process(f2.data(), 4);
  average->Get(out.data(), 4);
  EXPECT_EQ(out, f2);  // history 1: the last frame
  delete average;

  Analyzer::BlockProcessor* maximum = Analyzer::BlockProcessorType::Create(2);
  maximum->Initialize(1, 8, 93.75);
  maximum->Get(out.data(), 4);
  // An empty maximum reads -400 in every bin.
  EXPECT_EQ(out[3], -400);
  maximum->Process(f1.data(), 4);
  maximum->Process(f2.data(), 4);
  maximum->Get(out.data(), 4);
  // Bin 3 held 4 from f1, then fell by 1/93.75 over one more frame; bin 0 takes f2's new 3.
  EXPECT_FLOAT_EQ(out[3], 4 - 1 / 93.75f);
  EXPECT_FLOAT_EQ(out[0], 3);
  delete maximum;

  Analyzer::BlockProcessor* difference = Analyzer::BlockProcessorType::Create(4);
  difference->Initialize(1, 8, 10);
  difference->Get(out.data(), 4);
  // An empty difference also reads -400 in every bin.
  for (float v : out) EXPECT_FLOAT_EQ(v, -400);
  difference->Process(f1.data(), 4);
  difference->Process(f2.data(), 4);
  difference->Get(out.data(), 4);
  // max - mean = {1, 0, 1, 2}, shifted so its top is the maximum's top, 4.
  EXPECT_FLOAT_EQ(out[0], 3);
  EXPECT_FLOAT_EQ(out[1], 2);
  EXPECT_FLOAT_EQ(out[3], 4);
  delete difference;

  // Silence (below -80 dB in the log domain) is not averaged since reset.
  Analyzer::BlockProcessor* infinite = Analyzer::BlockProcessorType::Create(1);
  infinite->Initialize(1, 8, 10);
  std::vector<float> silent(4, -20.0f);
  infinite->Process(f1.data(), 4);
  infinite->Process(silent.data(), 4);
  infinite->Get(out.data(), 4);
  EXPECT_EQ(out, f1);
  delete infinite;
}

TEST(ZSpectralAnalyzer, DeharmonizeKeepsTheFundamental) {
  std::vector<float> v(1024, 0.0f);
  v[10] = 1;
  v[20] = 0.5f;
  v[30] = 0.25f;
  // The peaks at 20 and 30 are multiples of the one at 10 and are cleared, while the fundamental
  // keeps its value.
  Analyzer::PerformDeharmonize(v.data(), 1024, 1);
  for (int i = 0; i < 1024; ++i) {
    if (i == 10)
      EXPECT_FLOAT_EQ(v[size_t(i)], 1);
    else
      ASSERT_EQ(v[size_t(i)], 0) << i;
  }
  std::vector<float> quiet(16, 1e-6f), copy = quiet;
  Analyzer::PerformDeharmonize(quiet.data(), 16, 1);
  // Values of 1e-6 everywhere are left exactly as they were.
  EXPECT_EQ(quiet, copy);
  Analyzer::PerformDeharmonize(v.data(), 1024, 0);
}

TEST(ZSpectralAnalyzer, StagedResultPeaksAtTheToneInEveryStage) {
  for (double tone : {60.0, 440.0, 5000.0}) {
    Analyzer a;
    a.Initialize(48000, 2048, 20000, 0);
    Analyzer::State state;
    a.InitializeState(state, Settings(0.1, 0.5, true, true));
    // One second of half-amplitude tone, with 0.1 s averaging and half overlap, must put the
    // largest staged result within 3% of each tone, from 60 Hz to 5 kHz.
    const auto x = Sine(48000, tone, 48000, 0.5);
    a.ProcessSamples(state, x.data(), 48000);
    Result r;
    a.GetResults(state, r, 0, 0);
    int top = 0;
    for (int i = 0; i < 1024; ++i) {
      ASSERT_TRUE(std::isfinite(r[i]));
      if (r[i] > r[top]) top = i;
    }
    EXPECT_NEAR(a.GetFrequencies()[top], tone, tone * 0.03) << tone;
  }
}

TEST(ZSpectralAnalyzer, AbsentTypeGivesZerosAndSingleStageUsesOneConvertor) {
  Analyzer a;
  a.Initialize(48000, 2048, 20000, 0);
  Analyzer::State state;
  auto settings = Settings(0, 0, false, true);
  settings.ProcessorTypes[3] = false;
  a.InitializeState(state, settings);
  EXPECT_FALSE(state.HasProcessor(1, 0));
  const auto x = Sine(4096, 1000, 48000);
  a.ProcessSamples(state, x.data(), 4096);
  Result r;
  // With type 3 off, GetResults for type 3 fills zeros, while type 0 still finds the 1 kHz tone.
  a.GetResults(state, r, 3, 0);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(r[i], 0);
  a.GetResults(state, r, 0, 0);
  int top = 0;
  for (int i = 0; i < 1024; ++i) top = r[i] > r[top] ? i : top;
  EXPECT_NEAR(a.GetFrequencies()[top], 1000, 30);
}

TEST(ZSpectralAnalyzer, DecimationPhaseCarriesAcrossOddBlocks) {
  // At 192 kHz every other filtered sample is kept; blocks of 301 samples
  // must analyse exactly as one long block does.
  Analyzer a, b;
  a.Initialize(192000, 1024, 20000, 0);
  b.Initialize(192000, 1024, 20000, 0);
  EXPECT_EQ(a.GetDecimationFactor(), 2);
  Analyzer::State sa, sb;
  a.InitializeState(sa, Settings(0, 0, false, false));
  b.InitializeState(sb, Settings(0, 0, false, false));
  const auto x = Sine(301 * 20, 3000, 192000);
  a.ProcessSamples(sa, x.data(), int(x.size()));
  // Twenty odd-length blocks make the kept-sample phase alternate between blocks, and the
  // magnitudes must still match bit for bit.
  for (int i = 0; i < 20; ++i) b.ProcessSamples(sb, x.data() + 301 * i, 301);
  for (int k = 0; k < 512; ++k) ASSERT_FLOAT_EQ(a.GetMagnitudes()[k], b.GetMagnitudes()[k]) << k;
}

TEST(ZSpectralAnalyzer, ListenersHearStageZeroFramesAndLeaveCleanly) {
  struct Counter : Analyzer::Listener {
    void BlockProcessed(Analyzer::State&) override { ++count; }
    int count = 0;
  };
  Analyzer a;
  a.Initialize(48000, 512, 20000, 0);
  // counter is on the heap and deleted only after state has gone.
  auto* counter = new Counter;
  {
    Analyzer::State state;
    a.InitializeState(state, Settings(0, 0.5, true, true));
    state.RegisterListener(*counter);
    std::vector<float> x(2048, 0.1f);
    a.ProcessSamples(state, x.data(), 2048);
    // A 512 window with a 256 hop gives frames ending at 512, 768, ... 2048: (2048 - 512) / 256 +
    // 1 = 7.
    EXPECT_EQ(counter->count, 7);  // frames at 512, then every 256
    Counter other;
    // other is declared after state, so it is destroyed first while still registered, and that
    // must not disturb state's destruction.
    state.RegisterListener(other);
  }
  delete counter;
}

TEST(ZFFTState, ConversionsAndStore) {
  Result r;
  r[0] = 0;
  r[1] = 1;
  r[2] = 10;
  // ConvertTodB gives 20 log10 of each value, with 0 mapped to the -200 floor from Result's
  // template argument.
  r.ConvertTodB();
  EXPECT_FLOAT_EQ(r[0], -200);
  EXPECT_FLOAT_EQ(r[1], 0);
  EXPECT_NEAR(r[2], 20, 1e-5);

  Result saved;
  for (int i = 0; i < 1024; ++i) saved[i] = float(i) * 0.5f;
  ZXmlItem item("Comparison");
  {
    ZXmlStore store(item, ZXmlStore::Saving);
    saved.Store(store);
  }
  Result loaded;
  {
    ZXmlStore store(item, 0);
    loaded.Store(store);
  }
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(loaded[i], saved[i]);

  // 512 floats are stretched to 1024; 3 bytes change nothing.
  std::vector<float> half(512);
  for (int i = 0; i < 512; ++i) half[size_t(i)] = float(i);
  // 2048 bytes are 512 floats, stretched end to end over 1024 points, so point 512 reads 512 * 511
  // / 1023.
  item.SetValue(half.data(), 2048, 0);
  {
    ZXmlStore store(item, 0);
    loaded.Store(store);
  }
  EXPECT_EQ(loaded[0], 0);
  EXPECT_EQ(loaded[1023], 511);
  EXPECT_NEAR(loaded[512], 512 * 511.0 / 1023, 1e-3);
  item.SetValue("abc", 3, 0);
  {
    ZXmlStore store(item, 0);
    loaded.Store(store);
  }
  EXPECT_EQ(loaded[1023], 511);
}

}  // namespace
}  // namespace ZSpectralAnalyzerTests

namespace ZSpectralAnalyzerTests {
namespace {

TEST(ZGraphColors, ConstantAlphaAndColourMap) {
  ZGraphColorsConstant constant(ZColor(1, 2, 3, 255), ZColor(4, 5, 6, 255));
  constant.SetAlpha(0.5f);
  // 255 * 0.5 = 127.5, stored as 127.
  EXPECT_EQ(constant.GetColor(0).A, 127);
  EXPECT_EQ(constant.GetColorBase(1).A, 127);

  ZValueToColor<5> map;
  for (int i = 0; i < 5; ++i) map.Colors[i] = ZColor(uint8(i * 50), 0, 0, 255);
  EXPECT_EQ(map.GetColor(0), map.Colors[0]);
  // Stops lie every 0.2 from 0, so 0.8 is the fifth stop and anything above it stays there.
  EXPECT_EQ(map.GetColor(0.8f), map.Colors[4]);
  EXPECT_EQ(map.GetColor(5), map.Colors[4]);
  // Halfway between stops 1 and 2: t = 128, (100 x 128 + 50 x 127) / 256.
  EXPECT_EQ(map.GetColor(0.3f).R, (100 * 128 + 50 * 127) / 256);

  ZXmlItem item("Colors");
  {
    ZXmlStore store(item, ZXmlStore::Saving);
    map.Store(store);
  }
  // One attribute per colour stop.
  EXPECT_EQ(item.GetAttributes().GetCount(), 5);
  ZValueToColor<5> loaded;
  item.DeleteAttribute("Color4");
  {
    ZXmlStore store(item, 0);
    loaded.Store(store);
  }
  EXPECT_EQ(loaded.Colors[3], map.Colors[3]);
  EXPECT_EQ(loaded.Colors[4], ZColor());  // absent: unchanged
}

TEST(ZSpectralAnalyzerPost, TiltBarsAndReaders) {
  Analyzer::PostProcessor post;
  Result r;
  for (int i = 0; i < 1024; ++i) r[i] = 1;
  double slope = 3;
  post.Slope = &slope;
  post.ProcessResultPre(r);
  EXPECT_EQ(r[0], 1);
  // The tilt adds nothing at the first point and 3 * 1023 / 102.7514 dB at the last.
  EXPECT_NEAR(20 * std::log10(r[1023]), 3 * 1023 / 102.7514, 1e-3);

  int32 type = 1, override = 0;
  post.Slope = nullptr;
  post.BarGraphType = &type;
  post.BarCount = &override;
  for (int i = 0; i < 1024; ++i) r[i] = float(i);
  post.ProcessResultPre(r);
  EXPECT_EQ(r[0], 33);  // 30 bars: the first spans points 0 ... 33
  EXPECT_EQ(r[34], 67);
  override = 5;
  for (int i = 0; i < 1024; ++i) r[i] = float(i);
  post.ProcessResultPre(r);
  // Five bars replace the type's 30, so the first bar spans points 0 to 203 and takes the largest
  // value among them.
  EXPECT_EQ(r[0], 203);

  Result d;
  for (int i = 0; i < 1024; ++i) d[i] = float(i % 7);
  Analyzer::Interpolator reader{d.Values, 3};
  // Position 1 reads the last point, and 0.5 falls between points 511 and 512.
  EXPECT_EQ(reader.GetValue_Interpolated(1), d[1023]);
  EXPECT_NEAR(reader.GetValue_Interpolated(0.5), (d[511] + d[512]) / 2, 1e-6);
  EXPECT_EQ(reader.GetValue_ArrayMax(0), 3);
  EXPECT_EQ(reader.GetValue_Max(0), 1);
}

}  // namespace
}  // namespace ZSpectralAnalyzerTests
