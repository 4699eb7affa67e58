#pragma once
// Vector forms the stand-ins of vDSP, vForce and IPP hand their contiguous
// cases to. The kernel library sits above the stand-ins, so it installs
// them at start-up (wherever it is linked); until then, or where a call's
// strides or overlap don't fit, the stand-ins run their plain loops. Any
// thread; the pointers are set before main and never change after.
//
// Interleaved complex values are (re, im) float pairs; an output may start
// where the input starts. The contracts are those of the kernels installed
// (dsp/kernels/ZArrayPolar.h).
struct ZVectorHooks {
  using ComplexToFloat = void (*)(float* dst, const float* src, int count);
  using ComplexToPolar = void (*)(float* magnitudes, float* phases, const float* src, int count);
  using PolarToComplex = void (*)(float* dst, const float* magnitudes, const float* phases, int count);
  using SinCosDouble = void (*)(double* sines, double* cosines, const double* src, int count);

  static inline ComplexToFloat Phase = nullptr;
  static inline ComplexToFloat Magnitude = nullptr;
  static inline ComplexToPolar CartToPolar = nullptr;
  static inline PolarToComplex PolarToCart = nullptr;
  static inline SinCosDouble SinCos = nullptr;
};
