#pragma once
// Double-precision array kernels: a ramp, a clamp, two affine maps, two
// powers, and two kernels over two-dimensional points stored as interleaved
// (x, y) pairs (dst and src then hold 2 * count doubles).
//
//   CopyIncreasing   dst[i] = start + i * step, as a running sum (the builds
//                    regroup it, so they agree up to rounding and are exact
//                    wherever the running sum is)
//   Limit            max(min(src[i], maximum), minimum): the upper bound
//                    first, so minimum > maximum gives minimum everywhere. A
//                    NaN source gives the maximum in the portable build and
//                    stays NaN in the AVX2 builds.
//   AddThenMultiply  (src[i] + addend) * factor, two roundings in every build
//   MultiplyThenAdd  src[i] * factor + addend, fused in the AVX2 builds
//   Normalize        (x, y) * 1 / sqrt(max(x*x + y*y, 1e-10)); x*x + y*y is
//                    fused in the AVX2 builds. (0, 0) stays (0, 0).
//   Perpendicular    (-y, x), the sign bit of y flipped (y = 0 gives -0)
//   Sqr3             (x * x) * x
//   Sqr4             (x * x) * (x * x)
//
// Any overlap of dst and src gives the result of the plain ascending loop
// (dst == src included). A count of 0 or less writes nothing. Any thread; no
// allocation, no lock, no exception.
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_DOUBLE_KERNELS(X)                                                                                 \
  X(void, ZArray_CopyIncreasing_Double, (double* dst, int count, double start, double step),                     \
    (dst, count, start, step))                                                                                   \
  X(void, ZArray_Limit_Double, (double* dst, const double* src, int count, double minimum, double maximum),      \
    (dst, src, count, minimum, maximum))                                                                         \
  X(void, ZArray_AddThenMultiply_Double, (double* dst, const double* src, int count, double addend, double factor), \
    (dst, src, count, addend, factor))                                                                           \
  X(void, ZArray_MultiplyThenAdd_Double, (double* dst, const double* src, int count, double factor, double addend), \
    (dst, src, count, factor, addend))                                                                           \
  X(void, ZArray_Normalize_Double, (double* dst, const double* src, int count), (dst, src, count))               \
  X(void, ZArray_Perpendicular_Double, (double* dst, const double* src, int count), (dst, src, count))           \
  X(void, ZArray_Sqr3_Double, (double* dst, const double* src, int count), (dst, src, count))                   \
  X(void, ZArray_Sqr4_Double, (double* dst, const double* src, int count), (dst, src, count))

ZARRAY_DOUBLE_KERNELS(ZKERNEL_DECLARE)
