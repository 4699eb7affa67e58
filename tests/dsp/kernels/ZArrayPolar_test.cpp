#include "dsp/kernels/ZArrayPolar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "accelerate/vDSP.h"
#include "accelerate/vForce.h"
#include "ipp/ipps.h"
#include "support/KernelTest.h"

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float Denormal = 1.0e-40f;
constexpr float Smallest = std::numeric_limits<float>::denorm_min();
constexpr float Huge = 3.0e38f;
constexpr double Pi = 3.141592653589793;

// The first n elements bit for bit.
template <class T>
bool Same(const T* a, const T* b, int n) {
  return n <= 0 || std::memcmp(a, b, sizeof(T) * size_t(n)) == 0;
}

// The distance from the exact value in units of the float spacing there
// (the subnormal spacing at least).
double FloatUlps(float value, double exact) {
  const float rounded = std::fabs(float(exact));
  const double spacing =
      rounded > 0 && std::isfinite(rounded) ? std::max(std::ldexp(1.0, std::ilogb(rounded) - 23), double(Smallest))
                                            : double(Smallest);
  return std::fabs(double(value) - exact) / spacing;
}

// Pairs over the whole float range (random signs and exponents) and the
// edge values: signed zeros, subnormals, infinities, the +-pi boundary and
// parts whose squares or sums leave the float range.
std::vector<float> EdgeAndRandomPairs(int random) {
  const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, Denormal, -Denormal, Smallest, -Smallest,
                         Huge, -Huge, Inf, -Inf, 1.0e-30f, -1.0e-30f, 1.0e20f, -1.0e20f};
  std::vector<float> pairs;
  for (float re : edges)
    for (float im : edges) {
      pairs.push_back(re);
      pairs.push_back(im);
    }
  // Just off the negative real axis: angles next to +-pi.
  for (float im : {1.0e-7f, -1.0e-7f, 1.0e-38f, -1.0e-38f, 3.0e-45f, -3.0e-45f}) {
    pairs.push_back(-1.0f);
    pairs.push_back(im);
  }
  // Around the reduction's switch at tan(pi/8) and the diagonal.
  for (float t : {0.41421354f, 0.41421357f, 0.4142136f, 0.99999994f, 1.0000001f}) {
    pairs.push_back(1.0f);
    pairs.push_back(t);
    pairs.push_back(-t);
    pairs.push_back(1.0f);
  }
  std::mt19937 rng(91);
  std::uniform_int_distribution<int> exponent(-150, 127);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::bernoulli_distribution negative(0.5);
  for (int i = 0; i < random; ++i)
    for (int part = 0; part < 2; ++part) {
      const double v = std::ldexp(mantissa(rng), exponent(rng));
      pairs.push_back(float(negative(rng) ? -v : v));
    }
  // Ordinary spectra: parts of similar size.
  std::uniform_real_distribution<double> ordinary(-4.0, 4.0);
  for (int i = 0; i < random; ++i) pairs.push_back(float(ordinary(rng)));
  if (pairs.size() % 2) pairs.push_back(0.5f);
  return pairs;
}

TEST(ZArrayPolar, PhaseWithin2UlpOfTheDoubleAngleWithTheLibrarySigns) {
  const std::vector<float> pairs = EdgeAndRandomPairs(20000);
  const int count = int(pairs.size() / 2);
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Phase_Complex)) {
    std::vector<float> phases(size_t(count) + 1, 7.0f);
    m.fn(phases.data(), pairs.data(), count);
    EXPECT_EQ(phases[size_t(count)], 7.0f) << m.name;
    double worst = 0;
    for (int i = 0; i < count; ++i) {
      const float re = pairs[2 * size_t(i)], im = pairs[2 * size_t(i) + 1];
      const double exact = std::atan2(double(im), double(re));
      const float got = phases[size_t(i)];
      ASSERT_FALSE(std::isnan(got)) << m.name << " atan2(" << im << ", " << re << ")";
      worst = std::max(worst, FloatUlps(got, exact));
      ASSERT_LE(FloatUlps(got, exact), 2.0) << m.name << " atan2(" << im << ", " << re << ") = " << got;
      // Zeros, the axes and the diagonals of infinities come out as the C
      // library gives them, signs included.
      if (re == 0 || im == 0 || std::isinf(re) || std::isinf(im)) {
        EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(atan2f(im, re)))
            << m.name << " atan2(" << im << ", " << re << ")";
      }
    }
    std::printf("%s: phase at most %.2f ulp from the exact angle\n", m.name.c_str(), worst);
  }
}

TEST(ZArrayPolar, NotANumberGivesNotANumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> pairs{nan, 1.0f, 1.0f, nan, nan, nan, nan, Inf, Inf, nan, -Inf, nan, nan, 0.0f};
  const int count = int(pairs.size() / 2);
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Phase_Complex)) {
    std::vector<float> phases(static_cast<size_t>(count));
    m.fn(phases.data(), pairs.data(), count);
    for (int i = 0; i < count; ++i) EXPECT_TRUE(std::isnan(phases[size_t(i)])) << m.name << " pair " << i;
  }
}

// The double root of the exact sum of squares, narrowed; the C library's
// hypot where a part is infinite.
float MagnitudeReference(float re, float im) {
  if (std::isinf(re) || std::isinf(im)) return Inf;
  return float(std::sqrt(double(re) * re + double(im) * im));
}

TEST(ZArrayPolar, MagnitudeIsTheRoundedDoubleRootInEveryBuild) {
  std::vector<float> pairs = EdgeAndRandomPairs(5000);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float v : {Inf, nan, nan, -Inf, nan, 1.0f, 0.0f, nan}) pairs.push_back(v);
  const int count = int(pairs.size() / 2);
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Magnitude_Complex)) {
    std::vector<float> magnitudes(static_cast<size_t>(count));
    m.fn(magnitudes.data(), pairs.data(), count);
    for (int i = 0; i < count; ++i) {
      const float expected = MagnitudeReference(pairs[2 * size_t(i)], pairs[2 * size_t(i) + 1]);
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(magnitudes[size_t(i)])) << m.name << " pair " << i;
      } else {
        ASSERT_EQ(magnitudes[size_t(i)], expected) << m.name << " pair " << i;
      }
    }
  }
}

TEST(ZArrayPolar, PolarFormIsMagnitudeAndPhaseAlsoInPlace) {
  const std::vector<float> pairs = EdgeAndRandomPairs(300);
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_CartToPolar_Complex)) {
    const auto phase = ZRunnableMembers(&ZArray_Phase_Complex_Default, &ZArray_Phase_Complex_AVX2,
                                        &ZArray_Phase_Complex_AVX512);
    const auto magnitude = ZRunnableMembers(&ZArray_Magnitude_Complex_Default, &ZArray_Magnitude_Complex_AVX2,
                                            &ZArray_Magnitude_Complex_AVX512);
    size_t build = m.name == "Default" ? 0 : m.name == "AVX2" ? 1 : 2;
    for (int count : ZKernelTestSizes()) {
      if (size_t(2 * count) > pairs.size()) break;
      std::vector<float> mags(static_cast<size_t>(count)), phases(static_cast<size_t>(count)), wantM(static_cast<size_t>(count)), wantP(static_cast<size_t>(count));
      m.fn(mags.data(), phases.data(), pairs.data(), count);
      magnitude[build].fn(wantM.data(), pairs.data(), count);
      phase[build].fn(wantP.data(), pairs.data(), count);
      EXPECT_TRUE(Same(mags.data(), wantM.data(), count)) << m.name << " " << count;
      EXPECT_TRUE(Same(phases.data(), wantP.data(), count)) << m.name << " " << count;
      // Magnitudes over the input's first half, phases elsewhere.
      std::vector<float> inPlace(pairs.begin(), pairs.begin() + 2 * count);
      m.fn(inPlace.data(), phases.data(), inPlace.data(), count);
      EXPECT_TRUE(Same(inPlace.data(), wantM.data(), count)) << m.name << " " << count;
    }
  }
}

TEST(ZArrayPolar, CartesianFormWithinTheSineErrorTimesTheMagnitude) {
  std::mt19937 rng(5);
  const int count = 4099;
  std::vector<float> mags = ZRandomVector<float>(rng, size_t(count), 0.0, 8.0);
  std::vector<float> phases = ZRandomVector<float>(rng, size_t(count), -Pi, Pi);
  // The +-pi boundary, zeros, larger turns, subnormal and huge magnitudes.
  const float edges[][2] = {{1, float(Pi)}, {1, -float(Pi)}, {1, 0.0f}, {1, -0.0f}, {0, 1},
                            {Denormal, 0.5f}, {Huge, 2.0f}, {1, 8000.0f}, {1, -8191.0f}, {2, 1.0e-30f}};
  for (size_t e = 0; e < std::size(edges); ++e) {
    mags[e] = edges[e][0];
    phases[e] = edges[e][1];
  }
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_PolarToCart_Complex)) {
    for (int n : {count, 1, 7, 9}) {
      std::vector<float> out(2 * size_t(n) + 1, 5.0f);
      m.fn(out.data(), mags.data(), phases.data(), n);
      EXPECT_EQ(out[2 * size_t(n)], 5.0f) << m.name;
      for (int i = 0; i < n; ++i) {
        const double mag = mags[size_t(i)], p = phases[size_t(i)];
        const double bound = 2.5 * std::ldexp(mag, -24) + 1e-45;
        ASSERT_NEAR(out[2 * size_t(i)], mag * std::cos(p), bound) << m.name << " " << mag << " " << p;
        ASSERT_NEAR(out[2 * size_t(i) + 1], mag * std::sin(p), bound) << m.name << " " << mag << " " << p;
      }
    }
  }
}

TEST(ZArrayPolar, SinCosDoubleWithin2UlpAndExactAtTheEdges) {
  std::mt19937 rng(17);
  std::vector<double> x = ZRandomVector<double>(rng, 5003, -4 * Pi, 4 * Pi);
  const std::vector<double> wide = ZRandomVector<double>(rng, 2000, -1.0e6, 1.0e6);
  x.insert(x.end(), wide.begin(), wide.end());
  const double edges[] = {0.0, -0.0, 1.0e-310, -1.0e-310, Pi, -Pi, Pi / 2, -Pi / 2, Pi / 4, 1.0e-8};
  x.insert(x.end(), std::begin(edges), std::end(edges));
  const int count = int(x.size());
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_SinCos_Double)) {
    std::vector<double> s(static_cast<size_t>(count)), c(static_cast<size_t>(count));
    m.fn(s.data(), c.data(), x.data(), count);
    for (int i = 0; i < count; ++i) {
      const long double v = x[size_t(i)];
      const long double es = sinl(v), ec = cosl(v);
      // 2 ulp of the value, or of the reduction's remainder for large |x|.
      const double scale = std::max(1.0, std::fabs(x[size_t(i)]) * 0x1p-20);
      auto ulps2 = [](long double v) { return v == 0 ? 0.0 : 2 * std::ldexp(1.0, std::ilogb(double(v)) - 52); };
      ASSERT_LE(std::fabs(double(s[size_t(i)] - es)), std::max(ulps2(es), 0x1p-53 * scale))
          << m.name << " sin " << x[size_t(i)];
      ASSERT_LE(std::fabs(double(c[size_t(i)] - ec)), std::max(ulps2(ec), 0x1p-53 * scale))
          << m.name << " cos " << x[size_t(i)];
    }
    for (double zero : {0.0, -0.0, 1.0e-310, -1.0e-310}) {
      double sz, cz;
      m.fn(&sz, &cz, &zero, 1);
      EXPECT_EQ(std::bit_cast<uint64_t>(sz), std::bit_cast<uint64_t>(zero)) << m.name;
      EXPECT_EQ(cz, 1.0) << m.name;
    }
    // In place: sines over the input.
    std::vector<double> in(x.begin(), x.begin() + 21), cosines(21);
    m.fn(in.data(), cosines.data(), in.data(), 21);
    EXPECT_TRUE(Same(in.data(), s.data(), 21)) << m.name;
  }
}

TEST(ZArrayPolar, EveryElementGetsTheSameFormulaWhereverItSits) {
  // The same value at every position of a partial last vector.
  std::vector<float> pairs;
  for (int i = 0; i < 16; ++i) {
    pairs.push_back(-0.7f);
    pairs.push_back(0.3f);
  }
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Phase_Complex))
    for (int count = 1; count <= 16; ++count) {
      std::vector<float> phases(static_cast<size_t>(count));
      m.fn(phases.data(), pairs.data(), count);
      for (float p : phases) EXPECT_EQ(p, phases[0]) << m.name << " " << count;
    }
}

// The true frequency of bin k in long double: the phase difference less the
// expected advance, wrapped into -pi .. pi by whole turns towards 0.
double TrueFrequencyReference(float phase, double previous, int k, double advance, double width) {
  long double d = (long double)phase - ((long double)previous + (long double)k * advance);
  const long double pi = 3.141592653589793238462643383279502884L;
  const long double turns = std::floor((std::trunc(std::fabs(d) / pi) + 1) / 2);
  d += d > 0 ? -2 * pi * turns : 2 * pi * turns;
  return double(((long double)k + d / advance) * width);
}

// Hop 512 of 2048 at 44.1 kHz; phases anywhere in -pi .. pi with the edges,
// previous phases of the last frame (edges too), a NaN phase and a NaN
// previous phase.
struct TrueFrequencyFrame {
  static constexpr int Half = 1024;
  const double Advance = 2 * Pi * 512 / 2048, Width = 44100.0 / 2048;
  std::vector<float> Phases = std::vector<float>(Half);
  std::vector<double> Before = std::vector<double>(Half);
  TrueFrequencyFrame() {
    std::mt19937 rng(91);
    std::uniform_real_distribution<double> angle(-Pi, Pi);
    for (int k = 0; k < Half; ++k) {
      Phases[size_t(k)] = float(angle(rng));
      Before[size_t(k)] = float(angle(rng));
    }
    const float edges[] = {0.0f, -0.0f, float(Pi), -float(Pi), Denormal, -Denormal, 1e-30f};
    for (size_t i = 0; i < std::size(edges); ++i) {
      Phases[i + 1] = edges[i];
      Before[40 + i] = double(edges[i]);
      Phases[40 + i] = edges[(i + 3) % std::size(edges)];
    }
    Phases[90] = std::numeric_limits<float>::quiet_NaN();
    Before[91] = std::numeric_limits<double>::quiet_NaN();
  }
};

TEST(ZArrayPolar, TrueFrequenciesAreTheSameBitsInEveryBuildAndNearTheExactValue) {
  // Bins from 1 on and from other firsts.
  const TrueFrequencyFrame frame;
  const double advance = frame.Advance, width = frame.Width;
  const int half = frame.Half;
  const std::vector<float>& phases = frame.Phases;
  const std::vector<double>& before = frame.Before;
  std::vector<double> portable(half, -1.0), previousPortable = before;
  ZArray_TrueFrequency_Double_Default(portable.data(), previousPortable.data(), phases.data(), 1, half - 1, advance,
                                      width);
  EXPECT_EQ(portable[0], -1.0);  // bins before first are not touched
  for (int k = 1; k < half; ++k) {
    const double phase = phases[size_t(k)];
    EXPECT_TRUE(Same(&previousPortable[size_t(k)], &phase, 1)) << k;
    const double exact = TrueFrequencyReference(phases[size_t(k)], before[size_t(k)], k, advance, width);
    if (std::isnan(exact)) {
      EXPECT_TRUE(std::isnan(portable[size_t(k)])) << k;
    } else {
      // A few roundings of values up to k x advance, over advance x width.
      EXPECT_NEAR(portable[size_t(k)], exact, 1e-9 * (1 + exact)) << k;
      // At most two bins from its own (the wrapped difference over the advance).
      EXPECT_LE(std::fabs(portable[size_t(k)] - k * width), 2 * width) << k;
    }
  }
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_TrueFrequency_Double))
    for (int first : {1, 0, 3})
      for (int count : ZKernelTestSizes()) {
        if (first + count > half) continue;
        std::vector<double> got(half, -1.0), want(half, -1.0), previousGot = before, previousWant = before;
        ZArray_TrueFrequency_Double_Default(want.data(), previousWant.data(), phases.data(), first, count, advance,
                                            width);
        m.fn(got.data(), previousGot.data(), phases.data(), first, count, advance, width);
        ASSERT_TRUE(Same(got.data(), want.data(), half)) << m.name << " first " << first << " count " << count;
        ASSERT_TRUE(Same(previousGot.data(), previousWant.data(), half)) << m.name << " count " << count;
      }
}

// The listed bins' true frequencies against the full kernel's, in every
// build: adjacent bins, bins apart, the edge phases and NaN, lists that
// fill whole steps of four and leave tails; nothing else written and the
// previous phases left as they were.
TEST(ZArrayPolar, TrueFrequenciesAtListedBinsAreTheFullKernelsValues) {
  const TrueFrequencyFrame f;
  const int half = f.Half;
  std::mt19937 rng(93);
  std::vector<double> full(half, -1.0), advanced = f.Before;
  ZArray_TrueFrequency_Double_Default(full.data(), advanced.data(), f.Phases.data(), 1, half - 1, f.Advance, f.Width);
  std::vector<std::vector<int>> lists = {{}, {1}, {2, 3, 4, 5}, {1, 2, 7, 40, 41, 42, 43, 44, 45, 46, 90, 91, half - 1}};
  for (int size : {3, 4, 5, 7, 8, 9, 33, 200}) {
    std::vector<int> bins;
    for (int k = 1; k < half; ++k)
      if (int(rng() % 1024) < size) bins.push_back(k);
    lists.push_back(bins);
  }
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_TrueFrequencyAt_Double))
    for (const std::vector<int>& bins : lists) {
      std::vector<double> got(half, -1.0), previous = f.Before;
      m.fn(got.data(), previous.data(), f.Phases.data(), bins.data(), int(bins.size()), f.Advance, f.Width);
      std::vector<double> want(half, -1.0);
      for (int k : bins) want[size_t(k)] = full[size_t(k)];
      ASSERT_TRUE(Same(got.data(), want.data(), half)) << m.name << " " << bins.size() << " bins";
      ASSERT_TRUE(Same(previous.data(), f.Before.data(), half)) << m.name << " " << bins.size() << " bins";
    }
}

TEST(ZArrayPolar, StandInsHandTheirContiguousCallsToTheKernels) {
  const std::vector<float> pairs = EdgeAndRandomPairs(200);
  const int count = int(pairs.size() / 2);
  std::vector<float> phases(static_cast<size_t>(count)), want(static_cast<size_t>(count));
  DSPSplitComplex split{const_cast<float*>(pairs.data()), const_cast<float*>(pairs.data()) + 1};
  vDSP_zvphas(&split, 2, phases.data(), 1, vDSP_Length(count));
  ZArray_Phase_ComplexPtr(want.data(), pairs.data(), count);
  EXPECT_TRUE(Same(phases.data(), want.data(), count));

  std::vector<float> mags(static_cast<size_t>(count)), wantM(static_cast<size_t>(count));
  ASSERT_EQ(ippsMagnitude_32fc(reinterpret_cast<const Ipp32fc*>(pairs.data()), mags.data(), count), ippStsNoErr);
  ZArray_Magnitude_ComplexPtr(wantM.data(), pairs.data(), count);
  EXPECT_TRUE(Same(mags.data(), wantM.data(), count));

  ASSERT_EQ(ippsCartToPolar_32fc(reinterpret_cast<const Ipp32fc*>(pairs.data()), mags.data(), phases.data(), count),
            ippStsNoErr);
  EXPECT_TRUE(Same(mags.data(), wantM.data(), count));
  EXPECT_TRUE(Same(phases.data(), want.data(), count));

  std::vector<float> cart(2 * size_t(count)), wantC(2 * size_t(count));
  std::vector<float> m(wantM.size(), 1.5f);
  ASSERT_EQ(ippsPolarToCart_32fc(m.data(), want.data(), reinterpret_cast<Ipp32fc*>(cart.data()), count), ippStsNoErr);
  ZArray_PolarToCart_ComplexPtr(wantC.data(), m.data(), want.data(), count);
  EXPECT_TRUE(Same(cart.data(), wantC.data(), int(cart.size())));

  std::vector<double> x(37), s(37), c(37), ws(37), wc(37);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.37 * double(i) - 3.0;
  const int n = int(x.size());
  vvsincos(s.data(), c.data(), x.data(), &n);
  ZArray_SinCos_DoublePtr(ws.data(), wc.data(), x.data(), n);
  EXPECT_EQ(s, ws);
  EXPECT_EQ(c, wc);
}

// The resynthesis in one pass gives the bits of its two-pass form in each
// build: that build's double sines and cosines, then each product in double
// narrowed to float and added. Every tail length, the pairs past the count
// untouched.
TEST(ZArrayPolar, OnePassGivesTheSineAndCosinePassesBits) {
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

// The cleared form is the add form over +0 pairs in each build, without
// reading the pairs: they start as NaNs here, and zero magnitudes with
// phases of either cosine's and sine's sign make -0 products, which must
// come out +0. Every tail length, the pairs past the count untouched.
TEST(ZArrayPolar, ClearedResynthesisIsTheAdditionToZeroedPairs) {
  std::mt19937 rng(9);
  const auto added = ZRUNNABLE_MEMBERS(ZArray_Resynthesize_Double);
  const auto cleared = ZRUNNABLE_MEMBERS(ZArray_ResynthesizeCleared_Double);
  ASSERT_EQ(added.size(), cleared.size());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int n : ZKernelTestSizes()) {
    std::vector<double> magnitudes = ZRandomVector<double>(rng, size_t(n), 0.0, 300.0);
    const std::vector<double> phases = ZRandomVector<double>(rng, size_t(n), -3 * Pi, 3 * Pi);
    for (int i = 0; i < n; i += 3) magnitudes[size_t(i)] = i % 2 ? -0.0 : 0.0;
    for (size_t b = 0; b < added.size(); ++b) {
      std::vector<float> want(size_t(2 * n + 2), 0.0f);
      want[size_t(2 * n)] = want[size_t(2 * n + 1)] = nan;
      added[b].fn(want.data(), magnitudes.data(), phases.data(), n);
      std::vector<float> got(want.size(), nan);
      cleared[b].fn(got.data(), magnitudes.data(), phases.data(), n);
      ASSERT_EQ(std::memcmp(got.data(), want.data(), sizeof(float) * got.size()), 0)
          << cleared[b].name << " n=" << n;
    }
  }
}

}  // namespace

// The spreading one bin at a time, as the spectral delay's loop did.
void SpreadReference(std::vector<double>& magnitudes, std::vector<double>& phases, const std::vector<double>& weights,
                     const std::vector<float>& sources, const std::vector<int>& starts, const std::vector<int>& ends,
                     const std::vector<int>& moves, const std::vector<double>& gains,
                     const std::vector<double>& deltas) {
  for (size_t p = 0; p < starts.size(); ++p)
    for (int k = starts[p]; k < ends[p]; ++k) {
      const int o = k + moves[p];
      const double candidate = weights[size_t(k)] * gains[p];
      if (candidate > magnitudes[size_t(o)]) {
        magnitudes[size_t(o)] = candidate;
        phases[size_t(o)] = sources[size_t(k)] + deltas[p];
      }
    }
}

TEST(ZArrayPolar, SpreadPeaksGivesTheBinByBinBitsWhereRegionsOverlap) {
  std::mt19937 rng(61);
  for (int round = 0; round < 24; ++round) {
    // Lengths that end inside a vector or on one.
    const int bins = 300 + round % 4;
    // Regions of 1 to 23 bins, moved by up to 9 either way, so that later
    // peaks land on earlier ones; some weights and gains NaN, some equal to
    // what they meet. The last three reach the arrays' ends: a region
    // from source bin 0, one to the sources' end, one to the magnitudes'.
    std::vector<int> starts, ends, moves;
    std::vector<double> gains, deltas;
    std::uniform_int_distribution<int> length(1, 23), move(-9, 9), start(10, bins - 40), up(0, 9);
    for (int p = 0; p < 15; ++p) {
      const int l = length(rng);
      if (p == 12) {
        moves.push_back(up(rng));
        starts.push_back(0);
      } else if (p == 13) {
        moves.push_back(-up(rng));
        starts.push_back(bins - l);
      } else if (p == 14) {
        moves.push_back(up(rng));
        starts.push_back(bins - l - moves.back());
      } else {
        moves.push_back(round % 3 == 0 ? 0 : move(rng));
        starts.push_back(start(rng));
      }
      ends.push_back(starts.back() + l);
      gains.push_back(p == 5 ? std::numeric_limits<double>::quiet_NaN() : ZRandomVector<double>(rng, 1, 0.1, 3.0)[0]);
      deltas.push_back(ZRandomVector<double>(rng, 1, -4.0, 4.0)[0]);
    }
    std::vector<double> weights = ZRandomVector<double>(rng, size_t(bins), 0.0, 1.0);
    weights[size_t(starts[2])] = std::numeric_limits<double>::quiet_NaN();
    const std::vector<float> sources = ZRandomVector<float>(rng, size_t(bins), -3.2, 3.2);
    std::vector<double> magnitudes = ZRandomVector<double>(rng, size_t(bins), 0.0, 0.5);
    for (size_t k = 0; k < magnitudes.size(); k += 3) magnitudes[k] = 0.0;
    magnitudes[size_t(starts[0] + moves[0])] = weights[size_t(starts[0])] * gains[0];  // equal: kept
    magnitudes[7] = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> phases = ZRandomVector<double>(rng, size_t(bins), -3.2, 3.2);
    std::vector<double> wantMagnitudes = magnitudes, wantPhases = phases;
    SpreadReference(wantMagnitudes, wantPhases, weights, sources, starts, ends, moves, gains, deltas);
    for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_SpreadPeaks_Double)) {
      std::vector<double> gotMagnitudes = magnitudes, gotPhases = phases;
      m.fn(gotMagnitudes.data(), gotPhases.data(), weights.data(), sources.data(), bins, starts.data(), ends.data(),
           moves.data(), gains.data(), deltas.data(), int(starts.size()));
      ASSERT_EQ(0, std::memcmp(gotMagnitudes.data(), wantMagnitudes.data(), sizeof(double) * size_t(bins)))
          << m.name << " round " << round;
      ASSERT_EQ(0, std::memcmp(gotPhases.data(), wantPhases.data(), sizeof(double) * size_t(bins)))
          << m.name << " round " << round;
      // No peaks: nothing written.
      m.fn(gotMagnitudes.data(), gotPhases.data(), weights.data(), sources.data(), bins, starts.data(), ends.data(),
           moves.data(), gains.data(), deltas.data(), 0);
      ASSERT_EQ(0, std::memcmp(gotMagnitudes.data(), wantMagnitudes.data(), sizeof(double) * size_t(bins))) << m.name;
    }
  }
}

TEST(ZArrayPolar, EnvelopeRatiosAreTheClampedQuotientsTimesTheMagnitudes) {
  // Quotients beyond 100, below 1, exactly 1 and NaN (0 / 0, inf / inf, a
  // NaN envelope), zero and infinite magnitudes, and lengths that end inside
  // a vector or exactly on one.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float special[] = {0.0f, -0.0f, inf, nan, 1e-30f, 1e-40f, 3e4f, 1.0f};
  std::mt19937 rng(83);
  for (const int count : {0, 1, 7, 8, 9, 31, 300}) {
    std::vector<float> envelope = ZRandomVector<float>(rng, size_t(count) + 1, 0.0, 2.0);
    std::vector<float> magnitudes = ZRandomVector<float>(rng, size_t(count) + 1, 0.0, 3.0);
    std::vector<int> numerators(size_t(count) + 1);
    std::uniform_int_distribution<int> bin(0, std::max(count - 1, 0));
    for (int k = 0; k < count; ++k) {
      numerators[size_t(k)] = k % 5 == 0 ? k : bin(rng);
      if (k % 3 == 1) envelope[size_t(k)] = special[size_t(k / 3) % std::size(special)];
      if (k % 11 == 4) magnitudes[size_t(k)] = k % 2 ? inf : 0.0f;
    }
    std::vector<double> want(size_t(count) + 1, -7.0);
    for (int k = 0; k < count; ++k) {
      const double q = double(envelope[size_t(numerators[size_t(k)])]) / double(envelope[size_t(k)]);
      double c = 100 < q ? 100.0 : q;
      if (!(0 < c)) c = 0.0;
      want[size_t(k)] = c * double(magnitudes[size_t(k)]);
    }
    for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_EnvelopeRatios_Double)) {
      std::vector<double> got(size_t(count) + 1, -7.0);
      m.fn(got.data(), envelope.data(), numerators.data(), magnitudes.data(), count);
      // The slot past the end stays as it was.
      ASSERT_EQ(0, std::memcmp(got.data(), want.data(), sizeof(double) * got.size())) << m.name << " count " << count;
    }
  }
}
