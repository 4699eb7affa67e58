#include "dsp/ZCrossoverLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/ZException.h"
#include "support/ZSignalTest.h"

namespace {

constexpr int N = 1024;
constexpr double Rate = 48000.0;

ZCrossoverSpectral::Settings TwoBands(int mode = 0) {
  ZCrossoverSpectral::Settings s;
  s.Mode = mode;
  s.FFTSize = N;
  s.Bands = 2;
  s.SampleRate = Rate;
  s.Overlap = 0.75;
  s.Levels.Add(-30.0);
  s.Slope = 1.0;
  s.MaximumBlock = 512;
  return s;
}

// Runs a signal through the crossover; returns each band's output.
std::vector<std::vector<float>> Split(ZCrossoverSpectral& x, const std::vector<float>& in, int bands, int block) {
  std::vector<std::vector<float>> out(std::size_t(bands), std::vector<float>(in.size()));
  for (std::size_t at = 0; at < in.size(); at += std::size_t(block)) {
    float* input[1] = {const_cast<float*>(in.data() + at)};
    for (int b = 0; b < bands; ++b) {
      float* output[1] = {out[std::size_t(b)].data() + at};
      x.Process(b, input, output, block);
    }
  }
  return out;
}

// Peak amplitude of a steady sine from its RMS over the last half.
double Amplitude(const std::vector<float>& v) {
  double sum = 0.0;
  const std::size_t from = v.size() / 2;
  for (std::size_t i = from; i < v.size(); ++i) sum += double(v[i]) * v[i];
  return std::sqrt(2.0 * sum / double(v.size() - from));
}

// A sine on bin 64 whose bin level (magnitude / sqrt N) is the given dB.
std::vector<float> ToneAtLevel(double decibels) {
  ZSignalWindow<float> window;
  window.Initialize(N, ZSignalWindowType::Hann, true);
  const double amplitude = 2.0 * std::pow(10.0, decibels / 20.0) * std::sqrt(double(N)) / window.GetSum();
  std::vector<float> x(static_cast<std::size_t>(24 * N));
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = float(amplitude * std::sin(2.0 * M_PI * 64.0 * double(i) / N));
  return x;
}

TEST(ZCrossoverSpectral, BandsFollowTheBinLevel) {
  struct Case {
    double level, band0, band1;  // dB: the tone's bin level and each band's gain
  };
  const Case cases[] = {{-30.0, -6.0, -6.0}, {-10.0, -26.0, 0.0}, {-50.0, 0.0, -26.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ZCrossoverSpectral x;
    ZCrossoverSpectral::Settings s = TwoBands();
    x.Initialize(s);
    const std::vector<float> in = ToneAtLevel(c.level);
    const auto out = Split(x, in, 2, 256);
    const double a = Amplitude(in);
    EXPECT_NEAR(20.0 * std::log10(Amplitude(out[0]) / a), c.band0, 0.05);
    EXPECT_NEAR(20.0 * std::log10(Amplitude(out[1]) / a), c.band1, 0.05);
  }
}

TEST(ZCrossoverSpectral, OneBandIsTheInputDelayedByTheFrame) {
  ZCrossoverSpectral x;
  ZCrossoverSpectral::Settings s = TwoBands();
  s.Bands = 1;
  x.Initialize(s);
  const std::vector<float> in = ZTestNoise(8 * N, 21);
  const auto out = Split(x, in, 1, 128);
  float worst = 0.0f;
  for (std::size_t i = N; i < in.size(); ++i) worst = std::max(worst, std::fabs(out[0][i] - in[i - N]));
  EXPECT_LT(worst, 1e-4f);
}

TEST(ZCrossoverSpectral, TransientModeSendsASteadyToneToBandZero) {
  ZCrossoverSpectral x;
  ZCrossoverSpectral::Settings s = TwoBands(1);
  s.Levels[0] = -20.0;
  x.Initialize(s);
  const std::vector<float> in = ToneAtLevel(-10.0);
  const auto out = Split(x, in, 2, 512);
  const double a = Amplitude(in);
  EXPECT_NEAR(Amplitude(out[0]) / a, 1.0, 0.01);
  EXPECT_LT(Amplitude(out[1]) / a, 1e-3);
  // The onset itself is a rise: the upper band hears it.
  double onset = 0.0;
  for (std::size_t i = N; i < 3 * N; ++i) onset = std::max(onset, double(std::fabs(out[1][i])));
  EXPECT_GT(onset, 0.1 * a);
}

TEST(ZCrossoverSpectral, SettingsAreCheckedAndTheStrideWrittenBack) {
  ZCrossoverSpectral x;
  ZCrossoverSpectral::Settings s = TwoBands();
  s.Channels = 2;
  s.Stride = 1;
  x.Initialize(s);
  EXPECT_EQ(s.Stride, 2);
  EXPECT_EQ(x.GetSettings().Stride, 2);
  EXPECT_EQ(x.GetLevels().Upper[0], -24.0);
  EXPECT_EQ(x.GetLevels().Lower[0], -36.0);

  ZCrossoverSpectral::Settings bad = TwoBands();
  bad.Bands = 3;  // only one level
  EXPECT_THROW(x.Initialize(bad), ZException);
  bad.Bands = 0;
  EXPECT_THROW(x.Initialize(bad), ZException);
  bad = TwoBands();
  bad.FFTSize = 1000;
  EXPECT_THROW(x.Initialize(bad), ZException);

  // Slope 0: no attenuation anywhere, no NaN.
  ZCrossoverSpectral flat;
  ZCrossoverSpectral::Settings zero = TwoBands();
  zero.Slope = 0.0;
  flat.Initialize(zero);
  const std::vector<float> in = ToneAtLevel(-30.0);
  const auto out = Split(flat, in, 2, 256);
  EXPECT_NEAR(Amplitude(out[0]) / Amplitude(in), 1.0, 0.01);
  EXPECT_NEAR(Amplitude(out[1]) / Amplitude(in), 1.0, 0.01);
}

TEST(ZCrossoverLevel, ThresholdsSixDecibelsOverTheSlope) {
  ZCrossoverLevel level;
  const double levels[2] = {-40.0, -20.0};
  level.Initialize(3, levels, -2.0);
  EXPECT_EQ(level.Slope, 2.0);
  ASSERT_EQ(level.Upper.GetCount(), 3);
  EXPECT_EQ(level.Upper[0], -37.0);
  EXPECT_EQ(level.Lower[1], -23.0);
  EXPECT_EQ(level.Upper[2], 0.0);
}

TEST(ZCrossoverLevel, BandGainsFollowThePerSampleLevel) {
  ZCrossoverLevel level;
  const double threshold[1] = {-40.0};
  level.Initialize(2, threshold, 1.0);
  // At the threshold both bands pass -6 dB; 20 dB above it band 1 passes
  // everything and band 0 is 26 dB down.
  const float levels[3] = {-40.0f, -20.0f, -60.0f};
  const float in[3] = {1.0f, 1.0f, 1.0f};
  float low[3], high[3];
  level.Process(0, in, low, 3, levels);
  level.Process(1, in, high, 3, levels);
  auto decibels = [](float v) { return 20.0 * std::log10(double(v)); };
  EXPECT_NEAR(decibels(low[0]), -6.0, 1e-5);
  EXPECT_NEAR(decibels(high[0]), -6.0, 1e-5);
  EXPECT_NEAR(decibels(high[1]), 0.0, 1e-6);
  EXPECT_NEAR(decibels(low[1]), -26.0, 1e-5);
  EXPECT_NEAR(decibels(low[2]), 0.0, 1e-6);
  EXPECT_NEAR(decibels(high[2]), -26.0, 1e-5);
  // The constant-level gain is the same per-sample gain.
  EXPECT_NEAR(level.GetGain(0, -20.0), -26.0, 1e-12);
  // One band copies.
  ZCrossoverLevel single;
  single.Initialize(1, threshold, 1.0);
  float out[3] = {};
  single.Process(0, in, out, 3, levels);
  EXPECT_EQ(out[1], 1.0f);
}

}  // namespace
