/*
 * Checks a mapping from linear FFT bins to points on a logarithmic frequency axis. Initialize
 * builds each point's frequency and fractional bin position, and ConvertMagnitudes fills the
 * points from a magnitude array. A point that spans several bins takes either their maximum or
 * their mean. Most tests use a 2048-point FFT at 48 kHz with 1024 points from 20 Hz to 20 kHz.
 */
#include "dsp/ZLogScaleConvertor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ZLogScaleConvertorTests {

TEST(ZLogScaleConvertor, AxisOf2048PointsAt48k) {
  ZLogScaleConvertor<float> c;
  c.Initialize(2048, 1024, 48000, 20, 20000);
  EXPECT_NEAR(c.GetFrequencies()[0], 20, 1e-4);
  EXPECT_NEAR(c.GetFrequencies()[1023], 20000, 0.01);
  // Bin positions are fractional: 20 * 2048 / 48000 is about 0.853.
  EXPECT_NEAR(c.GetBins()[0], 20.0 * 2048 / 48000, 1e-5);
  EXPECT_EQ(c.GetInterpolatedCount(), 765);
  EXPECT_EQ(c.GetWorkLength(), 151);
  EXPECT_NEAR(c.GetFrequencies()[765], 3503, 5);
  // Three decades, 20 Hz to 20 kHz, share the 1024 points.
  EXPECT_NEAR(c.GetPointsPerDecade(), 1024 / 3.0, 1e-9);

  // Unchanged arguments leave the tables alone.
  const float* bins = c.GetBins();
  c.Initialize(2048, 1024, 48000, 20, 20000);
  // The same pointer shows the second call kept the tables it already had.
  EXPECT_EQ(c.GetBins(), bins);
}

TEST(ZLogScaleConvertor, ConstantSpectrumStaysConstant) {
  ZLogScaleConvertor<float> c;
  c.Initialize(2048, 1024, 48000, 20, 20000);
  std::vector<float> m(1024, 0.25f), out(1024, -1);
  // A flat input must give 0.25 at every point in both modes.
  for (char useMaximum : {0, 1}) {
    c.ConvertMagnitudes<float, float>(m.data(), out.data(), useMaximum, 0);
    for (int i = 0; i < 1024; ++i) ASSERT_NEAR(out[std::size_t(i)], 0.25f, 1e-6) << i;
  }
}

TEST(ZLogScaleConvertor, SparsePointsTakeMaximumOrMean) {
  ZLogScaleConvertor<float> c;
  c.Initialize(2048, 1024, 48000, 20, 20000);
  std::vector<float> m(1024, 1.0f), out(1024);
  // Point 1001 reads bins lo to hi - 1, which are all 1 except bin lo, set to 5. The maximum is
  // then 5 and the mean is (5 + (hi - lo - 1)) / (hi - lo), which is 2 when hi - lo is 4.
  const int lo = int(c.GetBins()[1000]), hi = int(c.GetBins()[1001]);
  ASSERT_GT(hi - lo, 1);
  m[std::size_t(lo)] = 5;
  c.ConvertMagnitudes<float, float>(m.data(), out.data(), 1, 0);
  EXPECT_EQ(out[1001], 5);
  c.ConvertMagnitudes<float, float>(m.data(), out.data(), 0, 0);
  EXPECT_FLOAT_EQ(out[1001], (5.0f + float(hi - lo - 1)) / float(hi - lo));
}

TEST(ZLogScaleConvertor, PointsAboveNyquistAreZero) {
  // 20 kHz at 32 kHz: the top points share the last bin and read 0.
  ZLogScaleConvertor<float> c;
  // A 1024-point FFT gives 512 magnitudes, and Nyquist is 16 kHz, below the 20 kHz top point.
  c.Initialize(1024, 1024, 32000, 20, 20000);
  std::vector<float> m(512, 1.0f), out(1024, -1);
  c.ConvertMagnitudes<float, float>(m.data(), out.data(), 1, 0);
  EXPECT_EQ(out[1023], 0);
  EXPECT_NEAR(out[0], 1, 1e-6);
}

TEST(ZLogScaleConvertor, PeaksStayRoundInTheLogDomain) {
  // A log-domain peak interpolates with the cubic: between the peak bin and
  // its neighbour the curve rises above the straight line.
  ZLogScaleConvertor<float> c;
  c.Initialize(2048, 1024, 48000, 20, 20000);
  std::vector<float> m(1024, 0.0f), out(1024);
  m[10] = 4;
  m[9] = 2;
  m[11] = 2;
  c.ConvertMagnitudes<float, float>(m.data(), out.data(), 1, 1);
  int i = 0;
  while (c.GetBins()[i] < 10.5f) ++i;
  const float t = c.GetBins()[i] - 10;
  // This is the straight line from 4 at bin 10 to 2 at bin 11 at offset t, and the output must
  // rise above it.
  EXPECT_GT(out[std::size_t(i)], 4 + t * (2 - 4));
}

}  // namespace ZLogScaleConvertorTests
