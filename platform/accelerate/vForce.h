#pragma once
// Stand-in for the vForce functions the framework calls: plain loops with
// the same contracts (element counts passed by pointer; the output may be
// the input).

// y[i] = exp(x[i]) for i < *n
void vvexpf(float* y, const float* x, const int* n);
void vvexp(double* y, const double* x, const int* n);
// y[i] = ln(x[i]), sqrt(x[i]), |x[i]|
void vvlogf(float* y, const float* x, const int* n);
void vvsqrtf(float* y, const float* x, const int* n);
void vvfabsf(float* y, const float* x, const int* n);
// z[i] = y[i] / x[i]
void vvdivf(float* z, const float* y, const float* x, const int* n);
// z[i] = sin(x[i]), y[i] = cos(x[i])
void vvsincos(double* z, double* y, const double* x, const int* n);
