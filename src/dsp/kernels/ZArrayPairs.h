#pragma once
// Interleaved complex pairs in a vector, and a vector held in its register:
// shared by the lane operations (ZArrayLanes.h) and the mixing vectors
// (ZArrayMixVector.h). Build sources only, after ZKernelBuild.h; internal
// linkage, as everything a build source compiles.
#ifndef ZK
#error "include dsp/kernels/ZKernelBuild.h first"
#endif

namespace {

// Each pair's real part in both of its lanes, its imaginary part in both,
// and the two parts swapped.
#if defined(ZKERNEL_BUILD_DEFAULT)
inline __m128 PairReals(__m128 v) { return _mm_moveldup_ps(v); }
inline __m128 PairImags(__m128 v) { return _mm_movehdup_ps(v); }
inline __m128 PairSwap(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
#else
inline __m256 PairReals(__m256 v) { return _mm256_moveldup_ps(v); }
inline __m256 PairImags(__m256 v) { return _mm256_movehdup_ps(v); }
inline __m256 PairSwap(__m256 v) { return _mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1)); }
#endif

// A vector used twice, held in its register: GCC otherwise folds a second
// load of it into an operand, and the load ports bound such loops within the
// first-level cache. The empty asm changes nothing in the value.
template <class T>
inline T Held(T v) {
  if constexpr (sizeof(T) > sizeof(float)) asm("" : "+x"(v));
  return v;
}

} // namespace
