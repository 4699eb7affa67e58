#pragma once
// Float kernels that move samples between layouts (interleaved pairs,
// oversampled arrays) or write products of arrays, some into two
// destinations at once.
//
// Call through the pointers (ZArray_Unpad_FloatPtr, ...). Any thread; no
// allocation, no lock, nothing thrown. A count of 0 or less reads and writes
// nothing.
//
// Overlap: whatever the overlap, the result is that of the ascending element
// loop below, each element computed from the sources before it is stored. A
// destination may be one of the sources.
//
// Rounding: the product v of the two-destination kernels is rounded once and
// the same float goes to both destinations; every build gives the same floats,
// except that the AVX2 builds fuse MultiplyArraysMulAdd's final multiply with
// its addition.
//
//   Split         for k < count / 2: dst1[k] = src[2k], dst2[k] = src[2k + 1]
//                 (count counts source elements; an odd last one is not read)
//   Unpad         dst[i] = src[i * factor]; the source holds (count - 1) * factor + 1
//                 elements, nothing beyond is read; factor >= 1, not checked
//   UnpadAdd      dst[i] = dst[i] + src[i * factor]
//   Multiply2Dst        v = src[i] * gain; dst2[i] = v, then dst1[i] = v
//   Multiply2DstAdd     v = src[i] * gain; dst1[i] += v, then dst2[i] += v
//   MultiplyArrays2Dst     v = a[i] * b[i]; dst2[i] = v, then dst1[i] = v
//   MultiplyArrays2DstAdd  v = a[i] * b[i]; dst1[i] += v, then dst2[i] += v
//   MultiplyArraysMul      dst[i] = (a[i] * weight) * b[i]
//   MultiplyArraysMulAdd   dst[i] = dst[i] + (a[i] * weight) * b[i]
//   MultiplyComplex        pairs k < count of interleaved complex values:
//                          (re, im) of dst = a x b, re = a.re b.re - a.im b.im,
//                          im = a.im b.re + a.re b.im, each product rounded
//                          (no fused step; the difference as a sum with the
//                          negated product, so NaNs come out alike in every
//                          build); a pair's four sources are read before its
//                          two results are stored
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_SPLIT_KERNELS(X)                                                                              \
  X(void, ZArray_Split_Float, (float* dst1, float* dst2, const float* src, int count), (dst1, dst2, src, count)) \
  X(void, ZArray_Unpad_Float, (float* dst, const float* src, int count, int factor), (dst, src, count, factor)) \
  X(void, ZArray_UnpadAdd_Float, (float* dst, const float* src, int count, int factor),                     \
    (dst, src, count, factor))                                                                               \
  X(void, ZArray_Multiply2Dst_Float, (float* dst1, float* dst2, const float* src, int count, float gain),    \
    (dst1, dst2, src, count, gain))                                                                          \
  X(void, ZArray_Multiply2DstAdd_Float, (float* dst1, float* dst2, const float* src, int count, float gain), \
    (dst1, dst2, src, count, gain))                                                                          \
  X(void, ZArray_MultiplyArrays2Dst_Float, (float* dst1, float* dst2, const float* a, const float* b, int count), \
    (dst1, dst2, a, b, count))                                                                               \
  X(void, ZArray_MultiplyArrays2DstAdd_Float,                                                                \
    (float* dst1, float* dst2, const float* a, const float* b, int count), (dst1, dst2, a, b, count))        \
  X(void, ZArray_MultiplyArraysMul_Float, (float* dst, const float* a, const float* b, int count, float weight), \
    (dst, a, b, count, weight))                                                                              \
  X(void, ZArray_MultiplyArraysMulAdd_Float,                                                                 \
    (float* dst, const float* a, const float* b, int count, float weight), (dst, a, b, count, weight))      \
  X(void, ZArray_MultiplyComplex_Float, (float* dst, const float* a, const float* b, int count), (dst, a, b, count))

ZARRAY_SPLIT_KERNELS(ZKERNEL_DECLARE)
