/*
 * Runs the mid/side and width kernels through their runnable members and holds the outputs against
 * one of three yardsticks: a formula in double, the _Default member, or another call of the same
 * member with a different placement or count. Comparison is exact where the arithmetic or the
 * contract leaves no room for rounding, and otherwise within a few FLT_EPSILON. Tests on the
 * fixture draw their data from one generator in sequence, so adding or moving a draw changes the
 * inputs that follow it in that test.
 */
#include "dsp/kernels/ZArrayStereo.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ZArrayAscendingLoop.h"
#include "dsp/kernels/ZArrayTestSupport.h"
#include "support/KernelTest.h"

namespace {

using StereoFn = void (*)(float*, float*, const float*, const float*, int);

// Exact width coefficients of width w.
void Coefficients(double w, bool power, double& a, double& b) {
  // With power set, k makes a * a + b * b equal 1 at any width: the squares sum to k * k * (2 + 2
  // * w * w), and k * k is 0.5 / (1 + w * w). At w = 0 both coefficients are about 0.7071 instead
  // of 0.5; at w = 1 and w = -1 the flag changes nothing.
  const double k = power ? 0.5 / std::sqrt(0.5 * w * w + 0.5) : 0.5;
  // Without power, w = 2 gives a = 1.5 and b = -0.5. Beyond |w| = 1 the coefficients have opposite
  // signs, so the two products can cancel.
  a = (1 + w) * k;
  b = (1 - w) * k;
}

// Rounding of the coefficients and of the two-term sums; the power flag's
// reciprocal square root (estimate plus one Newton step) adds a few more.
double Tolerance(bool power) { return (power ? 12.0 : 4.0) * FLT_EPSILON; }

struct Pair {
  std::vector<float> l, r;
  // Compares bits, not values: -0 differs from 0, and a NaN equals a NaN of the same pattern.
  bool operator==(const Pair& o) const {
    // Only the left lengths are compared, so both channels of a Pair must have the same length.
    return l.size() == o.l.size() && std::memcmp(l.data(), o.l.data(), l.size() * sizeof(float)) == 0 &&
           std::memcmp(r.data(), o.r.data(), r.size() * sizeof(float)) == 0;
  }
};

class ZArrayStereoTest : public ::testing::Test {
protected:
  // gtest builds a new fixture for each test, so each one starts again from this seed whatever ran
  // before it.
  std::mt19937 rng{99};
  // extra elements beyond n let a test offset its arrays by one.
  Pair RandomPair(int n, int extra = 0) {
    // A braced list is evaluated left to right, which fixes the draw order: left channel first,
    // then right.
    return {ZRandomVector<float>(rng, size_t(n + extra)), ZRandomVector<float>(rng, size_t(n + extra))};
  }
};

TEST_F(ZArrayStereoTest, MidSideConversionsAreExactInEveryBuild) {
  struct Case {
    const char* name;
    std::vector<ZKernelMember<StereoFn>> members;
    // Factor applied after the sum or difference: LRtoMS halves, MStoLR does not, which makes the
    // two inverses of each other.
    double half;
  };
  const Case cases[] = {{"LRtoMS", ZRUNNABLE_MEMBERS(ZArray_LRtoMS_Float), 0.5},
                        {"MStoLR", ZRUNNABLE_MEMBERS(ZArray_MStoLR_Float), 1.0}};
  for (const Case& c : cases) {
    for (auto& m : c.members) {
      for (int n : ZKernelTestSizes()) {
        for (int off : {0, 1}) {
          // One spare element per array keeps off = 1 within bounds. The random destinations hold
          // values unrelated to the expected result, so an element left unwritten shows up.
          Pair src = RandomPair(n, 1), dst = RandomPair(n, 1);
          m.fn(dst.l.data() + off, dst.r.data() + off, src.l.data() + off, src.r.data() + off, n);
          for (int i = off; i < off + n; ++i) {
            const float x1 = src.l[i], x2 = src.r[i];
            // The sum is rounded to float before the factor is applied. Scaling by 0.5 or 1 then
            // adds no rounding for normal values, which is why equality can be demanded instead of
            // a tolerance.
            ASSERT_EQ(dst.l[i], float(x1 + x2) * float(c.half)) << c.name << " " << m.name << " n=" << n;
            ASSERT_EQ(dst.r[i], float(x1 - x2) * float(c.half)) << c.name << " " << m.name << " n=" << n;
          }
        }
      }
    }
  }
}

TEST_F(ZArrayStereoTest, MidSideRoundTripRestoresTheInput) {
  // Multiples of 1/256 below 1: half sums and differences stay exact.
  std::uniform_int_distribution<int> d(-255, 255);
  std::vector<float> l(1000), r(1000);
  for (auto* v : {&l, &r})
    for (auto& x : *v) x = d(rng) / 256.0f;
  auto ml = l, mr = r;
  // Both conversions run in place. For example l = 255/256 and r = -254/256 become 1/512 and
  // 509/512, whose sum and difference give back 255/256 and -254/256.
  ZArray_LRtoMS_FloatPtr(ml.data(), mr.data(), ml.data(), mr.data(), 1000);
  ZArray_MStoLR_FloatPtr(ml.data(), mr.data(), ml.data(), mr.data(), 1000);
  EXPECT_EQ(ml, l);
  EXPECT_EQ(mr, r);
}

TEST_F(ZArrayStereoTest, StereoControlMatchesReference) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_StereoControl_Float)) {
    // Covers inverted, mono, narrowed and widened settings, with 0.999 just short of the width
    // that must copy. Width 1 itself has its own test below.
    for (float w : {-1.5f, -1.0f, -0.25f, 0.0f, 0.3f, 0.999f, 2.0f}) {
      for (char power : {0, 1}) {
        double a, b;
        // The float w widens to double without change, so the reference uses the very value the
        // kernel receives, not the decimal 0.3.
        Coefficients(w, power, a, b);
        for (int n : ZKernelTestSizes()) {
          // Odd counts run one float further into the arrays and even counts at their start, which
          // covers both placements without another loop.
          const int off = n % 2;
          // portable is initialised after dst and copies it, so both calls start from the same
          // destination contents.
          Pair src = RandomPair(n, 1), dst = RandomPair(n, 1), portable = dst;
          m.fn(dst.l.data() + off, dst.r.data() + off, src.l.data() + off, src.r.data() + off, n, w, power);
          ZArray_StereoControl_Float_Default(portable.l.data() + off, portable.r.data() + off, src.l.data() + off,
                                              src.r.data() + off, n, w, power);
          for (int i = off; i < off + n; ++i) {
            const double x1 = src.l[i], x2 = src.r[i];
            // The bound scales with the size of the products, not with their sum. At w = 2 without
            // power, x1 = 0.25 and x2 = 0.75 give 0.375 - 0.375 = 0, yet each product still
            // carries its rounding. The 1e-37 keeps the bound above zero when both products
            // vanish.
            const double tolL = Tolerance(power) * (std::fabs(a * x1) + std::fabs(b * x2)) + 1e-37;
            const double tolR = Tolerance(power) * (std::fabs(b * x1) + std::fabs(a * x2)) + 1e-37;
            const std::string what = m.name + " w=" + std::to_string(w) + " power=" + std::to_string(power) +
                                     " n=" + std::to_string(n) + " i=" + std::to_string(i);
            ASSERT_NEAR(portable.l[i], a * x1 + b * x2, tolL) << what;
            ASSERT_NEAR(portable.r[i], b * x1 + a * x2, tolR) << what;
            // Members are held to the portable result, which was itself just held to the formula,
            // so a member may lie up to twice the tolerance from the exact value.
            ASSERT_NEAR(dst.l[i], portable.l[i], tolL) << what;
            ASSERT_NEAR(dst.r[i], portable.r[i], tolR) << what;
          }
        }
      }
    }
  }
}

TEST_F(ZArrayStereoTest, InterpolatedMatchesReference) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_StereoControlInterpolated_Float)) {
    for (char power : {0, 1}) {
      for (int n : ZKernelTestSizes()) {
        const int off = n % 2;
        // The ramp goes down from 1.3 through widths 1 and 0 towards -0.8. With n = 10 the step is
        // -0.21 and the last element has width -0.59. The test on n avoids dividing by zero for an
        // empty call.
        const double start = 1.3, step = n ? (-0.8 - start) / n : 0.0;
        Pair src = RandomPair(n, 1), dst = RandomPair(n, 1), portable = dst;
        m.fn(dst.l.data() + off, dst.r.data() + off, src.l.data() + off, src.r.data() + off, n, start, step, power);
        ZArray_StereoControlInterpolated_Float_Default(portable.l.data() + off, portable.r.data() + off,
                                                        src.l.data() + off, src.r.data() + off, n, start, step,
                                                        power);
        for (int i = 0; i < n; ++i) {
          double a, b;
          Coefficients(start + i * step, power, a, b);
          const double x1 = src.l[off + i], x2 = src.r[off + i];
          // The ramp gets 4 epsilons with or without power, tighter than the 12 that Tolerance()
          // grants the constant-width kernel when power is set.
          const double tolL = 4 * FLT_EPSILON * (std::fabs(a * x1) + std::fabs(b * x2)) + 1e-37;
          const double tolR = 4 * FLT_EPSILON * (std::fabs(b * x1) + std::fabs(a * x2)) + 1e-37;
          const std::string what = m.name + " power=" + std::to_string(power) + " n=" + std::to_string(n) +
                                   " i=" + std::to_string(i);
          ASSERT_NEAR(portable.l[off + i], a * x1 + b * x2, tolL) << what;
          ASSERT_NEAR(portable.r[off + i], b * x1 + a * x2, tolR) << what;
          ASSERT_NEAR(dst.l[off + i], portable.l[off + i], tolL) << what;
          ASSERT_NEAR(dst.r[off + i], portable.r[off + i], tolR) << what;
        }
      }
    }
  }
}

TEST_F(ZArrayStereoTest, WidthOneCopiesTheSourcesBitForBit) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_StereoControl_Float)) {
    for (char power : {0, 1}) {
      const Pair src = RandomPair(37);
      Pair dst = RandomPair(37);
      // Here a = 1 and b = 0 for either power value, but computing a * x1 + b * x2 is not a
      // bitwise copy: -0 plus +0 gives +0. The odd count 37 leaves a remainder after blocks of 4,
      // 8 or 16.
      m.fn(dst.l.data(), dst.r.data(), src.l.data(), src.r.data(), 37, 1.0f, power);
      EXPECT_TRUE(dst == src) << m.name;

      Pair same = src;
      m.fn(same.l.data(), same.r.data(), same.l.data(), same.r.data(), 37, 1.0f, power);
      EXPECT_TRUE(same == src) << m.name;

      // Swapped arrays: each destination is the other channel's source.
      Pair swapped = src;
      // No order of two whole-channel copies works here, since the first would overwrite the
      // source of the second. Both sources must be read before either is written.
      m.fn(swapped.r.data(), swapped.l.data(), swapped.l.data(), swapped.r.data(), 37, 1.0f, power);
      EXPECT_TRUE((Pair{swapped.r, swapped.l} == src)) << m.name;

      // Only the first destination on the second source.
      Pair half = src;
      std::vector<float> other(37);
      // Copying the first channel before the second would lose the right source, and other would
      // receive the left channel.
      m.fn(half.r.data(), other.data(), half.l.data(), half.r.data(), 37, 1.0f, power);
      EXPECT_TRUE((Pair{half.r, other} == src)) << m.name;
    }
  }
}

TEST_F(ZArrayStereoTest, DocumentedWidths) {
  // These values, their sums and the halves of those are exact in float, so the mono case can be
  // compared with EXPECT_EQ: the first element gives (0.5 + 0.25) / 2 = 0.375.
  const float l[] = {0.5f, -0.25f, 1.0f, 0.125f}, r[] = {0.25f, 0.75f, -1.0f, 0.5f};
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_StereoControl_Float)) {
    float a[4], b[4];
    m.fn(a, b, l, r, 4, 0.0f, 0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(a[i], (l[i] + r[i]) / 2) << m.name;
      EXPECT_EQ(b[i], (l[i] + r[i]) / 2) << m.name;
    }
    m.fn(a, b, l, r, 4, 0.0f, 1);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(a[i], (l[i] + r[i]) / std::sqrt(2.0), 4e-7) << m.name;
      // At width 0 the coefficients are equal, so the two outputs must match exactly even though
      // their common value is only approximate.
      EXPECT_EQ(a[i], b[i]) << m.name;
    }
    for (char power : {0, 1}) {
      // Width -1 gives a = 0 and b = 1, which exchanges the channels.
      m.fn(a, b, l, r, 4, -1.0f, power);
      for (int i = 0; i < 4; ++i) {
        // The cast prints the flag as a digit; a char sent to the stream would come out as a raw
        // character.
        EXPECT_FLOAT_EQ(a[i], r[i]) << m.name << " power=" << int(power);
        EXPECT_FLOAT_EQ(b[i], l[i]) << m.name << " power=" << int(power);
      }
    }
  }
}

TEST_F(ZArrayStereoTest, InterpolatedWithStepZeroEqualsConstantWidth) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_StereoControlInterpolated_Float)) {
    const Pair src = RandomPair(77);
    Pair ramp = src, flat = src;
    m.fn(ramp.l.data(), ramp.r.data(), src.l.data(), src.r.data(), 77, 0.4, 0.0, 0);
    // The ramp takes 0.4 as a double and this call takes 0.4f. They differ by about 6e-9, far
    // below the tolerance.
    ZArray_StereoControl_FloatPtr(flat.l.data(), flat.r.data(), src.l.data(), src.r.data(), 77, 0.4f, 0);
    for (int i = 0; i < 77; ++i) {
      EXPECT_NEAR(ramp.l[i], flat.l[i], 4 * FLT_EPSILON) << m.name;
      EXPECT_NEAR(ramp.r[i], flat.r[i], 4 * FLT_EPSILON) << m.name;
    }
  }
}

TEST_F(ZArrayStereoTest, InterpolatedUsesStartFirstAndTargetMinusOneStepLast) {
  // Left only on the left source: the outputs are the coefficients a and b.
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_StereoControlInterpolated_Float)) {
    for (int n : {5, 40}) {
      std::vector<float> one(n, 1.0f), zero(n, 0.0f), a(n), b(n);
      // Dividing by n, not n - 1, leaves the target for the element after the last. For n = 5 the
      // step is 0.2 and the last width 0.8, so a ends at 0.9 and b at 0.1; a ramp that reached the
      // target would end at 1 and 0.
      const double start = 0.0, target = 1.0, step = (target - start) / n;
      m.fn(a.data(), b.data(), one.data(), zero.data(), n, start, step, 0);
      EXPECT_EQ(a[0], 0.5f) << m.name;
      EXPECT_EQ(b[0], 0.5f) << m.name;
      const double last = start + (n - 1) * step;
      EXPECT_EQ(a[n - 1], float(0.5 + 0.5 * last)) << m.name;
      EXPECT_EQ(b[n - 1], float(0.5 - 0.5 * last)) << m.name;
    }
  }
}

TEST_F(ZArrayStereoTest, InPlaceAndSwappedCallsGiveOutOfPlaceResult) {
  const int n = 203;
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_StereoControl_Float)) {
    for (char power : {0, 1}) {
      const Pair src = RandomPair(n);
      Pair out = RandomPair(n), same = src, swapped = src;
      // Width 1.7 makes the kernel mix both channels, unlike the copying width 1, so an input
      // overwritten too early would alter the other output as well.
      m.fn(out.l.data(), out.r.data(), src.l.data(), src.r.data(), n, 1.7f, power);
      m.fn(same.l.data(), same.r.data(), same.l.data(), same.r.data(), n, 1.7f, power);
      m.fn(swapped.r.data(), swapped.l.data(), swapped.l.data(), swapped.r.data(), n, 1.7f, power);
      EXPECT_TRUE(same == out) << m.name;
      EXPECT_TRUE((Pair{swapped.r, swapped.l} == out)) << m.name;
    }
  }
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_LRtoMS_Float)) {
    const Pair src = RandomPair(n);
    Pair out = RandomPair(n), same = src;
    m.fn(out.l.data(), out.r.data(), src.l.data(), src.r.data(), n);
    m.fn(same.l.data(), same.r.data(), same.l.data(), same.r.data(), n);
    EXPECT_TRUE(same == out) << m.name;
  }
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_StereoControlInterpolated_Float)) {
    const Pair src = RandomPair(n);
    Pair out = RandomPair(n), same = src;
    // The width climbs from -0.5 to 1.52 over the 203 elements and passes 1 on the way.
    m.fn(out.l.data(), out.r.data(), src.l.data(), src.r.data(), n, -0.5, 0.01, 1);
    m.fn(same.l.data(), same.r.data(), same.l.data(), same.r.data(), n, -0.5, 0.01, 1);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(same.l[i], out.l[i], 4 * FLT_EPSILON) << m.name;
      EXPECT_NEAR(same.r[i], out.r[i], 4 * FLT_EPSILON) << m.name;
    }
  }
}

// Destinations within and beyond one block above a source or the other
// destination: every call gives the ascending loop.
TEST_F(ZArrayStereoTest, PartialOverlapGivesTheAscendingLoop) {
  const int n = 100;
  const std::vector<float> mem = ZRandomVector<float>(rng, 600);
  for (int shift : {-1, 1, 4, 8, 15, 16, 17}) {
    // A positive shift puts the first destination above s1, so the ascending loop reads back its
    // own results: at shift 4, element 200 is written at i = 0 and read as a source at i = 4. A
    // block of 8 loaded at once would see the old value. With shift -1 each source element is read
    // before it is overwritten.
    const int d1 = 200, d2 = 400, s1 = d1 - shift, s2 = 520 - n;
    const std::string at = " shift=" + std::to_string(shift);
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_LRtoMS_Float)) {
      // The lambda takes a base, a first element and a count, so the same call can be made on the
      // whole range or on a piece of it.
      ExpectAscendingLoop(mem, n, [&](float* p, int i, int c) { m.fn(p + d1 + i, p + d2 + i, p + s1 + i, p + s2 + i, c); },
                          m.name + " LRtoMS first source" + at);
      ExpectAscendingLoop(mem, n, [&](float* p, int i, int c) { m.fn(p + d1 + i, p + d2 + i, p + s2 + i, p + s1 + i, c); },
                          m.name + " LRtoMS second source" + at);
      ExpectAscendingLoop(mem, n, [&](float* p, int i, int c) { m.fn(p + d2 + i, p + s1 + i, p + s2 + i, p + 0 + i, c); },
                          m.name + " LRtoMS other destination" + at);
    }
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_StereoControl_Float))
      ExpectAscendingLoop(
          mem, n, [&](float* p, int i, int c) { m.fn(p + d1 + i, p + d2 + i, p + s2 + i, p + s1 + i, c, 0.6f, 1); },
          m.name + " StereoControl" + at);
  }
}

TEST_F(ZArrayStereoTest, NonPositiveCountTouchesNothing) {
  // Null pointers turn any element access into a likely crash, so returning at all is the check.
  for (int n : {0, -1, -40}) {
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_LRtoMS_Float)) m.fn(nullptr, nullptr, nullptr, nullptr, n);
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_MStoLR_Float)) m.fn(nullptr, nullptr, nullptr, nullptr, n);
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_StereoControl_Float)) {
      m.fn(nullptr, nullptr, nullptr, nullptr, n, 0.5f, 1);
      // Width 1 is called as well because a plain copy may take its own path, where a negative
      // count converted to size_t would become huge.
      m.fn(nullptr, nullptr, nullptr, nullptr, n, 1.0f, 0);
    }
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_StereoControlInterpolated_Float))
      m.fn(nullptr, nullptr, nullptr, nullptr, n, 0.5, 0.1, 1);
  }
}

} // namespace

// Around the count from which the 8-lane members load their sources in
// halves, at offsets that give them an element-wise head or none.
TEST(ZArrayStereoLoads, LongCallsAgreeWithSingleElementsToTheBit) {
  struct Case {
    const char* name;
    std::vector<ZKernelMember<ZArrayPairCall>> members;
  };
  // Binds width 0.7 and power 1 so that the member fits the five-argument pair call. The inner
  // lambda captures fn by value and therefore outlives this call.
  const auto control = [](auto fn) {
    return [fn](float* d1, float* d2, const float* s1, const float* s2, int n) { fn(d1, d2, s1, s2, n, 0.7f, 1); };
  };
  const auto plain = [](auto fn) {
    return [fn](float* d1, float* d2, const float* s1, const float* s2, int n) { fn(d1, d2, s1, s2, n); };
  };
  const Case cases[] = {{"LRtoMS", ZBindMembers<ZArrayPairCall>(ZRUNNABLE_MEMBERS(ZArray_LRtoMS_Float), plain)},
                        {"MStoLR", ZBindMembers<ZArrayPairCall>(ZRUNNABLE_MEMBERS(ZArray_MStoLR_Float), plain)},
                        {"StereoControl",
                         ZBindMembers<ZArrayPairCall>(ZRUNNABLE_MEMBERS(ZArray_StereoControl_Float), control)}};
  // In blocks of 8, the counts 4095 and 4101 leave 7 and 5 elements over, while 4096 leaves none
  // when there is no head. The offsets are in floats past a 64-byte boundary.
  for (const Case& c : cases)
    for (const auto& m : c.members)
      for (int n : {4095, 4096, 4101})
        for (int offset : {0, 1, 4}) EXPECT_TRUE(ZAgreesWithSingleElements(m.fn, n, offset)) << c.name << " " << m.name;
}
