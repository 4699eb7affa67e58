#include "dsp/kernels/ZArrayGain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/kernels/ZArrayTestSupport.h"
#include "support/KernelTest.h"

namespace {

constexpr float kFactor = 0.75f, kAddend = 0.3f, kLower = -0.8f, kUpper = 0.9f, kA = 1.25f;
constexpr double kStart = 0.2, kStep = 1.0 / 777.0;

using Call = std::function<void(float* dst, const float* src, int n)>;

#define MEMBERS(K, ...)                                                        \
  ZBindMembers<Call>(ZRUNNABLE_MEMBERS(K), [](auto fn) -> Call {                \
    return [fn](float* d, [[maybe_unused]] const float* s, int n) { fn(__VA_ARGS__); }; \
  })

bool Fuses(const std::string& member) { return member != "Default"; }

// Ramp factor of element i, rounded to float (the builds may differ from
// this in the last bit of the double running value).
float G(ptrdiff_t i) {
  return static_cast<float>(static_cast<long double>(kStart) + i * static_cast<long double>(kStep));
}

float Clamp(float x) {
  const float t = x < kUpper ? x : kUpper;
  return t > kLower ? t : kLower;
}

// One element of the ascending loop in float, in the formula's order: d is
// dst[i] before the store, x is src[i]; `fused` for the AVX2 members.
using Elem = std::function<float(float d, float x, ptrdiff_t i, bool fused)>;

struct Case {
  const char* name;
  std::vector<ZKernelMember<Call>> members;
  Elem elem;
  bool ramp = false;    // compared within the rounding of the ramp factor
  bool inPlace = false; // one array, read and written
};

std::vector<Case> Cases() {
  return {
      {"NegI", MEMBERS(ZArray_NegI_Float, d, n), [](float d, float, ptrdiff_t, bool) { return -d; }, false, true},
      {"CopyIncreasing", MEMBERS(ZArray_CopyIncreasing_Float, d, n, kStart, kStep),
       [](float, float, ptrdiff_t i, bool) { return G(i); }, true},
      {"Mod1", MEMBERS(ZArray_Mod1_Float, d, s, n), [](float, float x, ptrdiff_t, bool) { return x - std::floor(x); }},
      {"SubtractFrom", MEMBERS(ZArray_SubtractFrom_Float, d, s, n, kA),
       [](float, float x, ptrdiff_t, bool) { return kA - x; }},
      {"Limit", MEMBERS(ZArray_Limit_Float, d, s, n, kLower, kUpper),
       [](float, float x, ptrdiff_t, bool) { return Clamp(x); }},
      {"LimitSilencingNaN", MEMBERS(ZArray_LimitSilencingNaN_Float, d, s, n, kLower, kUpper),
       [](float, float x, ptrdiff_t, bool) { return Clamp(x); }},
      {"MultiplyIncreasing", MEMBERS(ZArray_MultiplyIncreasing_Float, d, s, n, kStart, kStep),
       [](float, float x, ptrdiff_t i, bool) { return x * G(i); }, true},
      {"MultiplyAdd", MEMBERS(ZArray_MultiplyAdd_Float, d, s, n, kFactor),
       [](float d, float x, ptrdiff_t, bool f) { return f ? std::fma(x, kFactor, d) : d + x * kFactor; }},
      {"MultiplyAddIncreasing", MEMBERS(ZArray_MultiplyAddIncreasing_Float, d, s, n, kStart, kStep),
       [](float d, float x, ptrdiff_t i, bool f) { return f ? std::fma(x, G(i), d) : d + x * G(i); }, true},
      {"AddThenMultiply", MEMBERS(ZArray_AddThenMultiply_Float, d, s, n, kAddend, kFactor),
       [](float, float x, ptrdiff_t, bool) { return (x + kAddend) * kFactor; }},
      {"AddThenMultiplyAndLimit",
       MEMBERS(ZArray_AddThenMultiplyAndLimit_Float, d, s, n, kAddend, kFactor, kLower, kUpper),
       [](float, float x, ptrdiff_t, bool) { return Clamp((x + kAddend) * kFactor); }},
      {"MultiplyThenAdd", MEMBERS(ZArray_MultiplyThenAdd_Float, d, s, n, kFactor, kAddend),
       [](float, float x, ptrdiff_t, bool f) { return f ? std::fma(x, kFactor, kAddend) : x * kFactor + kAddend; }},
      {"Sqr4", MEMBERS(ZArray_Sqr4_Float, d, s, n),
       [](float, float x, ptrdiff_t, bool) {
         const float sq = x * x;
         return sq * sq;
       }},
      {"AddAndConvertFloat", MEMBERS(ZArray_AddAndConvertFloat_Float, d, s, n),
       [](float d, float x, ptrdiff_t, bool) { return d + x; }},
  };
}
#undef MEMBERS

// Arrays placed anywhere in one buffer: apart, identical, or overlapping by
// any distance either way, aligned or not. Each member must give the
// ascending loop's result of its build's formula and leave the rest of the
// buffer untouched; the non-fused kernels thereby agree bit for bit across
// builds.
TEST(ZArrayGain, EveryMemberGivesTheAscendingLoopForAnyLayout) {
  ZForEachVendor([](bool amd) {
    std::mt19937 rng(1234);
    for (const Case& c : Cases()) {
      for (const auto& m : c.members) {
        for (int trial = 0; trial < 400; ++trial) {
          const auto& sizes = ZKernelTestSizes();
          // Every 50th a long array, around the length where the vector
          // members change their loop.
          const int n = trial < int(sizes.size()) ? sizes[trial]
                        : trial < int(sizes.size()) + 4 ? -trial
                        : trial % 50 == 0               ? std::uniform_int_distribution<int>(8180, 8240)(rng)
                                                        : std::uniform_int_distribution<int>(0, 300)(rng);
          const ptrdiff_t len = std::max(n, 0);
          const ptrdiff_t src = std::uniform_int_distribution<ptrdiff_t>(0, 2 * len + 40)(rng);
          ptrdiff_t dst;
          switch (trial % 4) {
            case 0: dst = src; break;                                                              // in place
            case 1: dst = src + std::uniform_int_distribution<ptrdiff_t>(-40, 40)(rng); break;    // near
            default: dst = std::uniform_int_distribution<ptrdiff_t>(0, 2 * len + 40)(rng); break; // anywhere
          }
          if (dst < 0) dst = 0;
          if (c.inPlace) dst = src;
          std::vector<float> buf = ZRandomVector<float>(rng, 3 * len + 100, -2.0, 2.0), ref = buf;

          m.fn(buf.data() + dst, buf.data() + src, n);
          for (ptrdiff_t i = 0; i < n; ++i) ref[dst + i] = c.elem(ref[dst + i], ref[src + i], i, Fuses(m.name));

          // Ramps: within a few roundings of the factor.
          ASSERT_TRUE(ZSameBuffer(buf, ref, c.ramp ? 4e-7f : 0.0f))
              << c.name << " " << m.name << " n=" << n << " src=" << src << " dst=" << dst << " amd=" << amd;
        }
      }
    }
  });
}

// The portable member against the formula in double: a few float roundings.
TEST(ZArrayGain, PortableMemberFollowsTheFormulaInDouble) {
  using DoubleElem = std::function<double(double d, double x, double g)>;
  const auto clamp = [](double x) { return std::fmax(std::fmin(x, double(kUpper)), double(kLower)); };
  struct Ref {
    const char* name;
    Call fn;
    DoubleElem f;
  };
  const std::vector<Ref> refs{
      {"Mod1", &ZArray_Mod1_Float_Default, [](double, double x, double) { return x - std::floor(x); }},
      {"SubtractFrom", [](float* d, const float* s, int n) { ZArray_SubtractFrom_Float_Default(d, s, n, kA); },
       [](double, double x, double) { return kA - x; }},
      {"Limit", [](float* d, const float* s, int n) { ZArray_Limit_Float_Default(d, s, n, kLower, kUpper); },
       [&](double, double x, double) { return clamp(x); }},
      {"MultiplyIncreasing",
       [](float* d, const float* s, int n) { ZArray_MultiplyIncreasing_Float_Default(d, s, n, kStart, kStep); },
       [](double, double x, double g) { return x * g; }},
      {"MultiplyAdd", [](float* d, const float* s, int n) { ZArray_MultiplyAdd_Float_Default(d, s, n, kFactor); },
       [](double d, double x, double) { return d + x * kFactor; }},
      {"MultiplyAddIncreasing",
       [](float* d, const float* s, int n) { ZArray_MultiplyAddIncreasing_Float_Default(d, s, n, kStart, kStep); },
       [](double d, double x, double g) { return d + x * g; }},
      {"AddThenMultiply",
       [](float* d, const float* s, int n) { ZArray_AddThenMultiply_Float_Default(d, s, n, kAddend, kFactor); },
       [](double, double x, double) { return (x + kAddend) * kFactor; }},
      {"AddThenMultiplyAndLimit",
       [](float* d, const float* s, int n) {
         ZArray_AddThenMultiplyAndLimit_Float_Default(d, s, n, kAddend, kFactor, kLower, kUpper);
       },
       [&](double, double x, double) { return clamp((x + kAddend) * kFactor); }},
      {"MultiplyThenAdd",
       [](float* d, const float* s, int n) { ZArray_MultiplyThenAdd_Float_Default(d, s, n, kFactor, kAddend); },
       [](double, double x, double) { return x * kFactor + kAddend; }},
      {"Sqr4", &ZArray_Sqr4_Float_Default, [](double, double x, double) { return x * x * x * x; }},
      {"AddAndConvertFloat", &ZArray_AddAndConvertFloat_Float_Default,
       [](double d, double x, double) { return d + x; }},
  };
  std::mt19937 rng(99);
  for (const Ref& r : refs) {
    for (int n : {1, 7, 8, 9, 33, 1000}) {
      const auto src = ZRandomVector<float>(rng, n + 1, -2.0, 2.0);
      auto dst = ZRandomVector<float>(rng, n + 1, -2.0, 2.0);
      const auto before = dst;
      r.fn(dst.data() + 1, src.data() + 1, n);
      for (int i = 0; i < n; ++i) {
        const double want = r.f(before[i + 1], src[i + 1], kStart + i * kStep);
        // The terms reach about 16 (Sqr4); a sum may cancel, so the bound is
        // relative to the terms, not to the result.
        ASSERT_NEAR(dst[i + 1], want, 4e-6 * 16) << r.name << " n=" << n << " i=" << i;
      }
    }
  }
}

// Ramps: the factor at element i is start + i * step in double, so a long
// ramp does not drift, and a short call equals the start of a long one.
TEST(ZArrayGain, RampsAreExactAndDoNotDrift) {
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_CopyIncreasing_Float)) {
    std::vector<float> v(101, -1.0f);
    m.fn(v.data(), 100, 0.0, 1.0);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(v[i], float(i)) << m.name;
    EXPECT_EQ(v[100], -1.0f) << m.name;

    std::vector<float> longRamp(100000);
    m.fn(longRamp.data(), 100000, 0.0, 1e-5);
    EXPECT_NEAR(longRamp.back(), 0.99999f, std::nextafter(0.99999f, 1.0f) - 0.99999f) << m.name;

    std::vector<float> shortRamp(5);
    m.fn(shortRamp.data(), 5, 0.3, 0.01);
    m.fn(longRamp.data(), 100, 0.3, 0.01);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shortRamp[i], longRamp[i]) << m.name;
  }
  std::mt19937 rng(5);
  const auto src = ZRandomVector<float>(rng, 77);
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_MultiplyIncreasing_Float)) {
    std::vector<float> out(77);
    m.fn(out.data(), src.data(), 77, 1.0, 0.0);
    EXPECT_EQ(out, src) << m.name;
    m.fn(out.data(), src.data(), 77, 0.1, 0.0);
    for (int i = 0; i < 77; ++i) ASSERT_EQ(out[i], src[i] * 0.1f) << m.name;
  }
}

// The vector members' multiply-then-add is one fused rounding per element
// on every loop they take (lengths at the edges of the one-vector loop and
// of the streamed one), the destination 0..7 floats past a 64-byte boundary
// and the source at other offsets or in place; nothing outside is written.
TEST(ZArrayGain, VectorMultiplyThenAddIsFusedAtEveryLengthAndAlignment) {
  std::mt19937 rng(23);
  const auto values = ZRandomVector<float>(rng, 8300 + 16, -2.0, 2.0);
  std::vector<float> storage(8300 + 80);
  float* const aligned =
      reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t(63));
  ZForEachVendor([&](bool amd) {
    for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_MultiplyThenAdd_Float)) {
      if (m.name == std::string("Default")) continue;
      for (int n : {255, 256, 511, 512, 513, 1000, 1031, 4103, 8191, 8192, 8203}) {
        for (int offset = 0; offset < 8; ++offset) {
          for (const int from : {3, 4, -1}) { // source offsets; -1 in place
            std::fill(storage.begin(), storage.end(), 0.125f);
            float* dst = aligned + 1 + offset;
            if (from < 0) std::copy(values.begin(), values.begin() + n, dst);
            const float* src = from < 0 ? dst : values.data() + from;
            const std::vector<float> input(src, src + n);
            m.fn(dst, src, n, kFactor, kAddend);
            for (int i = 0; i < n; ++i) {
              const float want = std::fma(input[size_t(i)], kFactor, kAddend);
              ASSERT_EQ(std::memcmp(&dst[i], &want, sizeof(float)), 0)
                  << m.name << " n=" << n << " dst+" << offset << " from=" << from << " i=" << i << " amd=" << amd;
            }
            ASSERT_EQ(dst[-1], 0.125f) << m.name << " n=" << n << " dst+" << offset;
            ASSERT_EQ(dst[n], 0.125f) << m.name << " n=" << n << " dst+" << offset;
          }
        }
      }
    }
  });
}

// The vector members' ramp is x * float(fma(i, step, start)) to the bit,
// whatever the array's start, length and ramp (sizes around every block and
// vector edge and past the index table, placed 0..7 floats past a 64-byte
// boundary, in place too). The ramps take every path: float steps exact in
// float, ramps within and across binades of the factor (at and between
// vector edges, either sign, through zero), factors at the ends of float's
// range, subnormal starts and steps.
TEST(ZArrayGain, VectorMultiplyIncreasingIsTheFusedRampToTheBit) {
  struct RampCase {
    double start, step;
  };
  const RampCase ramps[] = {{0.2, 1.0 / 777.0},   {1.0, -1.0 / 3.0},    {-0.5, 1e-7},        {3e5, 1.25e-3},
                            {0.0, 0.0},           {0.25, 1.0 / 1024.0}, {0.5, -0x1p-12},     {-0.75, 0x1p-11},
                            {1.0, 0.0},           {0.6, 0.0003},        {0.9, -0.0008},      {-0.3, -1e-4},
                            {0.5, -0.001},        {0.001, 0x1p-10},     {0x1.8p-126, 0x1p-126}, {1.2e-38, 1e-41},
                            {1.7e38, 1e35},       {-3e38, 1e36},        {0.5, 4.9e-324},     {4.9e-324, 1e-3},
                            {0x1p-127, 0x1p-20},  {0.75, 1e-300},       {0.9, 1.0 / 9999.0}, {0.9, 0.0001},
                            {-0.6, -1.0 / 5000.0}, {0.52, -1e-5}};
  std::mt19937 rng(21);
  const auto src = ZRandomVector<float>(rng, 5000 + 16, -2.0, 2.0);
  std::vector<float> storage(5000 + 64);
  float* const aligned = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t(63));
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_MultiplyIncreasing_Float)) {
    if (m.name == std::string("Default")) continue;
    for (const RampCase& r : ramps) {
      for (int n : {31, 32, 33, 39, 40, 47, 63, 64, 65, 100, 255, 256, 257, 1023, 1024, 1031, 4103, 5000}) {
        for (int offset = 0; offset < 8; ++offset) {
          for (bool inPlace : {false, true}) {
            float* dst = aligned + offset;
            const float* from = src.data() + offset;
            std::fill(storage.begin(), storage.end(), 0.0f);
            if (inPlace) std::memcpy(dst, from, size_t(n) * sizeof(float));
            m.fn(dst, inPlace ? dst : from, n, r.start, r.step);
            for (int i = 0; i < n; ++i) {
              const float expected = from[i] * static_cast<float>(std::fma(double(i), r.step, r.start));
              ASSERT_EQ(std::memcmp(&dst[i], &expected, sizeof(float)), 0)
                  << m.name << " start=" << r.start << " step=" << r.step << " n=" << n << " offset=" << offset
                  << " in place=" << inPlace << " i=" << i;
            }
            ASSERT_EQ(dst[n], 0.0f) << m.name << " n=" << n << " offset=" << offset;
          }
        }
      }
    }
  }
}

TEST(ZArrayGain, SilenceTest) {
  const float t = 1e-8f;
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_IsAboveThresholdAbs_Float)) {
    std::vector<float> v(64, 0.0f);
    EXPECT_FALSE(m.fn(v.data(), 64, t)) << m.name;
    EXPECT_TRUE(m.fn(v.data(), 64, 0.0f)) << m.name;
    for (float hit : {1e-8f, -1e-8f}) {
      v[37] = hit;
      EXPECT_TRUE(m.fn(v.data(), 64, t)) << m.name;
      EXPECT_FALSE(m.fn(v.data(), 37, t)) << m.name;
    }
    std::vector<float> nan(64, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(m.fn(nan.data(), 64, t)) << m.name;
    EXPECT_FALSE(m.fn(nan.data(), 0, 0.0f)) << m.name;
    EXPECT_FALSE(m.fn(nan.data(), -3, 0.0f)) << m.name;

    // Nothing after the first hit is read: the array ends there, and the
    // sanitizer would report a read beyond it.
    std::vector<float> shortArray{0.0f, 0.0f, 0.5f};
    EXPECT_TRUE(m.fn(shortArray.data(), 1000, t)) << m.name;
  }
}

TEST(ZArrayGain, SpecialValues) {
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_NegI_Float)) {
    std::vector<float> v{0.0f, -0.0f, 1.5f, -2.0f};
    m.fn(v.data(), 4);
    EXPECT_TRUE(std::signbit(v[0]) && v[0] == 0.0f) << m.name;
    EXPECT_FALSE(std::signbit(v[1])) << m.name;
    EXPECT_EQ(v[2], -1.5f);
    EXPECT_EQ(v[3], 2.0f);
  }
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Mod1_Float)) {
    // Twice over, so both the vector and the element path see each value.
    const std::vector<float> in{2.5f, -0.25f, -1.0f, -1e-9f, -3.0f, 1e9f, -7.75f, 0.0f};
    const std::vector<float> want{0.5f, 0.75f, 0.0f, 1.0f, 0.0f, 0.0f, 0.25f, 0.0f};
    std::vector<float> src = in, out(16);
    src.insert(src.end(), in.begin(), in.end());
    m.fn(out.data(), src.data(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], want[i % 8]) << m.name << " x=" << src[i];
    // -0 - floor(-0) is +0 on both paths.
    std::vector<float> zeros(9, -0.0f);
    m.fn(zeros.data(), zeros.data(), 9);
    for (float z : zeros) EXPECT_FALSE(std::signbit(z)) << m.name;
  }
  const float one = 1.0f;
  float out = 0.0f;
  const float quarter = 0.25f;
  ZArray_SubtractFrom_FloatPtr(&out, &quarter, 1, 1.0f);
  EXPECT_EQ(out, 0.75f);
  ZArray_AddThenMultiply_FloatPtr(&out, &one, 1, 2.0f, 3.0f);
  EXPECT_EQ(out, 9.0f);
  ZArray_MultiplyThenAdd_FloatPtr(&out, &one, 1, 3.0f, 2.0f);
  EXPECT_EQ(out, 5.0f);

  const std::vector<float> sq{-2.0f, 0.5f};
  std::vector<float> sqOut(2);
  ZArray_Sqr4_FloatPtr(sqOut.data(), sq.data(), 2);
  EXPECT_EQ(sqOut, (std::vector<float>{16.0f, 0.0625f}));

  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Limit_Float)) {
    std::vector<float> v(40);
    for (int i = 0; i < 40; ++i) v[i] = (i % 3 == 0) ? 1.5f : (i % 3 == 1 ? -2.0f : 0.5f);
    std::vector<float> out1(40), out2(40);
    m.fn(out1.data(), v.data(), 40, -1.0f, 1.0f);
    m.fn(out2.data(), v.data(), 40, 2.0f, 1.0f);
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(out1[i], (i % 3 == 0) ? 1.0f : (i % 3 == 1 ? -1.0f : 0.5f)) << m.name;
      EXPECT_EQ(out2[i], 2.0f) << m.name; // the lower bound is applied last
    }
  }
  // NaN of either sign becomes +0, infinities keep their side, in one pass
  // and in place.
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_LimitSilencingNaN_Float)) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int n : {1, 3, 8, 9, 17, 40}) {
      std::vector<float> v(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        const float values[] = {nan, -nan, inf, -inf, 3.0f, -0.5f, -0.0f};
        v[size_t(i)] = values[i % 7];
      }
      m.fn(v.data(), v.data(), n, -1.0f, 1.0f);
      for (int i = 0; i < n; ++i) {
        const float want[] = {0.0f, 0.0f, 1.0f, -1.0f, 1.0f, -0.5f, -0.0f};
        EXPECT_EQ(std::bit_cast<uint32_t>(v[size_t(i)]), std::bit_cast<uint32_t>(want[i % 7])) << m.name << " " << i;
      }
    }
  }
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_AddAndConvertFloat_Float)) {
    std::vector<float> v{1.0f, -2.0f, 3.5f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 0.25f};
    auto want = v;
    for (float& x : want) x *= 2.0f;
    m.fn(v.data(), v.data(), int(v.size()));
    EXPECT_EQ(v, want) << m.name;
  }
}

// IsWithinLimit is true exactly when every value lies within the limit:
// one value beyond it or NaN at any position of any length (vector body,
// overlapping last vector, short arrays) makes it false; zeros of both signs
// and denormals are within, and so is the limit itself.
TEST(ZArrayGain, IsWithinLimitFindsAnyValueBeyondTheLimitOrNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float denormal = std::numeric_limits<float>::denorm_min(), smallest = std::numeric_limits<float>::min();
  const float limit = 2.0f;
  const std::vector<float> within{0.0f,      -0.0f,    1.0f,      -1.5f,          limit, -limit, smallest,
                                  -smallest, denormal, -denormal, smallest / 2.0f};
  const std::vector<float> beyond{std::nextafter(limit, 3.0f), -3.0f, nan, -nan, inf, -inf};
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_IsWithinLimit_Float)) {
    for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 16, 31, 32, 33, 40, 71}) {
      std::vector<float> v(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) v[size_t(i)] = within[size_t(i) % within.size()];
      EXPECT_TRUE(m.fn(v.data(), n, limit)) << m.name << " n=" << n;
      for (int at = 0; at < n; ++at)
        for (float bad : beyond) {
          const float kept = v[size_t(at)];
          v[size_t(at)] = bad;
          EXPECT_FALSE(m.fn(v.data(), n, limit)) << m.name << " n=" << n << " at " << at << " " << bad;
          v[size_t(at)] = kept;
        }
    }
    // Only a normal positive limit or +infinity: against 0 or a denormal the
    // clamp itself would change -0.
    const std::vector<float> zeros(9, 0.0f);
    for (float bound : {0.0f, -0.0f, denormal, -1.0f, nan})
      EXPECT_FALSE(m.fn(zeros.data(), 9, bound)) << m.name << " limit " << bound;
    const std::vector<float> large{1e30f, -1e38f, inf, -inf, 0.0f};
    EXPECT_TRUE(m.fn(large.data(), 5, inf)) << m.name;
  }
  // Beside the clamp, on values its denormal mode can't touch.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, 7);
  const float pool[] = {0.5f, -0.0f, limit, -limit, 2.5f, nan, -inf, 0.0f};
  for (int round = 0; round < 200; ++round) {
    std::vector<float> v(37), clamped(37);
    for (float& x : v) x = pick(random) < 6 ? pool[0] : pool[pick(random)];
    ZArray_LimitSilencingNaN_FloatPtr(clamped.data(), v.data(), 37, -limit, limit);
    const bool same = std::memcmp(clamped.data(), v.data(), sizeof(float) * 37) == 0;
    for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_IsWithinLimit_Float))
      EXPECT_EQ(m.fn(v.data(), 37, limit), same) << m.name << " round " << round;
  }
}

// The largest magnitude against the plain scan from +0, in every member:
// signs, zeros of both signs, infinities and NaN (which never counts) at
// every position of whole vectors, their remainder and short arrays.
TEST(ZArrayGain, MaxAbsIsTheLargestMagnitudeAndIgnoresNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::vector<float> values{0.5f, -0.0f, -3.0f, 0.0f, 1.0f, -0.25f, 2.0f, nan};
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_MaxAbs_Float)) {
    EXPECT_EQ(std::bit_cast<uint32_t>(m.fn(values.data(), 0)), 0u) << m.name;
    for (int n : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 64, 71}) {
      std::vector<float> a(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) a[size_t(i)] = values[size_t(i * 5 + n) % values.size()];
      for (int at = -1; at < n; ++at)
        for (float peak : {-7.0f, inf, -inf, nan, -0.0f}) {
          std::vector<float> b = a;
          if (at >= 0) b[size_t(at)] = peak;
          float want = 0.0f;
          for (float v : b) want = std::fabs(v) > want ? std::fabs(v) : want;
          ASSERT_EQ(std::bit_cast<uint32_t>(m.fn(b.data(), n)), std::bit_cast<uint32_t>(want))
              << m.name << " n=" << n << " at " << at << " " << peak;
        }
    }
  }
}

// Two arrays of n values from base (the second rotated by three) seen by
// look with where empty, then with each special value at each position of
// either array in turn (where names it): whole vectors, a last vector read
// again, short arrays.
template <class Look>
void ForEachPlacement(const std::vector<float>& base, const std::vector<float>& specials, Look look) {
  for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40, 64, 71}) {
    std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      a[size_t(i)] = base[size_t(i) % base.size()];
      b[size_t(i)] = base[size_t(i + 3) % base.size()];
    }
    look(a.data(), b.data(), n, std::string(), 0.0f);
    for (std::vector<float>* changed : {&a, &b})
      for (int at = 0; at < n; ++at)
        for (float special : specials) {
          const float kept = (*changed)[size_t(at)];
          (*changed)[size_t(at)] = special;
          look(a.data(), b.data(), n, (changed == &a ? " first at " : " second at ") + std::to_string(at), special);
          (*changed)[size_t(at)] = kept;
        }
  }
}

// AreWithinLimit of two arrays is IsWithinLimit of each: a value beyond the
// limit or NaN at any position of either array (whole vectors, a last vector
// read again, short arrays) makes it false, and a bad limit does as well.
TEST(ZArrayGain, AreWithinLimitFindsAnyValueBeyondTheLimitOrNaNInEitherArray) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float denormal = std::numeric_limits<float>::denorm_min(), smallest = std::numeric_limits<float>::min();
  const float limit = 2.0f;
  const std::vector<float> within{0.0f, -0.0f, 1.0f, -1.5f, limit, -limit, smallest, -smallest, denormal, -denormal};
  const std::vector<float> beyond{std::nextafter(limit, 3.0f), -3.0f, nan, -inf};
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_AreWithinLimit_Float)) {
    ForEachPlacement(within, beyond, [&](const float* a, const float* b, int n, const std::string& where, float bad) {
      if (where.empty())
        EXPECT_TRUE(m.fn(a, b, n, limit)) << m.name << " n=" << n;
      else
        EXPECT_FALSE(m.fn(a, b, n, limit)) << m.name << " n=" << n << where << " " << bad;
    });
    const std::vector<float> zeros(9, 0.0f);
    for (float bound : {0.0f, denormal, -1.0f, nan})
      EXPECT_FALSE(m.fn(zeros.data(), zeros.data(), 9, bound)) << m.name << " limit " << bound;
    const std::vector<float> large{1e30f, -1e38f, inf, -inf, 0.0f, 1.0f, -2.0f, 3.0f, inf};
    EXPECT_TRUE(m.fn(large.data(), large.data(), 9, inf)) << m.name;
  }
}

// The pair copies: every bit of both sources lands in the destinations (NaN
// payloads, -0, denormals, infinities) and nothing past them, and the
// answer is answer(...) of what was copied. Arrays that meet give the
// ascending element loop.
template <class Copy, class Answer>
void CheckPairCopy(const std::string& name, Copy copy, Answer answer) {
  const uint32_t pool[] = {0x3f000000u, 0x80000000u, 0x00000000u, 0x40000000u, 0xc0000000u, 0x00800000u,
                           0x40000001u, 0x7fc01234u, 0xff800000u, 0x00000001u, 0x807fffffu, 0x7f800000u};
  std::mt19937 random(11);
  std::uniform_int_distribution<int> pick(0, int(std::size(pool)) - 1), rare(0, 40);
  constexpr int Guard = 9;
  for (int n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 64, 71, 256, 1031}) {
    for (int round = 0; round < 12; ++round) {
      std::vector<uint32_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
      // Mostly values the clamp keeps; now and then one it would change.
      for (auto* v : {&a, &b})
        for (uint32_t& x : *v) x = rare(random) == 0 ? pool[pick(random)] : pool[size_t(pick(random)) % 6];
      std::vector<float> first, second;
      for (size_t i = 0; i < a.size(); ++i) {
        first.push_back(std::bit_cast<float>(a[i]));
        second.push_back(std::bit_cast<float>(b[i]));
      }
      std::vector<float> out1(size_t(n + Guard), 7.0f), out2(size_t(n + Guard), 7.0f);
      const auto want = answer(first.data(), second.data(), n);
      EXPECT_EQ(copy(out1.data(), out2.data(), first.data(), second.data(), n), want)
          << name << " n=" << n << " round " << round;
      for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint32_t>(out1[i]), a[i]) << name << " n=" << n << " at " << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(out2[i]), b[i]) << name << " n=" << n << " at " << i;
      }
      for (int g = 0; g < Guard; ++g) {
        ASSERT_EQ(out1[size_t(n + g)], 7.0f) << name << " n=" << n;
        ASSERT_EQ(out2[size_t(n + g)], 7.0f) << name << " n=" << n;
      }
    }
  }
  // Meeting arrays: in place, a destination a float or a vector above its
  // source, one on the other source, both destinations the same.
  for (int n : {5, 8, 40, 77}) {
    struct Layout {
      int Out1, Out2, In1, In2;
    };
    const Layout layouts[] = {{0, 200, 0, 200}, {1, 200, 0, 200}, {8, 208, 0, 200}, {0, 200, 200, 300},
                              {100, 100, 0, 200}, {0, 203, 3, 200}};
    for (const Layout& l : layouts) {
      std::vector<float> memory(400), expected;
      for (size_t i = 0; i < memory.size(); ++i) memory[i] = float(int(i % 13) - 6) * 0.25f;
      expected = memory;
      for (int i = 0; i < n; ++i) {
        expected[size_t(l.Out1 + i)] = expected[size_t(l.In1 + i)];
        expected[size_t(l.Out2 + i)] = expected[size_t(l.In2 + i)];
      }
      float* base = memory.data();
      const auto got = copy(base + l.Out1, base + l.Out2, base + l.In1, base + l.In2, n);
      EXPECT_EQ(memory, expected) << name << " n=" << n << " out at " << l.Out1 << ", " << l.Out2;
      EXPECT_EQ(got, answer(base + l.Out1, base + l.Out2, n)) << name;
    }
  }
}

// The copy with its check answers AreWithinLimit of what it copied; a bad
// limit answers false but copies all the same.
TEST(ZArrayGain, CopyAreWithinLimitCopiesEveryBitAndChecksWhatItCopied) {
  const float limit = 2.0f;
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_CopyAreWithinLimit_Float)) {
    const auto copy = [&](float* o1, float* o2, const float* a, const float* b, int n) {
      return m.fn(o1, o2, a, b, n, limit);
    };
    CheckPairCopy(m.name, copy, [&](const float* a, const float* b, int n) {
      return ZArray_AreWithinLimit_FloatPtr(a, b, n, limit);
    });
    const std::vector<float> ones(9, 1.0f);
    std::vector<float> out1(9), out2(9);
    EXPECT_FALSE(m.fn(out1.data(), out2.data(), ones.data(), ones.data(), 9, 0.0f)) << m.name;
    EXPECT_EQ(out1, ones) << m.name;
    EXPECT_EQ(out2, ones) << m.name;
  }
}

// The peak of two arrays: the largest of the bits with the sign cleared,
// whichever array and position holds it (whole vectors, a last vector read
// again, short arrays), NaN payloads above infinity; the copy gives the
// peak of what it copied.
TEST(ZArrayGain, PairPeakBitsIsTheLargestMagnitudeOfEitherArrayAlsoWithTheCopy) {
  const auto reference = [](const float* a, const float* b, int n) {
    uint32_t most = 0;
    for (int i = 0; i < n; ++i)
      most = std::max({most, std::bit_cast<uint32_t>(a[i]) & 0x7fffffffu, std::bit_cast<uint32_t>(b[i]) & 0x7fffffffu});
    return most;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float denormal = std::numeric_limits<float>::denorm_min();
  const std::vector<float> low{0.0f, -0.0f, 0.25f, -0.5f, denormal, -denormal};
  const std::vector<float> peaks{1.0f, -3.0f, -inf, inf, nan, -nan, std::bit_cast<float>(0xffc01234u)};
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_PairPeakBits_Float))
    ForEachPlacement(low, peaks, [&](const float* a, const float* b, int n, const std::string& where, float peak) {
      const uint32_t want = where.empty() ? reference(a, b, n) : std::bit_cast<uint32_t>(peak) & 0x7fffffffu;
      EXPECT_EQ(m.fn(a, b, n), want) << m.name << " n=" << n << where << " " << peak;
    });
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_CopyPairPeakBits_Float))
    CheckPairCopy(m.name, m.fn, reference);
}

// A call through each pointer runs a member and gives its result.
TEST(ZArrayGain, PointersReachAMember) {
  std::vector<float> a(50, 1.0f), b(50, 0.0f), c(50, 0.0f);
  ZArray_MultiplyAdd_FloatPtr(b.data(), a.data(), 50, 0.5f);
  ZArray_MultiplyAdd_FloatPtr(c.data(), a.data(), 50, 0.5f);
  EXPECT_EQ(b, std::vector<float>(50, 0.5f));
  EXPECT_EQ(b, c);
  EXPECT_NE(ZArray_MultiplyAdd_FloatPtr, &ZArray_MultiplyAdd_Float_Dispatch);
}

} // namespace
