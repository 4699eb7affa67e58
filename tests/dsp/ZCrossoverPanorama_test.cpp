// The panorama crossover: channel and mid/side weights, bands that add up
// to the input, and the ramp after a re-initialisation.
#include "dsp/ZCrossoverPanorama.h"

#include <gtest/gtest.h>

#include <vector>

namespace ZCrossoverPanoramaTests {

TEST(ZCrossoverPanorama, ChannelWeightsSplitThePairAndSumToIt) {
  ZCrossoverPanorama x;
  const double t[1] = {0.5};
  x.Initialize(2, t, false);
  EXPECT_NEAR(x.First[0], 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(x.First[1], 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(x.Second[0], 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(x.Second[1], 2.0 / 3.0, 1e-12);
  const double positions[4] = {0.1, 0.4, 0.7, 0.9};
  x.Initialize(5, positions, false);
  const float l[4] = {1.0f, -0.5f, 0.25f, 0.8f}, r[4] = {0.3f, 0.6f, -0.9f, 0.1f};
  float sumL[4] = {}, sumR[4] = {};
  for (int b = 0; b < 5; ++b) {
    float ol[4], orr[4];
    x.Process(b, l, r, ol, orr, 4);
    for (int i = 0; i < 4; ++i) {
      sumL[i] += ol[i];
      sumR[i] += orr[i];
    }
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(sumL[i], l[i], 1e-6f);
    EXPECT_NEAR(sumR[i], r[i], 1e-6f);
  }
}

TEST(ZCrossoverPanorama, MidSideWeights) {
  ZCrossoverPanorama x;
  const double t[1] = {0.5};
  x.Initialize(2, t, true);
  const float l[1] = {0.9f}, r[1] = {0.3f};
  const float m = l[0] + r[0], s = l[0] - r[0];
  float o1[1], o2[1];
  x.Process(0, l, r, o1, o2, 1);
  EXPECT_NEAR(o1[0], m / 3 + s / 6, 1e-6f);
  EXPECT_NEAR(o2[0], m / 3 - s / 6, 1e-6f);
  float p1[1], p2[1];
  x.Process(1, l, r, p1, p2, 1);
  EXPECT_NEAR(p1[0], m / 6 + s / 3, 1e-6f);
  EXPECT_NEAR(o1[0] + p1[0], l[0], 1e-6f);
  EXPECT_NEAR(o2[0] + p2[0], r[0], 1e-6f);
}

TEST(ZCrossoverPanorama, ASameCountReinitialisationRampsOverTheNextBlock) {
  ZCrossoverPanorama x;
  const double t0[1] = {0.5}, t1[1] = {0.0};
  x.Initialize(2, t0, false);
  x.Initialize(2, t1, false);  // band 0's first weight 2/3 -> 1/2
  std::vector<float> in(4, 1.0f), out1(4), out2(4);
  x.Process(0, in.data(), in.data(), out1.data(), out2.data(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(out1[size_t(i)], 2.0 / 3.0 - i * (1.0 / 6.0) / 4, 1e-6) << i;
  x.Process(0, in.data(), in.data(), out1.data(), out2.data(), 4);
  EXPECT_EQ(out1[0], 0.5f);
  // Another band count applies at once.
  const double t3[2] = {0.3, 0.6};
  x.Initialize(3, t3, false);
  x.Process(0, in.data(), in.data(), out1.data(), out2.data(), 4);
  EXPECT_EQ(out1[0], out1[3]);
}

}  // namespace ZCrossoverPanoramaTests
