/*
 * Tests the polynomial curve kernels (quadratic, Bezier quadratic, cubic, fourth order and the
 * split fourth order) in float and double. Value and Scale compute each record's exact value and
 * the size of its rounding in long double. RandomRecord draws records from a seeded generator.
 * CheckIncreasing and CheckByIndices hold the first member to the exact value and every member to
 * the first, with sentinels on both sides of the run. CheckShifted compares overlapping calls with
 * an element-by-element loop. The remaining tests pin precision choices, radicand clamping, Split
 * ownership and empty calls.
 */
#include "dsp/kernels/ZInterpolationPolynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "support/KernelTest.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZInterpolationPolynomialTests {

namespace {

using ZI = ZInterpolation;
using LD = long double;

// ---- references in long double at the exact positions ---------------------

LD Value(const ZI::Quadratic& q, LD x) { return ((LD)q.C2 * x + q.C1) * x + q.C0; }
LD Value(const ZI::BezierQuadratic& b, LD x) {
  // The radicand is linear in x. The test below rejects anything not above 0, NaN included, and
  // sets it to 0, which leaves t = TOffset.
  LD r = (LD)b.RootSlope * x + b.RootConstant;
  if (!(r > 0)) r = 0;
  const LD t = std::sqrt(r) * b.TScale + b.TOffset;
  return ((LD)b.C2 * t + b.C1) * t + b.C0;
}
LD Value(const ZI::Cubic& c, LD x) { return (((LD)c.C3 * x + c.C2) * x + c.C1) * x + c.C0; }
LD Value(const ZI::FourthOrder& f, LD x) {
  // All powers are of u = x + Offset, the shifted position.
  const LD u = x + f.Offset;
  return (LD)f.C4 * u * u * u * u + (LD)f.C3 * u * u * u + (LD)f.C2 * u * u + (LD)f.C1 * u + f.C0;
}
// Only x below Split uses Left, so Split belongs to Right.
LD Value(const ZI::DoubleFourthOrder& d, LD x) { return Value(x < d.Split ? d.Left : d.Right, x); }

// Sum of the terms' magnitudes: the scale of the rounding errors.
LD Scale(const ZI::Quadratic& q, LD x) {
  const LD a = std::fabs(x);
  // Scale is the sum of the terms' magnitudes, so heavy cancellation still gets a useful bound. C2
  // = 1, C1 = -2, C0 = 1 at x = 1 has value 0 but scale 4.
  return std::fabs(q.C2) * a * a + std::fabs(q.C1) * a + std::fabs(q.C0);
}
LD Scale(const ZI::BezierQuadratic& b, LD x) {
  // Each part of the radicand is taken by magnitude, which bounds |t| from above.
  const LD r = std::fabs((LD)b.RootSlope * x) + std::fabs(b.RootConstant);
  const LD t = std::sqrt(r) * std::fabs(b.TScale) + std::fabs(b.TOffset);
  return std::fabs(b.C2) * t * t + std::fabs(b.C1) * t + std::fabs(b.C0);
}
LD Scale(const ZI::Cubic& c, LD x) {
  const LD a = std::fabs(x);
  return ((std::fabs(c.C3) * a + std::fabs(c.C2)) * a + std::fabs(c.C1)) * a + std::fabs(c.C0);
}
LD Scale(const ZI::FourthOrder& f, LD x) {
  // a bounds |u| = |x + Offset|.
  const LD a = std::fabs(x) + std::fabs(f.Offset);
  return (((std::fabs(f.C4) * a + std::fabs(f.C3)) * a + std::fabs(f.C2)) * a + std::fabs(f.C1)) * a + std::fabs(f.C0);
}
LD Scale(const ZI::DoubleFourthOrder& d, LD x) { return Scale(x < d.Split ? d.Left : d.Right, x); }

// ---- random records ----------------------------------------------------------

double Uniform(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

// Only the specialisations below exist, one per record type.
template <class R>
R RandomRecord(std::mt19937& rng);
template <>
ZI::Quadratic RandomRecord(std::mt19937& rng) {
  ZI::Quadratic q;
  q.C2 = Uniform(rng, -2, 2), q.C1 = Uniform(rng, -2, 2), q.C0 = Uniform(rng, -2, 2);
  return q;
}
// Radicand kept clear of 0 over the test positions (-2 .. 2): near its root
// the square root magnifies the positions' rounding without bound.
template <>
ZI::BezierQuadratic RandomRecord(std::mt19937& rng) {
  ZI::BezierQuadratic b;
  b.C2 = Uniform(rng, -2, 2), b.C1 = Uniform(rng, -2, 2), b.C0 = Uniform(rng, -2, 2);
  // With |RootSlope| < 1, |x| <= 2 and RootConstant >= 2.5, the radicand never drops below 0.5.
  b.RootSlope = Uniform(rng, -1, 1), b.RootConstant = Uniform(rng, 2.5, 4);
  b.TOffset = Uniform(rng, -1, 1), b.TScale = Uniform(rng, -1, 1);
  return b;
}
template <>
ZI::Cubic RandomRecord(std::mt19937& rng) {
  ZI::Cubic c;
  c.C3 = Uniform(rng, -2, 2), c.C2 = Uniform(rng, -2, 2), c.C1 = Uniform(rng, -2, 2), c.C0 = Uniform(rng, -2, 2);
  return c;
}
template <>
ZI::FourthOrder RandomRecord(std::mt19937& rng) {
  ZI::FourthOrder f;
  f.Offset = Uniform(rng, -0.5, 0.5);
  f.C4 = Uniform(rng, -2, 2), f.C3 = Uniform(rng, -2, 2), f.C2 = Uniform(rng, -2, 2);
  f.C1 = Uniform(rng, -2, 2), f.C0 = Uniform(rng, -2, 2);
  return f;
}
template <>
ZI::DoubleFourthOrder RandomRecord(std::mt19937& rng) {
  ZI::DoubleFourthOrder d;
  d.Left = RandomRecord<ZI::FourthOrder>(rng);
  d.Right = RandomRecord<ZI::FourthOrder>(rng);
  // Split lies inside the positions' range of -2 .. 2, so both halves are exercised.
  d.Split = Uniform(rng, -1, 1);
  return d;
}

// ---- comparison --------------------------------------------------------------

// Allowed distance from the exact value: `rel` of the term scale (positions
// formed by running sums, products and sums rounded in the build's order),
// plus half a unit of the element type's last place for the final rounding.
template <class T>
LD Tolerance(LD exact, LD scale, LD rel) {
  // For T = float, exact = 1, scale = 3 and rel = 1e-6, the tolerance is 3e-6 plus about 1.2e-7.
  // denorm_min keeps it above zero when the exact value is 0.
  const LD ulp = std::numeric_limits<T>::epsilon() * std::fabs(exact);
  return rel * scale + ulp + std::numeric_limits<T>::denorm_min();
}

// Relative error allowed per kernel type: the float quadratic works in float
// throughout; the others work in double.
template <class R, class T>
LD RelativeError() {
  // The float quadratic gets 1e-6, near float precision. Every other pair gets 1e-12.
  if constexpr (std::is_same_v<R, ZI::Quadratic> && std::is_same_v<T, float>) return 1e-6L;
  return 1e-12L;
}

constexpr float kSentinelF = -12345.0f;

template <class T>
std::vector<T> Sentinels(int n) {
  // The slots at 0 and n + 1 stay sentinels around the n outputs at 1 .. n.
  return std::vector<T>(n + 2, T(kSentinelF));
}

template <class R, class T>
using IncreasingFn = void (*)(const R&, T*, double, double, int);
template <class R, class T>
using ByIndicesFn = void (*)(const R&, T*, const T*, int);

// Every member against the portable one, the portable one against the exact
// values; arrays offset by one element; the elements around the run untouched.
template <class R, class T>
void CheckIncreasing(const std::vector<ZKernelMember<IncreasingFn<R, T>>>& members, uint32_t seed) {
  // One generator for all sizes, so each size gets its own record, start and step.
  std::mt19937 rng(seed);
  const LD rel = RelativeError<R, T>();
  for (int n : ZKernelTestSizes()) {
    const R rec = RandomRecord<R>(rng);
    // Step spreads a total of 0.5 .. 2 over n elements. n = 0 takes 0.1 so nothing is divided by
    // zero.
    const double start = Uniform(rng, -2, 0), step = n ? Uniform(rng, 0.5, 2) / n : 0.1;
    auto ref = Sentinels<T>(n);
    // The first member is the reference, and it is checked against the exact values.
    members[0].fn(rec, ref.data() + 1, start, step, n);
    ASSERT_EQ(ref[0], T(kSentinelF));
    ASSERT_EQ(ref[n + 1], T(kSentinelF)) << "n=" << n;
    for (int i = 0; i < n; ++i) {
      // The float quadratic evaluates at the position rounded to float.
      LD x = (LD)start + (LD)i * step;
      if constexpr (std::is_same_v<R, ZI::Quadratic> && std::is_same_v<T, float>) x = (float)(double)x;
      const LD exact = Value(rec, x);
      ASSERT_NEAR((LD)ref[i + 1], exact, Tolerance<T>(exact, Scale(rec, x), rel)) << "n=" << n << " i=" << i;
    }
    for (size_t m = 1; m < members.size(); ++m) {
      auto got = Sentinels<T>(n);
      members[m].fn(rec, got.data() + 1, start, step, n);
      ASSERT_EQ(got[0], T(kSentinelF));
      ASSERT_EQ(got[n + 1], T(kSentinelF)) << members[m].name << " n=" << n;
      for (int i = 0; i < n; ++i) {
        const LD x = (LD)start + (LD)i * step;
        // Both the member and the reference may err, so the allowed distance is doubled.
        ASSERT_NEAR((LD)got[i + 1], (LD)ref[i + 1], 2 * Tolerance<T>(ref[i + 1], Scale(rec, x), rel))
            << members[m].name << " n=" << n << " i=" << i;
      }
    }
  }
}

template <class R, class T>
void CheckByIndices(const std::vector<ZKernelMember<ByIndicesFn<R, T>>>& members, uint32_t seed) {
  std::mt19937 rng(seed);
  const LD rel = RelativeError<R, T>();
  for (int n : ZKernelTestSizes()) {
    const R rec = RandomRecord<R>(rng);
    std::vector<T> positions(n + 1);
    // Position 0 is never read, so in is offset by one element.
    for (auto& p : positions) p = T(Uniform(rng, -2, 2));
    const T* in = positions.data() + 1;
    auto ref = Sentinels<T>(n);
    members[0].fn(rec, ref.data() + 1, in, n);
    ASSERT_EQ(ref[0], T(kSentinelF));
    ASSERT_EQ(ref[n + 1], T(kSentinelF));
    for (int i = 0; i < n; ++i) {
      // The exact value is taken at the stored position, so rounding the random position adds no
      // error.
      const LD exact = Value(rec, (LD)in[i]);
      ASSERT_NEAR((LD)ref[i + 1], exact, Tolerance<T>(exact, Scale(rec, in[i]), rel)) << "n=" << n << " i=" << i;
    }
    // The loop includes the first member again, so its in-place run is checked too.
    for (const auto& m : members) {
      auto got = Sentinels<T>(n);
      m.fn(rec, got.data() + 1, in, n);
      ASSERT_EQ(got[0], T(kSentinelF));
      ASSERT_EQ(got[n + 1], T(kSentinelF));
      for (int i = 0; i < n; ++i)
        ASSERT_NEAR((LD)got[i + 1], (LD)ref[i + 1], 2 * Tolerance<T>(ref[i + 1], Scale(rec, in[i]), rel))
            << m.name << " n=" << n << " i=" << i;
      // In place: the same values as out of place.
      std::vector<T> inPlace(positions);
      // Positions and outputs share storage, offset by one element like the out-of-place run.
      m.fn(rec, inPlace.data() + 1, inPlace.data() + 1, n);
      for (int i = 0; i < n; ++i) ASSERT_EQ(inPlace[i + 1], got[i + 1]) << m.name << " in place n=" << n;
    }
  }
}

// Out one element after the positions: each element sees the previous
// element's value, as in the ascending loop. The curve keeps its values
// bounded, so the chain stays finite.
template <class R, class T>
void CheckShifted(const std::vector<ZKernelMember<ByIndicesFn<R, T>>>& members, const R& rec) {
  for (const auto& m : members) {
    for (int n : ZKernelTestSizes()) {
      std::vector<T> cascade(n + 1), expected(n + 1);
      // Values of sin keep the chain's starting values within -1 .. 1.
      for (int i = 0; i <= n; ++i) cascade[i] = expected[i] = T(std::sin(i * 0.7));
      // Output i + 1 overwrites input i + 1, which the next element then reads.
      m.fn(rec, cascade.data() + 1, cascade.data(), n);
      // The reference computes one element at a time in ascending order.
      for (int i = 0; i < n; ++i) m.fn(rec, &expected[i + 1], &expected[i], 1);
      for (int i = 0; i <= n; ++i) ASSERT_EQ(cascade[i], expected[i]) << m.name << " n=" << n << " i=" << i;
    }
  }
}

// Float and double kernels of one curve, with seeds seed and seed + 1.
#define ZCHECK_CURVE(Check, R, Op, seed)                                           \
  Check<ZI::R, float>(ZRUNNABLE_MEMBERS(ZInterpolation_##R##_##Op##_Float), seed); \
  Check<ZI::R, double>(ZRUNNABLE_MEMBERS(ZInterpolation_##R##_##Op##_Double), seed + 1)

// Each curve gets its own odd seed, and its double kernels get that seed + 1.
TEST(ZInterpolationPolynomial, GetIncreasingMatchesExactValuesInEveryMember) {
  ZCHECK_CURVE(CheckIncreasing, Quadratic, GetIncreasing, 1);
  ZCHECK_CURVE(CheckIncreasing, BezierQuadratic, GetIncreasing, 3);
  ZCHECK_CURVE(CheckIncreasing, Cubic, GetIncreasing, 5);
  ZCHECK_CURVE(CheckIncreasing, FourthOrder, GetIncreasing, 7);
}

TEST(ZInterpolationPolynomial, GetByIndicesMatchesExactValuesInPlace) {
  ZCHECK_CURVE(CheckByIndices, Quadratic, GetByIndices, 11);
  ZCHECK_CURVE(CheckByIndices, BezierQuadratic, GetByIndices, 13);
  ZCHECK_CURVE(CheckByIndices, Cubic, GetByIndices, 15);
  ZCHECK_CURVE(CheckByIndices, FourthOrder, GetByIndices, 17);
  ZCHECK_CURVE(CheckByIndices, DoubleFourthOrder, GetByIndices, 19);
}

TEST(ZInterpolationPolynomial, GetByIndicesOneAfterPositionsGivesTheAscendingLoop) {
  // Coefficients run from the highest power down: C2, C1, C0.
  const ZI::Quadratic q{0.1, 0.4, 0.2};
  const ZI::Cubic c{0.05, -0.1, 0.3, 0.2};
  ZI::DoubleFourthOrder d;
  d.Left.C2 = 0.2, d.Left.C1 = 0.3, d.Left.C0 = 0.1;
  d.Right.Offset = -0.5, d.Right.C4 = 0.1, d.Right.C1 = -0.4, d.Right.C0 = 0.3;
  d.Split = 0.25;
  // Each call runs CheckShifted over every size in ZKernelTestSizes.
  CheckShifted<ZI::Quadratic, float>(ZRUNNABLE_MEMBERS(ZInterpolation_Quadratic_GetByIndices_Float), q);
  CheckShifted<ZI::Quadratic, double>(ZRUNNABLE_MEMBERS(ZInterpolation_Quadratic_GetByIndices_Double), q);
  CheckShifted<ZI::Cubic, float>(ZRUNNABLE_MEMBERS(ZInterpolation_Cubic_GetByIndices_Float), c);
  CheckShifted<ZI::Cubic, double>(ZRUNNABLE_MEMBERS(ZInterpolation_Cubic_GetByIndices_Double), c);
  CheckShifted<ZI::DoubleFourthOrder, float>(ZRUNNABLE_MEMBERS(ZInterpolation_DoubleFourthOrder_GetByIndices_Float), d);
  CheckShifted<ZI::DoubleFourthOrder, double>(ZRUNNABLE_MEMBERS(ZInterpolation_DoubleFourthOrder_GetByIndices_Double),
                                              d);
}

TEST(ZInterpolationPolynomial, NonPositiveCountWritesNothing) {
  // Value-initialized records: the kernels must return before reading positions or writing.
  const ZI::Quadratic q{};
  const ZI::BezierQuadratic b{};
  const ZI::Cubic c{};
  const ZI::FourthOrder f{};
  const ZI::DoubleFourthOrder d{};
  for (int n : {0, -1, -64}) {
    float of[4] = {7, 7, 7, 7};
    double od[4] = {7, 7, 7, 7};
    const float pf[4] = {0, 0, 0, 0};
    const double pd[4] = {0, 0, 0, 0};
    // The dispatch pointers are tested, with counts 0, -1 and -64.
    ZInterpolation_Quadratic_GetIncreasing_FloatPtr(q, of, 0, 1, n);
    ZInterpolation_Quadratic_GetIncreasing_DoublePtr(q, od, 0, 1, n);
    ZInterpolation_Quadratic_GetByIndices_FloatPtr(q, of, pf, n);
    ZInterpolation_Quadratic_GetByIndices_DoublePtr(q, od, pd, n);
    ZInterpolation_BezierQuadratic_GetIncreasing_FloatPtr(b, of, 0, 1, n);
    ZInterpolation_BezierQuadratic_GetIncreasing_DoublePtr(b, od, 0, 1, n);
    ZInterpolation_BezierQuadratic_GetByIndices_FloatPtr(b, of, pf, n);
    ZInterpolation_BezierQuadratic_GetByIndices_DoublePtr(b, od, pd, n);
    ZInterpolation_Cubic_GetIncreasing_FloatPtr(c, of, 0, 1, n);
    ZInterpolation_Cubic_GetIncreasing_DoublePtr(c, od, 0, 1, n);
    ZInterpolation_Cubic_GetByIndices_FloatPtr(c, of, pf, n);
    ZInterpolation_Cubic_GetByIndices_DoublePtr(c, od, pd, n);
    ZInterpolation_FourthOrder_GetIncreasing_FloatPtr(f, of, 0, 1, n);
    ZInterpolation_FourthOrder_GetIncreasing_DoublePtr(f, od, 0, 1, n);
    ZInterpolation_FourthOrder_GetByIndices_FloatPtr(f, of, pf, n);
    ZInterpolation_FourthOrder_GetByIndices_DoublePtr(f, od, pd, n);
    ZInterpolation_DoubleFourthOrder_GetByIndices_FloatPtr(d, of, pf, n);
    ZInterpolation_DoubleFourthOrder_GetByIndices_DoublePtr(d, od, pd, n);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(of[i], 7.0f);
      EXPECT_EQ(od[i], 7.0);
    }
  }
}

TEST(ZInterpolationPolynomial, FloatQuadraticIsSinglePrecisionHorner) {
  const ZI::Quadratic square{1.0, 0.0, 0.0};
  float out = 0;
  const float three = 3;
  ZInterpolation_Quadratic_GetByIndices_FloatPtr(square, &out, &three, 1);
  // 3 squared is exact in float, so the result must be exactly 9.
  EXPECT_EQ(out, 9.0f);

  // Coefficients and positions rounded to float, every step rounded to float.
  const ZI::Quadratic q{0.1, -1.7, 3.3};
  const float c2 = float(q.C2), c1 = float(q.C1), c0 = float(q.C0);
  std::vector<float> positions(37), got(37);
  // Positions are computed in float and passed as they are.
  for (int i = 0; i < 37; ++i) positions[i] = 0.37f * float(i) - 5.0f;
  ZInterpolation_Quadratic_GetByIndices_Float_Default(q, got.data(), positions.data(), 37);
  for (int i = 0; i < 37; ++i) {
    const float x = positions[i];
    // The portable float quadratic must equal float Horner bit for bit.
    EXPECT_EQ(got[i], (c2 * x + c1) * x + c0) << i;
  }
  ZInterpolation_Quadratic_GetIncreasing_Float_Default(q, got.data(), -5.0, 0.37, 37);
  for (int i = 0; i < 37; ++i) {
    // GetIncreasing forms the positions from the double start and step and rounds them to float,
    // so it is only held within 4e-6.
    const float x = float(-5.0 + 0.37 * i);
    EXPECT_NEAR(got[i], (c2 * x + c1) * x + c0, 4e-6f) << i;
  }
}

// A large coefficient: the value computed in double and rounded once, not a
// float evaluation.
TEST(ZInterpolationPolynomial, FloatCubicAndFourthOrderRoundOnce) {
  // This is 1e6 (x - 1)^3 + 1. At x = 1 + 2^-10 the exact value is about 1.00093. The
  // coefficients' float spacing of about 0.06 swamps that in a float evaluation.
  const ZI::Cubic c{1e6, -3e6, 3e6, -999999.0};
  ZI::FourthOrder f;
  // This is 1e6 (x - 1)^4 + 0.5, about 0.5000009 at the same x.
  f.C4 = 1e6, f.C3 = -4e6, f.C2 = 6e6, f.C1 = -4e6, f.C0 = 1e6 + 0.5;
  const float x = 1.0009765625f; // exact in float
  const double xd = x;
  const float expectedCubic = float(((c.C3 * xd + c.C2) * xd + c.C1) * xd + c.C0);
  const double u = xd;
  // The reference follows the portable build's grouping in double, which the portable member must
  // match exactly.
  const float expectedFourth = float((f.C1 * u + f.C0) + u * u * ((f.C3 * u + f.C2) + f.C4 * u * u));
  const float singleCubic = ((float(c.C3) * x + float(c.C2)) * x + float(c.C1)) * x + float(c.C0);
  // The single-precision cubic must differ, otherwise the test could not tell the two ways of
  // computing apart.
  ASSERT_NE(expectedCubic, singleCubic);
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Cubic_GetByIndices_Float)) {
    float out = 0;
    m.fn(c, &out, &x, 1);
    EXPECT_NEAR(out, expectedCubic, 1e-6f) << m.name;
    if (m.name == "Default") {
      EXPECT_EQ(out, expectedCubic);
    }
  }
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_FourthOrder_GetByIndices_Float)) {
    float out = 0;
    m.fn(f, &out, &x, 1);
    EXPECT_NEAR(out, expectedFourth, 1e-5f) << m.name;
    if (m.name == "Default") {
      EXPECT_EQ(out, expectedFourth);
    }
  }
}

TEST(ZInterpolationPolynomial, BezierRadicandBelowZeroOrInvalidCountsAsZero) {
  ZI::BezierQuadratic b;
  // The radicand x - 1 is negative for every listed position, so t = TOffset = 0.75 and the value
  // is (0.5 * 0.75 - 2) * 0.75 + 0.25 = -0.96875.
  b.C2 = 0.5, b.C1 = -2.0, b.C0 = 0.25, b.TOffset = 0.75, b.RootConstant = -1.0, b.RootSlope = 1.0, b.TScale = 3.0;
  const double atOffset = (b.C2 * b.TOffset + b.C1) * b.TOffset + b.C0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN also fails the radicand's r > 0 test, so it gives the same value.
  std::vector<double> positions{-5, -1, 0, 0.5, 0.999, -1e300, nan, 0.25, 0.1}; // radicand < 0, or NaN
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_BezierQuadratic_GetByIndices_Double)) {
    std::vector<double> out(positions.size());
    m.fn(b, out.data(), positions.data(), int(out.size()));
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], atOffset) << m.name << " " << i;
  }
  std::vector<float> pf(positions.begin(), positions.end());
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_BezierQuadratic_GetByIndices_Float)) {
    std::vector<float> out(pf.size());
    m.fn(b, out.data(), pf.data(), int(out.size()));
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], float(atOffset)) << m.name << " " << i;
  }
}

// Control points (0, 0), (0.5, 1), (1, 0): evenly spaced x, so the record is
// linear and its leading fields are the quadratic in x, -2x^2 + 2x.
TEST(ZInterpolationPolynomial, LinearBezierRecordServesTheQuadraticKernel) {
  ZI::BezierQuadratic b;
  // The quadratic -2x^2 + 2x is 0 at both ends and 0.5 at x = 0.5.
  b.C2 = -2.0, b.C1 = 2.0, b.C0 = 0.0, b.Linear = 1;
  const double x[3] = {0.0, 0.5, 1.0};
  double out[3];
  ZInterpolation_Quadratic_GetByIndices_DoublePtr(b, out, x, 3);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.5);
  EXPECT_EQ(out[2], 0.0);
}

TEST(ZInterpolationPolynomial, DoubleFourthOrderSplitBelongsToRight) {
  ZI::DoubleFourthOrder d;
  // The constant halves show which half produced each output: -1 for Left, 1 for Right.
  d.Left.C0 = -1.0;
  d.Right.C0 = 1.0;
  d.Split = 0.5;
  const double below = std::nextafter(0.5, 0.0);
  // Split at every lane position and in the scalar remainder.
  std::vector<double> pd;
  // 11 doubles and, below, 19 floats put Split and its lower neighbour in every lane and in the
  // scalar remainder.
  for (int i = 0; i < 11; ++i) pd.push_back(i % 2 ? 0.5 : below);
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_DoubleFourthOrder_GetByIndices_Double)) {
    std::vector<double> out(pd.size());
    m.fn(d, out.data(), pd.data(), int(pd.size()));
    for (size_t i = 0; i < pd.size(); ++i) EXPECT_EQ(out[i], i % 2 ? 1.0 : -1.0) << m.name << " " << i;
  }
  std::vector<float> pf;
  for (int i = 0; i < 19; ++i) pf.push_back(i % 2 ? 0.5f : std::nextafter(0.5f, 0.0f));
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_DoubleFourthOrder_GetByIndices_Float)) {
    std::vector<float> out(pf.size());
    m.fn(d, out.data(), pf.data(), int(pf.size()));
    for (size_t i = 0; i < pf.size(); ++i) EXPECT_EQ(out[i], i % 2 ? 1.0f : -1.0f) << m.name << " " << i;
  }
}

TEST(ZInterpolationPolynomial, FourthOrderIncreasingStepsFromStartPlusOffset) {
  ZI::FourthOrder f;
  // The value is (x - 3)^4, so a start of 3 and a step of 0.5 give u = 0.5i.
  f.Offset = -3.0, f.C4 = 1.0, f.C3 = 0.0, f.C2 = 0.0, f.C1 = 0.0, f.C0 = 0.0;
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_FourthOrder_GetIncreasing_Double)) {
    std::vector<double> out(13);
    m.fn(f, out.data(), 3.0, 0.5, 13); // u = 0, 0.5, 1, ...: exact
    // (0.5i)^4 up to 6^4 = 1296 is exact in double.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(out[i], std::pow(0.5 * i, 4)) << m.name << " " << i;
  }
}

TEST(ZInterpolationPolynomial, ZeroStepRepeatsTheStartValue) {
  const ZI::Cubic c{0.3, -0.7, 1.1, 0.2};
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Cubic_GetIncreasing_Float)) {
    std::vector<float> out(21), one(1);
    m.fn(c, out.data(), 0.7, 0.0, 21);
    // One element with step 0 is the start value that all 21 outputs must repeat.
    m.fn(c, one.data(), 0.7, 0.0, 1);
    for (float v : out) EXPECT_EQ(v, one[0]) << m.name;
  }
  const ZI::Quadratic q{0.3, -0.7, 1.1};
  for (auto& m : ZRUNNABLE_MEMBERS(ZInterpolation_Quadratic_GetIncreasing_Double)) {
    std::vector<double> out(9), one(1);
    m.fn(q, out.data(), -0.4, 0.0, 9);
    m.fn(q, one.data(), -0.4, 0.0, 1);
    for (double v : out) EXPECT_EQ(v, one[0]) << m.name;
  }
}

} // namespace

}  // namespace ZInterpolationPolynomialTests
