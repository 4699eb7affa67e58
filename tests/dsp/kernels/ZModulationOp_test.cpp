/*
 * Tests the modulation kernels, which change a float buffer in place by a constant value or by a
 * second stream, scaled by an amount. Each case bundles an operator's runnable builds, its
 * dispatch pointer and a double-precision reference. The build at index 0 is checked against the
 * reference, and every build is checked against that build. Further tests cover overlapping
 * streams, counts of zero or below, amount 0 and amount 1.
 */
#include "dsp/kernels/ZModulationOp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "support/KernelTest.h"

namespace {

using ConstFn = void (*)(float*, int, float, float);
using VarFn = void (*)(float*, const float*, int, float);

// Plain formulas in double precision, rounded once per element.
struct ConstCase {
  const char* name;
  // Builds runnable on this machine; the tests treat index 0 as the portable build that every
  // other build must match.
  std::vector<ZKernelMember<ConstFn>> members;
  ConstFn ptr;
  std::function<double(double v, double value, double amount)> ref;
};

struct VarCase {
  const char* name;
  std::vector<ZKernelMember<VarFn>> members;
  VarFn ptr;
  std::function<double(double v, double s, double amount)> ref;
};

std::vector<ConstCase> ConstCases() {
  // Add and Sub round value times amount to float before combining, matching a product formed in
  // single precision. Max and Min move v toward the bound by the fraction amount: v 0.2, value 1,
  // amount 0.5 gives 0.2 + 0.8 * 0.5 = 0.6.
  return {
      {"Add", ZRUNNABLE_MEMBERS(ZModulationOp_Add_Float), ZModulationOp_Add_FloatPtr,
       [](double v, double x, double a) { return v + double(float(x * a)); }},
      {"Sub", ZRUNNABLE_MEMBERS(ZModulationOp_Sub_Float), ZModulationOp_Sub_FloatPtr,
       [](double v, double x, double a) { return v - double(float(x * a)); }},
      {"Max", ZRUNNABLE_MEMBERS(ZModulationOp_Max_Float), ZModulationOp_Max_FloatPtr,
       [](double v, double x, double a) { return v + (std::max(x, v) - v) * a; }},
      {"Min", ZRUNNABLE_MEMBERS(ZModulationOp_Min_Float), ZModulationOp_Min_FloatPtr,
       [](double v, double x, double a) { return v + (std::min(x, v) - v) * a; }},
  };
}

std::vector<VarCase> VarCases() {
  // Var_Mul blends v toward s times v, so amount 1 gives the plain product and amount 0 leaves v:
  // v 2, s 3, amount 0.5 gives 2 + (6 - 2) * 0.5 = 4.
  return {
      {"Var_Mul", ZRUNNABLE_MEMBERS(ZModulationOp_Var_Mul_Float), ZModulationOp_Var_Mul_FloatPtr,
       [](double v, double s, double a) { return v + (s * v - v) * a; }},
      {"Var_Add", ZRUNNABLE_MEMBERS(ZModulationOp_Var_Add_Float), ZModulationOp_Var_Add_FloatPtr,
       [](double v, double s, double a) { return v + s * a; }},
      {"Var_Sub", ZRUNNABLE_MEMBERS(ZModulationOp_Var_Sub_Float), ZModulationOp_Var_Sub_FloatPtr,
       [](double v, double s, double a) { return v - s * a; }},
      {"Var_Max", ZRUNNABLE_MEMBERS(ZModulationOp_Var_Max_Float), ZModulationOp_Var_Max_FloatPtr,
       [](double v, double s, double a) { return v + (std::max(s, v) - v) * a; }},
      {"Var_Min", ZRUNNABLE_MEMBERS(ZModulationOp_Var_Min_Float), ZModulationOp_Var_Min_FloatPtr,
       [](double v, double s, double a) { return v + (std::min(s, v) - v) * a; }},
  };
}

// Inputs lie in -2..2 and amounts in 0..1, so a few float roundings stay
// below this; a fused multiply-add differs by at most one of them.
constexpr float kTol = 2e-6f;

TEST(ZModulationOp, ConstantOperatorsMatchReferenceAndPortable) {
  std::mt19937 rng(11);
  for (const ConstCase& c : ConstCases()) {
    for (int n : ZKernelTestSizes()) {
      // One element more than n: the kernel gets data() + 1, so index 0 is a guard that must come
      // out unchanged.
      const auto input = ZRandomVector<float>(rng, n + 1, -2.0, 2.0);
      const float value = ZRandomVector<float>(rng, 1, -2.0, 2.0)[0];
      const float amount = ZRandomVector<float>(rng, 1, 0.0, 1.0)[0];
      std::vector<float> portable = input;
      c.members[0].fn(portable.data() + 1, n, value, amount);
      ASSERT_EQ(portable[0], input[0]);
      for (int i = 0; i < n; ++i)
        ASSERT_NEAR(portable[i + 1], c.ref(input[i + 1], value, amount), kTol) << c.name << " n=" << n << " i=" << i;
      for (const auto& m : c.members) {
        std::vector<float> got = input;
        m.fn(got.data() + 1, n, value, amount);
        // Running to n includes the guard at index 0, so a build that writes before its buffer
        // fails here.
        for (int i = 0; i <= n; ++i)
          ASSERT_NEAR(got[i], portable[i], kTol) << c.name << " " << m.name << " n=" << n << " i=" << i;
      }
    }
  }
}

TEST(ZModulationOp, StreamOperatorsMatchReferenceAndPortable) {
  std::mt19937 rng(12);
  for (const VarCase& c : VarCases()) {
    for (int n : ZKernelTestSizes()) {
      const auto input = ZRandomVector<float>(rng, n + 1, -2.0, 2.0);
      const auto source = ZRandomVector<float>(rng, n + 1, -2.0, 2.0);
      const float amount = ZRandomVector<float>(rng, 1, 0.0, 1.0)[0];
      std::vector<float> portable = input;
      c.members[0].fn(portable.data() + 1, source.data() + 1, n, amount);
      for (int i = 0; i < n; ++i)
        ASSERT_NEAR(portable[i + 1], c.ref(input[i + 1], source[i + 1], amount), kTol)
            << c.name << " n=" << n << " i=" << i;
      for (const auto& m : c.members) {
        std::vector<float> got = input;
        m.fn(got.data() + 1, source.data() + 1, n, amount);
        for (int i = 0; i <= n; ++i)
          ASSERT_NEAR(got[i], portable[i], kTol) << c.name << " " << m.name << " n=" << n << " i=" << i;
      }
    }
  }
}

// A source overlapping values gives the ascending loop: each element sees
// the sources as the loop has left them.
TEST(ZModulationOp, OverlappingSourceGivesAscendingLoop) {
  std::mt19937 rng(13);
  const int n = 77;
  for (const VarCase& c : VarCases()) {
    for (int shift : {0, 1, -1, 5, -5, 40}) {
      const auto input = ZRandomVector<float>(rng, n + 100, -2.0, 2.0);
      const float amount = 0.75f;
      std::vector<float> ref = input;
      // Starting 50 into n + 100 elements keeps every source position inside the vector, from 45
      // for shift -5 to 166 for shift 40.
      float* rv = ref.data() + 50;
      // The reference runs in place and ascending. With shift -1, element i reads element i - 1
      // already updated, while positive shifts read values not yet written.
      for (int i = 0; i < n; ++i) rv[i] = float(c.ref(rv[i], rv[i + shift], amount));
      for (const auto& m : c.members) {
        std::vector<float> got = input;
        m.fn(got.data() + 50, got.data() + 50 + shift, n, amount);
        for (size_t i = 0; i < got.size(); ++i)
          ASSERT_NEAR(got[i], ref[i], 1e-5f) << c.name << " " << m.name << " shift=" << shift << " i=" << i;
      }
    }
  }
}

TEST(ZModulationOp, NonPositiveCountTouchesNothing) {
  const std::vector<float> input{1.0f, -2.0f, 3.0f};
  // Counts of zero and below must leave the buffer as it is; the sources hold 9, so any stray
  // write would differ from the input.
  for (int n : {0, -1, -64}) {
    for (const ConstCase& c : ConstCases())
      for (const auto& m : c.members) {
        auto v = input;
        m.fn(v.data(), n, 5.0f, 1.0f);
        EXPECT_EQ(v, input) << c.name << " " << m.name;
      }
    for (const VarCase& c : VarCases())
      for (const auto& m : c.members) {
        auto v = input;
        const std::vector<float> s{9.0f, 9.0f, 9.0f};
        m.fn(v.data(), s.data(), n, 1.0f);
        EXPECT_EQ(v, input) << c.name << " " << m.name;
      }
  }
}

TEST(ZModulationOp, AmountZeroKeepsAndBoundsOfMaxMinKeep) {
  std::mt19937 rng(14);
  const int n = 100;
  const auto input = ZRandomVector<float>(rng, n, -1.0, 1.0);
  const auto source = ZRandomVector<float>(rng, n, -1.0, 1.0);
  for (const ConstCase& c : ConstCases())
    for (const auto& m : c.members) {
      auto v = input;
      // With amount 0 every formula adds or subtracts a zero term, so the buffer must equal the
      // input exactly, not just within kTol.
      m.fn(v.data(), n, 0.3f, 0.0f);
      EXPECT_EQ(v, input) << c.name << " " << m.name;
    }
  for (const VarCase& c : VarCases())
    for (const auto& m : c.members) {
      auto v = input;
      m.fn(v.data(), source.data(), n, 0.0f);
      EXPECT_EQ(v, input) << c.name << " " << m.name;
    }
  // A maximum below every value, or a minimum above, is no change at any amount.
  for (float amount : {0.25f, 1.0f}) {
    for (const auto& m : ZRUNNABLE_MEMBERS(ZModulationOp_Max_Float)) {
      auto v = input;
      // Inputs lie in -1..1, so a bound of -5 makes max(value, v) - v zero for every element.
      m.fn(v.data(), n, -5.0f, amount);
      EXPECT_EQ(v, input) << m.name;
    }
    for (const auto& m : ZRUNNABLE_MEMBERS(ZModulationOp_Min_Float)) {
      auto v = input;
      m.fn(v.data(), n, 5.0f, amount);
      EXPECT_EQ(v, input) << m.name;
    }
    // A stream equal to the buffer is its own maximum and minimum.
    for (const VarFn fn : {ZModulationOp_Var_Max_FloatPtr, ZModulationOp_Var_Min_FloatPtr}) {
      auto v = input;
      fn(v.data(), v.data(), n, amount);
      EXPECT_EQ(v, input);
    }
  }
}

TEST(ZModulationOp, FullAmountGivesPlainOperator) {
  std::vector<float> v{0.5f, -2.0f, 3.0f, 0.25f, 1.0f, -1.0f, 4.0f, 2.0f, 0.0f, 7.0f};
  const std::vector<float> s{2.0f, 0.5f, -1.0f, 4.0f, 0.0f, 3.0f, 0.25f, -2.0f, 9.0f, 1.0f};
  for (const auto& m : ZRUNNABLE_MEMBERS(ZModulationOp_Var_Mul_Float)) {
    auto got = v;
    // Amount 1 gives v + (s v - v), which can differ from s v by a rounding, hence EXPECT_FLOAT_EQ
    // rather than EXPECT_EQ.
    m.fn(got.data(), s.data(), int(got.size()), 1.0f);
    for (size_t i = 0; i < v.size(); ++i) EXPECT_FLOAT_EQ(got[i], v[i] * s[i]) << m.name << " i=" << i;
  }
  // Same stream as buffer: v + (v * v - v) * amount.
  auto sq = v;
  // Amount 0.5 with v 3 gives 3 + (9 - 3) * 0.5 = 6.
  ZModulationOp_Var_Mul_FloatPtr(sq.data(), sq.data(), int(sq.size()), 0.5f);
  for (size_t i = 0; i < v.size(); ++i) EXPECT_FLOAT_EQ(sq[i], v[i] + (v[i] * v[i] - v[i]) * 0.5f) << i;
  // Sub with a negative value adds.
  auto sub = v;
  // Value -2 at amount 0.5 subtracts -1, so 0.5 becomes 1.5; the values are small enough that the
  // sum is exact and EXPECT_EQ holds.
  ZModulationOp_Sub_FloatPtr(sub.data(), int(sub.size()), -2.0f, 0.5f);
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(sub[i], v[i] + 1.0f) << i;
  auto mx = v;
  // At amount 1 the move reaches the bound exactly for these values: v -2 gives -2 + (1 - -2) = 1,
  // while v 3 stays 3.
  ZModulationOp_Max_FloatPtr(mx.data(), int(mx.size()), 1.0f, 1.0f);
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(mx[i], std::max(1.0f, v[i])) << i;
}

} // namespace
