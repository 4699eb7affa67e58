#include "dsp/kernels/ZArrayLimitCheck.h"
#include "dsp/kernels/ZArrayGain.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <random>
#include <vector>
#include "support/KernelTest.h"

namespace {

const float Nan = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();
const float Denormal = std::numeric_limits<float>::denorm_min();
const float Smallest = std::numeric_limits<float>::min();

// The one-channel check on each, joined: the answer the pair must give.
bool BothWithin(const float* a, const float* b, int n, float limit) {
  return ZArray_IsWithinLimit_Float_Default(a, n, limit) && ZArray_IsWithinLimit_Float_Default(b, n, limit);
}

// One value the clamp would change, at any position of either channel and
// at every length (vector body, overlapping last vector, short arrays),
// makes the pair false; the other channel alone never decides.
TEST(ZArrayLimitCheck, FindsAnyOutOfLimitValueInEitherChannel) {
  const float limit = 2.0f;
  const std::vector<float> within{0.0f, -0.0f, 1.0f, -1.5f, limit, -limit, Smallest, -Smallest};
  const std::vector<float> beyond{std::nextafter(limit, 3.0f), -3.0f, Nan, -Nan, Inf, -Inf,
                                  Denormal, -Denormal, Smallest / 2.0f};
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_IsWithinLimit2_Float)) {
    for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40, 64, 71}) {
      std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        a[size_t(i)] = within[size_t(i) % within.size()];
        b[size_t(i)] = within[size_t(i + 3) % within.size()];
      }
      EXPECT_TRUE(m.fn(a.data(), b.data(), n, limit)) << m.name << " n=" << n;
      for (std::vector<float>* channel : {&a, &b})
        for (int at = 0; at < n; ++at)
          for (float bad : beyond) {
            const float kept = (*channel)[size_t(at)];
            (*channel)[size_t(at)] = bad;
            EXPECT_FALSE(m.fn(a.data(), b.data(), n, limit))
                << m.name << " n=" << n << " channel " << (channel == &a ? 0 : 1) << " at " << at << " " << bad;
            (*channel)[size_t(at)] = kept;
          }
    }
  }
}

// The limit's own rule: only a normal positive limit or +infinity.
TEST(ZArrayLimitCheck, TakesOnlyANormalPositiveLimitOrInfinity) {
  const std::vector<float> zeros(9, 0.0f);
  const std::vector<float> large{1e30f, -1e38f, Inf, -Inf, 0.0f, 1.0f, -2.0f, 3.0f, 0.5f};
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_IsWithinLimit2_Float)) {
    for (float bound : {0.0f, -0.0f, Denormal, -1.0f, Nan, -Inf}) {
      EXPECT_FALSE(m.fn(zeros.data(), zeros.data(), 9, bound)) << m.name << " limit " << bound;
      EXPECT_FALSE(m.fn(zeros.data(), zeros.data(), 0, bound)) << m.name << " limit " << bound;
    }
    EXPECT_TRUE(m.fn(large.data(), zeros.data(), 9, Inf)) << m.name;
    EXPECT_TRUE(m.fn(zeros.data(), zeros.data(), 0, 1.0f)) << m.name;
  }
}

// Decisions bit for bit those of the one-channel check on each channel, on
// random mixes of in-range and out-of-range values and lengths.
TEST(ZArrayLimitCheck, DecidesAsTheOneChannelCheckOnBoth) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> pick(0, 63), length(0, 150);
  const float pool[] = {0.5f, -0.0f, 100000.0f, -100000.0f, 100001.0f, Nan, -Inf, Denormal};
  int falses = 0;
  for (int round = 0; round < 400; ++round) {
    const int n = length(random);
    std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    for (float& x : a) x = pick(random) ? 0.25f : pool[size_t(pick(random) % 8)];
    for (float& x : b) x = pick(random) ? -0.75f : pool[size_t(pick(random) % 8)];
    const bool want = BothWithin(a.data(), b.data(), n, 100000.0f);
    falses += want ? 0 : 1;
    for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_IsWithinLimit2_Float))
      EXPECT_EQ(m.fn(a.data(), b.data(), n, 100000.0f), want) << m.name << " round " << round << " n=" << n;
  }
  EXPECT_GT(falses, 50);
  EXPECT_LT(falses, 350);
}

} // namespace
