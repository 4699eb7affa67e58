#pragma once
// Lane operations of the float array kernels for the build being compiled,
// so that one kernel body serves the portable build (SSE3, 4 lanes) and the
// AVX2 builds (8 lanes). Only for build sources, after ZKernelBuild.h.
//
// Every operation has a float and a vector overload with the same rounding,
// so a body written once over `T` gives the same value per element on its
// vector path and its scalar path. `Fused(a, b, c)` is a * b + c: one
// rounding in the AVX2 builds, a multiply then an add in the portable build.
//
// Everything has internal linkage: an AVX2-compiled copy must never be what
// the portable build links to.
#ifndef ZK
#error "include dsp/kernels/ZKernelBuild.h first"
#endif

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include "dsp/kernels/ZArrayPairs.h"

namespace {

#if defined(ZKERNEL_BUILD_DEFAULT)

using ZV = __m128;
constexpr int kLanes = 4;
constexpr int kBlockVectors = 2; // a block of 8 floats

inline ZV Load(const float* p) { return _mm_loadu_ps(p); }
inline ZV LoadHalves(const float* p) { return _mm_loadu_ps(p); }
inline void Store(float* p, ZV v) { _mm_storeu_ps(p, v); }
inline ZV Set1(float v) { return _mm_set1_ps(v); }
inline ZV Add(ZV a, ZV b) { return _mm_add_ps(a, b); }
inline ZV Sub(ZV a, ZV b) { return _mm_sub_ps(a, b); }
inline ZV Mul(ZV a, ZV b) { return _mm_mul_ps(a, b); }
// a < b ? a : b and a > b ? a : b, as the scalar forms below.
inline ZV Min(ZV a, ZV b) { return _mm_min_ps(a, b); }
inline ZV Max(ZV a, ZV b) { return _mm_max_ps(a, b); }
inline ZV Neg(ZV a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
inline ZV ZeroNaN(ZV a) { return _mm_and_ps(a, _mm_cmpord_ps(a, a)); }  // NaN lanes +0
inline ZV Fused(ZV a, ZV b, ZV c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
inline float Fused(float a, float b, float c) { return a * b + c; }
inline float Floor(float x) { return floorf(x); }

// No rounding instruction below SSE4.1: the C library floors each lane.
inline ZV Floor(ZV x) {
  alignas(16) float t[4];
  _mm_store_ps(t, x);
  for (float& v : t) v = floorf(v);
  return _mm_load_ps(t);
}

inline double RampValue(double start, double step, ptrdiff_t i) { return start + static_cast<double>(i) * step; }

// Lanes i .. i + 3 of start + i * step, formed in double, rounded to float.
inline ZV RampLanes(double start, double step, ptrdiff_t i) {
  const __m128d s = _mm_set1_pd(start), d = _mm_set1_pd(step), base = _mm_set1_pd(static_cast<double>(i));
  const __m128d g0 = _mm_add_pd(s, _mm_mul_pd(_mm_add_pd(base, _mm_set_pd(1.0, 0.0)), d));
  const __m128d g1 = _mm_add_pd(s, _mm_mul_pd(_mm_add_pd(base, _mm_set_pd(3.0, 2.0)), d));
  return _mm_movelh_ps(_mm_cvtpd_ps(g0), _mm_cvtpd_ps(g1));
}

// Elements 0, 2, 4, 6 and 1, 3, 5, 7 of the eight floats a, b.
inline ZV Evens(ZV a, ZV b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
inline ZV Odds(ZV a, ZV b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)); }

// Over interleaved complex pairs (the rest in ZArrayPairs.h): the real
// lanes negated.
inline ZV NegateReals(ZV v) { return _mm_xor_ps(v, _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f)); }

// p[0], p[F], p[2F], p[3F]. For F = 2 and 4 whole groups are loaded, up to
// p[4F - 1]; larger factors load single elements.
template <int F>
inline ZV Strided(const float* p) {
  if constexpr (F == 2) {
    return Evens(_mm_loadu_ps(p), _mm_loadu_ps(p + 4));
  } else if constexpr (F == 4) {
    const ZV ab = _mm_unpacklo_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4));
    const ZV cd = _mm_unpacklo_ps(_mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12));
    return _mm_movelh_ps(ab, cd);
  } else {
    return _mm_set_ps(p[3 * F], p[2 * F], p[F], p[0]);
  }
}
// A load from a vector boundary (for scans that read whole aligned vectors
// around an array, so outside the sanitizer's view), and the lanes where
// |a| >= limit as bits (none for NaN).
__attribute__((no_sanitize("address", "thread"))) inline ZV LoadAligned(const float* p) { return _mm_load_ps(p); }
inline int AbsAtLeastBits(ZV a, ZV limit) {
  return _mm_movemask_ps(_mm_cmpge_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), a), limit));
}
// The portable build vectorises padding removal only for factors 2, 4, 8.
constexpr bool kWideStrides = false;
using ZV4 = ZV;

#else

using ZV = __m256;
constexpr int kLanes = 8;
constexpr int kBlockVectors = 4; // a block of 32 floats

inline ZV Load(const float* p) { return _mm256_loadu_ps(p); }
inline ZV LoadHalves(const float* p) { return _mm256_loadu2_m128(p + 4, p); }
inline void Store(float* p, ZV v) { _mm256_storeu_ps(p, v); }
inline ZV Set1(float v) { return _mm256_set1_ps(v); }
inline ZV Add(ZV a, ZV b) { return _mm256_add_ps(a, b); }
inline ZV Sub(ZV a, ZV b) { return _mm256_sub_ps(a, b); }
inline ZV Mul(ZV a, ZV b) { return _mm256_mul_ps(a, b); }
inline ZV Min(ZV a, ZV b) { return _mm256_min_ps(a, b); }
inline ZV Max(ZV a, ZV b) { return _mm256_max_ps(a, b); }
inline ZV Neg(ZV a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
inline ZV ZeroNaN(ZV a) { return _mm256_and_ps(a, _mm256_cmp_ps(a, a, _CMP_ORD_Q)); }
inline ZV Fused(ZV a, ZV b, ZV c) { return _mm256_fmadd_ps(a, b, c); }
inline float Fused(float a, float b, float c) { return __builtin_fmaf(a, b, c); }
inline float Floor(float x) { return floorf(x); }
inline ZV Floor(ZV x) { return _mm256_floor_ps(x); }

inline double RampValue(double start, double step, ptrdiff_t i) {
  return __builtin_fma(static_cast<double>(i), step, start);
}

inline ZV RampLanes(double start, double step, ptrdiff_t i) {
  const __m256d s = _mm256_set1_pd(start), d = _mm256_set1_pd(step), base = _mm256_set1_pd(static_cast<double>(i));
  const __m256d g0 = _mm256_fmadd_pd(_mm256_add_pd(base, _mm256_set_pd(3.0, 2.0, 1.0, 0.0)), d, s);
  const __m256d g1 = _mm256_fmadd_pd(_mm256_add_pd(base, _mm256_set_pd(7.0, 6.0, 5.0, 4.0)), d, s);
  return _mm256_set_m128(_mm256_cvtpd_ps(g1), _mm256_cvtpd_ps(g0));
}

// The in-lane shuffle leaves the 64-bit quarters as a-low, b-low, a-high,
// b-high; the permute puts them back in order.
inline ZV Evens(ZV a, ZV b) {
  const ZV t = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(t), _MM_SHUFFLE(3, 1, 2, 0)));
}
inline ZV Odds(ZV a, ZV b) {
  const ZV t = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(t), _MM_SHUFFLE(3, 1, 2, 0)));
}

inline ZV NegateReals(ZV v) {
  return _mm256_xor_ps(v, _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f));
}

template <int F>
inline ZV Strided(const float* p) {
  if constexpr (F == 2) {
    return Evens(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8));
  } else if constexpr (F == 4) {
    // Element 0 of each group of four: a0 b0 | a4 b4 and c0 d0 | c4 d4, then
    // a0 b0 c0 d0 | a4 b4 c4 d4, then into element order.
    const ZV ab = _mm256_unpacklo_ps(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8));
    const ZV cd = _mm256_unpacklo_ps(_mm256_loadu_ps(p + 16), _mm256_loadu_ps(p + 24));
    const ZV t = _mm256_shuffle_ps(ab, cd, _MM_SHUFFLE(1, 0, 1, 0));
    return _mm256_permutevar8x32_ps(t, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  } else {
    return _mm256_set_ps(p[7 * F], p[6 * F], p[5 * F], p[4 * F], p[3 * F], p[2 * F], p[F], p[0]);
  }
}
// The AVX2 builds assemble 8 outputs from single loads for factors 16 .. 256.
__attribute__((no_sanitize("address", "thread"))) inline ZV LoadAligned(const float* p) { return _mm256_load_ps(p); }
inline int AbsAtLeastBits(ZV a, ZV limit) {
  return _mm256_movemask_ps(_mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), a), limit, _CMP_GE_OQ));
}
constexpr bool kWideStrides = true;

// A 16-byte piece of four floats: a head or tail that whole vectors would
// leave to single elements or store twice. Only the operations of the
// two-destination kernels.
using ZV4 = __m128;
inline ZV4 Mul(ZV4 a, ZV4 b) { return _mm_mul_ps(a, b); }
inline void Store(float* p, ZV4 v) { _mm_storeu_ps(p, v); }

#endif

inline float Add(float a, float b) { return a + b; }
inline float Sub(float a, float b) { return a - b; }
inline float Mul(float a, float b) { return a * b; }
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline float Neg(float a) { return -a; }
inline float ZeroNaN(float a) { return a == a ? a : 0.0f; }
inline void Store(float* p, float v) { *p = v; }

// Stands for ZV where the vector loads come in two 16-byte halves, for
// arrays streamed from the second-level cache or beyond (see VHalves in
// ZArrayMixVector.h). The same values either way.
struct ZVHalves {
  ZV v;
};
template <class T>
constexpr bool kHalves = false;
template <>
constexpr bool kHalves<ZVHalves> = true;

// Stands for ZVHalves where each vector load first asks for its line a
// kilobyte ahead (kAskAheadFrom, AsksAhead).
struct ZVAhead {
  ZV v;
};
template <class T>
constexpr bool kAhead = false;
template <>
constexpr bool kAhead<ZVAhead> = true;

// Stands for ZV where each vector load first asks for its line a kilobyte
// ahead, in blocks that ask ahead for the lines they write too (the
// streamed loops that keep whole loads, WholeStreamedLoads).
struct ZVWholeAhead {
  ZV v;
};
template <class T>
constexpr bool kWholeAhead = false;
template <>
constexpr bool kWholeAhead<ZVWholeAhead> = true;
template <>
constexpr bool kWritesAhead<ZVWholeAhead> = true;

// Stands for ZV in a loop that asks ahead for the lines it writes
// (kWriteAheadFrom, AskAheadToWrite) where AsksAhead is false.
struct ZVWriteAhead {
  ZV v;
};
template <>
constexpr bool kWritesAhead<ZVWriteAhead> = true;

// Element i of an array as a float or as the vector of lanes i ...
template <class T>
inline auto At(const float* p, ptrdiff_t i) {
  if constexpr (sizeof(T) == sizeof(float)) {
    return p[i];
  } else if constexpr (kAhead<T>) {
    AskAheadOf(p + i);
    return LoadHalves(p + i);
  } else if constexpr (kWholeAhead<T>) {
    AskAheadOf(p + i);
    return Load(p + i);
  } else if constexpr (kHalves<T>) {
    return LoadHalves(p + i);
  } else if constexpr (sizeof(T) == 16) {
    return _mm_loadu_ps(p + i);
  } else {
    return Load(p + i);
  }
}

template <class T>
inline auto Splat(float v) {
  if constexpr (sizeof(T) == sizeof(float)) {
    return v;
  } else if constexpr (sizeof(T) == 16) {
    return _mm_set1_ps(v);
  } else {
    return Set1(v);
  }
}

// Factor start + i * step of element i (lanes i ...), rounded to float.
template <class T>
inline auto Ramp(double start, double step, ptrdiff_t i) {
  if constexpr (sizeof(T) == sizeof(float)) {
    return static_cast<float>(RampValue(start, step, i));
  } else {
    return RampLanes(start, step, i);
  }
}

// --- overlap -----------------------------------------------------------

inline uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The block path reads a whole block before it writes it. It gives the
// ascending loop's result unless the destination begins inside the block
// that is being read (0 < dst - src < block); a destination equal to the
// source reads every element before writing it.
inline bool BlockSafe(const float* dst, const float* src, int blockFloats) {
  const uintptr_t diff = Address(dst) - Address(src); // wraps when dst < src
  return diff == 0 || diff >= static_cast<uintptr_t>(blockFloats) * sizeof(float);
}

inline bool Disjoint(const float* a, size_t na, const float* b, size_t nb) {
  return Address(a) + na * sizeof(float) <= Address(b) || Address(b) + nb * sizeof(float) <= Address(a);
}

// For kernels that read dst[i] and src[i] before writing dst[i].
inline bool DisjointOrSame(const float* dst, const float* src, size_t n) {
  return dst == src || Disjoint(dst, n, src, n);
}

// --- element loops ----------------------------------------------------

// One block of U vectors from element i on: every value f(W, j) is
// computed before the first put(j, value), W being ZV or ZVHalves. (Named
// registers, not an array, which compilers would keep on the stack.)
template <int U, class W = ZV, class F, class P>
inline void Block(ptrdiff_t i, F& f, P& put) {
  static_assert(U == 1 || U == 2 || U == 4);
  if constexpr (U == 1) {
    put(i, f(W{}, i));
  } else if constexpr (U == 2) {
    const ZV a = f(W{}, i), b = f(W{}, i + kLanes);
    put(i, a);
    put(i + kLanes, b);
  } else {
    const ZV a = f(W{}, i), b = f(W{}, i + kLanes), c = f(W{}, i + 2 * kLanes), d = f(W{}, i + 3 * kLanes);
    put(i, a);
    put(i + kLanes, b);
    put(i + 2 * kLanes, c);
    put(i + 3 * kLanes, d);
  }
}

// Blocks of U vectors, then single vectors, from element 0 while `keep`
// more elements remain after them; returns the first element left over.
// With W = ZVWriteAhead each block first asks ahead for its lines of
// written (and of written2 unless null).
template <int U, class W = ZV, class F, class P>
inline ptrdiff_t VectorPart(int n, int keep, F& f, P& put, ptrdiff_t from = 0, const float* written = nullptr,
                            const float* written2 = nullptr) {
  ptrdiff_t i = from;
  for (; n - keep - i >= U * kLanes; i += U * kLanes) {
    if constexpr (kWritesAhead<W>) AskAheadToWriteBlock<U * kLanes>(written, written2, i);
    Block<U, W>(i, f, put);
  }
  for (; n - keep - i >= kLanes; i += kLanes) Block<1, W>(i, f, put);
  return i;
}

// The elements of an array of n before its first whole-vector boundary,
// taken one at a time so that the vectors after them do not straddle cache
// lines (arrays that start on a float boundary and hold several blocks).
template <int U>
inline ptrdiff_t HeadBeforeBoundary(const float* aligned, int n) {
  constexpr uintptr_t bytes = kLanes * sizeof(float);
  const uintptr_t offset = Address(aligned) % bytes;
  if (offset == 0 || offset % sizeof(float) != 0 || n < 4 * U * kLanes) return 0;
  return static_cast<ptrdiff_t>((bytes - offset) / sizeof(float));
}

// The vector part from element i for a loop whose sources load in halves
// from HalvesFrom elements on (0: never): in the 8-lane builds ZVHalves',
// ZVAhead's from kAskAheadFrom on where AsksAhead, and where it does not
// ZVWriteAhead's from WriteAheadFrom on (0: never) for the arrays written
// and written2 (null, or the second array written). With ZenWhole, whole
// loads instead of the halves where WholeStreamedLoads. With Ahead, in the
// 8-lane builds ZVWholeAhead's at any count (for a caller that chose it).
template <int U, int HalvesFrom, int WriteAheadFrom, bool ZenWhole = false, bool Ahead = false, class F, class P>
[[gnu::always_inline]] inline ptrdiff_t StreamedPart(int n, F& f, P& put, ptrdiff_t i, const float* written,
                                                const float* written2) {
  static_assert(HalvesFrom <= kAskAheadFrom);
  if constexpr (Ahead && kLanes == 8) return VectorPart<U, ZVWholeAhead>(n, 0, f, put, i, written, written2);
  if constexpr ((HalvesFrom > 0 || WriteAheadFrom > 0) && kLanes == 8) {
    if (n >= FirstFrom(HalvesFrom, WriteAheadFrom)) {
      if (AsksAhead()) {
        if (HalvesFrom > 0 && n >= kAskAheadFrom) return VectorPart<U, ZVAhead>(n, 0, f, put, i);
      } else if (WriteAheadFrom > 0 && n >= WriteAheadFrom && written) {
        return VectorPart<U, ZVWriteAhead>(n, 0, f, put, i, written, written2);
      }
      if (HalvesFrom > 0 && n >= HalvesFrom) {
        if (ZenWhole && WholeStreamedLoads()) return VectorPart<U>(n, 0, f, put, i);
        return VectorPart<U, ZVHalves>(n, 0, f, put, i);
      }
    }
  }
  return VectorPart<U>(n, 0, f, put, i);
}

// put(i, f(T, i)) for every i < n: when `blocks`, the elements before the
// first vector boundary of `aligned` one at a time, then the vector part;
// then one element at a time. f and put are called with T = ZV (or another
// vector policy as StreamedPart picks it, aligned being the first array
// written) and T = float; all give the same value for an element.
template <int U, int HalvesFrom = 0, int WriteAheadFrom = HalvesFrom, bool ZenWhole = false, bool Ahead = false,
          class F, class P>
inline void Run(int n, bool blocks, F f, P put, const float* aligned = nullptr, const float* written2 = nullptr) {
  ptrdiff_t i = 0;
  if (blocks) {
    const ptrdiff_t head = HeadBeforeBoundary<U>(aligned, n);
    for (; i < head; ++i) put(i, f(0.0f, i));
    i = StreamedPart<U, HalvesFrom, WriteAheadFrom, ZenWhole, Ahead>(n, f, put, i, aligned, written2);
  }
  for (; i < n; ++i) put(i, f(0.0f, i));
}

// dst[i] = f(T, i).
template <int U, int HalvesFrom = 0, int WriteAheadFrom = HalvesFrom, bool ZenWhole = false, class F>
inline void Generate(float* dst, int n, bool blocks, F f) {
  Run<U, HalvesFrom, WriteAheadFrom, ZenWhole>(n, blocks, f, [=](ptrdiff_t i, auto v) { Store(dst + i, v); }, dst);
}

} // namespace
