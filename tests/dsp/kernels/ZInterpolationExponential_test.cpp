/*
 * Tests the exponential-segment interpolation kernels, in float and double, for every runnable
 * member of each kernel family. Segment and DoubleSegment build curve records. Interval uses long
 * double to work out how far each member may stray from the exact curve. DoubleHalfValue
 * recomputes the DoubleExponential result step by step with library pow. Most tests pass arrays
 * offset by one element with a -7 sentinel in front, so a stray write before the run shows up.
 * Other tests pin down segment ends, the scalar tail, in-place and overlapping calls, non-positive
 * counts and pointer dispatch.
 */
#include "dsp/kernels/ZInterpolationExponential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/kernels/ZArrayDouble.h"
#include "dsp/kernels/ZArrayGain.h"
#include "support/KernelTest.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZInterpolationExponentialTests {

namespace {

using ZI = ZInterpolation;
using LD = long double;

// Records as the envelope's exponential segment items fill them.
ZI::Exponential Segment(double x0, double y0, double x1, double y1, double curvature) {
  ZI::Exponential e;
  // t = (x + Offset) * Scale is 0 at x0 and 1 at x1. For x0 = 0.25, x1 = 2.25: Offset = -0.25,
  // Scale = 0.5, and x = 1.25 gives t = 0.5.
  e.Offset = -x0, e.Scale = 1 / (x1 - x0), e.Base = y0, e.Height = y1 - y0;
  // Power = e^(3k): curvature 0 gives 1, a straight line; 1 gives about 20.09; -1 gives about
  // 0.0498. Power2 is always the reciprocal.
  e.Power = std::exp(3 * curvature), e.Power2 = 1 / e.Power;
  return e;
}

// Gives the power p with k^p = 1/2, as ln 2 / ln(1/k); k = 0.5 gives 1 and k = 0.85 about 4.27. k
// is floored at 1e-10 and the divisor at 1e-10, so k >= 1 gives a huge power instead of dividing
// by zero or a negative number.
double HalfPower(double k) { return std::log(2.0) / std::max(std::log(1 / std::max(k, 1e-10)), 1e-10); }

ZI::DoubleExponential DoubleSegment(double x0, double y0, double x1, double y1, double curvature) {
  ZI::DoubleExponential d;
  // Both halves are built with curvature 0 and then get their own powers. They meet at the
  // midpoint value ym, so Left ends where Right starts.
  d.Split = (x0 + x1) / 2;
  const double ym = (y0 + y1) / 2;
  d.Left = Segment(x0, y0, d.Split, ym, 0), d.Right = Segment(d.Split, ym, x1, y1, 0);
  // The curvature moves the two halves in opposite directions. For 0.7, Left uses k = 0.85 (p
  // about 4.27) and Right uses k = 0.15 (p about 0.365). Curvature 0 gives p = 1 on both sides.
  d.Left.Power = HalfPower(0.5 + 0.5 * curvature), d.Left.Power2 = 1 / d.Left.Power;
  d.Right.Power = HalfPower(0.5 - 0.5 * curvature), d.Right.Power2 = 1 / d.Right.Power;
  return d;
}

ZI::Exponential Rounded(const ZI::Exponential& e) {
  ZI::Exponential r;
  // Each field is narrowed to float and widened back, so Interval sees the values the float
  // kernels compute with.
  r.Offset = float(e.Offset), r.Scale = float(e.Scale), r.Base = float(e.Base), r.Height = float(e.Height);
  r.Power = float(e.Power), r.Power2 = float(e.Power2);
  return r;
}

// Interval that holds the curve value when every step may err by a few units
// of the precision eps. The vector power's error grows with |p ln x|, and near
// t = 1 the clamp's difference 1 - t^P cancels, which the outer power can
// magnify without bound: the interval follows both.
struct Range {
  LD lo, hi;
};

// Reaching t = 1 should not cost the whole range, so the bound is widened step by step: a = t^P,
// then d = 1 - a, then w = d^P2, then the final multiply-add.
Range Interval(const ZI::Exponential& c, LD x, LD eps) {
  // k is the number of eps units allowed for each library operation.
  const LD k = 4;
  const LD t = (x + c.Offset) * c.Scale;
  const LD P = c.Power, P2 = c.Power2;
  const LD a = std::pow(t, P);
  // This guard keeps log off t = 0. At t = 0 and positive P, a is 0 and the vector power adds no
  // error.
  const LD logT = t > 0 ? std::fabs(std::log(t)) : 0;
  // a's error bound: k units of eps, plus terms that grow with P and with P|ln t|, plus one eps
  // absolute for the subtraction that follows.
  const LD da = a * eps * (k + 2 * P + 2 * P * logT) + eps;
  // d's range is clamped at 0, because the kernels clamp a negative 1 - t^P to 0 before the outer
  // power.
  const LD dlo = std::max<LD>(0, 1 - a - da), dhi = std::max<LD>(0, 1 - a + da);
  auto w = [&](LD d, int side) {
    if (d <= 0) return LD(0);
    const LD v = std::pow(d, P2);
    // side is -1 for the lower end and +1 for the upper end. The relative error grows with P2|ln
    // d|, so a small d with a large P2 widens the bound sharply.
    return v * (1 + side * eps * (k + 2 * P2 * std::fabs(std::log(d))));
  };
  // pow with a positive exponent is increasing, so dlo and dhi give the smallest and largest w.
  const LD wlo = w(dlo, -1), whi = w(dhi, +1);
  // The curve is Base + Height * (1 - w). A negative Height flips the order, hence the min and max
  // below.
  const LD v1 = (1 - wlo) * c.Height + c.Base, v2 = (1 - whi) * c.Height + c.Base;
  const LD slack = k * eps * (std::fabs(c.Height) + std::fabs(c.Base));
  // slack covers the last multiply-add at the scale of |Height| + |Base|.
  return {std::min(v1, v2) - slack, std::max(v1, v2) + slack};
}

// A curve value of the double half of a DoubleExponential, as every build
// computes it (library pow); fused is the AVX2 builds' last step.
double DoubleHalfValue(const ZI::DoubleExponential& c, double x, bool fused) {
  // Only positions below Split use Left, so Split itself belongs to Right.
  const ZI::Exponential& e = x < c.Split ? c.Left : c.Right;
  const double t = (x + e.Offset) * e.Scale;
  // For t > 1, t^Power exceeds 1 and d goes negative. For t < 0 with a fractional power, pow gives
  // NaN.
  const double d = 1.0 - std::pow(t, e.Power);
  // Both cases fail d > 0 and become 0, so w = 0 and the value is Base + Height.
  const double w = std::pow(d > 0 ? d : 0.0, e.Power2);
  // The fused form rounds once. The unfused form rounds the product and then the sum, so the two
  // can differ in the last bit.
  return fused ? std::fma(1.0 - w, e.Height, e.Base) : (1.0 - w) * e.Height + e.Base;
}

std::vector<ZI::Exponential> Curves() {
  std::vector<ZI::Exponential> curves;
  // Five curvatures on one rising segment, from (0.25, 0.1) to (2.25, 0.9), including the linear
  // case k = 0.
  for (double k : {-1.0, -0.4, 0.0, 0.25, 1.0}) curves.push_back(Segment(0.25, 0.1, 2.25, 0.9, k));
  // Power is e^1.8, about 6.05, here.
  curves.push_back(Segment(-3, 5, 7, -2, 0.6)); // falling, negative positions
  return curves;
}

// Positions from a little before the segment's start to past its end (t in
// 0 .. 1.3), with its two ends exactly.
template <class T>
std::vector<T> Positions(const ZI::Exponential& c, size_t n, unsigned seed) {
  // The segment ends are recovered from the record: x0 = -Offset and x1 = x0 + 1/Scale.
  const double x0 = -c.Offset, x1 = x0 + 1 / c.Scale;
  std::mt19937 rng(seed);
  std::vector<T> v = ZRandomVector<T>(rng, n, x0, x0 + 1.3 * (x1 - x0));
  // No position lies below x0, so t is never negative and Interval's pow and log stay defined.
  for (auto& p : v) p = std::max(p, T(x0));
  // Index 0 is skipped by the callers, which pass data() + 1. v[1] and v[2] are therefore the
  // first two elements a kernel sees, and they hold the ends t = 0 and t = 1.
  if (n > 2) v[1] = T(x0), v[2] = T(x1);
  return v;
}

// ---- Exponential, GetByIndices -------------------------------------------------

TEST(ZInterpolationExponential, FloatMembersWithinRoundingOfExactCurve) {
  // Unit roundoff of float, the precision the float kernels are held to.
  const LD eps = std::numeric_limits<float>::epsilon();
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Float)) {
    for (const auto& curve : Curves()) {
      for (int n : ZKernelTestSizes()) {
        // Unaligned arrays: one element in.
        const auto src = Positions<float>(curve, n + 1, n);
        std::vector<float> out(n + 1, -7.0f), portable(n + 1, -7.0f);
        // The kernel reads from src + 1 and writes to out + 1, which tests unaligned access.
        m.fn(curve, out.data() + 1, src.data() + 1, n);
        // The portable member computes the same unaligned run, as a second reference.
        ZInterpolation_Exponential_GetByIndices_Float_Default(curve, portable.data() + 1, src.data() + 1, n);
        // The sentinel in front of the run must survive.
        ASSERT_EQ(out[0], -7.0f);
        for (int i = 1; i <= n; ++i) {
          // Fields and positions as the float kernels see them.
          const Range r = Interval(Rounded(curve), src[i], eps);
          ASSERT_GE(out[i], r.lo) << m.name << " n=" << n << " x=" << src[i] << " P=" << curve.Power;
          ASSERT_LE(out[i], r.hi) << m.name << " n=" << n << " x=" << src[i] << " P=" << curve.Power;
          // A member may differ from the portable member by no more than the width of the allowed
          // interval.
          ASSERT_LE(std::fabs(out[i] - portable[i]), r.hi - r.lo) << m.name << " x=" << src[i];
        }
      }
    }
  }
}

TEST(ZInterpolationExponential, DoubleMembersWithinRoundingOfExactCurve) {
  // Double kernels use the record's fields as they are, so Interval gets the unrounded curve.
  const LD eps = std::numeric_limits<double>::epsilon();
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Double)) {
    for (const auto& curve : Curves()) {
      for (int n : ZKernelTestSizes()) {
        // Seed n + 100 keeps these positions apart from the float test's.
        const auto src = Positions<double>(curve, n + 1, n + 100);
        std::vector<double> out(n + 1, -7.0);
        m.fn(curve, out.data() + 1, src.data() + 1, n);
        ASSERT_EQ(out[0], -7.0);
        for (int i = 1; i <= n; ++i) {
          const Range r = Interval(curve, src[i], eps);
          ASSERT_GE(out[i], r.lo) << m.name << " n=" << n << " x=" << src[i] << " P=" << curve.Power;
          ASSERT_LE(out[i], r.hi) << m.name << " n=" << n << " x=" << src[i] << " P=" << curve.Power;
        }
      }
    }
  }
}

TEST(ZInterpolationExponential, LinearCurveExample) {
  ZI::Exponential c;
  // With Power = Power2 = 1 the curve is Base + Height * t = 2 + 3t. t = 0.5 gives 3.5. t = 2
  // makes 1 - t negative, which is clamped to 0, so the value is 5.
  c.Offset = 0, c.Scale = 1, c.Base = 2, c.Height = 3, c.Power = 1, c.Power2 = 1;
  const std::vector<float> xf{0, 0.5f, 1, 2};
  const std::vector<double> xd{0, 0.5, 1, 2};
  const std::vector<double> expected{2, 3.5, 5, 5};
  std::vector<float> of(4);
  std::vector<double> od(4);
  // The portable members must hit these values exactly.
  ZInterpolation_Exponential_GetByIndices_Float_Default(c, of.data(), xf.data(), 4);
  ZInterpolation_Exponential_GetByIndices_Double_Default(c, od.data(), xd.data(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(of[i], float(expected[i]));
    EXPECT_EQ(od[i], expected[i]);
  }
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Float)) {
    m.fn(c, of.data(), xf.data(), 4);
    // The vector members may differ by a few float units at magnitude 5.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(of[i], expected[i], 4e-7 * 5) << m.name;
  }
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Double)) {
    m.fn(c, od.data(), xd.data(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(od[i], expected[i], 1e-15 * 5) << m.name;
  }
}

TEST(ZInterpolationExponential, SegmentEndsAreExactInEveryBuild) {
  // t = 0 gives Base and t = 1 gives Base + Height for any positive powers,
  // whether a lane or the scalar form computes them.
  for (double k : {-1.0, -0.3, 0.0, 0.5, 1.0}) {
    const ZI::Exponential c = Segment(0.25, 0.1, 2.25, 0.9, k);
    std::vector<float> xf(11), of(11);
    std::vector<double> xd(11), od(11);
    // Alternating exact ends over 11 elements covers both the vector lanes and the scalar
    // remainder.
    for (int i = 0; i < 11; ++i) xf[i] = xd[i] = i % 2 ? 2.25 : 0.25;
    for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Float)) {
      m.fn(c, of.data(), xf.data(), 11);
      // t = 0 gives d = 1, w = 1 and the value Base. t = 1 gives d = 0, w = 0 and the value Base +
      // Height. Both are exact whatever the powers.
      for (int i = 0; i < 11; ++i) ASSERT_EQ(of[i], i % 2 ? float(0.1) + float(0.8) : float(0.1)) << m.name << " " << i;
    }
    for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Double)) {
      m.fn(c, od.data(), xd.data(), 11);
      for (int i = 0; i < 11; ++i) ASSERT_EQ(od[i], i % 2 ? c.Base + c.Height : c.Base) << m.name << " " << i;
    }
  }
}

TEST(ZInterpolationExponential, VectorGroupsAndScalarTail) {
  // The AVX2 kernel is called directly, so the processor must support it.
  if (ZSystemInformationBase::GetInstructionSet() < 8) GTEST_SKIP() << "processor below AVX2";
  const ZI::Exponential c = Segment(0.25, 0.1, 2.25, 0.9, 0.4);
  const auto x = Positions<float>(c, 43, 5);
  // These sizes split as 8 + 3, 8 + 4, 8 + 8 and 5 groups of 8 + 3.
  std::vector<float> o11(11), o12(12), o16(16), o43(43);
  ZInterpolation_Exponential_GetByIndices_Float_AVX2(c, o11.data(), x.data(), 11);
  ZInterpolation_Exponential_GetByIndices_Float_AVX2(c, o12.data(), x.data(), 12);
  ZInterpolation_Exponential_GetByIndices_Float_AVX2(c, o16.data(), x.data(), 16);
  ZInterpolation_Exponential_GetByIndices_Float_AVX2(c, o43.data(), x.data(), 43);
  // A lane's value does not depend on the group width (8, 4) or on how many
  // vectors are in flight.
  EXPECT_EQ(0, std::memcmp(o11.data(), o16.data(), 8 * sizeof(float)));
  // The first 12 elements come from an 8-wide group and then a 4-wide group.
  EXPECT_EQ(0, std::memcmp(o12.data(), o16.data(), 12 * sizeof(float)));
  EXPECT_EQ(0, std::memcmp(o16.data(), o43.data(), 16 * sizeof(float)));
  // Elements 8 .. 10 of an 11-element call are the scalar form: library powf
  // and one fused last step.
  const ZI::Exponential f = Rounded(c);
  // The expected value repeats the scalar form with powf on the float-rounded fields, so equality
  // is exact.
  for (int i = 8; i < 11; ++i) {
    const float t = (x[i] + float(f.Offset)) * float(f.Scale);
    const float d = 1.0f - powf(t, float(f.Power));
    const float w = powf(d > 0 ? d : 0.0f, float(f.Power2));
    EXPECT_EQ(o11[i], std::fma(1.0f - w, float(f.Height), float(f.Base))) << i;
  }
}

TEST(ZInterpolationExponential, InPlaceEqualsOutOfPlace) {
  // A falling segment with negative curvature and positions on both sides of zero.
  const ZI::Exponential c = Segment(-3, 5, 7, -2, -0.5);
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Float)) {
    auto data = Positions<float>(c, 37, 9);
    std::vector<float> out(37);
    m.fn(c, out.data(), data.data(), 37);
    // In place, each position must be read before its output overwrites it, or later lanes would
    // see curve values.
    m.fn(c, data.data(), data.data(), 37);
    EXPECT_EQ(data, out) << m.name;
  }
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Double)) {
    auto data = Positions<double>(c, 37, 9);
    std::vector<double> out(37);
    m.fn(c, out.data(), data.data(), 37);
    m.fn(c, data.data(), data.data(), 37);
    EXPECT_EQ(data, out) << m.name;
  }
}

TEST(ZInterpolationExponential, PositionsBeforeTheStartGiveTheEndValue) {
  // A fractional power of a negative t has no value; the clamp makes it 0.
  const ZI::Exponential c = Segment(0.25, 0.1, 2.25, 0.9, 0.3);
  // x = -1 gives t = (-1 - 0.25) * 0.5 = -0.625, and a fractional power of that is NaN.
  const std::vector<float> xf(13, -1.0f);
  const std::vector<double> xd(13, -1.0);
  std::vector<float> of(13);
  std::vector<double> od(13);
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Float)) {
    m.fn(c, of.data(), xf.data(), 13);
    for (float v : of) EXPECT_EQ(v, float(0.1) + float(0.8)) << m.name;
  }
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Double)) {
    m.fn(c, od.data(), xd.data(), 13);
    for (double v : od) EXPECT_EQ(v, c.Base + c.Height) << m.name;
  }
}

// ---- Exponential, GetIncreasing --------------------------------------------------

TEST(ZInterpolationExponential, IncreasingEvaluatesAtFloatRoundedRamp) {
  // Curvature -0.7 gives Power of about 0.122.
  const ZI::Exponential c = Segment(0.25, 0.1, 2.25, 0.9, -0.7);
  // inc[k] and idx[k] are taken to be the same build, because the two lists are indexed together.
  auto inc = ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetIncreasing_Float);
  auto idx = ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Float);
  for (size_t k = 0; k < inc.size(); ++k) {
    for (int n : ZKernelTestSizes()) {
      // Positions run from 0.2 to about 2.5, so the first lies before the start at t = -0.025 and
      // the last lies past the end.
      const double start = 0.2, step = 2.3 / std::max(n, 1);
      std::vector<float> got(n + 1, -7.0f), positions(n + 1), expected(n + 1, -7.0f);
      inc[k].fn(c, got.data() + 1, start, step, n);
      // The ramp is built by the array copy kernel in float, and the values at those positions are
      // the reference.
      ZArray_CopyIncreasing_FloatPtr(positions.data() + 1, n, start, step);
      idx[k].fn(c, expected.data() + 1, positions.data() + 1, n);
      // Comparing whole vectors also checks the sentinel at index 0.
      ASSERT_EQ(got, expected) << inc[k].name << " n=" << n;
    }
  }
  auto incd = ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetIncreasing_Double);
  auto idxd = ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Double);
  for (size_t k = 0; k < incd.size(); ++k) {
    for (int n : ZKernelTestSizes()) {
      const double start = 0.2, step = 2.3 / std::max(n, 1);
      std::vector<double> got(n + 1, -7.0), positions(n + 1), expected(n + 1, -7.0);
      incd[k].fn(c, got.data() + 1, start, step, n);
      ZArray_CopyIncreasing_DoublePtr(positions.data() + 1, n, start, step);
      idxd[k].fn(c, expected.data() + 1, positions.data() + 1, n);
      ASSERT_EQ(got, expected) << incd[k].name << " n=" << n;
    }
  }
}

TEST(ZInterpolationExponential, IncreasingWithoutStepRepeatsTheStartValue) {
  const ZI::Exponential c = Segment(0.25, 0.1, 2.25, 0.9, 0.8);
  // Over 21 elements, steps of 1e-11 and -5e-11 move the position by at most about 1e-9. That is
  // far below float spacing near 1.3 (about 1.2e-7), so the float results are expected to repeat
  // exactly.
  for (double step : {0.0, 1e-11, -5e-11}) {
    for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetIncreasing_Float)) {
      std::vector<float> got(21), one(1);
      const float start = 1.3f;
      // The member gets the double 1.3, while the reference evaluates at 1.3f. That is why the
      // first check allows 1e-6.
      m.fn(c, got.data(), 1.3, step, 21);
      ZInterpolation_Exponential_GetByIndices_Float_Default(c, one.data(), &start, 1);
      for (float v : got) ASSERT_NEAR(v, one[0], 1e-6) << m.name << " step=" << step;
      for (float v : got) ASSERT_EQ(v, got[0]) << m.name;
    }
    for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetIncreasing_Double)) {
      std::vector<double> got(21), one(1);
      const double start = 1.3;
      m.fn(c, got.data(), start, step, 21);
      ZInterpolation_Exponential_GetByIndices_Double_Default(c, one.data(), &start, 1);
      // The double members must stay within 1e-14 of the start value even with the tiny steps.
      for (double v : got) ASSERT_NEAR(v, one[0], 1e-14) << m.name << " step=" << step;
    }
  }
}

TEST(ZInterpolationExponential, NonPositiveCountWritesNothing) {
  const ZI::Exponential c = Segment(0.25, 0.1, 2.25, 0.9, 0.2);
  // A DoubleExponential record for the two DoubleExponential kernel families below.
  const ZI::DoubleExponential d = DoubleSegment(0, 0, 1, 1, 0.2);
  for (int n : {0, -1, -50}) {
    // A zero step must not change the early return either.
    for (double step : {0.1, 0.0}) {
      for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetIncreasing_Float)) {
        std::vector<float> out(8, -7.0f);
        m.fn(c, out.data(), 0.5, step, n);
        EXPECT_EQ(out, std::vector<float>(8, -7.0f)) << m.name;
      }
      for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetIncreasing_Double)) {
        std::vector<double> out(8, -7.0);
        m.fn(c, out.data(), 0.5, step, n);
        EXPECT_EQ(out, std::vector<double>(8, -7.0)) << m.name;
      }
    }
    const std::vector<float> xf(8, 0.5f);
    const std::vector<double> xd(8, 0.5);
    std::vector<float> of(8, -7.0f);
    std::vector<double> od(8, -7.0);
    // All four families write into the same two arrays, so the final check covers each of them.
    for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Float)) m.fn(c, of.data(), xf.data(), n);
    for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Exponential_GetByIndices_Double)) m.fn(c, od.data(), xd.data(), n);
    for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_DoubleExponential_GetByIndices_Float)) m.fn(d, of.data(), xf.data(), n);
    for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_DoubleExponential_GetByIndices_Double)) m.fn(d, od.data(), xd.data(), n);
    EXPECT_EQ(of, std::vector<float>(8, -7.0f));
    EXPECT_EQ(od, std::vector<double>(8, -7.0));
  }
}

// ---- DoubleExponential -------------------------------------------------------------

TEST(ZInterpolationExponential, DoubleExponentialMembersMatchLibraryReference) {
  // The curvature-0 curve has two linear halves.
  const std::vector<ZI::DoubleExponential> curves{DoubleSegment(0, 0.2, 1, 0.8, -0.6), DoubleSegment(-2, 3, 6, -1, 0.9),
                                                  DoubleSegment(0, 0, 1, 1, 0)};
  const auto fm = ZRUNNABLE_MEMBERS(ZInterpolation_DoubleExponential_GetByIndices_Float);
  const auto dm = ZRUNNABLE_MEMBERS(ZInterpolation_DoubleExponential_GetByIndices_Double);
  for (const auto& c : curves) {
    std::mt19937 rng(3);
    // Split is the midpoint, so the right end is Split mirrored from x0.
    const double x0 = c.Left.Offset * -1, x1 = 2 * c.Split - x0;
    for (int n : ZKernelTestSizes()) {
      auto xd = ZRandomVector<double>(rng, n + 1, x0, x1);
      // An exact Split position makes sure the Right half is chosen there.
      if (n > 3) xd[3] = c.Split;
      // Each float position is the double position rounded, so the float and double runs differ
      // slightly.
      std::vector<float> xf(xd.begin(), xd.end());
      for (size_t k = 0; k < fm.size(); ++k) {
        // The first member is expected to end with a separate multiply and add. Every later member
        // is expected to end with one fma.
        const bool fused = k > 0;
        std::vector<float> of(n + 1, -7.0f);
        std::vector<double> od(n + 1, -7.0);
        fm[k].fn(c, of.data() + 1, xf.data() + 1, n);
        dm[k].fn(c, od.data() + 1, xd.data() + 1, n);
        ASSERT_EQ(of[0], -7.0f);
        ASSERT_EQ(od[0], -7.0);
        for (int i = 1; i <= n; ++i) {
          // Float positions are widened and only the result is rounded.
          const double rf = DoubleHalfValue(c, xf[i], fused);
          ASSERT_EQ(of[i], float(rf)) << fm[k].name << " x=" << xf[i];
          ASSERT_EQ(od[i], DoubleHalfValue(c, xd[i], fused)) << dm[k].name << " x=" << xd[i];
        }
      }
    }
  }
}

// Curvature 0.7: Left power about 4.27, Right power about 0.365.
TEST(ZInterpolationExponential, DoubleExponentialSplitAndHalvesMeet) {
  const ZI::DoubleExponential c = DoubleSegment(0, 0.2, 1, 0.8, 0.7);
  // The list includes the largest double below Split, the last position Left handles.
  const std::vector<double> x{0, 0.25, std::nextafter(0.5, 0.0), 0.5, 0.75, 1};
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_DoubleExponential_GetByIndices_Double)) {
    std::vector<double> out(x.size());
    m.fn(c, out.data(), x.data(), int(x.size()));
    EXPECT_NEAR(out[0], 0.2, 1e-15) << m.name;
    EXPECT_NEAR(out[5], 0.8, 1e-15) << m.name;
    // At Split, Right starts at ym; Left reaches it from below (steeply: the
    // curve's slope is unbounded at its end, so just below Split is close,
    // not equal).
    EXPECT_EQ(out[3], c.Right.Base) << m.name;
    EXPECT_LT(out[2], 0.5) << m.name;
    // Left's slope is unbounded as t reaches 1, so one step below Split is still up to 1e-3 away
    // from ym.
    EXPECT_NEAR(out[2], 0.5, 1e-3) << m.name;
    EXPECT_LT(out[1], 0.5);
    EXPECT_GT(out[4], 0.5);
  }
  double leftEnd = 0;
  // Evaluating Left alone at Split gives t = 1, that is Left.Base + Left.Height. It must equal
  // Right.Base, so the halves meet exactly.
  ZInterpolation_Exponential_GetByIndices_Double_Default(c.Left, &leftEnd, &c.Split, 1);
  EXPECT_EQ(leftEnd, c.Right.Base);
}

TEST(ZInterpolationExponential, DoubleExponentialOverlapGivesAscendingLoop) {
  // Positions chosen so that an output (0 .. 1) is a valid position again.
  const ZI::DoubleExponential c = DoubleSegment(0, 0.1, 1, 0.9, 0.5);
  // A positive shift writes ahead of the reads, so outputs become later inputs. A negative shift
  // writes behind the reads, and 0 works in place.
  for (int shift : {1, 2, 3, -1, 0}) {
    auto check = [&](auto members, auto zero) {
      using T = decltype(zero);
      for (auto& m : members) {
        std::mt19937 rng(11);
        // Positions in 0 .. 1 give outputs in 0.1 .. 0.9, which are valid positions again.
        const auto init = ZRandomVector<T>(rng, 40, 0.0, 1.0);
        std::vector<T> got = init, expected = init;
        // src + n and dst + n both stay inside the 40 elements for every shift.
        const int src = 4, dst = 4 + shift, n = 30;
        m.fn(c, got.data() + dst, got.data() + src, n);
        // The reference goes one element at a time in ascending order, so each read sees every
        // earlier write. Equality requires the kernel to behave the same way.
        for (int i = 0; i < n; ++i) m.fn(c, expected.data() + dst + i, expected.data() + src + i, 1);
        ASSERT_EQ(got, expected) << m.name << " shift=" << shift;
      }
    };
    check(ZRUNNABLE_MEMBERS(ZInterpolation_DoubleExponential_GetByIndices_Float), 0.0f);
    check(ZRUNNABLE_MEMBERS(ZInterpolation_DoubleExponential_GetByIndices_Double), 0.0);
  }
}

// ---- dispatch --------------------------------------------------------------------

TEST(ZInterpolationExponential, PointerRunsTheSelectedMember) {
  const ZI::Exponential c = Segment(0.25, 0.1, 2.25, 0.9, 0.3);
  const auto x = Positions<float>(c, 19, 4);
  std::vector<float> viaPtr(19), direct(19);
  ZInterpolation_Exponential_GetByIndices_FloatPtr(c, viaPtr.data(), x.data(), 19);
  const int level = ZSystemInformationBase::GetInstructionSet();
  // Picks the member for this processor's instruction-set level. The dispatch pointer must give
  // bit-identical results.
  ZKernelSelect(level, &ZInterpolation_Exponential_GetByIndices_Float_Default,
                &ZInterpolation_Exponential_GetByIndices_Float_AVX2,
                &ZInterpolation_Exponential_GetByIndices_Float_AVX512)(c, direct.data(), x.data(), 19);
  EXPECT_EQ(viaPtr, direct);
}

} // namespace

}  // namespace ZInterpolationExponentialTests
