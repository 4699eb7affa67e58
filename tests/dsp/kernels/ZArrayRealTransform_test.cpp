#include "dsp/kernels/ZArrayRealTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "support/KernelTest.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZArrayRealTransformTests {

namespace {

using Kernel = void (*)(float*, const float*, int);

// The header's formulas, a pair at a time.
void SplitFormula(float* z, const float* w, int half) {
  const float r0 = z[0], i0 = z[1];
  z[0] = r0 + i0;
  z[1] = 0.0f;
  z[2 * half] = r0 - i0;
  z[2 * half + 1] = 0.0f;
  for (int k = 1, q = half - 1; k <= q; ++k, --q) {
    const float ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * q], bi = z[2 * q + 1];
    const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
    const float orr = 0.5f * (ai + bi), oi = 0.5f * -(ar - br);
    const float wr = w[2 * k], wi = w[2 * k + 1];
    const float tr = wr * orr + -(wi * oi), ti = wr * oi + wi * orr;
    z[2 * k] = er + tr;
    z[2 * k + 1] = ei + ti;
    z[2 * q] = er - tr;
    z[2 * q + 1] = -(ei - ti);
  }
}

void JoinFormula(float* x, const float* w, int half) {
  const float r0 = x[0], rm = x[2 * half];
  x[0] = r0 + rm;
  x[1] = r0 - rm;
  for (int k = 1, q = half - 1; k <= q; ++k, --q) {
    const float ar = x[2 * k], ai = x[2 * k + 1], br = x[2 * q], bi = x[2 * q + 1];
    const float er = ar + br, ei = ai - bi, dr = ar - br, di = ai + bi;
    const float wr = w[2 * k], wi = -w[2 * k + 1];
    const float orr = wr * dr + -(wi * di), oi = wr * di + wi * dr;
    x[2 * k] = er + -oi;
    x[2 * k + 1] = ei + orr;
    x[2 * q] = er + oi;
    x[2 * q + 1] = -ei + orr;
  }
}

struct Case {
  const char* name;
  std::vector<ZKernelMember<Kernel>> members;
  Kernel formula;
};

std::vector<Case> Cases() {
  return {{"Split", ZRUNNABLE_MEMBERS(ZArray_SplitSpectra_Complex), &SplitFormula},
          {"Join", ZRUNNABLE_MEMBERS(ZArray_JoinSpectra_Complex), &JoinFormula}};
}

// e^(-2 pi i j / N) for j = 0 .. half / 2, as the engine keeps them.
std::vector<float> Twiddles(int half) {
  std::vector<float> w(size_t(half / 2 + 1) * 2);
  for (int j = 0; j <= half / 2; ++j) {
    const double angle = -2.0 * 3.141592653589793 * j / (2.0 * half);
    w[size_t(2 * j)] = float(std::cos(angle));
    w[size_t(2 * j + 1)] = float(std::sin(angle));
  }
  return w;
}

// The same bits, or NaN in both (a NaN's payload and sign are not kept).
::testing::AssertionResult Same(const float* got, const float* want, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::memcmp(got + i, want + i, sizeof(float)) == 0) continue;
    if (std::isnan(got[i]) && std::isnan(want[i])) continue;
    return ::testing::AssertionFailure() << "float " << i << ": " << got[i] << " vs " << want[i];
  }
  return ::testing::AssertionSuccess();
}

// Half lengths through the one-pair middle, one 4-lane step, 8-lane steps
// and their tails; the arrays 0 or 1 floats past a 32-byte boundary.
const int kHalves[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 31, 32, 33, 64, 100, 1024};

void Check(const Case& c, const std::vector<float>& values, int half, int offset) {
  const std::vector<float> w = Twiddles(half);
  const int floats = 2 * half + 2;
  alignas(32) static float storage[2 * 1024 + 64];
  float* z = storage + offset;
  std::vector<float> want(values.begin(), values.begin() + floats);
  c.formula(want.data(), w.data(), half);
  for (const auto& m : c.members) {
    std::memcpy(z, values.data(), sizeof(float) * size_t(floats));
    z[floats] = 7.0f;
    m.fn(z, w.data(), half);
    ASSERT_TRUE(Same(z, want.data(), floats)) << c.name << " " << m.name << " half=" << half << " offset=" << offset;
    ASSERT_EQ(z[floats], 7.0f) << c.name << " " << m.name << " half=" << half;
  }
}

}  // namespace

TEST(ZArrayRealTransform, EveryMemberGivesTheFormulasBits) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(-4.0f, 4.0f);
  for (const Case& c : Cases())
    for (int half : kHalves)
      for (int offset : {0, 1}) {
        std::vector<float> values(size_t(2 * half + 2));
        for (float& v : values) v = d(rng);
        Check(c, values, half, offset);
      }
}

TEST(ZArrayRealTransform, EdgeValuesGiveTheFormulasResults) {
  // Signed zeros, the smallest subnormal, values near overflow (whose sums
  // overflow), infinities and NaN, spread so that each lane meets each.
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 3e38f, -3e38f, inf, -inf,
                            std::numeric_limits<float>::quiet_NaN(), 1.0f, -2.5f};
  constexpr int count = int(sizeof specials / sizeof specials[0]);
  for (const Case& c : Cases())
    for (int half : kHalves)
      for (int shift = 0; shift < count; shift += 3) {
        std::vector<float> values(size_t(2 * half + 2));
        for (size_t i = 0; i < values.size(); ++i) values[i] = specials[(i * 7 + size_t(shift)) % count];
        Check(c, values, half, 0);
      }
}

TEST(ZArrayRealTransform, JoinUndoesSplitTimesTwo) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  for (int half : {4, 16, 33, 256}) {
    const std::vector<float> w = Twiddles(half);
    std::vector<float> z(size_t(2 * half + 2), 0.0f);
    for (int i = 0; i < 2 * half; ++i) z[size_t(i)] = d(rng);
    std::vector<float> x = z;
    ZArray_SplitSpectra_ComplexPtr(x.data(), w.data(), half);
    ZArray_JoinSpectra_ComplexPtr(x.data(), w.data(), half);
    for (int i = 0; i < 2 * half; ++i) EXPECT_NEAR(x[size_t(i)], 2.0f * z[size_t(i)], 1e-5f) << "half=" << half << " i=" << i;
  }
}

}  // namespace ZArrayRealTransformTests
