// Gaussian smoothing of one period.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/ZSmoothingGauss.h"
#include "support/ZSignalTest.h"

namespace ZSmoothingGaussTests {
namespace {

// Widths 0.5 and 1 still give a half length of 1, and the wrapped FFT form must then return the
// input unchanged.
TEST(ZSmoothingGauss, KernelShape) {
  for (double width : {0.5, 1.0}) {
    ZSmoothingGauss<float> s(1);
    s.Initialize(width, 0);
    EXPECT_EQ(s.GetHalfLength(), 1) << width;
    const std::vector<float> x = ZTestNoise(64, 3);
    std::vector<float> y(64);
    s.ProcessWrapped(y.data(), x.data(), 64, 1);
    EXPECT_EQ(y, x) << width;
  }
  ZSmoothingGauss<float> s(2);
  ASSERT_EQ(s.GetHalfLength(), 2);
  const float* k = s.GetKernel();
  // With half length 2 the taps are exp(-d²) for d = −2..2, divided by their sum so that they add
  // up to one.
  const double sum = 1 + 2 * std::exp(-1.0) + 2 * std::exp(-4.0);
  const double expected[5] = {std::exp(-4.0) / sum, std::exp(-1.0) / sum, 1 / sum, std::exp(-1.0) / sum,
                              std::exp(-4.0) / sum};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(k[i], expected[i], 1e-7) << i;
}

TEST(ZSmoothingGauss, WrappedFormsAgreeAndKeepConstants) {
  const struct {
    int length;
    double width;
  } cases[] = {{1024, 40}, {8192, 51.2}, {8192, 256}, {50, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    ZSmoothingGauss<float> s(1);
    s.Initialize(c.width, 0);
    const std::vector<float> x = ZTestNoise(c.length, 7);
    std::vector<float> direct(size_t(c.length)), fft(size_t(c.length));
    s.ProcessWrapped(direct.data(), x.data(), c.length, 0);
    s.ProcessWrapped(fft.data(), x.data(), c.length, 1);
    // The circular convolution, in double precision.
    const int h = s.GetHalfLength();
    for (int j = 0; j < c.length; ++j) {
      double v = 0;
      // The double modulo keeps indices such as j + m − h = −3 inside the period: (−3 % 50 + 50) %
      // 50 = 47.
      for (int m = 0; m <= 2 * h; ++m) v += double(x[size_t(((j + m - h) % c.length + c.length) % c.length)]) * s.GetKernel()[m];
      ASSERT_NEAR(direct[size_t(j)], v, 1e-5) << j;
      ASSERT_NEAR(fft[size_t(j)], v, 1e-5) << j;
    }
    std::vector<float> constant(size_t(c.length), 0.25f);
    // The kernel sums to one, so a constant survives the FFT form in place.
    s.ProcessWrapped(constant.data(), constant.data(), c.length, 1);
    for (float v : constant) ASSERT_NEAR(v, 0.25f, 1e-6);
  }
}

TEST(ZSmoothingGauss, SamplesByFFTEqualTheDirectForm) {
  std::vector<float> x(1024);
  // A sine, a faster cosine and a step at sample 501 together test smooth regions and an edge.
  for (int i = 0; i < 1024; ++i) x[size_t(i)] = float(std::sin(i * 0.05) + 0.3 * std::cos(i * 0.71) + (i > 500 ? 1 : 0));
  ZSmoothingGauss<float> a(40), b(40);
  std::vector<float> direct(1024), byFFT(1024);
  a.ProcessSamples(x.data(), direct.data(), 1024, 0);
  // For 1024 samples InitializeFFT is expected to report a size of 2048.
  EXPECT_EQ(b.InitializeFFT(1024, 1), 2048);
  b.ProcessSamples(x.data(), byFFT.data(), 1024, 1);
  for (int i = 0; i < 1024; ++i) ASSERT_NEAR(byFFT[size_t(i)], direct[size_t(i)], 2e-6) << i;
  // In place gives the same.
  std::vector<float> y = x;
  b.ProcessSamples(y.data(), y.data(), 1024, 1);
  // In place must match the separate output exactly, not just within tolerance.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(y[size_t(i)], byFFT[size_t(i)]);
}

TEST(ZSmoothingGauss, SampleFormsKeepConstantsAndNarrowWidthsCopy) {
  std::vector<float> c(300, 0.75f), out(300);
  for (double width : {2.0, 40.0}) {
    ZSmoothingGauss<float> g(1);
    g.Initialize(width, 0);
    for (char fft : {0, 1}) {
      g.ProcessSamples(c.data(), out.data(), 300, fft);
      for (float v : out) ASSERT_NEAR(v, 0.75f, 1e-5);
    }
    // ProcessMaximized must also keep a constant, for both a narrow and a wide width.
    g.ProcessMaximized(out.data(), c.data(), 300, 0);
    for (float v : out) ASSERT_NEAR(v, 0.75f, 1e-5);
  }
  std::vector<float> x = {1, 5, 2, 8};
  for (double width : {1.0, 0.5}) {
    ZSmoothingGauss<float> g(1);
    g.Initialize(width, 0);
    g.ProcessSamples(x.data(), out.data(), 4, 1);
    // At widths 1 and 0.5 both ProcessSamples and ProcessMaximized copy the samples exactly.
    g.ProcessMaximized(out.data() + 4, x.data(), 4, 0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(out[size_t(i)], x[size_t(i)]);
      EXPECT_EQ(out[size_t(i + 4)], x[size_t(i)]);
    }
  }
}

TEST(ZSmoothingGauss, MaximizedSpikeFollowsTheBell) {
  ZSmoothingGauss<float> g(8);
  std::vector<float> x(64, 0.0f), out(64);
  x[30] = 1;
  g.ProcessMaximized(out.data(), x.data(), 64, 0);
  // The maximized form keeps the bell at 1 in the centre instead of normalising its sum: d = 4
  // gives exp(-1).
  for (int d = -8; d <= 8; ++d)
    EXPECT_NEAR(out[size_t(30 + d)], std::exp(-(2.0 * d / 8) * (2.0 * d / 8)), 1e-6) << d;
  // Sample 20 is ten away from the spike, beyond the half length of 8, so it stays 0.
  EXPECT_EQ(out[20], 0);
}

}  // namespace
}  // namespace ZSmoothingGaussTests
