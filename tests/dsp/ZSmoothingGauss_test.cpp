// Gaussian smoothing of one period.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/ZSmoothingGauss.h"
#include "support/ZSignalTest.h"

namespace ZSmoothingGaussTests {
namespace {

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
      for (int m = 0; m <= 2 * h; ++m) v += double(x[size_t(((j + m - h) % c.length + c.length) % c.length)]) * s.GetKernel()[m];
      ASSERT_NEAR(direct[size_t(j)], v, 1e-5) << j;
      ASSERT_NEAR(fft[size_t(j)], v, 1e-5) << j;
    }
    std::vector<float> constant(size_t(c.length), 0.25f);
    s.ProcessWrapped(constant.data(), constant.data(), c.length, 1);
    for (float v : constant) ASSERT_NEAR(v, 0.25f, 1e-6);
  }
}

}  // namespace
}  // namespace ZSmoothingGaussTests
