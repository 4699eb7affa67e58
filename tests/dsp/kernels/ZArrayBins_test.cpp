#include "dsp/kernels/ZArrayBins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "support/KernelTest.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZArrayBinsTests {

namespace {

// One kernel as a uniform call over a destination and three sources (a
// kernel with fewer ignores the last ones); count is the kernel's own.
using Call = std::function<void(float* dst, const float* a, const float* b, const float* c, int count)>;

struct Case {
  const char* name;
  std::vector<ZKernelMember<Call>> members;
  Call formula;
  int floatsPerCount;  // destination floats a count (2 for the pair kernels)
  int sourceArg;       // which source the in-place run puts the destination on (0 = a)
};

template <class F, class Adapt>
std::vector<ZKernelMember<Call>> Bind(std::vector<ZKernelMember<F>> members, Adapt adapt) {
  std::vector<ZKernelMember<Call>> out;
  for (auto& m : members) out.push_back({m.name, adapt(m.fn)});
  return out;
}

std::vector<Case> Cases() {
  return {
      {"Multiply",
       Bind(ZRUNNABLE_MEMBERS(ZArray_Multiply_Float),
            [](auto fn) -> Call { return [fn](float* d, const float* a, const float* b, const float*, int n) { fn(d, a, b, n); }; }),
       [](float* d, const float* a, const float* b, const float*, int n) {
         for (int i = 0; i < n; ++i) d[i] = a[i] * b[i];
       },
       1, 0},
      {"MultiplyAccumulate",
       Bind(ZRUNNABLE_MEMBERS(ZArray_MultiplyAccumulate_Float),
            [](auto fn) -> Call { return [fn](float* d, const float* a, const float* b, const float*, int n) { fn(d, a, b, n); }; }),
       [](float* d, const float* a, const float* b, const float*, int n) {
         for (int i = 0; i < n; ++i) {
           const float p = a[i] * b[i];
           d[i] = d[i] + p;
         }
       },
       1, -1},
      {"ScaleBins",
       Bind(ZRUNNABLE_MEMBERS(ZArray_ScaleBins_Complex),
            [](auto fn) -> Call { return [fn](float* d, const float* a, const float* b, const float*, int n) { fn(d, a, b, n); }; }),
       [](float* d, const float* src, const float* gains, const float*, int n) {
         for (int k = 0; k < n; ++k)
           for (int j = 0; j < 2; ++j) d[2 * k + j] = gains[k] * src[2 * k + j];
       },
       2, 0},
      {"FeedBins",
       Bind(ZRUNNABLE_MEMBERS(ZArray_FeedBins_Complex),
            [](auto fn) -> Call { return [fn](float* d, const float* a, const float* b, const float* c, int n) { fn(d, a, b, c, n); }; }),
       [](float* d, const float* wet, const float* in, const float* gains, int n) {
         for (int k = 0; k < n; ++k)
           for (int j = 0; j < 2; ++j) {
             const float p = gains[k] * wet[2 * k + j];
             d[2 * k + j] = p + in[2 * k + j];
           }
       },
       2, 0},
  };
}

// The same bits, or NaN in both (a NaN's payload and sign are not kept).
::testing::AssertionResult Same(const std::vector<float>& got, const std::vector<float>& want) {
  for (size_t i = 0; i < got.size(); ++i) {
    if (std::memcmp(&got[i], &want[i], sizeof(float)) == 0) continue;
    if (std::isnan(got[i]) && std::isnan(want[i])) continue;
    return ::testing::AssertionFailure() << "float " << i << ": " << got[i] << " vs " << want[i];
  }
  return ::testing::AssertionSuccess();
}

// Every member against the formula over count, the arrays `offset` floats
// into their storage, with a guard after the destination; then in place
// where the kernel allows a source to be the destination.
void Check(const Case& c, const std::vector<float>* values, int count, int offset) {
  const size_t floats = size_t(count) * size_t(c.floatsPerCount) + 4;
  std::vector<float> want(values[0].begin(), values[0].begin() + std::ptrdiff_t(floats));
  c.formula(want.data(), values[1].data() + offset, values[2].data() + offset, values[3].data() + offset, count);
  for (const auto& m : c.members) {
    std::vector<float> got(values[0].begin(), values[0].begin() + std::ptrdiff_t(floats));
    m.fn(got.data(), values[1].data() + offset, values[2].data() + offset, values[3].data() + offset, count);
    ASSERT_TRUE(Same(got, want)) << c.name << " " << m.name << " count=" << count << " offset=" << offset;
    if (c.sourceArg < 0) continue;
    // In place: the destination holds the first source.
    std::vector<float> in(values[1].begin() + offset, values[1].begin() + offset + std::ptrdiff_t(floats));
    std::vector<float> inWant = in;
    c.formula(inWant.data(), in.data(), values[2].data() + offset, values[3].data() + offset, count);
    m.fn(in.data(), in.data(), values[2].data() + offset, values[3].data() + offset, count);
    ASSERT_TRUE(Same(in, inWant)) << c.name << " " << m.name << " in place, count=" << count;
  }
}

}  // namespace

TEST(ZArrayBins, EveryMemberGivesTheFormulasBits) {
  std::mt19937 rng(3);
  for (const Case& c : Cases())
    for (int count : ZKernelTestSizes())
      for (int offset : {0, 1, 3}) {
        std::vector<float> values[4];
        for (auto& v : values) v = ZRandomVector<float>(rng, size_t(2 * count + 16), -3.0, 3.0);
        Check(c, values, count, offset);
      }
}

TEST(ZArrayBins, EdgeValuesGiveTheFormulasResults) {
  // Signed zeros, subnormals, products that overflow or underflow,
  // infinities (0 x inf is NaN) and NaN, spread so each lane meets each.
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {0.0f, -0.0f, 1e-45f, -1e-38f, 3e38f, -2e20f, 1e-30f, inf, -inf,
                            std::numeric_limits<float>::quiet_NaN(), 1.0f, -0.5f, 7.0f};
  constexpr size_t n = sizeof specials / sizeof specials[0];
  for (const Case& c : Cases())
    for (int count : {1, 7, 8, 9, 16, 17, 33, 64}) {
      std::vector<float> values[4];
      for (size_t t = 0; t < 4; ++t) {
        values[t].resize(size_t(2 * count + 16));
        for (size_t i = 0; i < values[t].size(); ++i) values[t][i] = specials[(i * (2 * t + 3) + t) % n];
      }
      Check(c, values, count, 0);
    }
}

TEST(ZArrayBins, PeakFlagsAreTheFormulasEverywhere) {
  // Random levels with ties (a plateau is no peak), NaN and infinities
  // among them, at every size and a few offsets, two guard bytes after.
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.0f, -0.0f, 1e-45f};
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> level(0, 7), pick(0, 15);
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_PeakFlags_Float))
    for (int count : ZKernelTestSizes())
      for (int offset : {2, 3, 5}) {
        std::vector<float> s(size_t(count + offset + 2));
        for (float& v : s) {
          const int p = pick(rng);
          v = p < 6 ? specials[p] : float(level(rng));
        }
        const float* from = s.data() + offset;
        std::vector<unsigned char> want(size_t(count) + 2, 0xA5), got = want;
        for (int j = 0; j < count; ++j)
          want[size_t(j)] = (from[j - 1] < from[j] && from[j] > from[j + 1] && from[j] > from[j - 2] &&
                             from[j] > from[j + 2])
                                ? 1
                                : 0;
        m.fn(got.data(), from, count);
        ASSERT_EQ(got, want) << m.name << " count=" << count << " offset=" << offset;
      }
}

}  // namespace ZArrayBinsTests
