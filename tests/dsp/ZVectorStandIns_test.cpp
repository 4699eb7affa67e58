// The vDSP, vForce and IPP stand-ins against naive references, over random
// sizes, with ties, overlapping moves and in-place use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "accelerate/vDSP.h"
#include "accelerate/vForce.h"
#include "ipp/ipps.h"

namespace {

// Draws inputs from generators with fixed seeds, so a failing case comes back on the next run, and
// checks vector calls against scalar code or literal results. Comparisons are exact where the
// result should be the same float, and allow a few units in the last place or a small tolerance
// where a library function or a round trip may round differently. Empty input, null pointers and
// other lengths at the limit are tried with separate calls, because the random sizes start at 1.
std::vector<float> Random(std::mt19937& random, int n, float lo = -2.0f, float hi = 2.0f) {
  std::uniform_real_distribution<float> value(lo, hi);
  std::vector<float> v(static_cast<std::size_t>(n));
  for (float& x : v) x = value(random);
  return v;
}

int RandomSize(std::mt19937& random) { return std::uniform_int_distribution<int>(1, 300)(random); }

TEST(VectorStandIns, ElementwiseFunctionsMatchLoops) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    const int n = RandomSize(random);
    // The range 0.1 to 4 keeps log, sqrt and the power 1.5 defined and the divisor of vvdivf away
    // from zero.
    const std::vector<float> a = Random(random, n), b = Random(random, n), positive = Random(random, n, 0.1f, 4.0f);
    std::vector<float> out(a.size());
    vDSP_vmul(a.data(), 1, b.data(), 1, out.data(), 1, vDSP_Length(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], a[i] * b[i]);

    std::vector<float> in = a;  // in place
    // The second argument is both operand and destination, so in has to be reloaded from a before
    // the next in-place call.
    ippsMul_32f_I(b.data(), in.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(in[i], a[i] * b[i]);
    in = a;
    ippsSub_32f_I(b.data(), in.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(in[i], a[i] - b[i]);  // destination minus source
    ippsThreshold_LT_32f(a.data(), out.data(), n, 0.5f);
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], a[i] < 0.5f ? 0.5f : a[i]);
    ippsPowx_32f_A24(positive.data(), 1.5f, out.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(out[i], std::pow(positive[i], 1.5f));

    // The vForce calls take the output first and the count by pointer, unlike the vDSP calls,
    // which take the output after the inputs and the count by value.
    vvlogf(out.data(), positive.data(), &n);
    for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(out[i], std::log(positive[i]));
    vvsqrtf(out.data(), positive.data(), &n);
    for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(out[i], std::sqrt(positive[i]));
    in = a;
    vvfabsf(in.data(), in.data(), &n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(in[i], std::fabs(a[i]));
    vvdivf(out.data(), a.data(), positive.data(), &n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], a[i] / positive[i]);

    std::vector<double> wide(a.size()), sines(a.size()), cosines(a.size());
    // Every float is exactly representable as a double, so the trip there and back must return a
    // unchanged and can be compared with ==.
    vDSP_vspdp(a.data(), 1, wide.data(), 1, vDSP_Length(n));
    vDSP_vdpsp(wide.data(), 1, out.data(), 1, vDSP_Length(n));
    EXPECT_EQ(out, a);
    vvsincos(sines.data(), cosines.data(), wide.data(), &n);
    for (int i = 0; i < n; ++i) {
      EXPECT_DOUBLE_EQ(sines[i], std::sin(double(a[i])));
      EXPECT_DOUBLE_EQ(cosines[i], std::cos(double(a[i])));
    }
    std::vector<double> copy(wide.size());
    ippsCopy_64f(wide.data(), copy.data(), n);
    EXPECT_EQ(copy, wide);

    float sum = 0.0f, reference = 0.0f;
    vDSP_svesq(a.data(), 1, &sum, vDSP_Length(n));
    for (float v : a) reference += v * v;
    // Float addition depends on order, so exact equality requires vDSP_svesq to round like this
    // loop, from the first element to the last; summing in separate lanes could differ in the last
    // bits.
    EXPECT_EQ(sum, reference);
  }
}

TEST(VectorStandIns, MaximaReportTheFirstIndexOfATie) {
  std::mt19937 random(5);
  for (int round = 0; round < 20; ++round) {
    const int n = RandomSize(random);
    std::vector<float> a = Random(random, n);
    const int tieAt = int(random() % unsigned(n));
    a[tieAt] = 3.0f;
    // The other values stay within -2 to 2, so 3 is the peak. Odd rounds end in a second 3, a tie
    // in value; even rounds end in -3, a tie in magnitude only. If tieAt is the last index, this
    // line replaces the first 3 and there is no tie.
    a[std::size_t(n - 1)] = (round % 2) ? 3.0f : -3.0f;  // a later equal value or magnitude
    for (vDSP_Stride stride : {1, 2}) {
      // Rounds up, since element 0 is visited too: n = 5 at stride 2 gives 3 elements, at 0, 2 and
      // 4, and n = 4 gives 2.
      const int count = (n + int(stride) - 1) / int(stride);
      int firstMax = 0, firstMagnitude = 0;
      for (int i = 1; i < count; ++i) {
        // The strict comparison keeps the first of equal values, which is the rule being tested.
        if (a[i * stride] > a[firstMax * stride]) firstMax = i;
        if (std::fabs(a[i * stride]) > std::fabs(a[firstMagnitude * stride])) firstMagnitude = i;
      }
      float value = 0.0f;
      vDSP_Length index = 99;
      vDSP_maxvi(a.data(), stride, &value, &index, vDSP_Length(count));
      EXPECT_EQ(value, a[firstMax * stride]);
      // The index counts array positions, not visited elements: the third element at stride 2 is
      // reported as 4.
      EXPECT_EQ(index, vDSP_Length(firstMax * stride));
      vDSP_maxv(a.data(), stride, &value, vDSP_Length(count));
      EXPECT_EQ(value, a[firstMax * stride]);
      vDSP_maxmgvi(a.data(), stride, &value, &index, vDSP_Length(count));
      EXPECT_EQ(value, std::fabs(a[firstMagnitude * stride]));
      EXPECT_EQ(index, vDSP_Length(firstMagnitude * stride));
    }
    float lo = 0, hi = 0;
    ippsMinMax_32f(a.data(), n, &lo, &hi);
    EXPECT_EQ(lo, *std::min_element(a.begin(), a.end()));
    EXPECT_EQ(hi, *std::max_element(a.begin(), a.end()));
  }
  float value = 0.0f;
  // With a count of 0 the pointer is not read, and the result is the starting value of a maximum,
  // which any real value would replace.
  vDSP_maxv(nullptr, 1, &value, 0);
  EXPECT_EQ(value, -std::numeric_limits<float>::infinity());
}

TEST(VectorStandIns, SmallestValueAndLargestMagnitude) {
  const float a[] = {0.5f, -0.25f, 2.0f, -3.0f, 1.0f};
  float value = 0.0f;
  vDSP_minv(a, 1, &value, 5);
  EXPECT_EQ(value, -3.0f);
  vDSP_minv(a, 2, &value, 3);  // 0.5, 2, 1
  EXPECT_EQ(value, 0.5f);
  vDSP_maxmgv(a, 1, &value, 5);
  EXPECT_EQ(value, 3.0f);
  // The count is the number of elements visited, not the array length. Stride 2 sees 0.5, 2 and 1
  // and steps over -3, so the result is 2 and not 3.
  vDSP_maxmgv(a, 2, &value, 3);
  EXPECT_EQ(value, 2.0f);
  vDSP_minv(nullptr, 1, &value, 0);
  EXPECT_EQ(value, std::numeric_limits<float>::infinity());
  vDSP_maxmgv(nullptr, 1, &value, 0);
  EXPECT_EQ(value, 0.0f);
}

TEST(VectorStandIns, LargestMagnitudeOfEveryLengthPassesOverNaNs) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-4.0f, 4.0f);
  // Running through every length up to 70 covers short inputs as well as the remainders left after
  // whole vector blocks. The NaN is absent at first, then sits at index 6, 13, 20 and so on, so it
  // does not collide with the -0.0 at index 3.
  for (int n = 0; n <= 70; ++n)
    for (int nan = -1; nan < n; nan += 7) {
      // One element more than n keeps a.data() + 1 inside the array when n is 0. It also puts a
      // random value just past the end, which could raise the result if it were read.
      std::vector<float> a(static_cast<std::size_t>(n) + 1);
      for (float& x : a) x = value(random);
      if (nan >= 0) a[static_cast<std::size_t>(nan)] = std::numeric_limits<float>::quiet_NaN();
      if (n > 3) a[3] = -0.0f;
      float expected = 0.0f;
      // Comparing with a NaN is false, so this loop steps over it and keeps the largest magnitude
      // so far.
      for (int i = 0; i < n; ++i)
        if (std::fabs(a[size_t(i)]) > expected) expected = std::fabs(a[size_t(i)]);
      float result = -1.0f;
      // The count is unsigned, so n - 1 at n = 0 would wrap to a huge length without the guard.
      vDSP_maxmgv(a.data() + 1, 1, &result, vDSP_Length(n > 0 ? n - 1 : 0));  // unaligned start
      float shifted = 0.0f;
      for (int i = 1; i < n; ++i)
        if (std::fabs(a[size_t(i)]) > shifted) shifted = std::fabs(a[size_t(i)]);
      EXPECT_EQ(result, shifted) << n;
      vDSP_maxmgv(a.data(), 1, &result, vDSP_Length(n));
      EXPECT_EQ(result, expected) << n;
    }
}

TEST(VectorStandIns, ComplexPairsIncludingThePackedFirstPair) {
  std::mt19937 random(7);
  for (int round = 0; round < 10; ++round) {
    const int pairs = RandomSize(random);
    const std::vector<float> packed = Random(random, 2 * pairs), other = Random(random, 2 * pairs);
    const auto* values = reinterpret_cast<const Ipp32fc*>(packed.data());
    std::vector<float> magnitude(static_cast<std::size_t>(pairs)), phase(static_cast<std::size_t>(pairs)), zphase(static_cast<std::size_t>(pairs));
    ippsCartToPolar_32fc(values, magnitude.data(), phase.data(), pairs);
    // Both halves point into the same interleaved array, one float apart, so stride 2 finds pair k
    // at packed[2k] and packed[2k + 1]. The const_cast is needed because the struct holds
    // non-const pointers.
    DSPSplitComplex split{const_cast<float*>(packed.data()), const_cast<float*>(packed.data()) + 1};
    vDSP_zvphas(&split, 2, zphase.data(), 1, vDSP_Length(pairs));
    std::vector<float> magnitudeOnly(static_cast<std::size_t>(pairs));
    ippsMagnitude_32fc(values, magnitudeOnly.data(), pairs);
    for (int k = 0; k < pairs; ++k) {
      // Pair 0 (DC, Nyquist of a packed spectrum) is one complex value.
      const std::complex<float> v(packed[2 * k], packed[2 * k + 1]);
      EXPECT_FLOAT_EQ(magnitude[k], std::abs(v));
      EXPECT_FLOAT_EQ(magnitudeOnly[k], std::abs(v));
      EXPECT_FLOAT_EQ(phase[k], std::arg(v));
      EXPECT_FLOAT_EQ(zphase[k], std::arg(v));
    }
    std::vector<float> back(packed.size());
    ippsPolarToCart_32fc(magnitude.data(), phase.data(), reinterpret_cast<Ipp32fc*>(back.data()), pairs);
    for (std::size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], packed[i], 1e-5f);

    std::vector<float> product(packed.size());
    // A full complex product for pair 0 as well: (1, 2) times (3, -1) gives (5, 5), where
    // multiplying part by part would give (3, -2).
    ippsMul_32fc(values, reinterpret_cast<const Ipp32fc*>(other.data()), reinterpret_cast<Ipp32fc*>(product.data()),
                 pairs);
    for (int k = 0; k < pairs; ++k) {
      const std::complex<float> p = std::complex<float>(packed[2 * k], packed[2 * k + 1]) *
                                    std::complex<float>(other[2 * k], other[2 * k + 1]);
      EXPECT_FLOAT_EQ(product[2 * k], p.real());
      EXPECT_FLOAT_EQ(product[2 * k + 1], p.imag());
    }
  }
}

TEST(VectorStandIns, MagnitudesEqualHypotBitForBit) {
  // Extremes where a float sum of squares would overflow or underflow, and
  // an infinite part beside a NaN one.
  const float big = std::numeric_limits<float>::max(), tiny = std::numeric_limits<float>::denorm_min();
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // The square of 1e30f is beyond the float range though the magnitude is not, and the square of
  // tiny becomes 0. Where one part is infinite, hypot returns infinity even if the other is NaN.
  std::vector<Ipp32fc> pairs = {{0, 0},         {3, -4},      {big, big},   {-big, 1},  {tiny, tiny}, {tiny, 0},
                                {1e-30f, 3e-31f}, {1e30f, -7e29f}, {inf, nan}, {nan, -inf}, {-inf, 2}, {1, 1}};
  std::mt19937 random(11);
  std::uniform_int_distribution<uint32_t> bits;
  while (pairs.size() < 4096) {
    // Random bit patterns spread the values over the whole range of exponents, which a uniform
    // distribution would hardly do. Infinities and NaNs are dropped below, so they come from the
    // fixed pairs alone.
    uint32_t a = bits(random), b = bits(random);
    float x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    if (std::isfinite(x) && std::isfinite(y)) pairs.push_back({x, y});
  }
  std::vector<float> magnitudes(pairs.size());
  ippsMagnitude_32fc(pairs.data(), magnitudes.data(), int(pairs.size()));
  for (size_t k = 0; k < pairs.size(); ++k) {
    const float expected = std::hypot(pairs[k].re, pairs[k].im);
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(magnitudes[k])) << k;
    else
      EXPECT_EQ(magnitudes[k], expected) << pairs[k].re << ", " << pairs[k].im;
  }
}

TEST(VectorStandIns, MovesMayOverlapBothWays) {
  std::mt19937 random(9);
  for (int round = 0; round < 20; ++round) {
    const int n = RandomSize(random) + 10;
    const std::vector<float> original = Random(random, n);
    // n is at least 11 and shift at most 9, so at least two elements move.
    const int shift = 1 + int(random() % 9u), len = n - shift;
    std::vector<float> forward = original, backward = original;
    // Moving up, a plain ascending copy would overwrite sources before reading them: shifting 1,
    // 2, 3, 4 by one would give 1, 1, 1, 1. Moving down, a descending copy has the same problem,
    // so both directions are tried.
    ippsMove_32f(forward.data(), forward.data() + shift, len);
    ippsMove_32f(backward.data() + shift, backward.data(), len);
    for (int i = 0; i < len; ++i) {
      EXPECT_EQ(forward[std::size_t(i + shift)], original[std::size_t(i)]);
      EXPECT_EQ(backward[std::size_t(i)], original[std::size_t(i + shift)]);
    }
  }
  float x = 1.0f;
  EXPECT_EQ(ippsMove_32f(&x, nullptr, 1), ippStsNullPtrErr);
  EXPECT_EQ(ippsMove_32f(&x, &x, 0), ippStsSizeErr);
}

TEST(VectorStandIns, WindowsDivideByLengthMinusOne) {
  struct Case {
    IppStatus (*window)(Ipp32f*, int);
    double (*shape)(double i, double m);
  };
  // Lambdas without captures convert to plain function pointers, so each window call sits beside
  // its formula, with m as the length minus one.
  const Case cases[] = {
      {ippsWinHann_32f_I, [](double i, double m) { return 0.5 - 0.5 * std::cos(2 * M_PI * i / m); }},
      {ippsWinBlackmanStd_32f_I,
       [](double i, double m) { return 0.42 - 0.5 * std::cos(2 * M_PI * i / m) + 0.08 * std::cos(4 * M_PI * i / m); }},
      {ippsWinBartlett_32f_I, [](double i, double m) { return 1.0 - std::fabs(2.0 * i / m - 1.0); }},
  };
  std::mt19937 random(13);
  for (const Case& c : cases) {
    for (int n : {2, 3, 8, 9, 255}) {
      const std::vector<float> in = Random(random, n);
      std::vector<float> w = in;
      ASSERT_EQ(c.window(w.data(), n), ippStsNoErr);
      // The window multiplies the existing samples, so random input is scaled, not replaced. Hann
      // at n = 3 has m = 2 and the factors 0, 1, 0, with the last sample on the closing zero.
      for (int i = 0; i < n; ++i) EXPECT_NEAR(w[i], in[i] * c.shape(i, n - 1), 1e-6) << n << " " << i;
    }
    // Here m would be 0 and the formulas would divide by zero, so a single sample is expected back
    // unchanged, while length 0 is an error.
    float one = 0.75f;
    EXPECT_EQ(c.window(&one, 1), ippStsNoErr);
    EXPECT_EQ(one, 0.75f);
    EXPECT_EQ(c.window(&one, 0), ippStsSizeErr);
  }
}

}  // namespace
