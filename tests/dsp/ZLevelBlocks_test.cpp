/*
 * Checks two level helpers against direct computation. The running maximum is compared sample by
 * sample with a brute-force maximum over the last w inputs, then on plateaus and through resizing
 * and clearing. The ratio blender's types 0 to 7 are checked at ratios 0, 0.5 and 1, and type 8
 * must leave both outputs as they were passed in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "dsp/ZRatioBlender.h"
#include "dsp/ZRunningMaximum.h"
#include "support/ZSignalTest.h"

namespace ZLevelBlocksTests {

TEST(ZRunningMaximum, MatchesTheWindowMaximumOfNoise) {
  // Pins the reset value by its exact bit pattern.
  EXPECT_EQ(std::bit_cast<uint32_t>(ZRunningMaximumT<float>::ResetValue), 0xff7fc99eu);
  const std::vector<float> x = ZTestNoise(2000, 3);
  for (int w : {1, 2, 3, 17, 256}) {
    ZRunningMaximumT<float> m;
    m.SetWindowSize(w, false);
    for (int i = 0; i < int(x.size()); ++i) {
      // Negative noise too: the zeroed ring never takes part.
      const float v = x[i] - 2.0f;
      // Brute force over x[max(0, i - w + 1) .. i]: for w = 17 and i = 5 that is x[0..5], only the
      // samples seen so far.
      const float expected = *std::max_element(x.begin() + std::max(0, i - w + 1), x.begin() + i + 1) - 2.0f;
      ASSERT_EQ(m.Process(v), expected) << "w " << w << " i " << i;
    }
  }
}

TEST(ZRunningMaximum, PlateausAndSameSizeReset) {
  ZRunningMaximumT<float> m;
  m.SetWindowSize(3, false);
  const float in[] = {5, 5, 1, 1, 1, 1, 7, 7, 7, 2, 2};
  // Each output is the maximum of the last three inputs: at i = 3 the window 5, 1, 1 still gives
  // 5, at i = 4 it gives 1, and at i = 10 the window 7, 2, 2 gives 7.
  const float out[] = {5, 5, 5, 5, 1, 1, 7, 7, 7, 7, 7};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(m.Process(in[i]), out[i]) << i;
  m.SetWindowSize(3, false);  // nothing changes
  // The kept window 2, 2, 0 gives 2.
  EXPECT_EQ(m.Process(0), 2.0f);
  m.SetWindowSize(3, true);  // the same size, cleared all the same
  EXPECT_EQ(m.Process(-1), -1.0f);
  // A size of 0 is stored as 1, so each output equals its input.
  m.SetWindowSize(0, false);
  EXPECT_EQ(m.GetWindowSize(), 1);
  EXPECT_EQ(m.Process(-4), -4.0f);
}

TEST(ZRatioBlender, LawsAtTheMiddleAndEnds) {
  struct Case {
    int type;
    float a, b;  // at r = 0.5
  };
  const float h = float(std::sqrt(0.5));
  // Type 2 gives sqrt(0.5) on both sides at the middle, and types 3 to 7 give 1 on both.
  const Case cases[] = {{0, 0.25f, 0.25f}, {1, 0.5f, 0.5f}, {2, h, h}, {3, 1, 1},
                        {4, 1, 1},         {5, 1, 1},       {6, 1, 1}, {7, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ZRatioBlender::TypeNames[c.type]);
    ZRatioBlender blender;
    blender.BlendType = c.type;
    float a = -1, b = -1;
    blender.GetRatioValue(0.5, a, b);
    EXPECT_NEAR(a, c.a, 1e-7);
    EXPECT_NEAR(b, c.b, 1e-7);
    blender.GetRatioValue(0.0, a, b);
    EXPECT_NEAR(a, 0.0f, 1e-7);
    EXPECT_EQ(b, 1.0f);
    blender.GetRatioValue(1.0, a, b);
    EXPECT_EQ(a, 1.0f);
    EXPECT_NEAR(b, 0.0f, 1e-7);
  }
  ZRatioBlender other;
  // Type 8 lies past the listed types, so a and b must keep the 3 and 4 passed in.
  other.BlendType = 8;
  float a = 3, b = 4;
  other.GetRatioValue(0.5, a, b);
  EXPECT_EQ(a, 3.0f);
  EXPECT_EQ(b, 4.0f);
}

}  // namespace ZLevelBlocksTests
