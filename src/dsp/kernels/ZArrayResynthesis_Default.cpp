#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayResynthesis.h"

#include <cmath>

// Portable build: the C library per element, as the steps it replaces.
void ZK(ZArray_Resynthesize_Double)(float* out, const double* magnitudes, const double* phases, int count) {
  for (int i = 0; i < count; ++i) {
    const double p = phases[i];
    out[2 * i] += float(magnitudes[i] * std::cos(p));
    out[2 * i + 1] += float(magnitudes[i] * std::sin(p));
  }
}

void ZK(ZArray_LogOffset_Float)(double* dst, const float* src, float offset, int count) {
  for (int i = 0; i < count; ++i) dst[i] = double(float(std::log10(double(src[i] + offset)) * 2.302585092994046));
}
