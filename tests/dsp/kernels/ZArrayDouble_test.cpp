/*
 * Checks the double-precision array kernels against long-double or hand-written references, and
 * checks every runnable member against the portable member at members[0]. The NoScalars wrapper
 * gives the element kernels one five-argument signature, so a single MapCase table drives all of
 * them. The point kernels work on interleaved (x, y) pairs through PointCase. Each test either
 * writes behind a guard element or compares the whole buffer, so a stray write fails too. The
 * overlap tests build the expected result one element or point at a time in ascending order, and a
 * kernel must match that order when its source and destination overlap.
 */
#include "dsp/kernels/ZArrayDouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "support/KernelTest.h"

namespace {

using MapFn = void (*)(double*, const double*, int, double, double);
using PointFn = void (*)(double*, const double*, int);

// Relative agreement: a few double roundings, or one fused multiply-add.
::testing::AssertionResult Close(double got, double want, double rel = 1e-15) {
  // The gap may be at most rel times the larger of 1 and |want|, so the bound is relative above 1
  // and absolute below it; for example want 0.5 allows 1e-15 and want 8 allows 8e-15.
  if (std::fabs(got - want) <= rel * std::fmax(1.0, std::fabs(want))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " vs " << want;
}

// Element-wise kernels; the two scalars are passed to every kernel (Sqr3 and
// Sqr4 ignore them) so one table covers all five.
struct MapCase {
  const char* name;
  std::vector<ZKernelMember<MapFn>> members;
  // The reference runs in long double and gets the same two scalars as the kernel; for Limit they
  // are the lower and upper bound.
  std::function<long double(long double x, long double a, long double b)> ref;
};

// Adapts a three-argument kernel to MapFn by dropping both scalars, so the Sqr3 and Sqr4 members
// fit the shared table.
template <void (*F)(double*, const double*, int)>
void NoScalars(double* d, const double* s, int n, double, double) {
  F(d, s, n);
}

std::vector<MapCase> MapCases() {
  return {
      {"Limit", ZRUNNABLE_MEMBERS(ZArray_Limit_Double),
       [](long double x, long double lo, long double hi) { return std::fmax(std::fmin(x, hi), lo); }},
      {"AddThenMultiply", ZRUNNABLE_MEMBERS(ZArray_AddThenMultiply_Double),
       [](long double x, long double a, long double f) { return (x + a) * f; }},
      {"MultiplyThenAdd", ZRUNNABLE_MEMBERS(ZArray_MultiplyThenAdd_Double),
       [](long double x, long double f, long double a) { return x * f + a; }},
      {"Sqr3",
       {{"Default", &NoScalars<ZArray_Sqr3_Double_Default>}, {"AVX2", &NoScalars<ZArray_Sqr3_Double_AVX2>},
        {"AVX512", &NoScalars<ZArray_Sqr3_Double_AVX512>}},
       [](long double x, long double, long double) { return x * x * x; }},
      {"Sqr4",
       {{"Default", &NoScalars<ZArray_Sqr4_Double_Default>}, {"AVX2", &NoScalars<ZArray_Sqr4_Double_AVX2>},
        {"AVX512", &NoScalars<ZArray_Sqr4_Double_AVX512>}},
       [](long double x, long double, long double) { return x * x * x * x; }},
  };
}

bool HasAvx2() { return ZSystemInformationBase::GetInstructionSet() >= 8; }

// Runnable members of a hand-built list (the Sqr wrappers).
template <class F>
std::vector<ZKernelMember<F>> Runnable(std::vector<ZKernelMember<F>> all) {
  // When HasAvx2 is false, only the first entry is kept, so the vector entries of the hand-built
  // Sqr lists are not called.
  if (!HasAvx2()) all.resize(1);
  return all;
}

TEST(ZArrayDouble, ElementKernelsMatchReferenceAndPortable) {
  std::mt19937 rng(21);
  for (const MapCase& c : MapCases()) {
    for (int n : ZKernelTestSizes()) {
      // One extra leading element lets each kernel read from src + 1, an address one double past
      // the vector's start.
      const auto src = ZRandomVector<double>(rng, n + 1, -2.0, 2.0);
      const double a = -0.5, b = 0.75;
      std::vector<double> portable(n + 1, 7.0);
      // The portable result is written one past the start, so index 0 keeps 7.0 as a guard against
      // a write before dst.
      c.members[0].fn(portable.data() + 1, src.data() + 1, n, a, b);
      ASSERT_EQ(portable[0], 7.0);
      for (int i = 0; i < n; ++i)
        ASSERT_TRUE(Close(portable[i + 1], double(c.ref(src[i + 1], a, b)))) << c.name << " n=" << n << " i=" << i;
      for (const auto& m : Runnable(c.members)) {
        std::vector<double> got(n + 1, 7.0);
        m.fn(got.data() + 1, src.data() + 1, n, a, b);
        // Starting at i = 0 also checks the guard, and vector members only have to agree with the
        // portable one within Close's tolerance, not bit for bit.
        for (int i = 0; i <= n; ++i) ASSERT_TRUE(Close(got[i], portable[i])) << c.name << " " << m.name << " i=" << i;
        // In place gives this member's out-of-place result exactly.
        std::vector<double> inPlace = src;
        // Source and destination are the same pointer here, and the result must equal this
        // member's own out-of-place output exactly.
        m.fn(inPlace.data() + 1, inPlace.data() + 1, n, a, b);
        for (int i = 1; i <= n; ++i) ASSERT_EQ(inPlace[i], got[i]) << c.name << " " << m.name << " i=" << i;
      }
    }
  }
}

// A destination shortly after its source sees the ascending loop's own
// outputs; shifts up to and beyond a block.
TEST(ZArrayDouble, ShiftedDestinationGivesAscendingLoop) {
  std::mt19937 rng(22);
  const int n = 70;
  for (const MapCase& c : MapCases()) {
    // With a positive shift, later reads see earlier writes; with a negative shift, dst lies
    // before src, so the ascending loop reads each element before it is overwritten.
    for (int shift : {1, 2, 3, 4, 15, 16, 17, -1, -3}) {
      // Values in [0.5, 1] keep the chained results bounded for every case, and the 20 spare
      // elements on each side leave room for shifts from -3 to 17.
      const auto input = ZRandomVector<double>(rng, n + 40, 0.5, 1.0);
      for (const auto& m : Runnable(c.members)) {
        std::vector<double> ref = input, got = input;
        double* r = ref.data() + 20;
        std::vector<double> one(1);
        for (int i = 0; i < n; ++i) {
          // Expected values come from the portable member applied one element at a time, each
          // reading r[i] after any earlier write; with shift 1 this chains r[1] = f(r[0]), r[2] =
          // f(f(r[0])), and so on.
          c.members[0].fn(one.data(), r + i, 1, 0.25, 0.9);
          r[i + shift] = one[0];
        }
        // The member runs once over the whole range, and the looser 1e-13 tolerance allows
        // rounding to differ along those chains.
        m.fn(got.data() + 20 + shift, got.data() + 20, n, 0.25, 0.9);
        for (size_t i = 0; i < got.size(); ++i)
          ASSERT_TRUE(Close(got[i], ref[i], 1e-13)) << c.name << " " << m.name << " shift=" << shift << " i=" << i;
      }
    }
  }
}

TEST(ZArrayDouble, LimitBounds) {
  const std::vector<double> src{-3.0, -1.0, 0.0, 0.5, 1.0, 4.0, -0.25, 2.0, 9.0};
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Limit_Double)) {
    std::vector<double> dst(src.size());
    // The bounds 0 and 1 sit inside the spread of src; the expected value clamps in the opposite
    // order to the reference, which only matters when the bounds cross.
    m.fn(dst.data(), src.data(), int(src.size()), 0.0, 1.0);
    for (size_t i = 0; i < src.size(); ++i) EXPECT_EQ(dst[i], std::fmin(std::fmax(src[i], 0.0), 1.0)) << m.name;
    // Minimum above maximum: the minimum wins everywhere.
    m.fn(dst.data(), src.data(), int(src.size()), 2.0, 1.0);
    // With lower 2 and upper 1, fmax(fmin(x, 1), 2) is 2 for every x.
    for (double d : dst) EXPECT_EQ(d, 2.0) << m.name;
  }
  // NaN: the portable build clamps it to the maximum, the AVX2 builds keep it.
  std::vector<double> nan(20, std::numeric_limits<double>::quiet_NaN()), dst(20);
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Limit_Double)) {
    m.fn(dst.data(), nan.data(), 20, 0.0, 1.0);
    for (double d : dst) {
      // Members are told apart by name; only the portable member maps NaN to the upper bound.
      if (m.name == "Default")
        EXPECT_EQ(d, 1.0);
      else
        EXPECT_TRUE(std::isnan(d)) << m.name;
    }
  }
}

TEST(ZArrayDouble, PowersOfNegativeTwo) {
  // (-2) cubed and (-2) to the fourth are exact in double, so every member must give -8 and 16
  // exactly.
  const std::vector<double> src(9, -2.0);
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Sqr3_Double)) {
    std::vector<double> dst(9);
    m.fn(dst.data(), src.data(), 9);
    for (double d : dst) EXPECT_EQ(d, -8.0) << m.name;
  }
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Sqr4_Double)) {
    std::vector<double> dst(9);
    m.fn(dst.data(), src.data(), 9);
    for (double d : dst) EXPECT_EQ(d, 16.0) << m.name;
  }
}

TEST(ZArrayDouble, CopyIncreasingRamp) {
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_CopyIncreasing_Double)) {
    // Exact running sums give exact values in every build.
    for (int n : ZKernelTestSizes()) {
      std::vector<double> dst(n + 2, -9.0);
      // The guards at both ends check that exactly n values are written; start 1.0 and step 0.5
      // keep every running sum exact, for example element 3 is 1.0 + 1.5 = 2.5.
      m.fn(dst.data() + 1, n, 1.0, 0.5);
      EXPECT_EQ(dst[0], -9.0);
      EXPECT_EQ(dst[n + 1], -9.0);
      for (int i = 0; i < n; ++i) ASSERT_EQ(dst[i + 1], 1.0 + 0.5 * i) << m.name << " n=" << n;
      // A zero step must repeat the start; 0.3 is inexact, but adding 0 never changes it.
      m.fn(dst.data() + 1, n, 0.3, 0.0);
      for (int i = 0; i < n; ++i) ASSERT_EQ(dst[i + 1], 0.3) << m.name << " n=" << n;
    }
    // Inexact steps agree with start + i * step up to the running sum's rounding.
    const int n = 1027;
    std::vector<double> dst(n);
    // 0.1 is inexact, so the running sum drifts; the last value is near 101.9, and the 1e-12 bound
    // covers that drift against a long-double start + i * step.
    m.fn(dst.data(), n, -0.7, 0.1);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(dst[i], -0.7 + 0.1L * i, 1e-12) << m.name << " i=" << i;
    std::vector<double> three(3);
    m.fn(three.data(), 3, 1.0, 0.5);
    EXPECT_EQ(three, (std::vector<double>{1.0, 1.5, 2.0})) << m.name;
  }
}

std::vector<double> NormalizeRef(const std::vector<double>& p) {
  std::vector<double> out(p.size());
  for (size_t i = 0; i + 1 < p.size(); i += 2) {
    const long double x = p[i], y = p[i + 1];
    // The squared length is floored at 1e-10, so vectors shorter than 1e-5 are scaled by 1e5
    // instead of to unit length; (1e-6, 0) gives (0.1, 0), and (0, 0) gives (0, 0) with no
    // division by zero.
    const long double r = 1.0L / std::sqrt(std::fmax(x * x + y * y, 1e-10L));
    out[i] = double(x * r);
    out[i + 1] = double(y * r);
  }
  return out;
}

std::vector<double> PerpendicularRef(const std::vector<double>& p) {
  std::vector<double> out(p.size());
  for (size_t i = 0; i + 1 < p.size(); i += 2) {
    // Rotates each (x, y) to (-y, x); an odd trailing element stays 0.
    out[i] = -p[i + 1];
    out[i + 1] = p[i];
  }
  return out;
}

struct PointCase {
  const char* name;
  std::vector<ZKernelMember<PointFn>> members;
  // The reference maps a whole interleaved vector; the overlap test also calls it on single
  // points.
  std::vector<double> (*ref)(const std::vector<double>&);
};

std::vector<PointCase> PointCases() {
  return {{"Normalize", ZRUNNABLE_MEMBERS(ZArray_Normalize_Double), NormalizeRef},
          {"Perpendicular", ZRUNNABLE_MEMBERS(ZArray_Perpendicular_Double), PerpendicularRef}};
}

TEST(ZArrayDouble, PointKernelsMatchReferenceInAndOutOfPlace) {
  std::mt19937 rng(23);
  for (const PointCase& c : PointCases()) {
    for (int n : ZKernelTestSizes()) {
      const auto src = ZRandomVector<double>(rng, 2 * n, -3.0, 3.0);
      const auto ref = c.ref(src);
      for (const auto& m : c.members) {
        std::vector<double> got(2 * n + 1, 5.0);
        // Output is offset by one double, with got[0] as a guard.
        m.fn(got.data() + 1, src.data(), n);
        EXPECT_EQ(got[0], 5.0);
        for (int i = 0; i < 2 * n; ++i) ASSERT_TRUE(Close(got[i + 1], ref[i], 4e-16)) << c.name << " " << m.name;
        std::vector<double> inPlace(src.begin(), src.end());
        // In-place output must reproduce the out-of-place output bit for bit.
        m.fn(inPlace.data(), inPlace.data(), n);
        for (int i = 0; i < 2 * n; ++i) ASSERT_EQ(inPlace[i], got[i + 1]) << c.name << " " << m.name;
      }
    }
  }
}

// Partly overlapping point ranges give the point-by-point ascending loop.
TEST(ZArrayDouble, OverlappingPointsGivePointLoop) {
  std::mt19937 rng(24);
  const int n = 21;
  for (const PointCase& c : PointCases()) {
    // Odd shifts move dst by part of a point, so one point's x can land on the previous slot's y;
    // a shift of 7 is three and a half points.
    for (int shift : {1, 2, 3, -1, -2, 7}) {
      const auto input = ZRandomVector<double>(rng, 2 * n + 20, -2.0, 2.0);
      std::vector<double> ref = input;
      for (int i = 0; i < n; ++i) {
        // Each point is read after earlier points' writes and then stored at the shifted place,
        // which gives the point-by-point ascending loop.
        const std::vector<double> pt{ref[10 + 2 * i], ref[10 + 2 * i + 1]};
        const auto out = c.ref(pt);
        ref[10 + shift + 2 * i] = out[0];
        ref[10 + shift + 2 * i + 1] = out[1];
      }
      for (const auto& m : c.members) {
        std::vector<double> got = input;
        m.fn(got.data() + 10 + shift, got.data() + 10, n);
        for (size_t i = 0; i < got.size(); ++i)
          ASSERT_TRUE(Close(got[i], ref[i], 1e-14)) << c.name << " " << m.name << " shift=" << shift << " i=" << i;
      }
    }
  }
}

TEST(ZArrayDouble, PointExamples) {
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Normalize_Double)) {
    // For (-2e-6, 1e-6), the squared length 5e-12 is floored to 1e-10, so scaling by 1e5 gives
    // (-0.2, 0.1); (0, -5) lies on an axis and must give exactly -1.
    const std::vector<double> src{3.0, 4.0, 0.0, 0.0, 1e-6, 0.0, -2e-6, 1e-6, 0.0, -5.0};
    std::vector<double> dst(src.size());
    m.fn(dst.data(), src.data(), 5);
    EXPECT_DOUBLE_EQ(dst[0], 0.6) << m.name;
    EXPECT_DOUBLE_EQ(dst[1], 0.8) << m.name;
    EXPECT_EQ(dst[2], 0.0);
    EXPECT_EQ(dst[3], 0.0);
    // Shorter than 1e-5: scaled by 1e5 and still shorter than 1.
    EXPECT_DOUBLE_EQ(dst[4], 0.1) << m.name;
    EXPECT_DOUBLE_EQ(dst[6], -0.2) << m.name;
    EXPECT_DOUBLE_EQ(dst[7], 0.1) << m.name;
    EXPECT_EQ(dst[9], -1.0) << m.name;
  }
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Perpendicular_Double)) {
    std::vector<double> p{1.0, 0.0, 0.0, 1.0, 2.5, -3.0, 7.0, 8.0, -1.0, 0.5};
    const auto orig = p;
    m.fn(p.data(), p.data(), 5);
    EXPECT_EQ(p[0], 0.0);
    // Rotating (1, 0) gives (-0, 1), so x must carry the sign bit of a negated zero.
    EXPECT_TRUE(std::signbit(p[0])) << m.name;
    EXPECT_EQ(p[1], 1.0);
    EXPECT_EQ(p[2], -1.0);
    EXPECT_EQ(p[3], 0.0);
    // A second quarter turn gives (-x, -y), the negation of every original value.
    m.fn(p.data(), p.data(), 5);
    for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i], -orig[i]) << m.name;
  }
}

TEST(ZArrayDouble, NonPositiveCountWritesNothing) {
  const std::vector<double> src{1.0, 2.0, 3.0, 4.0};
  for (int n : {0, -1, -17}) {
    std::vector<double> dst(4, 9.0);
    // Calls go through the dispatch pointers with counts 0, -1 and -17; none may write, so dst
    // keeps its 9.0 fill.
    ZArray_CopyIncreasing_DoublePtr(dst.data(), n, 1.0, 1.0);
    ZArray_Limit_DoublePtr(dst.data(), src.data(), n, 0.0, 1.0);
    ZArray_AddThenMultiply_DoublePtr(dst.data(), src.data(), n, 1.0, 2.0);
    ZArray_MultiplyThenAdd_DoublePtr(dst.data(), src.data(), n, 1.0, 2.0);
    ZArray_Normalize_DoublePtr(dst.data(), src.data(), n);
    ZArray_Perpendicular_DoublePtr(dst.data(), src.data(), n);
    ZArray_Sqr3_DoublePtr(dst.data(), src.data(), n);
    ZArray_Sqr4_DoublePtr(dst.data(), src.data(), n);
    EXPECT_EQ(dst, std::vector<double>(4, 9.0));
  }
}

} // namespace
