#pragma once
// The element loops every build shares: the portable build's whole kernels
// and the vector builds' tails, from element (or pair) i on. For the build
// sources only (static).
#include "dsp/kernels/ZArrayBins.h"

static inline void ZBinsMultiplyFrom(float* dst, const float* a, const float* b, int i, int count) {
  for (; i < count; ++i) dst[i] = a[i] * b[i];
}

static inline void ZBinsMultiplyAccumulateFrom(float* dst, const float* a, const float* b, int i, int count) {
  for (; i < count; ++i) dst[i] = dst[i] + a[i] * b[i];
}

static inline void ZBinsScaleFrom(float* dst, const float* src, const float* gains, int k, int count) {
  for (; k < count; ++k) {
    const float g = gains[k], re = src[2 * k], im = src[2 * k + 1];
    dst[2 * k] = g * re;
    dst[2 * k + 1] = g * im;
  }
}

static inline void ZBinsFeedFrom(float* dst, const float* wet, const float* in, const float* gains, int k, int count) {
  for (; k < count; ++k) {
    const float g = gains[k], re = g * wet[2 * k] + in[2 * k], im = g * wet[2 * k + 1] + in[2 * k + 1];
    dst[2 * k] = re;
    dst[2 * k + 1] = im;
  }
}

static inline void ZBinsPeakFlagsFrom(unsigned char* flags, const float* s, int j, int count) {
  for (; j < count; ++j)
    flags[j] = (unsigned char)((s[j - 1] < s[j]) & (s[j] > s[j + 1]) & (s[j] > s[j - 2]) & (s[j] > s[j + 2]));
}
