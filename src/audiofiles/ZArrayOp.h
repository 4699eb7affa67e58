#pragma once
// Array helpers of the audio stretch: replace or add a product. Any thread;
// no allocation, no lock. dst may not overlap the sources.
#include "dsp/kernels/ZArrayGain.h"

struct ZArrayOp {
  // dst = src * gain, or with add dst += src * gain.
  template <class T>
  static void MultiplyOrAdd(T* dst, const T* src, int count, T gain, char add) {
    if (add) {
      ZArray_MultiplyAdd_FloatPtr(dst, src, count, gain);
      return;
    }
    for (int i = 0; i < count; ++i) dst[i] = src[i] * gain;
  }
  // dst = a * b, or with add dst += a * b.
  template <class T>
  static void MultiplyArraysOrAdd(T* dst, const T* a, const T* b, int count, char add) {
    if (add)
      for (int i = 0; i < count; ++i) dst[i] += a[i] * b[i];
    else
      for (int i = 0; i < count; ++i) dst[i] = a[i] * b[i];
  }
};
