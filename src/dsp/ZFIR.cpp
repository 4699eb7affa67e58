#include "dsp/ZFIR.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/ZSignalWindow.h"

void ZFIR<float>::InitializeLowPass(double cutoff, double rate, int taps, double transitionWidth, char window) {
  constexpr double Pi = 3.141592653589793;
  const int count = taps | 1;
  int length = count;
  if (transitionWidth > 0) length = std::min(count, int(180 * rate / (transitionWidth * 14.357078426905355)) | 1);
  mTaps.SetCountZeroIfChanged(count);
  float* h = mTaps.GetData();
  std::memset(h, 0, size_t(count) * sizeof(float));
  const int centre = count / 2, half = length / 2;
  ZSignalWindow<float> kaiser;
  if (window) kaiser.Initialize(length, ZSignalWindowType::Kaiser, false);
  for (int k = -half; k <= half; ++k) {
    const double v = k == 0 ? 2 * cutoff / rate : std::sin(2 * Pi * k * cutoff / rate) / (Pi * k);
    h[centre + k] = float(window ? v * double(kaiser.GetData()[k + half]) : v);
  }
}

void ZFIRFFT<float>::InitializeFFT() {
  const int taps = GetTapCount();
  const int wanted = 2 * taps - 2;
  int size = wanted;
  if (wanted >= 3) {
    size = 1;
    while (size < wanted) size *= 2;
  }
  size = std::max(size, 2);
  mFFT.SetSize(size);  // throws for sizes beyond the transform's largest
  mSize = size;
  mSpectrum.SetCountZeroIfChanged(size);
  mWork.SetCountZeroIfChanged(size);
  float* s = mSpectrum.GetData();
  std::memset(s, 0, size_t(size) * sizeof(float));
  std::memcpy(s, GetTaps(), size_t(std::min(taps, size)) * sizeof(float));
  mFFT.Forward(s);
}

void ZFIRFFT<float>::StateFFT::Prepare(const ZFIRFFT& filter, int count) {
  const int block = filter.GetBlockSize();
  mInput.Reserve(block + count);
  mOutput.Reserve(2 * block + count);
  mOverlap.SetCountZeroIfChanged(block);
  Reset();
}

void ZFIRFFT<float>::StateFFT::Reset() {
  mInput.Clear();
  mOutput.Clear();
  for (float& v : mOverlap) v = 0.0f;
  mFresh = true;
}

void ZFIRFFT<float>::ProcessSamplesFFT(StateFFT& state, const float* input, float* output, int count) noexcept {
  const int block = GetBlockSize();
  if (count <= 0 || block <= 0) return;
  if (state.mOverlap.GetCount() != block) return;  // not prepared for this filter
  if (state.mFresh) {
    state.mOutput.PushZeros(block);
    state.mFresh = false;
  }
  state.mInput.Push(input, count);
  float* work = mWork.GetData();
  const float* h = mSpectrum.GetData();
  float* overlap = state.mOverlap.GetData();
  while (state.mInput.GetCount() >= block) {
    state.mInput.Pop(work, block);
    std::memset(work + block, 0, size_t(block) * sizeof(float));
    mFFT.Forward(work);
    // Packed spectra: DC and Nyquist real, then complex bins.
    work[0] *= h[0];
    work[1] *= h[1];
    for (int k = 2; k < mSize; k += 2) {
      const float re = work[k] * h[k] - work[k + 1] * h[k + 1];
      const float im = work[k] * h[k + 1] + work[k + 1] * h[k];
      work[k] = re;
      work[k + 1] = im;
    }
    mFFT.Inverse(work);
    for (int i = 0; i < block; ++i) work[i] += overlap[i];
    std::memcpy(overlap, work + block, size_t(block) * sizeof(float));
    state.mOutput.Push(work, block);
  }
  state.mOutput.Pop(output, count);
}
