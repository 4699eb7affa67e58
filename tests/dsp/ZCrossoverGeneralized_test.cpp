#include "dsp/ZCrossoverGeneralized.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "support/ZAllocationCount.h"

namespace ZCrossoverGeneralizedTests {
namespace {

constexpr double Rate = 48000.0;

// Crossover frequencies log-spaced over 100 Hz .. 10 kHz.
std::vector<double> Limits(int bands) {
  std::vector<double> f(static_cast<size_t>(bands - 1));
  for (int e = 0; e < bands - 1; ++e)
    f[static_cast<size_t>(e)] = bands == 2 ? 1000.0 : 100.0 * std::pow(100.0, double(e) / (bands - 2));
  return f;
}

std::vector<float> Impulse(int length) {
  std::vector<float> x(static_cast<size_t>(length), 0.0f);
  x[0] = 1.0f;
  return x;
}

std::vector<float> Noise(int length) {
  std::vector<float> x(static_cast<size_t>(length));
  unsigned seed = 12345;
  for (float& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = float(seed >> 8) / float(1 << 24) * 2.0f - 1.0f;
  }
  return x;
}

// Magnitude in dB of a (decayed) impulse response at f.
double MagnitudeDb(const std::vector<double>& h, double f) {
  const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * f / Rate);
  std::complex<double> rot = 1.0, sum = 0.0;
  for (size_t n = 0; n < h.size(); ++n) {
    sum += h[n] * rot;
    rot *= step;
    if ((n & 1023) == 1023) rot /= std::abs(rot);
  }
  return 20.0 * std::log10(std::abs(sum));
}

// Impulse response of the band sum (or of one band when band >= 0).
std::vector<double> Response(ZCrossoverGeneralized& x, int bands, int length, int band = -1) {
  ZCrossoverGeneralized::State state;
  const std::vector<float> in = Impulse(length);
  std::vector<float> out(in.size());
  std::vector<double> sum(in.size(), 0.0);
  for (int b = 0; b < bands; ++b) {
    if (band >= 0 && b != band) continue;
    x.Process(state, b, in.data(), out.data(), length);
    for (size_t n = 0; n < out.size(); ++n) sum[n] += out[n];
  }
  return sum;
}

}  // namespace

TEST(ZCrossoverGeneralized, BandSumIsFlatForEverySlopeAndBandCount) {
  for (int slope = 0; slope < ZCrossoverGeneralizedTypeCount; ++slope)
    for (int bands = 2; bands <= 6; ++bands) {
      ZCrossoverGeneralized x;
      const std::vector<double> f = Limits(bands);
      x.Initialize(bands, f.data(), Rate, ZCrossoverGeneralizedType(slope));
      const std::vector<double> h = Response(x, bands, 1 << 15);
      for (int k = 0; k <= 30; ++k) {
        const double freq = 20.0 * std::pow(1000.0, k / 30.0);
        EXPECT_NEAR(MagnitudeDb(h, freq), 0.0, 0.001) << slope << " " << bands << " " << freq;
      }
    }
}

TEST(ZCrossoverGeneralized, FirstOrderSlopesReproduceTheInput) {
  for (int slope : {0, 1})
    for (int bands = 2; bands <= 6; ++bands) {
      ZCrossoverGeneralized x;
      const std::vector<double> f = Limits(bands);
      x.Initialize(bands, f.data(), Rate, ZCrossoverGeneralizedType(slope));
      ZCrossoverGeneralized::State state;
      const std::vector<float> in = Noise(4096);
      std::vector<float> out(in.size()), sum(in.size(), 0.0f);
      for (int b = 0; b < bands; ++b) {
        x.Process(state, b, in.data(), out.data(), int(in.size()));
        for (size_t n = 0; n < in.size(); ++n) sum[n] += out[n];
      }
      for (size_t n = 0; n < in.size(); ++n) ASSERT_NEAR(sum[n], in[n], 1e-6) << slope << " " << bands << " " << n;
      x.ProcessBypassed(state, 0, in.data(), out.data(), int(in.size()));
      EXPECT_EQ(out, in);
    }
}

TEST(ZCrossoverGeneralized, FourthOrderBandsAreMinusSixDbAtTheSplit) {
  ZCrossoverGeneralized x;
  const double f = 1000.0;
  x.Initialize(2, &f, Rate, ZCrossoverGeneralized24);
  for (int band = 0; band < 2; ++band)
    EXPECT_NEAR(MagnitudeDb(Response(x, 2, 1 << 14, band), 1000.0), -6.0206, 0.001) << band;
}

// The Linkwitz-Riley slopes, whose band sum is exactly the all-pass chain.
TEST(ZCrossoverGeneralized, BypassIsTheAllPassOfTheBandSum) {
  for (int slope = 3; slope < ZCrossoverGeneralizedTypeCount; ++slope) {
    ZCrossoverGeneralized x;
    const std::vector<double> f = Limits(3);
    x.Initialize(3, f.data(), Rate, ZCrossoverGeneralizedType(slope));
    const std::vector<double> sum = Response(x, 3, 4096);
    ZCrossoverGeneralized::State state;
    const std::vector<float> in = Impulse(4096);
    std::vector<float> out(in.size());
    x.ProcessBypassed(state, 1, in.data(), out.data(), int(in.size()));
    for (size_t n = 0; n < in.size(); ++n) ASSERT_NEAR(out[n], sum[n], 1e-5) << slope << " " << n;
  }
}

TEST(ZCrossoverGeneralized, OptimizedEqualsPlainAndDoesNotAllocate) {
  for (int slope = 0; slope < ZCrossoverGeneralizedTypeCount; ++slope)
    for (int bands : {2, 3, 6}) {
      ZCrossoverGeneralized x;
      const std::vector<double> f = Limits(bands);
      x.Initialize(bands, f.data(), Rate, ZCrossoverGeneralizedType(slope));
      ZCrossoverGeneralized::State plain;
      ZCrossoverGeneralized::StateOptimized fast;
      fast.Reserve(512);
      const std::vector<float> in = Noise(4000);
      std::vector<float> a(512), b(512);
      int pos = 0;
      long long allocations = 0;
      for (int block : {1, 2, 3, 64, 512, 100, 300}) {
        for (int band = 0; band < bands; ++band) {
          x.Process(plain, band, in.data() + pos, a.data(), block);
          const long long before = ZTestThreadAllocations();
          x.ProcessOptimized(fast, band, in.data() + pos, b.data(), block);
          allocations += ZTestThreadAllocations() - before;
          for (int n = 0; n < block; ++n) ASSERT_NEAR(a[size_t(n)], b[size_t(n)], 1e-5) << slope << " " << bands;
        }
        pos += block;
      }
      EXPECT_EQ(allocations, 0);
    }
}

TEST(ZCrossoverGeneralized, BandCountChangeZeroesMemoryFrequencyChangeDoesNot) {
  std::vector<double> f = {200.0, 2000.0, 6000.0, 12000.0, 18000.0};
  ZCrossoverGeneralized x;
  x.Initialize(3, f.data(), Rate, ZCrossoverGeneralized48);
  const std::vector<float> noise = Noise(256);
  const std::vector<float> silence(256, 0.0f);
  std::vector<float> out(256);
  auto ringsAfterChange = [&](int bands) {
    ZCrossoverGeneralized::State state;
    for (int b = 0; b < 3; ++b) x.Process(state, b, noise.data(), out.data(), 256);
    f[0] *= 1.1;
    x.Initialize(bands, f.data(), Rate, ZCrossoverGeneralized48);
    double energy = 0.0;
    for (int b = 0; b < bands; ++b) {
      x.Process(state, b, silence.data(), out.data(), 256);
      for (float v : out) energy += double(v) * v;
    }
    return energy;
  };
  EXPECT_GT(ringsAfterChange(3), 1e-6);
  x.Initialize(3, f.data(), Rate, ZCrossoverGeneralized48);
  EXPECT_EQ(ringsAfterChange(4), 0.0);
}

TEST(ZCrossoverGeneralized, EmptyBlockLeavesTheOutput) {
  ZCrossoverGeneralized x;
  const double f = 1000.0;
  x.Initialize(2, &f, Rate, ZCrossoverGeneralized120);
  ZCrossoverGeneralized::StateOptimized state;
  const float in[1] = {1.0f};
  float out[1] = {7.0f};
  for (int band = 0; band < 2; ++band) {
    x.Process(state, band, in, out, 0);
    x.ProcessOptimized(state, band, in, out, 0);
    x.ProcessBypassed(state, band, in, out, 0);
  }
  EXPECT_EQ(out[0], 7.0f);
}

}  // namespace ZCrossoverGeneralizedTests
