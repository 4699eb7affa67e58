/*
 * Converts interleaved (re, im) pairs to polar form and back, derives per-bin frequencies, adds
 * polar bins into interleaved output, spreads peaks and scales magnitudes by envelope ratios. Peak
 * spreading hands two-lane SSE2 vectors to the shared ZSpreadPeaks; the other kernels are plain
 * loops that finish one element before the next, so a count of 0 or less does nothing in them. No
 * state is kept here: the phases remembered between calls live in the caller's previous array.
 */
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayPolarBuild.h"

#include <cmath>

// Portable build: the C library per element for angles, sines and cosines.
void ZK(ZArray_Phase_Complex)(float* dst, const float* src, int count) {
  // The imaginary part goes first, so the pair (0, 1) gives pi / 2. The write at i never runs
  // ahead of the reads at 2i and 2i + 1, so dst may start where src starts.
  for (int i = 0; i < count; ++i) dst[i] = atan2f(src[2 * i + 1], src[2 * i]);
}

void ZK(ZArray_Magnitude_Complex)(float* dst, const float* src, int count) {
  for (int i = 0; i < count; ++i) dst[i] = ZSpectralMagnitude(src[2 * i], src[2 * i + 1]);
}

void ZK(ZArray_CartToPolar_Complex)(float* magnitudes, float* phases, const float* src, int count) {
  for (int i = 0; i < count; ++i) {
    const float re = src[2 * i], im = src[2 * i + 1];  // the outputs may overlay the input
    magnitudes[i] = ZSpectralMagnitude(re, im);
    phases[i] = atan2f(im, re);
  }
}

void ZK(ZArray_PolarToCart_Complex)(float* dst, const float* magnitudes, const float* phases, int count) {
  for (int i = 0; i < count; ++i) {
    const float m = magnitudes[i], p = phases[i];
    dst[2 * i] = m * cosf(p);
    dst[2 * i + 1] = m * sinf(p);
  }
}

void ZK(ZArray_SinCos_Double)(double* sines, double* cosines, const double* src, int count) {
  for (int i = 0; i < count; ++i) {
    // The copy keeps the angle for the cosine when sines is the same array as src.
    const double v = src[i];
    sines[i] = sin(v);
    cosines[i] = cos(v);
  }
}

void ZK(ZArray_TrueFrequency_Double)(double* frequencies, double* previous, const float* phases, int first, int count,
                                     double advance, double width) {
  // Bins index the arrays directly: first = 10 and count = 3 use entries 10 to 12, not 0 to 2.
  for (int k = first; k < first + count; ++k)
    frequencies[k] = ZTrueFrequency(phases[k], previous[k], k, advance, width);
}

void ZK(ZArray_TrueFrequencyAt_Double)(double* frequencies, const double* previous, const float* phases,
                                       const int* bins, int count, double advance, double width) {
  for (int i = 0; i < count; ++i) {
    const int k = bins[i];
    // previous is read-only here, so ZTrueFrequency gets a local copy; the kernel above passes the
    // array element itself.
    double before = previous[k];
    frequencies[k] = ZTrueFrequency(phases[k], before, k, advance, width);
  }
}

// The C library's sines and cosines, the products as the two-pass form.
void ZK(ZArray_Resynthesize_Double)(float* out, const double* magnitudes, const double* phases, int count) {
  for (int i = 0; i < count; ++i) {
    const double p = phases[i];
    out[2 * i] += float(magnitudes[i] * std::cos(p));
    out[2 * i + 1] += float(magnitudes[i] * std::sin(p));
  }
}

// +0.0f plus each part, as the addition to a cleared pair gives.
void ZK(ZArray_ResynthesizeCleared_Double)(float* out, const double* magnitudes, const double* phases, int count) {
  for (int i = 0; i < count; ++i) {
    const double p = phases[i];
    // Adding 0.0f turns -0 into +0: magnitude 0 at phase 3 gives 0 * cos(3) = -0, stored as +0.
    // out is not read, so it may hold anything beforehand.
    out[2 * i] = 0.0f + float(magnitudes[i] * std::cos(p));
    out[2 * i + 1] = 0.0f + float(magnitudes[i] * std::sin(p));
  }
}

namespace {
// Two doubles a step; the mask chooses by and, and-not and or.
struct SpreadLanes {
  using V = __m128d;
  static constexpr int Width = 2;
  static V Set(double x) { return _mm_set1_pd(x); }
  static V Load(const double* p) { return _mm_loadu_pd(p); }
  // Loads exactly two floats as one 64-bit value, so nothing past p[1] is read.
  static V Widen(const float* p) { return _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)))); }
  static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  // A NaN on either side compares false, so Choose then takes b.
  static V Greater(V a, V b) { return _mm_cmpgt_pd(a, b); }
  static V And(V a, V b) { return _mm_and_pd(a, b); }
  // Selects bit by bit, so a mask lane must be all ones or all zeros, as Greater gives.
  static V Choose(V mask, V a, V b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
  static void Store(double* p, V v) { _mm_storeu_pd(p, v); }
};
}  // namespace

void ZK(ZArray_SpreadPeaks_Double)(double* magnitudes, double* phases, const double* weights,
                                   const float* sourcePhases, int, const int* starts, const int* ends,
                                   const int* moves, const double* gains, const double* deltas, int count) {
  // Returning false declines the vector tail, which leaves a peak's last bins to be done bin by
  // bin; the array size, the bound for such a tail, therefore goes unnamed.
  ZSpreadPeaks<SpreadLanes>(magnitudes, phases, weights, sourcePhases, starts, ends, moves, gains, deltas, count,
                            [](double*, double*, int, int, int, SpreadLanes::V, SpreadLanes::V) { return false; });
}

void ZK(ZArray_EnvelopeRatios_Double)(double* ratios, const float* envelope, const int* numerators,
                                      const float* magnitudes, int count) {
  // numerators[k] is an index into envelope; as the AVX2 steps spell out, envelope values 6 over 2
  // with magnitude 0.5 give 3 * 0.5 = 1.5.
  for (int k = 0; k < count; ++k) ratios[k] = ZEnvelopeRatio(envelope, numerators, magnitudes, k);
}
