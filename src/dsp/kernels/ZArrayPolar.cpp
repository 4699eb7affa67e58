#include "dsp/kernels/ZArrayPolar.h"

#include "accelerate/ZVectorHooks.h"

ZARRAY_SPECTRAL_KERNELS(ZKERNEL_DEFINE_DISPATCH)

namespace {
bool ZInstallSpectralHooks() {
  ZVectorHooks::Phase = [](float* dst, const float* src, int count) { ZArray_Phase_ComplexPtr(dst, src, count); };
  ZVectorHooks::Magnitude = [](float* dst, const float* src, int count) {
    ZArray_Magnitude_ComplexPtr(dst, src, count);
  };
  ZVectorHooks::CartToPolar = [](float* magnitudes, float* phases, const float* src, int count) {
    ZArray_CartToPolar_ComplexPtr(magnitudes, phases, src, count);
  };
  ZVectorHooks::PolarToCart = [](float* dst, const float* magnitudes, const float* phases, int count) {
    ZArray_PolarToCart_ComplexPtr(dst, magnitudes, phases, count);
  };
  ZVectorHooks::SinCos = [](double* sines, double* cosines, const double* src, int count) {
    ZArray_SinCos_DoublePtr(sines, cosines, src, count);
  };
  return true;
}
}  // namespace

// Installed at start-up wherever the kernels are linked: the library's
// link interface names this symbol, so the object is always taken.
extern "C" const bool ZArrayPolarHooksInstalled = ZInstallSpectralHooks();
