#include "accelerate/vForce.h"

#include <cmath>

void vvexpf(float* y, const float* x, const int* n) {
  for (int i = 0; i < *n; ++i) y[i] = std::exp(x[i]);
}

void vvexp(double* y, const double* x, const int* n) {
  for (int i = 0; i < *n; ++i) y[i] = std::exp(x[i]);
}
