// Accuracy and special values of the inline vector mathematics, measured
// against the C library in double (or long double) precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "ZVecMathLanes.h"
#include "core/ZSystemInformation.h"

namespace {

using F = ZVecMathFunction;

// An instruction-set level of 8 or more counts as AVX2.
bool HasAVX2() { return ZSystemInformationBase::GetInstructionSet() >= 8; }

// Skips rather than fails the test, and returns from the test body, so it must come before any
// vector call.
#define ZREQUIRE_AVX2() \
  if (!HasAVX2()) GTEST_SKIP() << "processor below AVX2"

template <class T>
std::vector<T> Lanes(F f, const std::vector<T>& a, bool wide = true, T p = 0, const std::vector<T>* b = nullptr) {
  // The lane count comes from the vector size, 32 bytes wide or 16 narrow: 8 or 4 floats, 4 or 2
  // doubles.
  const size_t lanes = (wide ? 32 : 16) / sizeof(T);
  std::vector<T> in = a, in2 = b ? *b : a;
  while (in.size() % lanes) in.push_back(T(1)), in2.push_back(T(1));
  std::vector<T> out(in.size());
  ZVecMathApply(f, wide, in.data(), in2.data(), out.data(), static_cast<int>(in.size()), p);
  out.resize(a.size());
  return out;
}

template <class T>
T One(F f, T x, T p = 0) {
  // The value runs in one wide vector whose other lanes hold the padding, so tests can compare a
  // lane alone with the same value inside a mixed vector.
  return Lanes<T>(f, {x}, true, p)[0];
}

// Distance in units of the last place of T at the exact value.
template <class T>
double Ulps(T got, long double exact) {
  // Equal values, infinities included, count as 0 before any ulp is formed.
  if (got == exact) return 0;
  const int digits = std::numeric_limits<T>::digits;
  const long double tiny = std::numeric_limits<T>::denorm_min();
  const long double mag = std::fabs(exact);
  // The ulp of T at the exponent of the exact value, and the subnormal step below the smallest
  // normal; for float at an exact 1.5, ilogb is 0 and digits is 24, so the ulp is 2^-23.
  const long double ulp = mag < std::numeric_limits<T>::min() ? tiny : std::ldexp(1.0L, std::ilogb(mag) - (digits - 1));
  return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

template <class T>
std::vector<T> Uniform(size_t n, double lo, double hi, unsigned seed = 1) {
  // Fixed seed, so every run draws the same inputs.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<T> v(n);
  for (auto& x : v) x = static_cast<T>(d(rng));
  return v;
}

// Positive values spread evenly over the exponents lo .. hi.
template <class T>
std::vector<T> LogUniform(size_t n, int lo, int hi, unsigned seed = 2) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<T> v(n);
  // The exponent is uniform, so each power-of-two range gets about the same share of values.
  for (auto& x : v) x = static_cast<T>(std::exp2(d(rng)));
  return v;
}

struct Error {
  double maxUlps = 0, maxAbs = 0;
};

template <class T, class Ref>
Error Measure(F f, const std::vector<T>& in, Ref ref, T p = 0) {
  Error e;
  // Both widths are measured and the worst of the two is kept.
  for (bool wide : {true, false}) {
    const std::vector<T> got = Lanes<T>(f, in, wide, p);
    for (size_t i = 0; i < in.size(); ++i) {
      // The reference is taken in long double from the input already rounded to T, so only the
      // function's own error counts.
      const long double exact = ref(static_cast<long double>(in[i]));
      e.maxUlps = std::max(e.maxUlps, Ulps<T>(got[i], exact));
      e.maxAbs = std::max(e.maxAbs, static_cast<double>(std::fabs(got[i] - exact)));
    }
  }
  return e;
}

// Named long double wrappers: std::sin passed directly as Ref would name an overload set and fail
// to deduce.
long double Sin(long double x) { return std::sin(x); }
long double Cos(long double x) { return std::cos(x); }
long double Exp(long double x) { return std::exp(x); }
long double Log(long double x) { return std::log(x); }

// ---- sine and cosine ---------------------------------------------------------

TEST(ZVecMath, FloatSineAndCosineAccuracy) {
  ZREQUIRE_AVX2();
  // The oscillator windows stay below 32*pi; the segment sines go further.
  for (double range : {32 * M_PI, 400.0}) {
    const auto in = Uniform<float>(200000, -range, range);
    const Error s = Measure<float>(F::Sin, in, Sin), c = Measure<float>(F::Cos, in, Cos);
    const Error ss = Measure<float>(F::SinCosSin, in, Sin), cc = Measure<float>(F::SinCosCos, in, Cos);
    std::printf("float sin/cos |a| <= %.0f: max abs error %.3g / %.3g\n", range, s.maxAbs, c.maxAbs);
    // The bound is absolute: near the zeros of sine and cosine, a fixed absolute error spans many
    // ulp.
    const double bound = 1.2e-7;
    EXPECT_LT(s.maxAbs, bound);
    EXPECT_LT(c.maxAbs, bound);
    EXPECT_LT(ss.maxAbs, bound);
    EXPECT_LT(cc.maxAbs, bound);
  }
  // Near zero the sine is relative: a few ulp.
  const Error small = Measure<float>(F::Sin, LogUniform<float>(100000, -40, -1), Sin);
  std::printf("float sin small arguments: max %.2f ulp\n", small.maxUlps);
  EXPECT_LE(small.maxUlps, 2.0);
}

TEST(ZVecMath, DoubleSineWithinTwoUlpOfLibrary) {
  ZREQUIRE_AVX2();
  for (double range : {2 * M_PI, 400.0}) {
    const auto in = Uniform<double>(200000, -range, range);
    double worst = 0;
    for (bool wide : {true, false}) {
      const auto got = Lanes<double>(F::Sin, in, wide);
      // Compared with the double library sine, not the exact value; the distance from the exact
      // value is only printed.
      for (size_t i = 0; i < in.size(); ++i) worst = std::max(worst, Ulps<double>(got[i], std::sin(in[i])));
    }
    const Error exact = Measure<double>(F::Sin, in, Sin);
    std::printf("double sin |a| <= %.0f: max %.2f ulp from libm, %.2f ulp from exact (max abs %.3g)\n", range, worst,
                exact.maxUlps, exact.maxAbs);
    EXPECT_LE(worst, 2.0);
  }
}

TEST(ZVecMath, SineAndCosineExactValues) {
  ZREQUIRE_AVX2();
  // Exact at 0, pi/2 and pi for float, with pi/2 and pi themselves rounded to float.
  EXPECT_EQ(One<float>(F::Sin, 0.0f), 0.0f);
  EXPECT_EQ(One<float>(F::Cos, 0.0f), 1.0f);
  EXPECT_EQ(One<double>(F::Sin, 0.0), 0.0);
  EXPECT_EQ(One<float>(F::Sin, static_cast<float>(M_PI_2)), 1.0f);
  EXPECT_EQ(One<float>(F::Cos, static_cast<float>(M_PI)), -1.0f);
  EXPECT_EQ(One<double>(F::Sin, M_PI_2), 1.0);
  EXPECT_NEAR(One<float>(F::Cos, 6.2831855f), 1.0f, 1e-7f);

  // Odd sine, even cosine, bit for bit.
  const auto in = Uniform<float>(4096, 0, 500);
  std::vector<float> neg(in.size());
  for (size_t i = 0; i < in.size(); ++i) neg[i] = -in[i];
  // Negated inputs are compared bit for bit, so odd and even symmetry must hold exactly.
  const auto sp = Lanes<float>(F::Sin, in), sn = Lanes<float>(F::Sin, neg);
  const auto cp = Lanes<float>(F::Cos, in), cn = Lanes<float>(F::Cos, neg);
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(sn[i], -sp[i]) << in[i];
    ASSERT_EQ(cn[i], cp[i]) << in[i];
  }
  const auto ind = Uniform<double>(4096, 0, 500);
  std::vector<double> negd(ind.size());
  for (size_t i = 0; i < ind.size(); ++i) negd[i] = -ind[i];
  const auto dp = Lanes<double>(F::Sin, ind), dn = Lanes<double>(F::Sin, negd);
  for (size_t i = 0; i < ind.size(); ++i) ASSERT_EQ(dn[i], -dp[i]) << ind[i];
}

TEST(ZVecMath, OctantOverflowGivesSineZeroCosineOne) {
  ZREQUIRE_AVX2();
  // 4/pi * 3e9 does not fit a 32-bit integer; the neighbouring lanes keep
  // their own values.
  const std::vector<float> in{3e9f, 1.0f, -3e9f, 2.0f, 1e30f, 0.5f, 4.0f, 5.0f};
  const auto s = Lanes<float>(F::Sin, in), c = Lanes<float>(F::Cos, in);
  // fabs accepts either signed zero.
  for (size_t i : {0u, 2u, 4u}) {
    EXPECT_EQ(std::fabs(s[i]), 0.0f);
    EXPECT_EQ(c[i], 1.0f);
  }
  for (size_t i : {1u, 3u, 5u, 6u, 7u}) {
    // Each neighbour must equal its value computed alone, so the overflowing lanes leave it
    // undisturbed.
    EXPECT_EQ(s[i], One<float>(F::Sin, in[i]));
    EXPECT_EQ(c[i], One<float>(F::Cos, in[i]));
  }
  // In double, 3e9 and -1e300 must also give a zero sine, and 1.0 must equal its value computed
  // alone.
  const auto d = Lanes<double>(F::Sin, {3e9, 1.0, -1e300, 2.0});
  EXPECT_EQ(std::fabs(d[0]), 0.0);
  EXPECT_EQ(std::fabs(d[2]), 0.0);
  EXPECT_EQ(d[1], One<double>(F::Sin, 1.0));
}

TEST(ZVecMath, CosineInTwoStepsEqualsCosine) {
  ZREQUIRE_AVX2();
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> wide(-200.0f, 200.0f);
  std::vector<float> in{0.0f, -0.0f, 3e9f, -3e9f, 1e30f, 2.5e8f, 1.6e9f, std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::denorm_min(), 0.7853982f};
  for (int i = 0; i < 4000; ++i) in.push_back(wide(rng));
  const auto once = Lanes<float>(F::Cos, in), twice = Lanes<float>(F::CosInTwoSteps, in);
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t a, b;
    // Bits are compared through memcpy, so NaN results must match too, which == would never
    // report.
    std::memcpy(&a, &once[i], 4);
    std::memcpy(&b, &twice[i], 4);
    ASSERT_EQ(a, b) << in[i];
  }
}

// ---- logarithm ---------------------------------------------------------------

TEST(ZVecMath, LogarithmAccuracy) {
  ZREQUIRE_AVX2();
  // LogUniform over -126..127 covers the float normals, and -1022..1023 the double normals.
  const Error f = Measure<float>(F::Log, LogUniform<float>(300000, -126, 127), Log);
  const Error fnear = Measure<float>(F::Log, Uniform<float>(300000, 0.5, 2.0), Log);
  const Error d = Measure<double>(F::Log, LogUniform<double>(300000, -1022, 1023), Log);
  const Error dnear = Measure<double>(F::Log, Uniform<double>(300000, 0.5, 2.0), Log);
  std::printf("log float: max %.2f ulp (all normals), %.2f ulp (0.5..2)\n", f.maxUlps, fnear.maxUlps);
  std::printf("log double: max %.2f ulp (all normals), %.2f ulp (0.5..2)\n", d.maxUlps, dnear.maxUlps);
  EXPECT_LE(f.maxUlps, 3.0);
  EXPECT_LE(fnear.maxUlps, 3.0);
  EXPECT_LE(d.maxUlps, 3.0);
  EXPECT_LE(dnear.maxUlps, 3.0);
}

TEST(ZVecMath, LogarithmSpecialValues) {
  ZREQUIRE_AVX2();
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // denorm_min × 1000 is still subnormal and, like zero, must give -inf.
  const float sub = std::numeric_limits<float>::denorm_min() * 1000;
  const auto f = Lanes<float>(F::Log, {1.0f, 2.0f, 0.5f, sub, 0.0f, -0.0f, inf, nan, -1.0f, -inf, -sub, 4.0f});
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_LE(Ulps<float>(f[1], std::log(2.0L)), 1.0);
  // log 0.5 must be the exact negative of log 2.
  EXPECT_EQ(f[2], -f[1]);
  EXPECT_EQ(f[3], -inf);
  EXPECT_EQ(f[4], -inf);
  EXPECT_EQ(f[5], -inf);
  EXPECT_EQ(f[6], inf);
  EXPECT_TRUE(std::isnan(f[7]));
  EXPECT_TRUE(std::isnan(f[8]));
  EXPECT_TRUE(std::isnan(f[9]));
  // A negative subnormal also gives -inf, unlike -1 and -inf, which give NaN.
  EXPECT_EQ(f[10], -inf);
  EXPECT_EQ(f[11], One<float>(F::Log, 4.0f)); // ordinary lane untouched by the special ones

  const double dinf = std::numeric_limits<double>::infinity();
  // 1e-310 is a double subnormal and must give -inf as well.
  const auto d = Lanes<double>(F::Log, {1.0, 2.0, 0.5, 1e-310, 0.0, dinf, -2.0, std::nan("")});
  EXPECT_EQ(d[0], 0.0);
  EXPECT_LE(Ulps<double>(d[1], std::log(2.0L)), 1.0);
  EXPECT_EQ(d[2], -d[1]);
  EXPECT_EQ(d[3], -dinf);
  EXPECT_EQ(d[4], -dinf);
  EXPECT_EQ(d[5], dinf);
  EXPECT_TRUE(std::isnan(d[6]));
  EXPECT_TRUE(std::isnan(d[7]));
}

// ---- exponential ---------------------------------------------------------------

TEST(ZVecMath, ExponentialAccuracy) {
  ZREQUIRE_AVX2();
  // 87.2 and 708.3 stay below the cut-offs at 87.3 and 708.39 checked by the next test.
  const Error f = Measure<float>(F::Exp, Uniform<float>(300000, -87.2, 87.2), Exp);
  const Error fsmall = Measure<float>(F::Exp, Uniform<float>(300000, -1, 1), Exp);
  const Error d = Measure<double>(F::Exp, Uniform<double>(300000, -708.3, 708.3), Exp);
  const Error dsmall = Measure<double>(F::Exp, Uniform<double>(300000, -1, 1), Exp);
  std::printf("exp float: max %.2f ulp (|y| < 87.2), %.2f ulp (|y| < 1)\n", f.maxUlps, fsmall.maxUlps);
  std::printf("exp double: max %.2f ulp (|y| < 708.3), %.2f ulp (|y| < 1)\n", d.maxUlps, dsmall.maxUlps);
  EXPECT_LE(f.maxUlps, 3.0);
  EXPECT_LE(fsmall.maxUlps, 3.0);
  EXPECT_LE(d.maxUlps, 3.0);
  EXPECT_LE(dsmall.maxUlps, 3.0);
}

TEST(ZVecMath, ExponentialRangeAndSpecialValues) {
  ZREQUIRE_AVX2();
  const float inf = std::numeric_limits<float>::infinity();
  const auto f = Lanes<float>(F::Exp, {0.0f, 87.2f, 87.3f, -87.3f, inf, -inf, std::nanf(""), 1.0f});
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_TRUE(std::isfinite(f[1]));
  // 87.3 already gives inf and -87.3 gives +0, both before the true float limits.
  EXPECT_EQ(f[2], inf);
  EXPECT_EQ(f[3], 0.0f);
  EXPECT_FALSE(std::signbit(f[3]));
  EXPECT_EQ(f[4], inf);
  EXPECT_EQ(f[5], 0.0f);
  EXPECT_TRUE(std::isnan(f[6]));
  EXPECT_EQ(f[7], One<float>(F::Exp, 1.0f)); // the other lanes keep their values
  EXPECT_GE(One<float>(F::Exp, -87.29f), std::numeric_limits<float>::min()); // no subnormal results

  const double dinf = std::numeric_limits<double>::infinity();
  const auto d = Lanes<double>(F::Exp, {0.0, 708.3, 708.39, -708.39, dinf, -dinf, std::nan(""), -1.0});
  EXPECT_EQ(d[0], 1.0);
  EXPECT_TRUE(std::isfinite(d[1]));
  EXPECT_EQ(d[2], dinf);
  EXPECT_EQ(d[3], 0.0);
  EXPECT_EQ(d[4], dinf);
  EXPECT_EQ(d[5], 0.0);
  EXPECT_TRUE(std::isnan(d[6]));
  EXPECT_EQ(d[7], One<double>(F::Exp, -1.0));
}

TEST(ZVecMath, ExponentialWithOwnReductionIndex) {
  ZREQUIRE_AVX2();
  // b^t as e^(t ln b) with the index from t log2 b, as the constant-base
  // powers do (b = 20).
  const auto t = Uniform<float>(4096, -20, 20);
  std::vector<float> y(t.size()), s(t.size());
  // y = t ln 20 and s = t log2 20, so t = 1 gives y = 2.9957323 and s = 4.321928.
  for (size_t i = 0; i < t.size(); ++i) y[i] = t[i] * 2.9957323f, s[i] = t[i] * 4.321928f;
  const auto got = Lanes<float>(F::ExpWithIndex, y, true, 0.0f, &s);
  double worst = 0;
  // Measured against e^y in long double, with y already rounded to float.
  for (size_t i = 0; i < t.size(); ++i) worst = std::max(worst, Ulps<float>(got[i], std::exp(static_cast<long double>(y[i]))));
  EXPECT_LE(worst, 3.0);
  const std::vector<float> zero{0.0f};
  EXPECT_EQ(Lanes<float>(F::ExpWithIndex, zero, true, 0.0f, &zero)[0], 1.0f);
}

// ---- power ---------------------------------------------------------------------

TEST(ZVecMath, PowerValues) {
  ZREQUIRE_AVX2();
  for (float p : {0.1f, 0.5f, 1.0f, 3.0f, 20.0f}) {
    EXPECT_EQ(One<float>(F::Pow, 1.0f, p), 1.0f) << p;
    // 1^p is exactly 1 and 0^p exactly 0 for each positive p, in both precisions.
    EXPECT_EQ(One<float>(F::Pow, 0.0f, p), 0.0f) << p;
    EXPECT_EQ(One<double>(F::Pow, 1.0, double(p)), 1.0) << p;
    EXPECT_EQ(One<double>(F::Pow, 0.0, double(p)), 0.0) << p;
  }
  EXPECT_EQ(One<float>(F::Pow, 0.0f, 2.0f), 0.0f);
  EXPECT_TRUE(std::isnan(One<float>(F::Pow, -0.5f, 2.0f)));
  // 0^0 gives NaN here, not the 1 that std::pow returns.
  EXPECT_TRUE(std::isnan(One<float>(F::Pow, 0.0f, 0.0f)));
  EXPECT_TRUE(std::isnan(One<double>(F::Pow, -0.5, 2.0)));
  EXPECT_EQ(One<float>(F::Pow, 1e-30f, 10.0f), 0.0f); // below e^-87.3: 0, no subnormal

  // The error of e^(p ln t) grows with |p ln t|: a relative error of one ulp
  // in p ln t becomes up to 2 |p ln t| ulp in the power (an ulp spans a factor
  // 2 in relative terms). Allowed: 3 + 2 |p ln t| ulp.
  double worstF = 0, worstD = 0;
  for (float p : {1.0f, 0.3f, 2.5f}) {
    // The same seed for each p, so all three exponents see the same t values.
    const auto t = Uniform<float>(100000, 0.001, 1.0);
    const auto got = Lanes<float>(F::Pow, t, true, p);
    for (size_t i = 0; i < t.size(); ++i) {
      const long double exact = std::pow(static_cast<long double>(t[i]), static_cast<long double>(p));
      const double err = Ulps<float>(got[i], exact);
      worstF = std::max(worstF, err);
      // For p = 2.5 and t = 0.001, |p ln t| is about 17.3, so up to 37.5 ulp are allowed; as t
      // nears 1 the bound falls back to 3.
      ASSERT_LE(err, 3 + 2 * std::fabs(p * std::log(t[i]))) << t[i] << "^" << p;
    }
  }
  for (double p : {1.0, 0.3, 2.5}) {
    const auto t = Uniform<double>(100000, 0.001, 1.0);
    const auto got = Lanes<double>(F::Pow, t, true, p);
    for (size_t i = 0; i < t.size(); ++i) {
      const long double exact = std::pow(static_cast<long double>(t[i]), static_cast<long double>(p));
      const double err = Ulps<double>(got[i], exact);
      worstD = std::max(worstD, err);
      ASSERT_LE(err, 3 + 2 * std::fabs(p * std::log(t[i]))) << t[i] << "^" << p;
    }
  }
  std::printf("pow, t in 0.001..1, p in {1, 0.3, 2.5}: max %.2f ulp float, %.2f ulp double\n", worstF, worstD);
}

// ---- lanes ---------------------------------------------------------------------

TEST(ZVecMath, LanesAreIndependentAndWidthsAgree) {
  ZREQUIRE_AVX2();
  const auto in = Uniform<float>(4096, -100, 100, 7);
  std::vector<float> pos(in.size());
  for (size_t i = 0; i < in.size(); ++i) pos[i] = std::fabs(in[i]);
  for (F f : {F::Sin, F::Cos, F::SinCosSin, F::SinCosCos, F::Exp, F::Log}) {
    // Log gets the absolute values, so no input is negative.
    const auto& a = f == F::Log ? pos : in;
    const auto w = Lanes<float>(f, a, true), n = Lanes<float>(f, a, false);
    // Wide and narrow lanes must agree to the bit.
    ASSERT_EQ(0, std::memcmp(w.data(), n.data(), w.size() * sizeof(float))) << int(f);
    // One lane alone gives the same bits as inside a mixed vector.
    for (size_t i = 0; i < 64; ++i) ASSERT_EQ(One<float>(f, a[i]), w[i]) << int(f) << " " << a[i];
  }
  const auto ind = Uniform<double>(1024, -100, 100, 8);
  std::vector<double> posd(ind.size());
  for (size_t i = 0; i < ind.size(); ++i) posd[i] = std::fabs(ind[i]);
  // Double has no cosine, so only Sin, Exp and Log are compared.
  for (F f : {F::Sin, F::Exp, F::Log}) {
    const auto& a = f == F::Log ? posd : ind;
    const auto w = Lanes<double>(f, a, true), n = Lanes<double>(f, a, false);
    ASSERT_EQ(0, std::memcmp(w.data(), n.data(), w.size() * sizeof(double))) << int(f);
  }
  // One NaN lane leaves the other seven as they are.
  std::vector<float> withNaN(in.begin(), in.begin() + 8);
  // Lane 3 of the first eight becomes NaN; every other lane must match a run without it.
  withNaN[3] = std::nanf("");
  const auto e = Lanes<float>(F::Exp, withNaN), e0 = Lanes<float>(F::Exp, std::vector<float>(in.begin(), in.begin() + 8));
  for (int i = 0; i < 8; ++i) {
    if (i == 3) {
      EXPECT_TRUE(std::isnan(e[i]));
    } else {
      EXPECT_EQ(e[i], e0[i]);
    }
  }
}

} // namespace
