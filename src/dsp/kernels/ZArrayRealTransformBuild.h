#pragma once
// The steps every build shares: the two ends, then the pairs from bin k up
// and bin q down (k + q = half), two of each a step in 16-byte vectors and
// the middle one pair at a time. The vector builds run wider steps first;
// the middle starts at the same bin either way (k stays odd), so each bin
// meets the same operations in every build. For the build sources only
// (static).
#include "dsp/kernels/ZArrayRealTransform.h"

// Vectors of two complex values: [re0, im0, re1, im1].
static inline __m128 ZRealTransformReversed(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)); }
static inline __m128 ZRealTransformSwapped(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
// The real lanes of re and the imaginary lanes of im.
static inline __m128 ZRealTransformLanes(__m128 re, __m128 im) {
  const __m128 imag = _mm_castsi128_ps(_mm_set_epi32(-1, 0, -1, 0));
  return _mm_or_ps(_mm_andnot_ps(imag, re), _mm_and_ps(imag, im));
}
static inline __m128 ZRealTransformNegatedImag(__m128 v) { return _mm_xor_ps(v, _mm_set_ps(-0.0f, 0.0f, -0.0f, 0.0f)); }
static inline __m128 ZRealTransformNegatedReal(__m128 v) { return _mm_xor_ps(v, _mm_set_ps(0.0f, -0.0f, 0.0f, -0.0f)); }
// (wr a - wi b, wr b + wi a) for v = (a, b), w = (wr, wi).
static inline __m128 ZRealTransformTimes(__m128 w, __m128 v) {
  const __m128 re = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0)), im = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1));
  return _mm_add_ps(_mm_mul_ps(re, v), ZRealTransformNegatedReal(_mm_mul_ps(im, ZRealTransformSwapped(v))));
}

static inline void ZSplitSpectraEnds(float* z, int half) {
  const float r0 = z[0], i0 = z[1];
  z[0] = r0 + i0;
  z[1] = 0.0f;
  z[2 * half] = r0 - i0;
  z[2 * half + 1] = 0.0f;
}

static inline void ZSplitSpectraFrom(float* z, const float* w, int k, int q) {
  const __m128 h = _mm_set1_ps(0.5f);
  for (; k + 1 < q - 1; k += 2, q -= 2) {
    const __m128 a = _mm_loadu_ps(z + 2 * k), b = ZRealTransformReversed(_mm_loadu_ps(z + 2 * (q - 1)));
    const __m128 sum = _mm_add_ps(a, b), difference = _mm_sub_ps(a, b);
    const __m128 e = _mm_mul_ps(h, ZRealTransformLanes(sum, difference));
    const __m128 o = _mm_mul_ps(
        h, ZRealTransformLanes(ZRealTransformSwapped(sum), ZRealTransformNegatedImag(ZRealTransformSwapped(difference))));
    const __m128 t = ZRealTransformTimes(_mm_loadu_ps(w + 2 * k), o);
    _mm_storeu_ps(z + 2 * k, _mm_add_ps(e, t));
    _mm_storeu_ps(z + 2 * (q - 1), ZRealTransformReversed(ZRealTransformNegatedImag(_mm_sub_ps(e, t))));
  }
  for (; k <= q; ++k, --q) {
    const float ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * q], bi = z[2 * q + 1];
    const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
    const float orr = 0.5f * (ai + bi), oi = 0.5f * -(ar - br);
    const float wr = w[2 * k], wi = w[2 * k + 1];
    const float tr = wr * orr + -(wi * oi), ti = wr * oi + wi * orr;
    z[2 * k] = er + tr;
    z[2 * k + 1] = ei + ti;
    z[2 * q] = er - tr;
    z[2 * q + 1] = -(ei - ti);
  }
}

static inline void ZJoinSpectraEnds(float* x, int half) {
  const float r0 = x[0], rm = x[2 * half];
  x[0] = r0 + rm;
  x[1] = r0 - rm;
}

static inline void ZJoinSpectraFrom(float* x, const float* w, int k, int q) {
  for (; k + 1 < q - 1; k += 2, q -= 2) {
    const __m128 a = _mm_loadu_ps(x + 2 * k), b = ZRealTransformReversed(_mm_loadu_ps(x + 2 * (q - 1)));
    const __m128 sum = _mm_add_ps(a, b), difference = _mm_sub_ps(a, b);
    const __m128 e = ZRealTransformLanes(sum, difference);
    const __m128 o = ZRealTransformTimes(ZRealTransformNegatedImag(_mm_loadu_ps(w + 2 * k)),
                                        ZRealTransformLanes(difference, sum));
    _mm_storeu_ps(x + 2 * k, _mm_add_ps(e, ZRealTransformNegatedReal(ZRealTransformSwapped(o))));
    _mm_storeu_ps(x + 2 * (q - 1),
                  ZRealTransformReversed(_mm_add_ps(ZRealTransformNegatedImag(e), ZRealTransformSwapped(o))));
  }
  for (; k <= q; ++k, --q) {
    const float ar = x[2 * k], ai = x[2 * k + 1], br = x[2 * q], bi = x[2 * q + 1];
    const float er = ar + br, ei = ai - bi, dr = ar - br, di = ai + bi;
    const float wr = w[2 * k], wi = -w[2 * k + 1];
    const float orr = wr * dr + -(wi * di), oi = wr * di + wi * dr;
    x[2 * k] = er + -oi;
    x[2 * k + 1] = ei + orr;
    x[2 * q] = er + oi;
    x[2 * q + 1] = -ei + orr;
  }
}
