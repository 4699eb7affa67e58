#pragma once
// Stand-in for the vForce functions the framework calls: plain loops with
// the same contracts (element counts passed by pointer; the output may be
// the input).

// y[i] = exp(x[i]) for i < *n
void vvexpf(float* y, const float* x, const int* n);
void vvexp(double* y, const double* x, const int* n);
