#pragma once
// Inline lane-wise mathematics of the AVX2 and AVX-512 kernel builds: sine,
// cosine, logarithm, exponential and power over whole vectors, so that the
// vector forms of a kernel make no library call per lane. The portable build
// and the scalar remainders call the C library instead.
//
// Only for sources compiled with the AVX2 options (<Family>_AVX2.cpp and
// test sources named *_AVX2.cpp). Everything here has internal linkage: an
// AVX2-compiled copy must never be what a portable source links to.
//
// Every lane is computed on its own, so the 8-lane and 4-lane float forms
// (and the 4-lane and 2-lane double forms) give the same value per lane.
// Pure functions: no state, no tables, no calls, no allocation.
//
//   ZVecSin(a), ZVecCos(a)  Cephes reduction by multiples of pi/4 (three-part
//                           constant, fused) and the Cephes polynomials.
//                           Arguments whose octant does not fit a 32-bit
//                           integer give sin 0 / cos 1. Infinite or NaN
//                           arguments give unspecified values.
//   ZVecSinCos(a, s, c)     both from one reduction (float only).
//   ZVecLog(t)              natural logarithm. +inf -> +inf, NaN -> NaN,
//                           +-0 and subnormals -> -inf, negative normals and
//                           -inf -> quiet NaN.
//   ZVecExp(y)              e^y. |y| >= 87.3 (float) / 708.39 (double), or
//                           infinite: +0 below, +inf above; NaN -> NaN. No
//                           subnormal results.
//   ZVecExp(y, s)           e^y with the reduction index round(s) instead of
//                           round(y*log2 e): s = t*log2 b for y = t*ln b
//                           gives b^t. s must round to within 1 of
//                           y*log2 e. The one-argument form is
//                           ZVecExp(y, y*log2 e).
//   ZVecPow(t, p)           ZVecExp(p*ZVecLog(t)): 1^p = 1 exactly, 0^p = 0
//                           for p > 0, 0^0 = NaN, negative t gives NaN.

#if !defined(__AVX2__) || !defined(__FMA__)
#error "ZVecMath.h is for sources compiled with the AVX2 build's options only"
#endif

#include <immintrin.h>

// Single precision, 8 and 4 lanes.
static inline __m256 ZVecSin(__m256 a);
static inline __m128 ZVecSin(__m128 a);
static inline __m256 ZVecCos(__m256 a);
static inline __m128 ZVecCos(__m128 a);
static inline void ZVecSinCos(__m256 a, __m256& s, __m256& c);
static inline void ZVecSinCos(__m128 a, __m128& s, __m128& c);
static inline __m256 ZVecLog(__m256 t);
static inline __m128 ZVecLog(__m128 t);
static inline __m256 ZVecExp(__m256 y);
static inline __m128 ZVecExp(__m128 y);
static inline __m256 ZVecExp(__m256 y, __m256 s);
static inline __m128 ZVecExp(__m128 y, __m128 s);
static inline __m256 ZVecPow(__m256 t, float p);
static inline __m128 ZVecPow(__m128 t, float p);

// Double precision, 4 and 2 lanes.
static inline __m256d ZVecSin(__m256d a);
static inline __m128d ZVecSin(__m128d a);
static inline __m256d ZVecLog(__m256d t);
static inline __m128d ZVecLog(__m128d t);
static inline __m256d ZVecExp(__m256d y);
static inline __m128d ZVecExp(__m128d y);
static inline __m256d ZVecExp(__m256d y, __m256d s);
static inline __m128d ZVecExp(__m128d y, __m128d s);
static inline __m256d ZVecPow(__m256d t, double p);
static inline __m128d ZVecPow(__m128d t, double p);
