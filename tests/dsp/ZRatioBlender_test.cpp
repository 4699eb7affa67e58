#include <gtest/gtest.h>

#include <vector>

#include "dsp/ZRatioBlender.h"

namespace ZRatioBlenderTests {
namespace {

// The block forms follow the single-value laws in single precision, the
// ramp form being the array form of its ramp.
TEST(ZRatioBlenderBlocks, BlockFormsGiveTheSingleValueLaws) {
  constexpr int N = 101;
  for (int type = 0; type < 8; ++type) {
    SCOPED_TRACE(ZRatioBlender::TypeNames[type]);
    ZRatioBlender blender;
    blender.BlendType = type;
    std::vector<float> a(N), b(N), ratios(N), a2(N), b2(N);
    blender.GetRatioValues(0.0, 0.01, N, a.data(), b.data());
    for (int i = 0; i < N; ++i) ratios[size_t(i)] = float(i * 0.01);
    blender.GetRatioValues(ratios.data(), N, a2.data(), b2.data());
    for (int i = 0; i < N; ++i) {
      float sa = -1, sb = -1;
      blender.GetRatioValue(i * 0.01, sa, sb);
      ASSERT_NEAR(a[size_t(i)], sa, 2e-6) << i;
      ASSERT_NEAR(b[size_t(i)], sb, 2e-6) << i;
      ASSERT_EQ(a2[size_t(i)], a[size_t(i)]) << i;
      ASSERT_EQ(b2[size_t(i)], b[size_t(i)]) << i;
    }
  }
  // Both signals at full level through the middle half of the cuts.
  for (int type : {int(ZRatioBlender::Cut), int(ZRatioBlender::CutSmooth)}) {
    ZRatioBlender blender;
    blender.BlendType = type;
    std::vector<float> a(51), b(51);
    blender.GetRatioValues(0.25, 0.01, 51, a.data(), b.data());
    for (int i = 0; i < 51; ++i) {
      EXPECT_NEAR(a[size_t(i)], 1.0f, 1e-6) << type << " " << i;
      EXPECT_NEAR(b[size_t(i)], 1.0f, 1e-6) << type << " " << i;
    }
  }
}

}  // namespace
}  // namespace ZRatioBlenderTests
