#pragma once
// Loops of 4096-element sweeps over one vector function each (see
// ZVecMathLoops_AVX2.cpp). Call only on AVX2 processors.
void ZBenchOurSinF(const float* in, float* out, int n);
void ZBenchOurCosF(const float* in, float* out, int n);
void ZBenchOurExpF(const float* in, float* out, int n);
void ZBenchOurLogF(const float* in, float* out, int n);
void ZBenchOurPowF(const float* in, float* out, int n);
void ZBenchOurSinD(const double* in, double* out, int n);
void ZBenchOurExpD(const double* in, double* out, int n);
void ZBenchOurLogD(const double* in, double* out, int n);
#if VANDRELL_HAVE_SLEEF
void ZBenchSleefSinF(const float* in, float* out, int n);
void ZBenchSleefCosF(const float* in, float* out, int n);
void ZBenchSleefExpF(const float* in, float* out, int n);
void ZBenchSleefLogF(const float* in, float* out, int n);
void ZBenchSleefPowF(const float* in, float* out, int n);
void ZBenchSleefSinD(const double* in, double* out, int n);
void ZBenchSleefExpD(const double* in, double* out, int n);
void ZBenchSleefLogD(const double* in, double* out, int n);
// The spectral kernels' forms: phases of n interleaved pairs, sines and
// cosines of n doubles.
void ZBenchSleefPhase(const float* pairs, float* out, int n);
void ZBenchSleefSinCosD(const double* in, double* sines, double* cosines, int n);
#endif
