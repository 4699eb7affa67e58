#pragma once
// Stereo kernels: left/right to mid/side and back, and the stereo width with
// one width per call or a width moving linearly from sample to sample.
//
// Call through the pointers (ZArray_LRtoMS_FloatPtr, ...). Any thread; no
// allocation, no lock, nothing thrown. A count of 0 or less reads and writes
// nothing. Arguments: first destination, second destination, first source,
// second source (left/right or mid/side), count, then the kernel's own.
//
// Overlap: a destination may be the very array of a source, the same channel
// or the other one; otherwise no destination may overlap a source or the
// other destination. Each sample reads both sources before it writes, so an
// in-place call gives the out-of-place result.
//
// Width coefficients of width w: a = (1 + w) * k (direct), b = (1 - w) * k
// (cross), with k = 0.5, or with the power flag k = 0.5 / sqrt(0.5 w^2 + 0.5)
// so that a^2 + b^2 = 1 (w = 1 unchanged, 0 mono, -1 channels swapped).
//
//   LRtoMS   dst1 = (x1 + x2) * 0.5, dst2 = (x1 - x2) * 0.5
//   MStoLR   dst1 = x1 + x2, dst2 = x1 - x2 (undoes LRtoMS up to rounding)
//   StereoControl  dst1 = a * x1 + b * x2, dst2 = b * x1 + a * x2, with a and b
//            computed once in single precision (the power flag's
//            1/sqrt from the processor's estimate and one Newton step). Width
//            exactly 1 copies the sources (nothing is written where a
//            destination is its own source).
//   StereoControlInterpolated  the same with w_i = start + i * step in double
//            and a, b from w_i in double for every sample (exact square
//            root); no copy shortcut. Callers pass step = (target - start) /
//            count, so the target applies from the next block's first sample.
//
// Rounding: LRtoMS and MStoLR give the same floats in every build; the AVX2
// builds fuse one product of each width sum, so the width kernels may differ
// from the portable build in the last bit.
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_STEREO_KERNELS(X)                                                                              \
  X(void, ZArray_LRtoMS_Float, (float* dst1, float* dst2, const float* src1, const float* src2, int count),    \
    (dst1, dst2, src1, src2, count))                                                                          \
  X(void, ZArray_MStoLR_Float, (float* dst1, float* dst2, const float* src1, const float* src2, int count),    \
    (dst1, dst2, src1, src2, count))                                                                          \
  X(void, ZArray_StereoControl_Float,                                                                         \
    (float* dst1, float* dst2, const float* src1, const float* src2, int count, float width, char power),     \
    (dst1, dst2, src1, src2, count, width, power))                                                            \
  X(void, ZArray_StereoControlInterpolated_Float,                                                             \
    (float* dst1, float* dst2, const float* src1, const float* src2, int count, double start, double step,    \
     char power),                                                                                             \
    (dst1, dst2, src1, src2, count, start, step, power))

ZARRAY_STEREO_KERNELS(ZKERNEL_DECLARE)

// The width-1 copy of StereoControl, shared by its builds; call the kernel.
void ZArrayStereoCopyThrough(float* dst1, float* dst2, const float* src1, const float* src2, int count);
