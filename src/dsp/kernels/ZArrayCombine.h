#pragma once
// Float kernels that combine two signals with weights, mix dry and wet
// signals, multiply complex spectra by a conjugate and sum the squares of
// several channels.
//
// Call through the pointers (ZArray_DryWet_FloatPtr, ...). Any thread; no
// allocation, no lock, nothing thrown. A count of 0 or less reads and writes
// nothing.
//
// Overlap: whatever the overlap, the result is that of the ascending element
// loop below, each element computed from the sources before it is stored. A
// destination may be one of the sources (the dry/wet mix writes into its wet
// channel, the pitch estimate squares a spectrum in place).
//
// Rounding: single precision in the order of the formulas. The AVX2 builds
// fuse one product with the following addition: Combine, CombineI,
// CombineByArraysI and CombineIncreasing fuse the first product, DryWet
// (wet - dry) * mix + dry, the complex product its real part only (so a
// spectrum times its own conjugate has an imaginary part of exactly 0 in every
// build), the sums of squares their two-channel path only. Results may
// therefore differ from the portable build in the last bit.
//
//   Combine            dst[i] = a[i] * wa + b[i] * wb
//   CombineI           dst[i] = dst[i] * wd + src[i] * ws
//   CombineByArraysI   dst[i] = dst[i] * wd[i] + src[i] * ws[i]
//   CombineIncreasing  dst[i] = a[i] * wa_i + b[i] * wb_i, where each weight is
//                      start + i * step kept in double (running sums) and
//                      rounded to float for the element
//   DryWet             dst[i] = dry[i] + (wet[i] - dry[i]) * mix[i]
//                      (mix 0 is dry, 1 is wet)
//   MultiplyArraysComplexConjugate  count pairs (re, im) interleaved:
//                      dst = a * conj(b) = (ar*br + ai*bi, ai*br - ar*bi)
//   SumSquares         dst[i] = ch[0][i]^2 + ... + ch[C-1][i]^2 in channel order;
//                      three or more channels go through vDSP_vsq and vDSP_vma
//                      (the same calls in every build), or element by element
//                      where the destination overlaps a channel other than
//                      being the first one. A channel count below 1 gives zeros.
//   SumSquaresAndMultiply  the same sum times scale (three or more channels:
//                      vDSP_vsmul over the whole destination at the end)
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_COMBINE_KERNELS(X)                                                                             \
  X(void, ZArray_Combine_Float, (float* dst, const float* a, const float* b, int count, float wa, float wb),  \
    (dst, a, b, count, wa, wb))                                                                               \
  X(void, ZArray_CombineI_Float, (float* dst, const float* src, int count, float wd, float ws),               \
    (dst, src, count, wd, ws))                                                                                \
  X(void, ZArray_CombineByArraysI_Float,                                                                      \
    (float* dst, const float* src, int count, const float* wd, const float* ws), (dst, src, count, wd, ws))   \
  X(void, ZArray_CombineIncreasing_Float,                                                                     \
    (float* dst, const float* a, const float* b, int count, double startA, double stepA, double startB,       \
     double stepB),                                                                                           \
    (dst, a, b, count, startA, stepA, startB, stepB))                                                         \
  X(void, ZArray_DryWet_Float, (float* dst, const float* dry, const float* wet, int count, const float* mix),  \
    (dst, dry, wet, count, mix))                                                                              \
  X(void, ZArray_MultiplyArraysComplexConjugate_Float, (float* dst, const float* a, const float* b, int count), \
    (dst, a, b, count))                                                                                       \
  X(void, ZArray_SumSquares_Float, (float* dst, float** channels, int channelCount, int count),               \
    (dst, channels, channelCount, count))                                                                     \
  X(void, ZArray_SumSquaresAndMultiply_Float,                                                                 \
    (float* dst, float** channels, int channelCount, int count, float scale),                                 \
    (dst, channels, channelCount, count, scale))

ZARRAY_COMBINE_KERNELS(ZKERNEL_DECLARE)

// Sum of squares over three or more channels, or fewer than one, optionally
// scaled (scale may be null). Shared by every build of the two sum-of-squares
// kernels so that this path is the same code in all of them; call the kernels.
void ZArraySumSquaresByPlatform(float* dst, float** channels, int channelCount, int count, const float* scale);
