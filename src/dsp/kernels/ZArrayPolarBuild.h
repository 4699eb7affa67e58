#pragma once
// The magnitude every build shares. For the build sources only (static).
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
