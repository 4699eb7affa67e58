/*
 * Tests the moving-average kernels in three ways: against a direct double-precision window sum, by
 * requiring every runnable build to match the portable build bit for bit, and with worked
 * examples. It also checks the clamp flag and what happens on a non-positive count or window.
 * Average places the n outputs between two guard floats, so any write outside the range fails the
 * call's test.
 */
#include "dsp/kernels/ZArrayMovingAverage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/KernelTest.h"

namespace {

using AverageFn = void (*)(float*, const float*, int, int, char);

// The window rule itself: samples j - W/2 .. j - W/2 + W - 1, zero outside.
std::vector<double> Reference(const std::vector<float>& src, int w) {
  // h centres the window: for w = 3, output j averages src[j-1..j+1], and for w = 2 it averages
  // src[j-1..j]. Samples outside the array add nothing but still count in the divisor w.
  const int n = int(src.size()), h = w / 2;
  std::vector<double> out(n);
  for (int j = 0; j < n; ++j) {
    double sum = 0.0;
    for (int i = j - h; i < j - h + w; ++i)
      if (i >= 0 && i < n) sum += src[i];
    out[j] = sum / w;
  }
  return out;
}

std::vector<float> Average(AverageFn fn, const std::vector<float>& src, int w, char clamp) {
  // The 42 sentinels sit one element before and one after the n outputs, and the kernel writes
  // from offset 1.
  std::vector<float> dst(src.size() + 2, 42.0f);
  fn(dst.data() + 1, src.data(), int(src.size()), w, clamp);
  EXPECT_EQ(dst.front(), 42.0f);
  EXPECT_EQ(dst.back(), 42.0f);
  return {dst.begin() + 1, dst.end() - 1};
}

TEST(ZArrayMovingAverage, MatchesWindowRuleAndBuildsAgreeExactly) {
  std::mt19937 rng(31);
  for (int n : ZKernelTestSizes()) {
    if (n == 0) continue;
    // The windows of 1000 and 5000 can be longer than the whole array, so every output sums all of
    // the source divided by w.
    for (int w : {1, 2, 3, 4, 5, 8, 17, 64, 1000, 5000}) {
      const auto src = ZRandomVector<float>(rng, n, -1.0, 1.0);
      const auto ref = Reference(src, w);
      const auto portable = Average(ZArray_MovingAverage_Float_Default, src, w, 0);
      for (int j = 0; j < n; ++j) ASSERT_NEAR(portable[j], ref[j], 1e-6) << "n=" << n << " w=" << w << " j=" << j;
      for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_MovingAverage_Float))
        ASSERT_EQ(Average(m.fn, src, w, 0), portable) << m.name << " n=" << n << " w=" << w;
    }
  }
}

TEST(ZArrayMovingAverage, Examples) {
  struct Case {
    std::vector<float> src;
    int w;
    std::vector<float> want;
  };
  const float a = 0.3f, b = -1.7f, c = 2.5f;
  // With {1,1,1,1} and w = 5, h is 2: j = 0 spans -2..2 and holds three ones, so 3/5 = 0.6; j = 1
  // spans -1..3 and holds four ones, so 0.8. The first case gives (0+3+3)/3 = 2 at each edge.
  const std::vector<Case> cases{
      {{3, 3, 3}, 3, {2, 3, 2}},
      {{0, 0, 3, 0, 0}, 3, {0, 1, 1, 1, 0}},
      {{a, b, c}, 2, {a / 2, (a + b) / 2, (b + c) / 2}},
      {{1, 1, 1, 1}, 5, {0.6f, 0.8f, 0.8f, 0.6f}},
  };
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_MovingAverage_Float))
    for (const Case& k : cases) {
      const auto got = Average(m.fn, k.src, k.w, 0);
      for (size_t j = 0; j < got.size(); ++j) EXPECT_FLOAT_EQ(got[j], k.want[j]) << m.name << " w=" << k.w << " j=" << j;
    }
  // A window of one copies exactly.
  std::mt19937 rng(32);
  const auto src = ZRandomVector<float>(rng, 99, -1e6, 1e6);
  // With w = 1, h is 0, so each output is src[j] / 1, which must match even for values up to 1e6.
  EXPECT_EQ(Average(ZArray_MovingAverage_FloatPtr, src, 1, 0), src);
}

TEST(ZArrayMovingAverage, ClampRemovesNegativeAveragesOnly) {
  const std::vector<float> src{1.0f, -4.0f, 0.5f, -2.0f, 3.0f, -6.0f, 0.25f};
  const auto open = Average(ZArray_MovingAverage_FloatPtr, src, 2, 0);
  const auto clamped = Average(ZArray_MovingAverage_FloatPtr, src, 2, 1);
  bool sawNegative = false;
  // Clamp may only turn negative averages into zero; every non-negative average must stay
  // bit-identical to the unclamped run.
  for (size_t j = 0; j < src.size(); ++j) {
    sawNegative |= open[j] < 0.0f;
    EXPECT_EQ(clamped[j], open[j] < 0.0f ? 0.0f : open[j]) << j;
  }
  // This guards against the source giving no negative averages, which would let the clamp check
  // pass vacuously.
  EXPECT_TRUE(sawNegative);
}

TEST(ZArrayMovingAverage, NonPositiveCountAndWindow) {
  const std::vector<float> src{1.0f, 2.0f, 3.0f};
  for (int n : {0, -1, -50}) {
    std::vector<float> dst(3, 7.0f);
    // A count of zero or below must leave all of dst at 7 even with a window of 3 and clamping on.
    ZArray_MovingAverage_FloatPtr(dst.data(), src.data(), n, 3, 1);
    EXPECT_EQ(dst, std::vector<float>(3, 7.0f));
  }
  // A window below one is taken as one rather than read out of range.
  for (int w : {0, -3}) EXPECT_EQ(Average(ZArray_MovingAverage_FloatPtr, src, w, 0), src);
}

} // namespace
