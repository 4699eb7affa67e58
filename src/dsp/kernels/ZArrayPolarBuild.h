#pragma once
// The magnitude and the true frequency every build shares. For the build
// sources only (static).
#include <cmath>

#include "dsp/kernels/ZArrayPolar.h"

// The squares are exact in double and their sum cannot overflow, so the
// root narrowed to float is the correctly rounded float hypot but for
// double rounding; an infinite part wins over a NaN one, as in hypot.
static inline float ZSpectralMagnitude(float re, float im) {
  const float m = float(std::sqrt(double(re) * double(re) + double(im) * double(im)));
  if (m == m) return m;
  return std::isinf(re) || std::isinf(im) ? __builtin_inff() : m;
}

// One bin's true frequency (see ZArray_TrueFrequency_Double). The half-turn
// count is a 64-bit integer: d is at most a few turns beyond k x advance.
static inline double ZTrueFrequency(float phase, double& previous, int k, double advance, double width) {
  double d = double(phase) - (previous + double(k) * advance);
  previous = phase;
  // Wrapped by whole turns towards 0, without a branch on the sign: the
  // same values as taking d / pi or -d / pi by side (x - (-y) is x + y).
  const long long q = (long long)(std::fabs(d) / 3.141592653589793);
  d -= std::copysign(6.283185307179586 * double((q + 1) / 2), d > 0.0 ? 1.0 : -1.0);
  return (double(k) + d / advance) * width;
}
