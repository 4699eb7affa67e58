#pragma once
// Per-bin passes of the spectral frames: a frame through its window, the
// overlap-add of a windowed frame, per-bin gains over interleaved spectra
// (re, im pairs, one gain a pair), and the peak test of magnitudes. Any
// thread; no lock; nothing allocates. A count of 0 or less touches nothing.
//
//   Multiply_Float            dst[i] = a[i] * b[i]
//   MultiplyAccumulate_Float  dst[i] = dst[i] + a[i] * b[i]
//   ScaleBins_Complex         pairs k < count: dst[2k + j] = gains[k] * src[2k + j]
//   FeedBins_Complex          pairs k < count: dst[2k + j] = gains[k] * wet[2k + j] + in[2k + j]
//   PeakFlags_Float           flags[j] = 1 where s[j - 1] < s[j], s[j] > s[j + 1], s[j] > s[j - 2]
//                             and s[j] > s[j + 2], else 0 (a NaN compares false); reads
//                             s[-2] .. s[count + 1]
//
// Every product is rounded and then added (no fused step in any build), so
// every build gives the same bits. A destination may be one of the sources
// (the same start); no other overlap (the flags none).
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_BINS_KERNELS(X)                                                                              \
  X(void, ZArray_Multiply_Float, (float* dst, const float* a, const float* b, int count), (dst, a, b, count)) \
  X(void, ZArray_MultiplyAccumulate_Float, (float* dst, const float* a, const float* b, int count),          \
    (dst, a, b, count))                                                                                     \
  X(void, ZArray_ScaleBins_Complex, (float* dst, const float* src, const float* gains, int count),           \
    (dst, src, gains, count))                                                                               \
  X(void, ZArray_FeedBins_Complex,                                                                          \
    (float* dst, const float* wet, const float* in, const float* gains, int count), (dst, wet, in, gains, count)) \
  X(void, ZArray_PeakFlags_Float, (unsigned char* flags, const float* s, int count), (flags, s, count))

ZARRAY_BINS_KERNELS(ZKERNEL_DECLARE)
