#include "dsp/kernels/ZArraySplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "dsp/kernels/ZArrayTestSupport.h"
#include "support/KernelTest.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZArraySplitTests {

namespace {

// Both constants are exact in binary, so the only rounding is in the products formed with them.
constexpr float kGain = 0.625f, kWeight = 1.75f;

// Offsets of a kernel's arrays inside one buffer.
struct Layout {
  ptrdiff_t dst1, dst2, a, b;
};

using Call = std::function<void(float* buf, const Layout& o, int n, int factor)>;
using Loop = std::function<void(float* buf, const Layout& o, int n, int factor, bool fused)>;

// The kernel's argument list is pasted inside the lambda, where p, o, n and f are in scope.
// Kernels without a factor leave f unused.
#define MEMBERS(K, ...)                                                                   \
  ZBindMembers<Call>(ZRUNNABLE_MEMBERS(K), [](auto fn) -> Call {                                        \
    return [fn](float* p, const Layout& o, int n, [[maybe_unused]] int f) { fn(__VA_ARGS__); }; \
  })

struct Case {
  const char* name;
  std::vector<ZKernelMember<Call>> members;
  Loop loop; // the ascending element loop, in float
  // unpad marks the strided kernels: the factor varies and the source is longer than the output.
  bool unpad = false;
};

// Array lengths: destinations n (Split: n / 2), sources n (Split: n, Unpad:
// (n - 1) * factor + 1).
std::vector<Case> Cases() {
  return {
      {"Split", MEMBERS(ZArray_Split_Float, p + o.dst1, p + o.dst2, p + o.a, n),
       [](float* p, const Layout& o, int n, int, bool) {
         for (ptrdiff_t k = 0; k < n / 2; ++k) {
           p[o.dst1 + k] = p[o.a + 2 * k];
           p[o.dst2 + k] = p[o.a + 2 * k + 1];
         }
       }},
      {"Unpad", MEMBERS(ZArray_Unpad_Float, p + o.dst1, p + o.a, n, f),
       [](float* p, const Layout& o, int n, int f, bool) {
         for (ptrdiff_t i = 0; i < n; ++i) p[o.dst1 + i] = p[o.a + i * f];
       },
       true},
      {"UnpadAdd", MEMBERS(ZArray_UnpadAdd_Float, p + o.dst1, p + o.a, n, f),
       [](float* p, const Layout& o, int n, int f, bool) {
         for (ptrdiff_t i = 0; i < n; ++i) p[o.dst1 + i] = p[o.dst1 + i] + p[o.a + i * f];
       },
       true},
      {"Multiply2Dst", MEMBERS(ZArray_Multiply2Dst_Float, p + o.dst1, p + o.dst2, p + o.a, n, kGain),
       [](float* p, const Layout& o, int n, int, bool) {
         for (ptrdiff_t i = 0; i < n; ++i) {
           const float v = p[o.a + i] * kGain;
           p[o.dst2 + i] = v;
           p[o.dst1 + i] = v;
         }
       }},
      {"Multiply2DstAdd", MEMBERS(ZArray_Multiply2DstAdd_Float, p + o.dst1, p + o.dst2, p + o.a, n, kGain),
       [](float* p, const Layout& o, int n, int, bool) {
         for (ptrdiff_t i = 0; i < n; ++i) {
           const float v = p[o.a + i] * kGain;
           p[o.dst1 + i] = p[o.dst1 + i] + v;
           p[o.dst2 + i] = p[o.dst2 + i] + v;
         }
       }},
      {"MultiplyArrays2Dst", MEMBERS(ZArray_MultiplyArrays2Dst_Float, p + o.dst1, p + o.dst2, p + o.a, p + o.b, n),
       [](float* p, const Layout& o, int n, int, bool) {
         for (ptrdiff_t i = 0; i < n; ++i) {
           const float v = p[o.a + i] * p[o.b + i];
           p[o.dst2 + i] = v;
           p[o.dst1 + i] = v;
         }
       }},
      {"MultiplyArrays2DstAdd",
       MEMBERS(ZArray_MultiplyArrays2DstAdd_Float, p + o.dst1, p + o.dst2, p + o.a, p + o.b, n),
       [](float* p, const Layout& o, int n, int, bool) {
         for (ptrdiff_t i = 0; i < n; ++i) {
           const float v = p[o.a + i] * p[o.b + i];
           p[o.dst1 + i] = p[o.dst1 + i] + v;
           p[o.dst2 + i] = p[o.dst2 + i] + v;
         }
       }},
      {"MultiplyArraysMul", MEMBERS(ZArray_MultiplyArraysMul_Float, p + o.dst1, p + o.a, p + o.b, n, kWeight),
       [](float* p, const Layout& o, int n, int, bool) {
         for (ptrdiff_t i = 0; i < n; ++i) p[o.dst1 + i] = (p[o.a + i] * kWeight) * p[o.b + i];
       }},
      {"MultiplyArraysMulAdd", MEMBERS(ZArray_MultiplyArraysMulAdd_Float, p + o.dst1, p + o.a, p + o.b, n, kWeight),
       [](float* p, const Layout& o, int n, int, bool fused) {
         for (ptrdiff_t i = 0; i < n; ++i) {
           const float d = p[o.dst1 + i], wa = p[o.a + i] * kWeight, b = p[o.b + i];
           p[o.dst1 + i] = fused ? std::fma(wa, b, d) : d + wa * b;
         }
       }},
      // Pairs of floats: n / 2 complex values, an odd last float untouched.
      {"MultiplyComplex", MEMBERS(ZArray_MultiplyComplex_Float, p + o.dst1, p + o.a, p + o.b, n / 2),
       [](float* p, const Layout& o, int n, int, bool) {
         for (ptrdiff_t k = 0; k < n / 2; ++k) {
           const float ar = p[o.a + 2 * k], ai = p[o.a + 2 * k + 1], br = p[o.b + 2 * k], bi = p[o.b + 2 * k + 1];
           p[o.dst1 + 2 * k] = ar * br - ai * bi;
           p[o.dst1 + 2 * k + 1] = ar * bi + ai * br;
         }
       }},
  };
}
#undef MEMBERS

// The arrays anywhere in one buffer: apart, identical, overlapping by any
// distance either way, aligned or not. Every member must give the ascending
// loop's result and touch nothing else. The reference is the same for all
// builds except the fused weighted add, so the builds agree bit for bit.
TEST(ZArraySplit, EveryMemberGivesTheAscendingLoopForAnyLayout) {
  std::mt19937 rng(4321);
  const int factors[] = {1, 2, 3, 4, 8, 16, 5, 256};
  for (const Case& c : Cases()) {
    for (const auto& m : c.members) {
      for (int trial = 0; trial < 400; ++trial) {
        const auto& sizes = ZKernelTestSizes();
        // The first trials use the shared sizes, the next three use negative counts, and the rest
        // use random sizes from 0 to 200.
        const int n = trial < int(sizes.size()) ? sizes[trial]
                      : trial < int(sizes.size()) + 3 ? -trial
                                                      : std::uniform_int_distribution<int>(0, 200)(rng);
        const int factor = c.unpad ? factors[trial % 8] : 1;
        // The unpad source length is (n - 1)·factor + 1: n = 4 with factor 3 reads 10 elements.
        // Negative n gives length 0.
        const ptrdiff_t len = std::max(n, 0), srcLen = c.unpad && n > 0 ? (n - 1) * ptrdiff_t(factor) + 1 : len;
        const ptrdiff_t span = 2 * srcLen + 40;

        // dst1, dst2, a, b (as far as the kernel uses them): each anywhere,
        // or on top of or near an earlier one.
        std::vector<ptrdiff_t> offsets;
        for (int k = 0; k < 4; ++k) {
          ptrdiff_t off = std::uniform_int_distribution<ptrdiff_t>(0, span)(rng);
          const int mode = std::uniform_int_distribution<int>(0, 3)(rng);
          // Mode 0 places this array on an earlier one, and mode 1 places it within 40 elements of
          // one. Modes 2 and 3 leave it anywhere within the span.
          if (k > 0 && mode == 0) off = offsets[std::uniform_int_distribution<int>(0, k - 1)(rng)];
          if (k > 0 && mode == 1)
            off = offsets[std::uniform_int_distribution<int>(0, k - 1)(rng)] +
                  std::uniform_int_distribution<ptrdiff_t>(-40, 40)(rng);
          offsets.push_back(std::max<ptrdiff_t>(off, 0));
        }
        // The 64 added before each array, and the 200 extra at the end, keep every range inside
        // the buffer even at the largest offset of span + 104.
        const Layout o{offsets[0] + 64, offsets[1] + 64, offsets[2] + 64, offsets[3] + 64};

        std::vector<float> buf = ZRandomVector<float>(rng, span + 2 * srcLen + 200, -2.0, 2.0), ref = buf;
        m.fn(buf.data(), o, n, factor);
        c.loop(ref.data(), o, n, factor, m.name != "Default");
        // The whole buffer is compared, so a write outside the arrays fails just as a wrong result
        // does.
        ASSERT_TRUE(ZSameBuffer(buf, ref)) << c.name << " " << m.name << " n=" << n << " factor=" << factor
                                        << " dst1=" << o.dst1 << " dst2=" << o.dst2 << " a=" << o.a
                                        << " b=" << o.b;
      }
    }
  }
}

// Splits of each count with the destinations `offsets` floats and the source
// `srcOffsets` floats past a 64-byte boundary, as on each processor whose
// loads differ: every pair lands where the ascending loop puts it, nothing
// else is written.
void ExpectSplitsGiveTheAscendingLoop(const std::vector<int>& counts, const std::vector<int>& offsets,
                                      const std::vector<int>& srcOffsets, unsigned seed) {
  const int maxPairs = *std::max_element(counts.begin(), counts.end()) / 2, stride = maxPairs + 48;
  std::mt19937 rng(seed);
  const auto values = ZRandomVector<float>(rng, 2 * size_t(maxPairs) + 64, -2.0, 2.0);
  std::vector<float> sourceStorage(2 * size_t(maxPairs) + 128);
  float* const sourceBase =
      reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(sourceStorage.data()) + 63) & ~uintptr_t(63));
  std::copy(values.begin(), values.end(), sourceBase);
  std::vector<float> storage(2 * size_t(stride) + 64);
  float* const base = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t(63));
  ZForEachProcessor([&](const char* processor) {
    for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Split_Float)) {
      for (int count : counts) {
        for (int offset : offsets) {
          for (int srcOffset : srcOffsets) {
            std::fill(storage.begin(), storage.end(), -7.0f);
            float* dst1 = base + offset;
            float* dst2 = base + stride + offset;
            const float* src = sourceBase + srcOffset;
            m.fn(dst1, dst2, src, count);
            const int pairs = count / 2;
            const auto where = [&] {
              return m.name + " (" + processor + ") count=" + std::to_string(count) + " offset=" +
                     std::to_string(offset) + " srcOffset=" + std::to_string(srcOffset);
            };
            for (int k = 0; k < pairs; ++k) {
              ASSERT_EQ(std::memcmp(&dst1[k], &src[2 * k], sizeof(float)), 0) << where() << " k=" << k;
              ASSERT_EQ(std::memcmp(&dst2[k], &src[2 * k + 1], sizeof(float)), 0) << where() << " k=" << k;
            }
            ASSERT_EQ(dst1[pairs], -7.0f) << where();
            ASSERT_EQ(dst2[pairs], -7.0f) << where();
            if (offset > 0) {
              ASSERT_EQ(dst1[-1], -7.0f) << where();
            }
          }
        }
      }
    }
  });
}

// The destinations 0..7 floats past a boundary (so every length of the
// element-wise head before the aligned stores), the source 0, 12, 16, 32 and
// 48 bytes past one (so its blocks meet every place in a cache line), and
// counts on both sides of the one where the head begins, of the one where the
// hints for the lines written begin and of the one where the long arrays'
// loads take over, with every kind of end after the blocks that follow a
// 16-byte head.
TEST(ZArraySplit, SplitAtEveryAlignmentGivesTheAscendingLoop) {
  ExpectSplitsGiveTheAscendingLoop({2, 15, 16, 17, 31, 32, 33, 126, 127, 128, 129, 130, 135, 160, 161, 254, 256, 257,
                                    276, 280, 294, 301, 1200, 4094, 4096, 4130, 32766, 32768, 32800},
                                   {0, 1, 2, 3, 4, 5, 6, 7}, {0, 3, 4, 8, 12}, 77);
}

// Long splits take their own loop on some processors (destinations of
// 131072 floats on Zen 5): around that count, on and off the boundaries.
TEST(ZArraySplit, LongSplitsGiveTheAscendingLoop) {
  ExpectSplitsGiveTheAscendingLoop({262142, 262144, 262146, 262176}, {0, 1, 4}, {0, 4}, 78);
}

// Factor 2 with the source 0..7 floats past a 64-byte boundary (every length
// of the element-wise head before the aligned loads, and none at odd float
// offsets), the destination at three offsets, counts on both sides of the
// one where the head begins: the ascending loop's result, nothing else
// written.
TEST(ZArraySplit, UnpadByTwoAtEverySourceAlignmentGivesTheAscendingLoop) {
  std::mt19937 rng(29);
  std::vector<float> source(2 * 1300 + 64), storage(1300 + 64);
  const auto values = ZRandomVector<float>(rng, source.size(), -2.0, 2.0);
  std::copy(values.begin(), values.end(), source.begin());
  const auto aligned = [](std::vector<float>& v) {
    return reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(v.data()) + 63) & ~uintptr_t(63));
  };
  const float* const srcBase = aligned(source);
  float* const dstBase = aligned(storage);
  const auto unpad = ZRUNNABLE_MEMBERS(ZArray_Unpad_Float), unpadAdd = ZRUNNABLE_MEMBERS(ZArray_UnpadAdd_Float);
  for (size_t k = 0; k < unpad.size(); ++k) {
    for (const bool adding : {false, true}) {
      const auto fn = adding ? unpadAdd[k].fn : unpad[k].fn;
      for (int count : {15, 64, 127, 128, 129, 131, 200, 1200}) {
        for (int srcOffset = 0; srcOffset < 8; ++srcOffset) {
          for (int dstOffset : {0, 3, 4}) {
            std::fill(storage.begin(), storage.end(), 0.25f);
            float* dst = dstBase + dstOffset;
            const float* src = srcBase + srcOffset;
            fn(dst, src, count, 2);
            for (int i = 0; i < count; ++i) {
              const float want = adding ? 0.25f + src[2 * i] : src[2 * i];
              ASSERT_EQ(std::memcmp(&dst[i], &want, sizeof(float)), 0)
                  << unpad[k].name << (adding ? " add" : "") << " count=" << count << " src+" << srcOffset
                  << " dst+" << dstOffset << " i=" << i;
            }
            ASSERT_EQ(dst[count], 0.25f) << unpad[k].name << " count=" << count;
            if (dstOffset > 0) {
              ASSERT_EQ(dst[-1], 0.25f) << unpad[k].name << " count=" << count;
            }
          }
        }
      }
    }
  }
}

// Factor 2 on long arrays: every destination offset of a vector, sources at
// even and odd float offsets, each source exactly 2n - 1 floats (the
// sanitizer reports any read beyond it), nothing written past either end.
TEST(ZArraySplit, LongUnpadByTwoAtEveryDestinationAlignmentGivesTheAscendingLoop) {
  std::mt19937 rng(31);
  const auto unpad = ZRUNNABLE_MEMBERS(ZArray_Unpad_Float), unpadAdd = ZRUNNABLE_MEMBERS(ZArray_UnpadAdd_Float);
  for (int count : {16384, 16391}) {
    const auto values = ZRandomVector<float>(rng, size_t(2 * count + 8), -2.0, 2.0);
    for (int srcOffset : {0, 1, 4}) {
      const std::vector<float> src(values.begin() + srcOffset, values.begin() + srcOffset + 2 * count - 1);
      std::vector<float> storage(size_t(count) + 80);
      float* const dstBase =
          reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t(63));
      for (size_t k = 0; k < unpad.size(); ++k) {
        for (const bool adding : {false, true}) {
          for (int dstOffset = 1; dstOffset <= 8; ++dstOffset) {
            std::fill(storage.begin(), storage.end(), 0.25f);
            float* dst = dstBase + dstOffset;
            (adding ? unpadAdd[k].fn : unpad[k].fn)(dst, src.data(), count, 2);
            for (int i = 0; i < count; ++i) {
              const float want = adding ? 0.25f + src[2 * size_t(i)] : src[2 * size_t(i)];
              ASSERT_EQ(std::memcmp(&dst[i], &want, sizeof(float)), 0)
                  << unpad[k].name << (adding ? " add" : "") << " count=" << count << " src+" << srcOffset
                  << " dst+" << dstOffset << " i=" << i;
            }
            ASSERT_EQ(dst[-1], 0.25f) << unpad[k].name << " count=" << count << " dst+" << dstOffset;
            ASSERT_EQ(dst[count], 0.25f) << unpad[k].name << " count=" << count << " dst+" << dstOffset;
          }
        }
      }
    }
  }
}

// Factor 2 written in straight lines at both ends (a first vector before
// the source's boundary, the last vectors ending at the end): every count
// from one block up past a few, with each source exactly 2n - 1 floats at
// every float offset of a vector (the sanitizer reports any read beyond
// it), every destination offset, nothing written past either end.
TEST(ZArraySplit, UnpadByTwoEndsGiveTheAscendingLoopAndReadNoFurther) {
  std::mt19937 rng(37);
  const auto unpad = ZRUNNABLE_MEMBERS(ZArray_Unpad_Float);
  std::vector<int> counts;
  for (int n = 30; n <= 200; ++n) counts.push_back(n);
  for (int n : {255, 256, 257, 1000, 1024, 1031}) counts.push_back(n);
  for (int count : counts) {
    const auto values = ZRandomVector<float>(rng, size_t(2 * count + 8), -2.0, 2.0);
    for (int srcOffset = 0; srcOffset < 8; ++srcOffset) {
      // The source's own allocation ends at its last sample.
      std::vector<float> storageSrc(size_t(srcOffset) + 2 * size_t(count) - 1);
      std::copy(values.begin(), values.begin() + ptrdiff_t(storageSrc.size()), storageSrc.begin());
      const float* src = storageSrc.data() + srcOffset;
      std::vector<float> storage(size_t(count) + 32);
      for (int dstOffset = 0; dstOffset < 8; ++dstOffset) {
        for (const auto& m : unpad) {
          std::fill(storage.begin(), storage.end(), 0.25f);
          float* dst = storage.data() + 8 + dstOffset;
          m.fn(dst, src, count, 2);
          for (int i = 0; i < count; ++i)
            ASSERT_EQ(std::memcmp(&dst[i], &src[2 * size_t(i)], sizeof(float)), 0)
                << m.name << " count=" << count << " src+" << srcOffset << " dst+" << dstOffset << " i=" << i;
          ASSERT_EQ(dst[-1], 0.25f) << m.name << " count=" << count << " dst+" << dstOffset;
          ASSERT_EQ(dst[count], 0.25f) << m.name << " count=" << count << " dst+" << dstOffset;
        }
      }
    }
  }
}

// Every factor from 1 to 300 with a source of exactly (n - 1) * factor + 1
// elements: the sanitizer reports any read beyond it.
TEST(ZArraySplit, UnpadReadsOnlyTheSamplesItKeeps) {
  using Fn = void (*)(float*, const float*, int, int);
  const auto unpad = ZRUNNABLE_MEMBERS(ZArray_Unpad_Float), unpadAdd = ZRUNNABLE_MEMBERS(ZArray_UnpadAdd_Float);
  for (size_t k = 0; k < unpad.size(); ++k) {
    for (int factor = 1; factor <= 300; ++factor) {
      for (int n : {1, 7, 9, 33, 65, 100}) {
        const size_t srcLen = size_t(n - 1) * factor + 1;
        // The data starts at element 1, so the last kept sample is the vector's final element.
        std::vector<float> src(srcLen + 1); // offset by one element: unaligned, still ending at the limit
        // Starting at -1 makes src[1 + i·f] equal i·f, so output i must be i·factor, plus 0.5 when
        // adding.
        std::iota(src.begin(), src.end(), -1.0f);
        for (Fn fn : {unpad[k].fn, unpadAdd[k].fn}) {
          const bool adding = fn == unpadAdd[k].fn;
          std::vector<float> dst(n, 0.5f);
          fn(dst.data(), src.data() + 1, n, factor);
          for (int i = 0; i < n; ++i)
            ASSERT_EQ(dst[i], float(i) * factor + (adding ? 0.5f : 0.0f))
                << unpad[k].name << (adding ? " add" : "") << " factor=" << factor << " n=" << n << " i=" << i;
        }
      }
    }
  }
}

TEST(ZArraySplit, Examples) {
  {
    const std::vector<float> src{1, 2, 3, 4, 5};
    std::vector<float> l(3, -1.0f), r(3, -1.0f);
    // Five samples give two pairs; the fifth is dropped and the third outputs keep -1.
    ZArray_Split_FloatPtr(l.data(), r.data(), src.data(), 5);
    EXPECT_EQ(l, (std::vector<float>{1, 3, -1}));
    EXPECT_EQ(r, (std::vector<float>{2, 4, -1}));
    // A count of 1 gives no pairs, so nothing changes.
    ZArray_Split_FloatPtr(l.data(), r.data(), src.data(), 1);
    EXPECT_EQ(l, (std::vector<float>{1, 3, -1}));
  }
  {
    std::vector<float> src(10), out(4);
    std::iota(src.begin(), src.end(), 0.0f);
    ZArray_Unpad_FloatPtr(out.data(), src.data(), 4, 2);
    EXPECT_EQ(out, (std::vector<float>{0, 2, 4, 6}));
    ZArray_Unpad_FloatPtr(out.data(), src.data(), 4, 3);
    EXPECT_EQ(out, (std::vector<float>{0, 3, 6, 9}));
    ZArray_Unpad_FloatPtr(out.data(), src.data() + 1, 3, 1);
    // Only three outputs are written; out[3] keeps the 9 from the previous call.
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 9}));
    std::vector<float> acc{1, 1, 1};
    ZArray_UnpadAdd_FloatPtr(acc.data(), src.data() + 1, 3, 1);
    EXPECT_EQ(acc, (std::vector<float>{2, 3, 4}));
  }
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Multiply2Dst_Float)) {
    std::vector<float> src(50), d1(50), d2(50), half(50);
    std::iota(src.begin(), src.end(), 1.0f);
    for (int i = 0; i < 50; ++i) half[i] = src[i] * 0.5f;
    m.fn(d1.data(), d2.data(), src.data(), 50, 0.5f);
    EXPECT_EQ(d1, half) << m.name;
    EXPECT_EQ(d2, half) << m.name;
    // With both destinations the same array, the single stored value must still be the product.
    m.fn(d1.data(), d1.data(), src.data(), 50, 0.5f);
    EXPECT_EQ(d1, half) << m.name;
  }
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_Multiply2DstAdd_Float)) {
    std::vector<float> src(50, 2.0f), d(50, 1.0f);
    m.fn(d.data(), d.data(), src.data(), 50, 0.5f); // the product is added twice
    EXPECT_EQ(d, std::vector<float>(50, 3.0f)) << m.name;
  }
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_MultiplyArraysMul_Float)) {
    std::mt19937 rng(3);
    const auto a = ZRandomVector<float>(rng, 70);
    std::vector<float> out(70);
    // The same array serves as both sources, so the kernel must accept aliased inputs.
    m.fn(out.data(), a.data(), a.data(), 70, 0.25f); // the detector's weighted square
    for (int i = 0; i < 70; ++i) ASSERT_EQ(out[i], (a[i] * 0.25f) * a[i]) << m.name;
  }
}

// The weighted add rounds once in the AVX2 builds: within one rounding of
// the portable result, and both close to the formula in double.
TEST(ZArraySplit, WeightedAddAgreesAcrossBuilds) {
  std::mt19937 rng(8);
  const int n = 1000;
  const auto a = ZRandomVector<float>(rng, n), b = ZRandomVector<float>(rng, n), d0 = ZRandomVector<float>(rng, n);
  std::vector<float> portable = d0;
  ZArray_MultiplyArraysMulAdd_Float_Default(portable.data(), a.data(), b.data(), n, kWeight);
  for (const auto& m : ZRUNNABLE_MEMBERS(ZArray_MultiplyArraysMulAdd_Float)) {
    std::vector<float> got = d0;
    m.fn(got.data(), a.data(), b.data(), n, kWeight);
    for (int i = 0; i < n; ++i) {
      // The exact value in double is the reference, and scale makes both tolerances relative to
      // the sizes of the terms.
      const double exact = double(d0[i]) + double(a[i]) * kWeight * double(b[i]);
      const double scale = std::fabs(d0[i]) + std::fabs(a[i] * kWeight * b[i]);
      ASSERT_NEAR(got[i], exact, 3e-7 * scale + 1e-30) << m.name << " i=" << i;
      ASSERT_NEAR(got[i], portable[i], 2.5e-7 * scale + 1e-30) << m.name << " i=" << i;
    }
  }
}

} // namespace

}  // namespace ZArraySplitTests

// Around the counts from which the 8-lane members load their sources in
// halves (the weighted product on AMD's family 26 whole loads up to the
// count where it asks ahead) or ask ahead (the two-destination product on
// AMD's family 26), at offsets that give them an element-wise head, none or
// a 16-byte piece, as on each processor whose loads differ.
TEST(ZArraySplit, LongProductsAgreeWithSingleElementsToTheBit) {
  struct Case {
    const char* name;
    std::vector<ZKernelMember<ZArrayPairCall>> members;
    std::vector<int> counts;
  };
  const auto twoDst = [](auto fn) {
    return [fn](float* d1, float* d2, const float* s1, const float* s2, int n) { fn(d1, d2, s1, s2, n); };
  };
  const auto mul = [](auto fn) {
    return [fn](float* d1, float*, const float* s1, const float* s2, int n) { fn(d1, s1, s2, n, 0.75f); };
  };
  const auto gain = [](auto fn) {
    return [fn](float* d1, float* d2, const float* s1, const float*, int n) { fn(d1, d2, s1, n, 0.75f); };
  };
  const Case cases[] = {
      {"MultiplyArrays2Dst", ZBindMembers<ZArrayPairCall>(ZRUNNABLE_MEMBERS(ZArray_MultiplyArrays2Dst_Float), twoDst),
       {4095, 4096, 4101}},
      {"MultiplyArraysMul", ZBindMembers<ZArrayPairCall>(ZRUNNABLE_MEMBERS(ZArray_MultiplyArraysMul_Float), mul),
       {32767, 32768, 32773, 131071, 131072}},
      {"Multiply2Dst", ZBindMembers<ZArrayPairCall>(ZRUNNABLE_MEMBERS(ZArray_Multiply2Dst_Float), gain),
       {131071, 131072, 131077}}};
  ZForEachProcessor([&](const char* processor) {
    for (const Case& c : cases)
      for (const auto& m : c.members)
        for (int n : c.counts)
          for (int offset : {0, 1, 4})
            EXPECT_TRUE(ZAgreesWithSingleElements(m.fn, n, offset)) << c.name << " " << m.name << " (" << processor << ")";
  });
}

// The two-destination members start and end on pieces chosen by the first
// destination's offset in a vector and the count (a 16-byte piece at half a
// vector; below four blocks overlapping vectors at other offsets, from four
// blocks single elements): every offset, counts on both sides of four
// blocks, with and without a tail past the last whole vector.
TEST(ZArraySplit, TwoDestinationKernelsAgreeWithSingleElementsAtEveryOffset) {
  struct Case {
    const char* name;
    std::vector<ZKernelMember<ZArrayPairCall>> members;
  };
  const auto products = [](auto fn) {
    return [fn](float* d1, float* d2, const float* s1, const float* s2, int n) { fn(d1, d2, s1, s2, n); };
  };
  const auto gains = [](auto fn) {
    return [fn](float* d1, float* d2, const float* s1, const float*, int n) { fn(d1, d2, s1, n, 0.75f); };
  };
  const Case cases[] = {
      {"MultiplyArrays2Dst", ZBindMembers<ZArrayPairCall>(ZRUNNABLE_MEMBERS(ZArray_MultiplyArrays2Dst_Float), products)},
      {"Multiply2Dst", ZBindMembers<ZArrayPairCall>(ZRUNNABLE_MEMBERS(ZArray_Multiply2Dst_Float), gains)}};
  for (const Case& c : cases)
    for (const auto& m : c.members)
      for (int n : {16, 17, 19, 20, 23, 24, 64, 67, 100, 127, 128, 131, 256, 259})
        for (int offset = 0; offset < 8; ++offset)
          EXPECT_TRUE(ZAgreesWithSingleElements(m.fn, n, offset)) << c.name << " " << m.name;
}
