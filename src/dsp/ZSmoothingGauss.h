#pragma once
// ZSmoothingGauss<float>: smoothing with a symmetric Gaussian kernel whose
// width is given in array points; long kernels through FFT convolution.
//
// Threads: no lock of its own; one user at a time (the oscillator guards its
// smoother with SmootherLock). Initialize and InitializeFFT allocate only when
// a wider kernel or a longer array than reserved comes (Reserve sizes both);
// ProcessWrapped allocates nothing once sized; ProcessSamples and
// ProcessMaximized neither once PrepareSamples (or a run) sized them. Nothing here throws except
// allocation failures and the FFT's set-up.
#include <vector>

#include "core/ZTypes.h"
#include "dsp/ZFFT.h"

template <class T>
class ZSmoothingGauss;

template <>
class ZSmoothingGauss<float> {
public:
  // An empty smoother, then Initialize(width, 0).
  explicit ZSmoothingGauss(int width);
  ZSmoothingGauss(const ZSmoothingGauss&) = delete;
  ZSmoothingGauss& operator=(const ZSmoothingGauss&) = delete;

  // Builds the kernel: half-length n = ceil(width), tap n = 1 and taps n +- m
  // = exp(-(2m / width)^2), outer taps pulled towards 1 by flatten, then
  // normalised to unit sum. Acts only when width or flatten moved by 1e-10 or
  // more; n < 1 builds nothing.
  void Initialize(double width, double flatten);
  // Sizes the work array for length + 2n samples (the FFT path: the next
  // power of two at or above that, with the kernel's spectrum for that
  // size) and returns that work length.
  int InitializeFFT(int length, char useFFT);
  // Sizes everything a periodic run of length samples at any width up to
  // maxWidth needs, so later Initialize and ProcessWrapped calls allocate
  // nothing. Set-up path.
  void Reserve(int length, double maxWidth);

  // Circular smoothing of one period of length samples; out may equal in.
  // Half-lengths of 31 and more go through the FFT when allowFFT is set.
  void ProcessWrapped(float* out, const float* in, int length, char allowFFT);

  // Gaussian-weighted average of count samples, the edges padded with the
  // end values; out may equal in. Half-lengths of 31 and more go through
  // the FFT when allowFFT is set (the same result within float rounding).
  void ProcessSamples(const float* in, float* out, int count, char allowFFT);
  // The largest neighbour weighted by the kernel with the centre tap at 1:
  // out[i] = max over d of in[i + d] exp(-(2d / width)^2); out may equal in.
  void ProcessMaximized(float* out, const float* in, int count, char unused);
  // Sizes the work memory for count samples so later runs of that length
  // allocate nothing (the FFT form too when allowFFT is set).
  void PrepareSamples(int count, char allowFFT);

  double GetWidth() const { return mWidth; }
  int GetHalfLength() const { return mHalf; }
  const float* GetKernel() const { return mKernel.data(); }

private:
  void ProcessWrapped_InitTemp(const float* in, int length, int workLength);
  void ProcessWrapped_Direct(float* out, int length);
  void ProcessWrapped_FFT(float* out, int length, int workLength);
  void Convolve_FFT(float* out, int length, int workLength);

  int32 mHalf = 0;
  double mWidth = -1.0;
  double mFlatten = 0.0;
  double mNormalisation = 1.0;
  std::vector<float> mKernel;
  std::vector<float> mWork;
  int32 mSpectrumSize = 0;
  ZFFT<float> mFFT;
  std::vector<float> mSpectrum;
};
