#include "dsp/kernels/ZArrayExtra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/KernelTest.h"

namespace {

// ---- positions ----

// The positions rule in 128-bit arithmetic, with sums held at the 64-bit ends.
void PositionsReference(std::vector<int64>& dst, int count, int64 start, int64 step, int64 maximum, int& outCount) {
  __int128 p = start;
  for (int i = 0; i < count; ++i) {
    dst[i] = int64(p);
    p += step;
    if (p > INT64_MAX) p = INT64_MAX;
    if (p < INT64_MIN) p = INT64_MIN;
    if (p > maximum) {
      outCount = i;
      return;
    }
  }
  outCount = count;
}

TEST(ZArrayExtra, PositionsExampleWritesStopperButDoesNotCountIt) {
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_CopyIncreasingMaxCntInt64_Int64)) {
    std::vector<int64> dst(10, -7);
    int n = -1;
    m.fn(dst.data(), 10, 0, 1, 3, n);
    EXPECT_EQ(n, 3) << m.name;
    EXPECT_EQ(dst, (std::vector<int64>{0, 1, 2, 3, -7, -7, -7, -7, -7, -7})) << m.name;
    for (int count : {0, -1, -9}) {
      std::vector<int64> untouched(4, -7);
      m.fn(untouched.data(), count, 0, 1, 100, n);
      EXPECT_EQ(n, count) << m.name;
      EXPECT_EQ(untouched, std::vector<int64>(4, -7)) << m.name;
    }
  }
}

TEST(ZArrayExtra, PositionsMatchReference) {
  struct Case {
    int64 start, step, maximum;
  };
  const int64 big = INT64_MAX / 3;
  const std::vector<Case> cases{
      {0, 1, 1000},           {5, 3, 97},         {0, 4294967296LL, 50 * 4294967296LL},
      {-20, 7, 40},           {100, -3, 50},      {0, 0, 0},
      {0, 0, -1},             {big, big, INT64_MAX}, {-big, -big, 0},
      {INT64_MAX - 10, 1, INT64_MAX}, {0, INT64_MAX, INT64_MAX}, {INT64_MIN + 5, -1, 0},
  };
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_CopyIncreasingMaxCntInt64_Int64))
    for (const Case& c : cases)
      for (int count : ZKernelTestSizes()) {
        std::vector<int64> want(count + 1, -7), got(count + 1, -7);
        int nw = -1, ng = -1;
        PositionsReference(want, count, c.start, c.step, c.maximum, nw);
        m.fn(got.data(), count, c.start, c.step, c.maximum, ng);
        ASSERT_EQ(ng, nw) << m.name << " start=" << c.start << " step=" << c.step << " count=" << count;
        ASSERT_EQ(got, want) << m.name << " start=" << c.start << " step=" << c.step << " count=" << count;
      }
}

// ---- stretch ----

// A source whose readable range is exactly src[-1] .. src[srcCount + 1].
struct Source {
  std::vector<float> data;
  int count;
  const float* src() const { return data.data() + 1; }
};

Source MakeSource(std::mt19937& rng, int count) { return {ZRandomVector<float>(rng, count + 3, -1.0, 1.0), count}; }

std::vector<double> StretchReference(const Source& s, int dstCount, double start, double step) {
  std::vector<double> out(dstCount, 0.0);
  const int64 first = int64(start * 4294967296.0), stride = int64(step * 4294967296.0);
  const int64 end = int64(s.count) * 4294967296LL;
  int64 p = first;
  for (int i = 0; i < dstCount; ++i) {
    const int64 next = p + stride;
    if (next > end) break;
    const int k = int(p >> 32);
    const double t = double(uint32(p)) / 4294967296.0;
    const double y0 = s.src()[k - 1], y1 = s.src()[k], y2 = s.src()[k + 1], y3 = s.src()[k + 2];
    const double a = y0 + 2 * y2 + 0.5 * (-5 * y1 - y3 + t * (y3 - y0 + 3 * (y1 - y2)));
    out[i] = (a * t + 0.5 * (y2 - y0)) * t + y1;
    p = next;
  }
  return out;
}

using StretchFn = void (*)(float*, int, const float*, int, double, double);

std::vector<float> Stretch(StretchFn fn, const Source& s, int dstCount, double start, double step) {
  std::vector<float> dst(dstCount + 1, 99.0f);
  fn(dst.data(), dstCount, s.src(), s.count, start, step);
  EXPECT_EQ(dst.back(), 99.0f);
  dst.pop_back();
  return dst;
}

TEST(ZArrayExtra, StretchMatchesCubicReference) {
  std::mt19937 rng(41);
  struct Case {
    int srcCount, dstCount;
    double start, step;
  };
  // Steps near one sample take the contiguous path, others gather; counts
  // above 1024 take the heap.
  const std::vector<Case> cases{
      {100, 100, 0.0, 1.0},   {100, 120, 0.25, 0.999}, {100, 300, 0.0, 0.37},  {100, 45, 1.5, 2.2},
      {50, 200, 0.1, 1.0 / 3}, {3000, 2900, 0.0, 1.0001}, {2000, 5000, 0.5, 0.4}, {7, 13, 0.0, 0.5},
      {1, 5, 0.0, 0.25},      {100, 37, 20.75, 1.0},   {100, 1024, 0.0, 0.05}, {100, 1025, 0.0, 0.05},
  };
  for (const Case& c : cases) {
    const Source s = MakeSource(rng, c.srcCount);
    const auto ref = StretchReference(s, c.dstCount, c.start, c.step);
    const auto portable = Stretch(ZArrayStretch_CubicFast_Default, s, c.dstCount, c.start, c.step);
    for (int i = 0; i < c.dstCount; ++i)
      ASSERT_NEAR(portable[i], ref[i], 2e-6) << "src=" << c.srcCount << " step=" << c.step << " i=" << i;
    for (const auto& m : ZRUNNABLE_MEMBERS(ZArrayStretch_CubicFast)) {
      const auto got = Stretch(m.fn, s, c.dstCount, c.start, c.step);
      for (int i = 0; i < c.dstCount; ++i)
        ASSERT_NEAR(got[i], portable[i], 1e-6) << m.name << " src=" << c.srcCount << " step=" << c.step << " i=" << i;
    }
  }
}

TEST(ZArrayExtra, StretchUnitStepCopiesAndZeroFills) {
  std::mt19937 rng(42);
  for (int srcCount : {1, 5, 8, 33, 1500}) {
    const Source s = MakeSource(rng, srcCount);
    for (const auto& m : ZRUNNABLE_MEMBERS(ZArrayStretch_CubicFast)) {
      const auto got = Stretch(m.fn, s, srcCount + 11, 0.0, 1.0);
      for (int i = 0; i < srcCount; ++i) ASSERT_EQ(got[i], s.src()[i]) << m.name << " i=" << i;
      for (int i = srcCount; i < srcCount + 11; ++i) ASSERT_EQ(got[i], 0.0f) << m.name << " i=" << i;
    }
  }
}

TEST(ZArrayExtra, StretchOutOfRangeGivesZeros) {
  std::mt19937 rng(43);
  const Source s = MakeSource(rng, 20);
  const std::vector<float> zeros(30, 0.0f);
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArrayStretch_CubicFast)) {
    EXPECT_EQ(Stretch(m.fn, s, 30, 25.0, 1.0), zeros) << m.name;   // start beyond the source
    EXPECT_EQ(Stretch(m.fn, s, 30, 19.5, 1.0), zeros) << m.name;   // first successor beyond
    EXPECT_EQ(Stretch(m.fn, s, 30, 20.0, 0.0), zeros) << m.name;   // standing at the end
    EXPECT_EQ(Stretch(m.fn, s, 30, -0.5, 1.0), zeros) << m.name;   // before the start
    EXPECT_EQ(Stretch(m.fn, s, 30, std::nan(""), 1.0), zeros) << m.name;
    EXPECT_EQ(Stretch(m.fn, s, 30, 1e30, 1.0), zeros) << m.name;
    // A huge step: the first successor leaves the range, no wrap-around.
    EXPECT_EQ(Stretch(m.fn, s, 30, 0.0, 1e30), zeros) << m.name;
    // Walking backwards stops before index 0 is left.
    const auto back = Stretch(m.fn, s, 30, 5.0, -1.0);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(back[i], i <= 5 ? s.src()[5 - i] : 0.0f) << m.name << " i=" << i;
    // A standing position inside the range repeats one value.
    const auto still = Stretch(m.fn, s, 30, 3.0, 0.0);
    for (float v : still) EXPECT_EQ(v, s.src()[3]) << m.name;
    // dstCount 0 or less writes nothing.
    std::vector<float> dst(4, 5.0f);
    m.fn(dst.data(), 0, s.src(), s.count, 0.0, 1.0);
    m.fn(dst.data(), -3, s.src(), s.count, 0.0, 1.0);
    EXPECT_EQ(dst, std::vector<float>(4, 5.0f)) << m.name;
  }
}

// ---- spectral slope ----

using SlopeFn = void (*)(float*, const float*, int, double, double);

std::vector<double> SlopeReference(const std::vector<float>& src, double slope, double scale) {
  const int n = int(src.size());
  const float k = float(slope * 0.16609640474436813);
  const double g = 1.0 / (40.0 * n);
  std::vector<double> out(n);
  for (int i = 0; i < n; ++i) {
    const float x = float(double(i) * scale * g);
    out[i] = std::pow(double(std::fmax(x, 1.0f)), double(k)) * src[i];
  }
  return out;
}

TEST(ZArrayExtra, SlopeMatchesReferenceInAndOutOfPlace) {
  std::mt19937 rng(44);
  for (double slope : {-4.5, 0.0, 3.0, 6.0}) {
    for (int n : {1, 3, 4, 7, 8, 12, 17, 64, 100, 1023, 1024, 1025, 2500}) {
      const auto src = ZRandomVector<float>(rng, n, 0.0, 2.0);
      const auto ref = SlopeReference(src, slope, 44100.0);
      for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_SlopeFFT)) {
        std::vector<float> got(n + 1, 9.0f);
        m.fn(got.data() + 1, src.data(), n, slope, 44100.0);
        EXPECT_EQ(got[0], 9.0f);
        for (int i = 0; i < n; ++i)
          ASSERT_NEAR(got[i + 1], ref[i], 1e-5 * std::fabs(ref[i]) + 1e-30) << m.name << " n=" << n << " i=" << i;
        if (slope == 0.0) {
          for (int i = 0; i < n; ++i) ASSERT_EQ(got[i + 1], src[i]) << m.name;
        }
        std::vector<float> inPlace = src;
        m.fn(inPlace.data(), inPlace.data(), n, slope, 44100.0);
        for (int i = 0; i < n; ++i) ASSERT_EQ(inPlace[i], got[i + 1]) << m.name << " n=" << n;
      }
    }
  }
}

TEST(ZArrayExtra, SlopeKeepsLowBinsAndTiltsBySlope) {
  // count 100, scale 16000: x = 4 i, so bin 0 keeps its level and bin 1
  // (x = 4, two doublings) gains 12 dB at 6 dB per doubling.
  const std::vector<float> src(100, 1.0f);
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_SlopeFFT)) {
    std::vector<float> dst(100);
    m.fn(dst.data(), src.data(), 100, 6.0, 16000.0);
    EXPECT_EQ(dst[0], 1.0f) << m.name;
    EXPECT_NEAR(dst[1], std::pow(10.0, 12.0 / 20.0), 1e-4) << m.name;
    // x at most 1 for every bin: unchanged at any slope.
    m.fn(dst.data(), src.data(), 100, -9.0, 40.0);
    for (float v : dst) EXPECT_EQ(v, 1.0f) << m.name;
  }
}

// ---- complex exponential ----

TEST(ZArrayExtra, ExpCMatchesReferenceInAndOutOfPlace) {
  std::mt19937 rng(45);
  for (int n : ZKernelTestSizes()) {
    std::vector<float> src(2 * n);
    std::uniform_real_distribution<float> re(-5.0f, 5.0f), im(-20.0f, 20.0f);
    for (int i = 0; i < n; ++i) src[2 * i] = re(rng), src[2 * i + 1] = im(rng);
    for (const auto& m : ZRUNNABLE_MEMBERS(ZArrayExpC)) {
      auto copy = src;
      std::vector<float> got(2 * n + 1, 9.0f);
      m.fn(got.data() + 1, copy.data(), n);
      EXPECT_EQ(got[0], 9.0f);
      EXPECT_EQ(copy, src) << m.name;
      for (int i = 0; i < n; ++i) {
        const double e = std::exp(double(src[2 * i]));
        ASSERT_NEAR(got[1 + 2 * i], e * std::cos(double(src[2 * i + 1])), 1e-6 * e) << m.name << " i=" << i;
        ASSERT_NEAR(got[2 + 2 * i], e * std::sin(double(src[2 * i + 1])), 1e-6 * e) << m.name << " i=" << i;
      }
      m.fn(copy.data(), copy.data(), n);
      for (int i = 0; i < 2 * n; ++i) ASSERT_EQ(copy[i], got[i + 1]) << m.name << " n=" << n;
    }
  }
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArrayExpC)) {
    std::vector<float> v{0.0f, 0.0f, float(std::log(2.0)), float(M_PI / 2)};
    m.fn(v.data(), v.data(), 2);
    EXPECT_EQ(v[0], 1.0f) << m.name;
    EXPECT_EQ(v[1], 0.0f) << m.name;
    EXPECT_NEAR(v[2], 0.0f, 1e-6) << m.name;
    EXPECT_NEAR(v[3], 2.0f, 1e-6) << m.name;
  }
}

// Bit patterns, so that NaN results of the chained inputs compare too.
::testing::AssertionResult SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "results differ";
}

// Partly overlapping ranges give the ascending loop, which in every build
// is the C library element loop of the portable build.
TEST(ZArrayExtra, OverlapGivesAscendingLoop) {
  std::mt19937 rng(46);
  for (int shift : {1, 2, 3, 5, -1, -3}) {
    const auto input = ZRandomVector<float>(rng, 90, -1.0, 1.0);
    auto expRef = input, slopeRef = input;
    ZArrayExpC_Default(expRef.data() + 20 + shift, expRef.data() + 20, 30);
    ZArray_SlopeFFT_Default(slopeRef.data() + 20 + shift, slopeRef.data() + 20, 60, 3.0, 44100.0);
    for (const auto& m : ZRUNNABLE_MEMBERS(ZArrayExpC)) {
      auto got = input;
      m.fn(got.data() + 20 + shift, got.data() + 20, 30);
      EXPECT_TRUE(SameBits(got, expRef)) << m.name << " shift=" << shift;
    }
    for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_SlopeFFT)) {
      auto got = input;
      m.fn(got.data() + 20 + shift, got.data() + 20, 60, 3.0, 44100.0);
      if (shift > 0 && shift < 8) {
        EXPECT_TRUE(SameBits(got, slopeRef)) << m.name << " shift=" << shift;
      }
    }
  }
}

// Every member within a few ulp of the C library over ordinary values and
// exactly it over the special ones, in and out of place.
TEST(ZArrayExtra, LogTenAndExpFollowTheCLibrary) {
  using Kernel = void (*)(double*, const double*, int);
  struct Case {
    const char* name;
    std::vector<ZKernelMember<Kernel>> members;
    double (*reference)(double);
    double low, high;
    std::vector<double> special;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"log10", ZRUNNABLE_MEMBERS(ZArray_Log10_Double), [](double x) { return std::log10(x); }, 1e-3, 3e4,
       {0.0, -0.0, -1.0, inf, nan, 1.0, 4.9e-324}},
      {"exp", ZRUNNABLE_MEMBERS(ZArray_Exp_Double), [](double x) { return std::exp(x); }, -30.0, 30.0,
       {0.0, -inf, inf, nan, 709.0, 800.0, -800.0}},
  };
  std::mt19937 rng(45);
  for (const Case& c : cases) {
    for (int n : {1, 3, 4, 7, 8, 13, 128, 1025}) {
      auto src = ZRandomVector<double>(rng, n, c.low, c.high);
      for (size_t i = 0; i < c.special.size() && int(i) < n; ++i) src[size_t(n) - 1 - i] = c.special[i];
      for (const auto& m : c.members) {
        const std::string& name = m.name;
        std::vector<double> got(size_t(n) + 1, 9.0);
        m.fn(got.data() + 1, src.data(), n);
        EXPECT_EQ(got[0], 9.0);
        for (int i = 0; i < n; ++i) {
          const double want = c.reference(src[size_t(i)]), have = got[size_t(i) + 1];
          if (std::isnan(want) || std::isinf(want) || want == 0.0)
            ASSERT_TRUE(std::memcmp(&want, &have, sizeof want) == 0 || (std::isnan(want) && std::isnan(have)))
                << c.name << " " << name << " of " << src[size_t(i)] << " gave " << have;
          else
            ASSERT_NEAR(have, want, 1e-15 * std::fabs(want)) << c.name << " " << name << " of " << src[size_t(i)];
        }
        std::vector<double> inPlace = src;
        m.fn(inPlace.data(), inPlace.data(), n);
        ASSERT_EQ(std::memcmp(inPlace.data(), got.data() + 1, sizeof(double) * size_t(n)), 0) << c.name << " " << name;
      }
    }
  }
}

TEST(ZArrayExtra, NonPositiveCountTouchesNothing) {
  std::vector<float> a(8, 3.0f), b(8, 4.0f);
  for (int n : {0, -1, -8}) {
    ZArray_SlopeFFTPtr(a.data(), b.data(), n, 6.0, 44100.0);
    ZArrayExpCPtr(a.data(), b.data(), n);
    ZArray_Log10_DoublePtr(reinterpret_cast<double*>(a.data()), reinterpret_cast<const double*>(b.data()), n);
    ZArray_Exp_DoublePtr(reinterpret_cast<double*>(a.data()), reinterpret_cast<const double*>(b.data()), n);
    ZArrayStretch_CubicFastPtr(a.data(), n, b.data() + 1, 4, 0.0, 1.0);
  }
  EXPECT_EQ(a, std::vector<float>(8, 3.0f));
  EXPECT_EQ(b, std::vector<float>(8, 4.0f));
}

// ln(x + offset) in float against the double logarithm rounded, over the
// whole range of levels (0, subnormal, 1e-15 ... the largest float) and the
// special values: within 2 float ulp, or 2e-7 where the logarithm is near 0.
TEST(ZArrayExtra, LogOffsetWithin2FloatUlpOfTheDoubleLogarithm) {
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

} // namespace

// ---- the feedback delay line ----

namespace delayline {

// One step at a time, as the line's single Get(-d) and Write calls and the
// delay module's loop did before the kernel.
float Cubic(const float* ring, int mask, int i, float x) {
  const float ym = ring[(i - 1) & mask], y0 = ring[i & mask], y1 = ring[(i + 1) & mask], y2 = ring[(i + 2) & mask];
  const float c1 = 0.5f * (y1 - ym);
  const float c2 = ym - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
  const float c3 = 0.5f * (y2 - ym) + 1.5f * (y0 - y1);
  return ((c3 * x + c2) * x + c1) * x + y0;
}

int Reference(std::vector<float>& ring, int position, double offset, const std::vector<float>& delays,
              const float* sideChain, const std::vector<float>& feedback, int step, const float* in, float* out,
              int count) {
  const int length = int(ring.size()), mask = length - 1;
  for (int n = 0; n < count; ++n) {
    const double t = -double(sideChain && !std::isfinite(sideChain[n]) ? 0.0f : delays[size_t(n)]);
    const double a = t + offset;
    const int whole = int(a);
    const float y = Cubic(ring.data(), mask, whole + position + length, float(a - double(whole)));
    out[n] = y;
    ring[size_t(position)] = y * feedback[size_t(n * step)] + (in ? in[n] : 0.0f);
    position = (position + 1) & mask;
  }
  return position;
}

std::vector<uint32_t> Bits(const float* v, int n) {
  std::vector<uint32_t> bits(size_t(n > 0 ? n : 0));
  if (n > 0) std::memcpy(bits.data(), v, sizeof(float) * size_t(n));
  return bits;
}

}  // namespace delayline

TEST(ZArrayExtra, DelayCubicFeedbackGivesTheSingleStepsBits) {
  enum SideChain { NoSideChain, Finite, NonFinite };
  enum Input { NoInput, Apart, InPlace };
  struct Case {
    int length, count, position;
    double lo, hi;  // delays in samples
    SideChain side;
    int step;
    Input input;
  };
  // Delays from 3 samples on run four steps at a time; shorter ones read
  // what the same group writes and run alone, as do groups whose taps or
  // writes wrap the ring (positions near its end, short rings, delays near
  // the longest).
  const std::vector<Case> cases{
      {1024, 512, 0, 3.0, 12.0, Finite, 0, Apart},       {1024, 512, 1000, 0.0, 12.0, Finite, 1, Apart},
      {1024, 515, 5, 0.0, 2.9, NoSideChain, 1, NoInput}, {1024, 509, 300, 0.0, 1019.0, NonFinite, 0, InPlace},
      {2048, 700, 2040, 2.5, 4.5, NonFinite, 1, Apart},  {16, 100, 3, 0.0, 11.0, Finite, 1, InPlace},
      {8, 50, 0, 0.0, 3.0, NoSideChain, 0, Apart},       {4, 20, 1, 0.0, 0.0, NoSideChain, 1, Apart},
      {1024, 3, 1022, 3.0, 12.0, Finite, 1, Apart},      {1024, 0, 7, 3.0, 12.0, Finite, 1, Apart},
  };
  std::mt19937 rng(52);
  for (const Case& c : cases) {
    const int margin = 5;
    const double offset = double(margin / 2 + c.length - margin);
    const std::vector<float> ringStart = ZRandomVector<float>(rng, size_t(c.length));
    const std::vector<float> delays = ZRandomVector<float>(rng, size_t(c.count), c.lo, c.hi);
    std::vector<float> side = ZRandomVector<float>(rng, size_t(c.count));
    if (c.side == NonFinite)
      for (size_t n = 3; n < side.size(); n += 7) side[n] = n % 2 ? std::numeric_limits<float>::quiet_NaN()
                                                                   : -std::numeric_limits<float>::infinity();
    const float* sideChain = c.side == NoSideChain ? nullptr : side.data();
    const std::vector<float> feedback = ZRandomVector<float>(rng, size_t(c.count > 0 ? c.count : 1), 0.0, 0.9);
    const std::vector<float> input = ZRandomVector<float>(rng, size_t(c.count));

    std::vector<float> ring = ringStart, out = input;
    const float* in = c.input == NoInput ? nullptr : (c.input == InPlace ? out.data() : input.data());
    const int end = delayline::Reference(ring, c.position, offset, delays, sideChain, feedback, c.step, in,
                                         out.data(), c.count);
    for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_DelayCubicFeedback_Float)) {
      std::vector<float> gotRing = ringStart, gotOut = input;
      const float* gotIn = c.input == NoInput ? nullptr : (c.input == InPlace ? gotOut.data() : input.data());
      const int gotEnd = m.fn(gotRing.data(), c.length, c.position, offset, delays.data(), sideChain,
                              feedback.data(), c.step, gotIn, gotOut.data(), c.count);
      const std::string label = m.name + " length " + std::to_string(c.length) + " position " +
                                std::to_string(c.position) + " delays " + std::to_string(c.lo) + ".." +
                                std::to_string(c.hi);
      EXPECT_EQ(gotEnd, end) << label;
      EXPECT_EQ(delayline::Bits(gotOut.data(), c.count), delayline::Bits(out.data(), c.count)) << label;
      EXPECT_EQ(delayline::Bits(gotRing.data(), c.length), delayline::Bits(ring.data(), c.length)) << label;
    }
  }
}
