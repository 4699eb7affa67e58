#include "dsp/kernels/ZArrayResynthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/kernels/ZArrayPolar.h"
#include "support/KernelTest.h"

namespace {

constexpr double Pi = 3.141592653589793;

// The resynthesis in one pass gives the bits of its two-pass form in each
// build: that build's double sines and cosines, then each product in double
// narrowed to float and added. Every tail length, the pairs past the count
// untouched.
TEST(ZArrayResynthesis, OnePassGivesTheSineAndCosinePassesBits) {
  std::mt19937 rng(5);
  const auto resynthesis = ZRUNNABLE_MEMBERS(ZArray_Resynthesize_Double);
  const auto sincos = ZRUNNABLE_MEMBERS(ZArray_SinCos_Double);
  ASSERT_EQ(resynthesis.size(), sincos.size());
  for (int n : ZKernelTestSizes()) {
    std::vector<double> magnitudes = ZRandomVector<double>(rng, size_t(n), 0.0, 300.0);
    const std::vector<double> phases = ZRandomVector<double>(rng, size_t(n), -3 * Pi, 3 * Pi);
    if (n > 2) magnitudes[1] = 0.0;
    const std::vector<float> start = ZRandomVector<float>(rng, size_t(2 * n + 2), -50.0, 50.0);
    for (size_t b = 0; b < resynthesis.size(); ++b) {
      std::vector<double> s(size_t(n) + 1), c(size_t(n) + 1);
      sincos[b].fn(s.data(), c.data(), phases.data(), n);
      std::vector<float> want = start;
      for (int i = 0; i < n; ++i) {
        want[size_t(2 * i)] += float(magnitudes[size_t(i)] * c[size_t(i)]);
        want[size_t(2 * i + 1)] += float(magnitudes[size_t(i)] * s[size_t(i)]);
      }
      std::vector<float> got = start;
      resynthesis[b].fn(got.data(), magnitudes.data(), phases.data(), n);
      ASSERT_EQ(std::memcmp(got.data(), want.data(), sizeof(float) * got.size()), 0)
          << resynthesis[b].name << " n=" << n;
    }
  }
}

// ln(x + offset) in float against the double logarithm rounded, over the
// whole range of levels (0, subnormal, 1e-15 ... the largest float) and the
// special values: within 2 float ulp, or 2e-7 where the logarithm is near 0.
TEST(ZArrayResynthesis, LogOffsetWithin2FloatUlpOfTheDoubleLogarithm) {
  std::mt19937 rng(11);
  std::vector<float> x;
  std::uniform_real_distribution<double> exponent(-45.0, 38.5);
  for (int i = 0; i < 20000; ++i) x.push_back(float(std::pow(10.0, exponent(rng))));
  const std::vector<float> nearOne = ZRandomVector<float>(rng, 2000, 0.5, 2.0);
  x.insert(x.end(), nearOne.begin(), nearOne.end());
  for (float edge : {0.0f, 1.0e-40f, 1.0e-15f, 1.0f, 2.0f, 0.999999f, 1.000001f,
                     std::numeric_limits<float>::max(), std::numeric_limits<float>::min()})
    x.push_back(edge);
  const int count = int(x.size());
  constexpr float Offset = float(1e-15);
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_LogOffset_Float)) {
    std::vector<double> got(size_t(count) + 1, -7.0);
    m.fn(got.data(), x.data(), Offset, count);
    EXPECT_EQ(got[size_t(count)], -7.0) << m.name;
    for (int i = 0; i < count; ++i) {
      const double exact = std::log(double(x[size_t(i)] + Offset));
      const float rounded = float(exact);
      // ln 1 is 0, whose ilogb is INT_MIN: the absolute bound holds there.
      const double spacing = rounded == 0.0f ? 0.0 : std::ldexp(1.0, std::ilogb(std::fabs(rounded)) - 23);
      const double bound = std::max(2 * spacing, 2e-7);
      ASSERT_EQ(double(float(got[size_t(i)])), got[size_t(i)]) << m.name << " not a float at " << x[size_t(i)];
      ASSERT_LE(std::fabs(got[size_t(i)] - exact), bound) << m.name << " ln(" << x[size_t(i)] << " + 1e-15)";
    }
    const float special[] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    double out[2];
    m.fn(out, special, Offset, 2);
    EXPECT_EQ(out[0], std::numeric_limits<double>::infinity()) << m.name;
    EXPECT_TRUE(std::isnan(out[1])) << m.name;
  }
}

}  // namespace
