#include "accelerate/vForce.h"

#include "accelerate/ZVectorHooks.h"

#include <immintrin.h>

#include <cmath>

void vvexpf(float* y, const float* x, const int* n) {
  for (int i = 0; i < *n; ++i) y[i] = std::exp(x[i]);
}

void vvexp(double* y, const double* x, const int* n) {
  for (int i = 0; i < *n; ++i) y[i] = std::exp(x[i]);
}

void vvlogf(float* y, const float* x, const int* n) {
  for (int i = 0; i < *n; ++i) y[i] = std::log(x[i]);
}

void vvsqrtf(float* y, const float* x, const int* n) {
  // Four at a time: the square root is correctly rounded in either form, so
  // the values are those of the single calls (which the compiler keeps
  // scalar for their error reporting).
  int i = 0;
  for (; i + 4 <= *n; i += 4) _mm_storeu_ps(y + i, _mm_sqrt_ps(_mm_loadu_ps(x + i)));
  for (; i < *n; ++i) y[i] = std::sqrt(x[i]);
}

void vvfabsf(float* y, const float* x, const int* n) {
  for (int i = 0; i < *n; ++i) y[i] = std::fabs(x[i]);
}

void vvdivf(float* z, const float* y, const float* x, const int* n) {
  for (int i = 0; i < *n; ++i) z[i] = y[i] / x[i];
}

void vvsincos(double* z, double* y, const double* x, const int* n) {
  if (ZVectorHooks::SinCos) {
    ZVectorHooks::SinCos(z, y, x, *n);
    return;
  }
  for (int i = 0; i < *n; ++i) {
    const double v = x[i];  // z or y may be x itself
    z[i] = std::sin(v);
    y[i] = std::cos(v);
  }
}
