#include "dsp/kernels/ZArrayCombine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "ZArrayAscendingLoop.h"
#include "dsp/kernels/ZArrayTestSupport.h"
#include "support/KernelTest.h"

namespace {

// A few roundings of the terms that were summed; cancellation can leave no
// tighter bound than that.
constexpr double kUlps = 4.0 * FLT_EPSILON;

struct Expected {
  std::vector<double> value, magnitude;
  explicit Expected(size_t n) : value(n), magnitude(n) {}
};

void ExpectClose(const float* got, const Expected& e, const std::string& what) {
  for (size_t i = 0; i < e.value.size(); ++i)
    ASSERT_NEAR(got[i], e.value[i], kUlps * e.magnitude[i] + 1e-37) << what << " element " << i;
}

void ExpectClose(const float* got, const float* portable, const Expected& e, const std::string& what) {
  for (size_t i = 0; i < e.value.size(); ++i)
    ASSERT_NEAR(got[i], portable[i], kUlps * e.magnitude[i] + 1e-37) << what << " element " << i;
}

std::string Label(const std::string& member, int n, int offset) {
  return member + " n=" + std::to_string(n) + " offset=" + std::to_string(offset);
}

class ZArrayCombineTest : public ::testing::Test {
protected:
  std::mt19937 rng{1234};
  std::vector<float> Random(int n, double lo = -1.0, double hi = 1.0) {
    return ZRandomVector<float>(rng, size_t(n) + 1, lo, hi);
  }
};

TEST_F(ZArrayCombineTest, CombineMatchesReference) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_Combine_Float)) {
    for (int n : ZKernelTestSizes()) {
      for (int off : {0, 1}) {
        auto a = Random(n), b = Random(n), dst = Random(n), portable = dst;
        const float wa = 0.75f, wb = -1.3f;
        Expected e(n);
        for (int i = 0; i < n; ++i) {
          e.value[i] = double(a[off + i]) * wa + double(b[off + i]) * wb;
          e.magnitude[i] = std::fabs(double(a[off + i]) * wa) + std::fabs(double(b[off + i]) * wb);
        }
        m.fn(dst.data() + off, a.data() + off, b.data() + off, n, wa, wb);
        ZArray_Combine_Float_Default(portable.data() + off, a.data() + off, b.data() + off, n, wa, wb);
        ExpectClose(portable.data() + off, e, Label("portable", n, off));
        ExpectClose(dst.data() + off, portable.data() + off, e, Label(m.name, n, off));
      }
    }
  }
}

TEST_F(ZArrayCombineTest, CombineInPlaceMatchesReference) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_CombineI_Float)) {
    for (int n : ZKernelTestSizes()) {
      for (int off : {0, 1}) {
        auto src = Random(n), dst = Random(n), portable = dst;
        const float wd = 0.3f, ws = 0.9f;
        Expected e(n);
        for (int i = 0; i < n; ++i) {
          e.value[i] = double(dst[off + i]) * wd + double(src[off + i]) * ws;
          e.magnitude[i] = std::fabs(double(dst[off + i]) * wd) + std::fabs(double(src[off + i]) * ws);
        }
        m.fn(dst.data() + off, src.data() + off, n, wd, ws);
        ZArray_CombineI_Float_Default(portable.data() + off, src.data() + off, n, wd, ws);
        ExpectClose(portable.data() + off, e, Label("portable", n, off));
        ExpectClose(dst.data() + off, portable.data() + off, e, Label(m.name, n, off));
      }
    }
  }
}

TEST_F(ZArrayCombineTest, CombineByArraysMatchesReference) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_CombineByArraysI_Float)) {
    for (int n : ZKernelTestSizes()) {
      for (int off : {0, 1}) {
        auto src = Random(n), wd = Random(n, 0, 1), ws = Random(n, 0, 1), dst = Random(n), portable = dst;
        Expected e(n);
        for (int i = 0; i < n; ++i) {
          const int k = off + i;
          e.value[i] = double(dst[k]) * wd[k] + double(src[k]) * ws[k];
          e.magnitude[i] = std::fabs(double(dst[k]) * wd[k]) + std::fabs(double(src[k]) * ws[k]);
        }
        m.fn(dst.data() + off, src.data() + off, n, wd.data() + off, ws.data() + off);
        ZArray_CombineByArraysI_Float_Default(portable.data() + off, src.data() + off, n, wd.data() + off,
                                               ws.data() + off);
        ExpectClose(portable.data() + off, e, Label("portable", n, off));
        ExpectClose(dst.data() + off, portable.data() + off, e, Label(m.name, n, off));
      }
    }
  }
}

TEST_F(ZArrayCombineTest, CombineIncreasingMatchesReference) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_CombineIncreasing_Float)) {
    for (int n : ZKernelTestSizes()) {
      for (int off : {0, 1}) {
        auto a = Random(n), b = Random(n), dst = Random(n), portable = dst;
        const double sa = 1.0, da = -1.0 / std::max(n, 1), sb = 0.25, db = 0.37 / std::max(n, 1);
        Expected e(n);
        for (int i = 0; i < n; ++i) {
          const double wa = sa + i * da, wb = sb + i * db;
          e.value[i] = a[off + i] * wa + b[off + i] * wb;
          e.magnitude[i] = std::fabs(a[off + i] * wa) + std::fabs(b[off + i] * wb);
        }
        m.fn(dst.data() + off, a.data() + off, b.data() + off, n, sa, da, sb, db);
        ZArray_CombineIncreasing_Float_Default(portable.data() + off, a.data() + off, b.data() + off, n, sa, da, sb,
                                                db);
        ExpectClose(portable.data() + off, e, Label("portable", n, off));
        ExpectClose(dst.data() + off, portable.data() + off, e, Label(m.name, n, off));
      }
    }
  }
}

TEST_F(ZArrayCombineTest, DryWetMatchesReference) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_DryWet_Float)) {
    for (int n : ZKernelTestSizes()) {
      for (int off : {0, 1}) {
        auto dry = Random(n), wet = Random(n), mix = Random(n, 0, 1), dst = Random(n), portable = dst;
        Expected e(n);
        for (int i = 0; i < n; ++i) {
          const int k = off + i;
          e.value[i] = dry[k] + (double(wet[k]) - dry[k]) * mix[k];
          e.magnitude[i] = std::fabs(dry[k]) + (std::fabs(wet[k]) + std::fabs(dry[k])) * mix[k];
        }
        m.fn(dst.data() + off, dry.data() + off, wet.data() + off, n, mix.data() + off);
        ZArray_DryWet_Float_Default(portable.data() + off, dry.data() + off, wet.data() + off, n, mix.data() + off);
        ExpectClose(portable.data() + off, e, Label("portable", n, off));
        ExpectClose(dst.data() + off, portable.data() + off, e, Label(m.name, n, off));
      }
    }
  }
}

// Whatever the destination's offset from a vector boundary (and so however
// the vectors start and end), every element is the one a call over that
// element alone gives, to the bit, and nothing around the range is written.
TEST_F(ZArrayCombineTest, HeadTailAndVectorsAgreeToTheBit) {
  const int most = 300;
  auto a = Random(most + 8), b = Random(most + 8), mix = Random(most + 8, 0, 1);
  // (dst, a, b, count) at one offset.
  using Call = std::function<void(float*, const float*, const float*, const float*, int)>;
  struct Kernel {
    const char* name;
    std::vector<ZKernelMember<Call>> members;
  };
  const auto dryWet = [](auto fn) {
    return [fn](float* dst, const float* x, const float* y, const float* m, int n) { fn(dst, x, y, n, m); };
  };
  const auto combine = [](auto fn) {
    return [fn](float* dst, const float* x, const float* y, const float*, int n) { fn(dst, x, y, n, 0.75f, -1.3f); };
  };
  std::vector<Kernel> kernels;
  kernels.push_back({"DryWet", {}});
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_DryWet_Float)) kernels.back().members.push_back({m.name, dryWet(m.fn)});
  kernels.push_back({"Combine", {}});
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_Combine_Float)) kernels.back().members.push_back({m.name, combine(m.fn)});
  // The destination 0..7 floats past a 64-byte boundary; lengths on both
  // sides of the one from which the head is taken, and with every tail.
  std::vector<float> storage(2 * (most + 16) + 64);
  float* const whole = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t(63));
  float* const single = whole + most + 16;
  for (const auto& k : kernels) {
    for (const auto& m : k.members) {
      for (int n : {8, 9, 15, 63, 64, 65, 127, 128, 129, 135, 161, 255, 256, 257, most}) {
        for (int off = 0; off < 8; ++off) {
          std::fill(whole, whole + most + 16, -7.0f);
          m.fn(whole + off, a.data() + off, b.data() + off, mix.data() + off, n);
          for (int i = off; i < off + n; ++i) m.fn(single + i, a.data() + i, b.data() + i, mix.data() + i, 1);
          for (int i = 0; i < most + 16; ++i) {
            const float want = i >= off && i < off + n ? single[i] : -7.0f;
            ASSERT_EQ(std::bit_cast<uint32_t>(whole[i]), std::bit_cast<uint32_t>(want))
                << k.name << " " << m.name << " n " << n << " offset " << off << " at " << i;
          }
        }
      }
    }
  }
}

TEST_F(ZArrayCombineTest, ComplexConjugateMatchesReference) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_MultiplyArraysComplexConjugate_Float)) {
    for (int n : ZKernelTestSizes()) {
      for (int off : {0, 1}) {
        auto a = Random(2 * n), b = Random(2 * n), dst = Random(2 * n), portable = dst;
        Expected e(2 * size_t(n));
        for (int k = 0; k < n; ++k) {
          const double ar = a[off + 2 * k], ai = a[off + 2 * k + 1], br = b[off + 2 * k], bi = b[off + 2 * k + 1];
          e.value[2 * k] = ar * br + ai * bi;
          e.magnitude[2 * k] = std::fabs(ar * br) + std::fabs(ai * bi);
          e.value[2 * k + 1] = ai * br - ar * bi;
          e.magnitude[2 * k + 1] = std::fabs(ai * br) + std::fabs(ar * bi);
        }
        m.fn(dst.data() + off, a.data() + off, b.data() + off, n);
        ZArray_MultiplyArraysComplexConjugate_Float_Default(portable.data() + off, a.data() + off, b.data() + off, n);
        ExpectClose(portable.data() + off, e, Label("portable", n, off));
        ExpectClose(dst.data() + off, portable.data() + off, e, Label(m.name, n, off));
      }
    }
  }
}

TEST_F(ZArrayCombineTest, SumSquaresMatchReferenceForEveryChannelCount) {
  auto sumSquares = ZRUNNABLE_MEMBERS(ZArray_SumSquares_Float);
  auto andMultiply = ZRUNNABLE_MEMBERS(ZArray_SumSquaresAndMultiply_Float);
  for (size_t mi = 0; mi < sumSquares.size(); ++mi) {
    for (int channels = 1; channels <= 4; ++channels) {
      for (int n : ZKernelTestSizes()) {
        const int off = n % 2;  // both alignments across the sizes
        std::vector<std::vector<float>> data;
        std::vector<float*> ptrs;
        for (int c = 0; c < channels; ++c) data.push_back(Random(n));
        for (auto& d : data) ptrs.push_back(d.data() + off);
        const float scale = 0.3f;
        Expected sum(n), scaled(n);
        for (int i = 0; i < n; ++i) {
          for (int c = 0; c < channels; ++c) sum.value[i] += double(ptrs[c][i]) * ptrs[c][i];
          sum.magnitude[i] = sum.value[i] * channels;
          scaled.value[i] = sum.value[i] * scale;
          scaled.magnitude[i] = sum.magnitude[i] * scale;
        }
        auto dst = Random(n), portable = dst, dst2 = dst, portable2 = dst;
        const std::string what = Label(sumSquares[mi].name, n, off) + " channels=" + std::to_string(channels);
        sumSquares[mi].fn(dst.data() + off, ptrs.data(), channels, n);
        ZArray_SumSquares_Float_Default(portable.data() + off, ptrs.data(), channels, n);
        andMultiply[mi].fn(dst2.data() + off, ptrs.data(), channels, n, scale);
        ZArray_SumSquaresAndMultiply_Float_Default(portable2.data() + off, ptrs.data(), channels, n, scale);
        ExpectClose(portable.data() + off, sum, what);
        ExpectClose(dst.data() + off, portable.data() + off, sum, what);
        ExpectClose(portable2.data() + off, scaled, what + " scaled");
        ExpectClose(dst2.data() + off, portable2.data() + off, scaled, what + " scaled");
        if (channels >= 3) {
          // One platform path in every build.
          ASSERT_EQ(0, std::memcmp(dst.data(), portable.data(), dst.size() * sizeof(float))) << what;
          ASSERT_EQ(0, std::memcmp(dst2.data(), portable2.data(), dst2.size() * sizeof(float))) << what;
        }
      }
    }
  }
}

TEST_F(ZArrayCombineTest, DocumentedValues) {
  const float a[] = {1, 2, 3, -4, 5}, b[] = {4, 3, -2, 1, 0.5f};
  float out[5];
  ZArray_Combine_FloatPtr(out, a, b, 5, 1, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], a[i] + b[i]);
  ZArray_Combine_FloatPtr(out, a, b, 5, 0.5f, -0.5f);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], (a[i] - b[i]) / 2);

  float d[5];
  std::memcpy(d, a, sizeof d);
  ZArray_CombineI_FloatPtr(d, b, 5, 1, 0);
  EXPECT_EQ(0, std::memcmp(d, a, sizeof d));
  ZArray_CombineI_FloatPtr(d, b, 5, 0, 1);
  EXPECT_EQ(0, std::memcmp(d, b, sizeof d));

  // Equal-power weights: both 0.7071... at the middle, squares summing to 1.
  const float s = float(std::sin(0.5 * std::numbers::pi / 2)), c = float(std::cos(0.5 * std::numbers::pi / 2));
  EXPECT_NEAR(s, 0.70710678, 1e-7);
  EXPECT_NEAR(double(s) * s + double(c) * c, 1.0, 1e-7);
  float wdArr[5], wsArr[5];
  for (int i = 0; i < 5; ++i) wdArr[i] = c, wsArr[i] = s;
  std::memcpy(d, a, sizeof d);
  ZArray_CombineByArraysI_FloatPtr(d, b, 5, wdArr, wsArr);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(d[i], 0.70710678 * (a[i] + b[i]), 1e-5);

  const float mix0[] = {0, 0, 0, 0, 0}, mix1[] = {1, 1, 1, 1, 1}, mixHalf[] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  ZArray_DryWet_FloatPtr(out, a, b, 5, mix0);
  EXPECT_EQ(0, std::memcmp(out, a, sizeof out));
  ZArray_DryWet_FloatPtr(out, a, b, 5, mix1);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(out[i], b[i]);
  ZArray_DryWet_FloatPtr(out, a, b, 5, mixHalf);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(out[i], (a[i] + b[i]) / 2);

  const float ca[] = {1, 2}, cb[] = {3, 4};
  float cz[2];
  ZArray_MultiplyArraysComplexConjugate_FloatPtr(cz, ca, cb, 1);
  EXPECT_EQ(cz[0], 11.0f);
  EXPECT_EQ(cz[1], 2.0f);

  float ch0[] = {3, -4}, ch1[] = {4, 0}, one[] = {1}, two[] = {2}, two2[] = {2};
  float* mono[] = {ch0};
  float* pair[] = {ch0, ch1};
  float* three[] = {one, two, two2};
  float sq[2];
  ZArray_SumSquares_FloatPtr(sq, mono, 1, 2);
  EXPECT_EQ(sq[0], 9.0f);
  EXPECT_EQ(sq[1], 16.0f);
  ZArray_SumSquares_FloatPtr(sq, pair, 2, 1);
  EXPECT_EQ(sq[0], 25.0f);
  ZArray_SumSquares_FloatPtr(sq, three, 3, 1);
  EXPECT_EQ(sq[0], 9.0f);
  ZArray_SumSquaresAndMultiply_FloatPtr(sq, three, 3, 1, 1.0f / 3);
  EXPECT_FLOAT_EQ(sq[0], 3.0f);
}

TEST_F(ZArrayCombineTest, CrossFadeRampMovesFromAToB) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_CombineIncreasing_Float)) {
    for (int n : {3, 16, 37, 100}) {
      auto a = Random(n), b = Random(n);
      std::vector<float> dst(n);
      m.fn(dst.data(), a.data(), b.data(), n, 1.0, -1.0 / n, 0.0, 1.0 / n);
      EXPECT_EQ(dst[0], a[0]) << m.name << " n=" << n;
      const double last = double(a[n - 1]) / n + double(b[n - 1]) * (n - 1) / n;
      EXPECT_NEAR(dst[n - 1], last, 4 * FLT_EPSILON) << m.name << " n=" << n;
    }
  }
}

TEST_F(ZArrayCombineTest, PowerSpectrumInPlaceHasZeroImaginaryPart) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_MultiplyArraysComplexConjugate_Float)) {
    for (int n : {1, 2, 5, 64, 257}) {
      auto spectrum = Random(2 * n, -10, 10);
      const auto original = spectrum;
      m.fn(spectrum.data(), spectrum.data(), spectrum.data(), n);
      for (int k = 0; k < n; ++k) {
        const double re = original[2 * k], im = original[2 * k + 1];
        ASSERT_NEAR(spectrum[2 * k], re * re + im * im, kUlps * (re * re + im * im)) << m.name << " pair " << k;
        ASSERT_EQ(spectrum[2 * k + 1], 0.0f) << m.name << " pair " << k;
      }
    }
  }
}

// Destinations at, just before and just after their sources, within and
// beyond one block of either build: each call gives the ascending loop.
TEST_F(ZArrayCombineTest, OverlapGivesTheAscendingLoop) {
  const int n = 100;
  auto mem = Random(3 * n + 200);
  for (int shift : {0, -1, 1, 3, 4, 7, 8, 9, 31, 32, 33}) {
    const int d = 100, s = d - shift, o = 2 * n + 100;
    const std::string at = " shift=" + std::to_string(shift);
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_Combine_Float)) {
      ExpectAscendingLoop(mem, n, [&](float* p, int i, int c) { m.fn(p + d + i, p + s + i, p + o + i, c, 0.6f, -0.7f); },
                          m.name + " Combine a" + at);
      ExpectAscendingLoop(mem, n, [&](float* p, int i, int c) { m.fn(p + d + i, p + o + i, p + s + i, c, 0.6f, -0.7f); },
                          m.name + " Combine b" + at);
    }
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_CombineI_Float))
      ExpectAscendingLoop(mem, n, [&](float* p, int i, int c) { m.fn(p + d + i, p + s + i, c, 0.6f, 0.5f); },
                          m.name + " CombineI" + at);
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_CombineByArraysI_Float)) {
      ExpectAscendingLoop(
          mem, n, [&](float* p, int i, int c) { m.fn(p + d + i, p + s + i, c, p + o + i, p + o + i); },
          m.name + " CombineByArraysI src" + at);
      ExpectAscendingLoop(
          mem, n, [&](float* p, int i, int c) { m.fn(p + d + i, p + o + i, c, p + s + i, p + o + i); },
          m.name + " CombineByArraysI weights" + at);
    }
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_DryWet_Float)) {
      ExpectAscendingLoop(mem, n, [&](float* p, int i, int c) { m.fn(p + d + i, p + o + i, p + s + i, c, p + o + i); },
                          m.name + " DryWet wet" + at);
      ExpectAscendingLoop(mem, n, [&](float* p, int i, int c) { m.fn(p + d + i, p + s + i, p + o + i, c, p + o + i); },
                          m.name + " DryWet dry" + at);
      ExpectAscendingLoop(mem, n, [&](float* p, int i, int c) { m.fn(p + d + i, p + o + i, p + o + i, c, p + s + i); },
                          m.name + " DryWet mix" + at);
    }
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_MultiplyArraysComplexConjugate_Float))
      ExpectAscendingLoop(
          mem, n / 2,
          [&](float* p, int k, int c) { m.fn(p + d + 2 * k, p + s + 2 * k, p + o + 2 * k, c); },
          m.name + " ComplexConjugate" + at);
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_SumSquaresAndMultiply_Float)) {
      for (int channels = 1; channels <= 3; ++channels) {
        for (int which = 0; which < channels; ++which) {
          ExpectAscendingLoop(
              mem, n,
              [&](float* p, int i, int c) {
                float* ch[3] = {p + o + i, p + o + 1 + i, p + o + 2 + i};
                ch[which] = p + s + i;
                m.fn(p + d + i, ch, channels, c, 0.5f);
              },
              m.name + " SumSquares channels=" + std::to_string(channels) + " overlapping channel " +
                  std::to_string(which) + at);
        }
      }
    }
  }
}

TEST_F(ZArrayCombineTest, InPlaceGivesOutOfPlaceResult) {
  const int n = 301;
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_DryWet_Float)) {
    auto dry = Random(n), wet = Random(n), mix = Random(n, 0, 1);
    std::vector<float> out(n + 1);
    m.fn(out.data(), dry.data(), wet.data(), n, mix.data());
    m.fn(wet.data(), dry.data(), wet.data(), n, mix.data());
    EXPECT_EQ(0, std::memcmp(out.data(), wet.data(), n * sizeof(float))) << m.name;
  }
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_CombineIncreasing_Float)) {
    auto a = Random(n), b = Random(n);
    std::vector<float> out(n + 1);
    m.fn(out.data(), a.data(), b.data(), n, 0.2, 0.001, 1.0, -0.002);
    m.fn(a.data(), a.data(), b.data(), n, 0.2, 0.001, 1.0, -0.002);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(a[i], out[i], 2 * FLT_EPSILON) << m.name << " " << i;
  }
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_SumSquares_Float)) {
    auto c0 = Random(n), c1 = Random(n), c2 = Random(n);
    float* ch[] = {c0.data(), c1.data(), c2.data()};
    std::vector<float> out(n + 1);
    m.fn(out.data(), ch, 3, n);
    m.fn(c1.data(), ch, 3, n);
    EXPECT_EQ(0, std::memcmp(out.data(), c1.data(), n * sizeof(float))) << m.name;
  }
}

TEST_F(ZArrayCombineTest, ChannelCountBelowOneGivesZeros) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_SumSquaresAndMultiply_Float)) {
    std::vector<float> dst(9, 5.0f);
    m.fn(dst.data(), nullptr, 0, 9, 2.0f);
    EXPECT_EQ(dst, std::vector<float>(9, 0.0f)) << m.name;
  }
}

TEST_F(ZArrayCombineTest, NonPositiveCountTouchesNothing) {
  // Null arrays: any access would fault.
  for (int n : {0, -1, -50}) {
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_Combine_Float)) m.fn(nullptr, nullptr, nullptr, n, 1, 1);
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_CombineI_Float)) m.fn(nullptr, nullptr, n, 1, 1);
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_CombineByArraysI_Float)) m.fn(nullptr, nullptr, n, nullptr, nullptr);
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_CombineIncreasing_Float)) m.fn(nullptr, nullptr, nullptr, n, 1, 1, 1, 1);
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_DryWet_Float)) m.fn(nullptr, nullptr, nullptr, n, nullptr);
    for (auto& m : ZRUNNABLE_MEMBERS(ZArray_MultiplyArraysComplexConjugate_Float))
      m.fn(nullptr, nullptr, nullptr, n);
    for (int channels : {1, 2, 3}) {
      for (auto& m : ZRUNNABLE_MEMBERS(ZArray_SumSquares_Float)) m.fn(nullptr, nullptr, channels, n);
      for (auto& m : ZRUNNABLE_MEMBERS(ZArray_SumSquaresAndMultiply_Float)) m.fn(nullptr, nullptr, channels, n, 2);
    }
  }
}

} // namespace

// Around the counts at which the 8-lane members change their loads (the
// combination's sources in halves, the dry/wet mix's dry vector folded
// twice, except on Zen 5; from 131072 on asked for ahead, the combination by
// arrays there too on Zen 5), as on each
// processor that picks its own forms, at offsets that give them an
// element-wise head or none. The mix takes the wet array as its mix too.
TEST(ZArrayCombineLoads, LongCombinesAgreeWithSingleElementsToTheBit) {
  auto members = ZBindMembers<ZArrayPairCall>(ZRUNNABLE_MEMBERS(ZArray_Combine_Float), [](auto fn) {
    return [fn](float* d1, float*, const float* s1, const float* s2, int n) { fn(d1, s1, s2, n, 0.75f, -1.3f); };
  });
  for (auto& m : ZBindMembers<ZArrayPairCall>(ZRUNNABLE_MEMBERS(ZArray_DryWet_Float), [](auto fn) {
         return [fn](float* d1, float*, const float* s1, const float* s2, int n) { fn(d1, s1, s2, n, s2); };
       }))
    members.push_back(m);
  // The weights by arrays: the second source weighs the destination, the
  // first weighs itself.
  for (auto& m : ZBindMembers<ZArrayPairCall>(ZRUNNABLE_MEMBERS(ZArray_CombineByArraysI_Float), [](auto fn) {
         return [fn](float* d1, float*, const float* s1, const float* s2, int n) { fn(d1, s1, n, s2, s1); };
       }))
    members.push_back(m);
  ZForEachProcessor([&](const char* processor) {
    for (const auto& m : members)
      for (int n : {32767, 32768, 32773, 131071, 131072})
        for (int offset : {0, 1, 4})
          EXPECT_TRUE(ZAgreesWithSingleElements(m.fn, n, offset)) << m.name << " (" << processor << ")";
  });
}
