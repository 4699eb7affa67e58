#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayPolarBuild.h"

#include <cmath>

// Portable build: the C library per element for angles, sines and cosines.
void ZK(ZArray_Phase_Complex)(float* dst, const float* src, int count) {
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
    const double v = src[i];
    sines[i] = sin(v);
    cosines[i] = cos(v);
  }
}

void ZK(ZArray_TrueFrequency_Double)(double* frequencies, double* previous, const float* phases, int first, int count,
                                     double advance, double width) {
  for (int k = first; k < first + count; ++k)
    frequencies[k] = ZTrueFrequency(phases[k], previous[k], k, advance, width);
}

// The C library's sines and cosines, the products as the two-pass form.
void ZK(ZArray_Resynthesize_Double)(float* out, const double* magnitudes, const double* phases, int count) {
  for (int i = 0; i < count; ++i) {
    const double p = phases[i];
    out[2 * i] += float(magnitudes[i] * std::cos(p));
    out[2 * i + 1] += float(magnitudes[i] * std::sin(p));
  }
}
