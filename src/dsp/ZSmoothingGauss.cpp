/*
 * Smooths float arrays with a symmetric Gaussian kernel of 2n + 1 taps. Initialize builds and
 * normalises the kernel and drops the cached kernel spectrum. InitializeFFT then sizes the shared
 * work array and, on the FFT path, transforms the zero-padded kernel once per power-of-two size.
 * ProcessWrapped extends a period cyclically, and ProcessSamples pads with the end values, into
 * that work array; both then run a direct multiply-add convolution or Convolve_FFT.
 * ProcessMaximized keeps the weighted maximum instead of the sum. Every run overwrites the work
 * array.
 */
#include "dsp/ZSmoothingGauss.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/kernels/ZArrayGain.h"

namespace {
// The FFT path starts at this half-length; below it the direct form is
// cheaper.
constexpr int ZGaussFFTHalfLength = 31;

int ZGaussNextPowerOfTwo(int n) {
  // 0, 1 and 2 come back unchanged; 70 gives 128.
  if (n < 3) return n;
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// The vector only grows, so a reserved capacity keeps later resizes from
// allocating.
void ZGaussGrow(std::vector<float>& v, int n) {
  if (int(v.size()) < n) v.resize(size_t(n));
}
}  // namespace

ZSmoothingGauss<float>::ZSmoothingGauss(int width) { Initialize(width, 0); }

void ZSmoothingGauss<float>::Initialize(double width, double flatten) {
  // mWidth starts at -1, so the first call always builds.
  if (std::fabs(width - mWidth) < 1e-10 && std::fabs(flatten - mFlatten) < 1e-10) return;
  mWidth = width;
  mFlatten = flatten;
  const int h = int(std::ceil(width));
  // A half-length of 0 or less keeps the previous kernel and half-length, though the new width and
  // flatten are stored.
  if (h <= 0) return;
  mHalf = h;
  ZGaussGrow(mKernel, 2 * h + 1);
  float* k = mKernel.data();
  k[h] = 1.0f;
  double sum = 0;
  for (int j = 1; j <= h; ++j) {
    // For width 4, taps 1..4 are about 0.779, 0.368, 0.105 and 0.018, which sum to 1.270, so
    // mNormalisation is about 3.541.
    const float square = float((2.0 * j / width) * (2.0 * j / width));
    float t = float(std::exp(-double(square)));
    // flatten 1 makes every tap 1, which is a box average.
    if (std::fabs(flatten) >= 1e-10) t = float(t * (1.0 - flatten) + flatten);
    k[h - j] = t;
    sum += t;
  }
  for (int j = 1; j <= h; ++j) k[h + j] = k[h - j];
  mNormalisation = 2.0 * sum + 1.0;
  const float scale = float(1.0 / mNormalisation);
  for (int j = 0; j <= 2 * h; ++j) k[j] *= scale;
  // Forces the next FFT-path InitializeFFT to transform this kernel, even when the size is
  // unchanged.
  mSpectrumSize = 0;
}

int ZSmoothingGauss<float>::InitializeFFT(int length, char useFFT) {
  const int l = length + 2 * mHalf;
  if (!useFFT) {
    ZGaussGrow(mWork, l);
    return l;
  }
  const int f = ZGaussNextPowerOfTwo(l);
  ZGaussGrow(mWork, f);
  if (f != mSpectrumSize) {
    mFFT.SetSize(f);
    ZGaussGrow(mSpectrum, f);
    float* s = mSpectrum.data();
    std::memset(s, 0, sizeof(float) * size_t(f));
    // The kernel sits at 0 .. 2n in front of zeros, so its cyclic convolution with the work array
    // puts output i at index i + 2n.
    std::memcpy(s, mKernel.data(), sizeof(float) * size_t(2 * mHalf + 1));
    mFFT.Forward(s);
    mSpectrumSize = f;
  }
  return f;
}

void ZSmoothingGauss<float>::Reserve(int length, double maxWidth) {
  const int h = int(std::ceil(maxWidth));
  if (int(mKernel.capacity()) < 2 * h + 1) mKernel.reserve(size_t(2 * h + 1));
  // For length 100 and maxWidth 40: h = 40 and f = 256. Half-length 31 also pads 162 up to 256, so
  // the FFT is sized now.
  const int f = ZGaussNextPowerOfTwo(length + 2 * h);
  if (int(mWork.capacity()) < f) mWork.reserve(size_t(f));
  if (int(mSpectrum.capacity()) < f) mSpectrum.reserve(size_t(f));
  // Every half-length of 31 .. h pads the period to the same power of two
  // when h is the widest, so the FFT keeps this size.
  const int smallest = ZGaussNextPowerOfTwo(length + 2 * ZGaussFFTHalfLength);
  if (smallest == f && mFFT.GetSize() != f) mFFT.SetSize(f);
}

void ZSmoothingGauss<float>::ProcessWrapped(float* out, const float* in, int length, char allowFFT) {
  if (length <= 0) return;
  if (mHalf <= 1) {
    if (out != in) std::memmove(out, in, sizeof(float) * size_t(length));
    return;
  }
  const bool useFFT = allowFFT && mHalf >= ZGaussFFTHalfLength;
  const int workLength = InitializeFFT(length, useFFT);
  // The input is copied into the work array before out is written, which is what lets out equal
  // in.
  ProcessWrapped_InitTemp(in, length, workLength);
  if (useFFT)
    ProcessWrapped_FFT(out, length, workLength);
  else
    ProcessWrapped_Direct(out, length);
}

void ZSmoothingGauss<float>::ProcessWrapped_InitTemp(const float* in, int length, int workLength) {
  // The period extended cyclically on both sides; a kernel wider than the
  // period wraps more than once.
  float* w = mWork.data();
  const int n = mHalf;
  for (int i = 0; i < workLength; ++i) {
    // C++ % keeps the sign of i - n; for length 5 and n = 2, w[0] and w[1] take in[3] and in[4].
    int j = (i - n) % length;
    if (j < 0) j += length;
    w[i] = in[j];
  }
}

void ZSmoothingGauss<float>::ProcessWrapped_Direct(float* out, int length) {
  const float* w = mWork.data();
  const float* k = mKernel.data();
  for (int j = 0; j < length; ++j) out[j] = w[j] * k[0];
  // out[j] gathers k[m] w[j + m] for m = 0 .. 2n, which covers in[j - n .. j + n] around j.
  for (int m = 1; m <= 2 * mHalf; ++m) ZArray_MultiplyAdd_FloatPtr(out, w + m, length, k[m]);
}

void ZSmoothingGauss<float>::ProcessWrapped_FFT(float* out, int length, int workLength) {
  Convolve_FFT(out, length, workLength);
}

void ZSmoothingGauss<float>::Convolve_FFT(float* out, int length, int workLength) {
  float* w = mWork.data();
  const float* s = mSpectrum.data();
  mFFT.Forward(w);
  // The first two slots are scaled separately as real values; every later pair is multiplied as
  // one complex bin.
  w[0] *= s[0];
  w[1] *= s[1];
  for (int b = 1; b < workLength / 2; ++b) {
    const float re = w[2 * b], im = w[2 * b + 1];
    const float kr = s[2 * b], ki = s[2 * b + 1];
    w[2 * b] = re * kr - im * ki;
    w[2 * b + 1] = re * ki + im * kr;
  }
  mFFT.Inverse(w);
  // As the kernel is symmetric, the convolution at i + 2n equals the sum of k[m] w[i + m], which
  // is the direct form's output i. It reads only indices i .. i + 2n, so no cyclic term enters.
  std::memcpy(out, w + 2 * mHalf, sizeof(float) * size_t(length));
}

void ZSmoothingGauss<float>::PrepareSamples(int count, char allowFFT) {
  if (count <= 0 || mHalf <= 1) return;
  InitializeFFT(count, allowFFT && mHalf >= ZGaussFFTHalfLength);
  // ProcessMaximized needs 2 count + 2n floats, more than the convolution paths.
  ZGaussGrow(mWork, 2 * count + 2 * mHalf);
}

void ZSmoothingGauss<float>::ProcessSamples(const float* in, float* out, int count, char allowFFT) {
  if (count <= 0) return;
  if (mHalf <= 1) {
    if (out != in) std::memmove(out, in, sizeof(float) * size_t(count));
    return;
  }
  const bool useFFT = allowFFT && mHalf >= ZGaussFFTHalfLength;
  const int workLength = InitializeFFT(count, useFFT);
  const int h = mHalf;
  float* r = mWork.data();
  // Edges padded with the end values, so a constant stays constant.
  for (int i = 0; i < h; ++i) r[i] = in[0];
  std::memmove(r + h, in, sizeof(float) * size_t(count));
  // The padding runs to workLength, which on the FFT path may exceed count + 2h.
  for (int i = h + count; i < workLength; ++i) r[i] = in[count - 1];
  if (useFFT) {
    Convolve_FFT(out, count, workLength);
    return;
  }
  const float* k = mKernel.data();
  for (int i = 0; i < count; ++i) out[i] = r[i] * k[0];
  for (int j = 1; j <= 2 * h; ++j) ZArray_MultiplyAdd_FloatPtr(out, r + j, count, k[j]);
}

void ZSmoothingGauss<float>::ProcessMaximized(float* out, const float* in, int count, char) {
  if (count <= 0) return;
  if (mHalf <= 1) {
    if (out != in) std::memmove(out, in, sizeof(float) * size_t(count));
    return;
  }
  const int h = mHalf;
  ZGaussGrow(mWork, 2 * count + 2 * h);
  float* s = mWork.data() + count;
  for (int i = 0; i < h; ++i) s[i] = in[0];
  std::memmove(s + h, in, sizeof(float) * size_t(count));
  for (int i = h + count; i < 2 * h + count; ++i) s[i] = in[count - 1];
  const float* k = mKernel.data();
  for (int i = 0; i < count; ++i) out[i] = s[i] * k[0];
  for (int j = 1; j <= 2 * h; ++j) {
    const float t = k[j];
    for (int i = 0; i < count; ++i) out[i] = std::max(out[i], s[i + j] * t);
  }
  // The unit-sum scaling put the centre tap at 1 / mNormalisation, and this brings it back to 1.
  // For width 4, 0.282 times 3.541 gives 1.
  const float n = float(mNormalisation);
  for (int i = 0; i < count; ++i) out[i] *= n;
}
