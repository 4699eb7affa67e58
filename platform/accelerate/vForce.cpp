#include "accelerate/vForce.h"

#include "accelerate/ZVectorHooks.h"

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
  for (int i = 0; i < *n; ++i) y[i] = std::sqrt(x[i]);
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
