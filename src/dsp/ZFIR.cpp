#include "dsp/ZFIR.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/kernels/ZArraySplit.h"


namespace {

// out = a x b over packed spectra of size floats (DC and Nyquist real,
// then complex bins), a's Nyquist value given apart: a may be the
// transform's own spectrum, with its Nyquist value at a[size]. out may be
// a.
void FIRMultiplyPacked(float* out, const float* a, float nyquist, const float* b, int size) {
  out[0] = a[0] * b[0];
  out[1] = nyquist * b[1];
  if (size > 2) ZArray_MultiplyComplex_FloatPtr(out + 2, a + 2, b + 2, (size - 2) / 2);
}

// The transform of half the filter's size; its inverse also halves, so
// that it divides by the full size as the full transform's does.
void SetUpHalfFFT(ZFFT<float>& fft, int size) {
  if (size < 4) {
    fft.SetSize(0);
    return;
  }
  fft.SetSize(size / 2);
  fft.SetInverseScale(0.5f);
}

}  // namespace

void ZFIR<float>::InitializeLowPass(double cutoff, double rate, int taps, double transitionWidth, char window) {
  constexpr double Pi = 3.141592653589793;
  const int count = taps | 1;
  int length = count;
  if (transitionWidth > 0) length = std::min(count, int(180 * rate / (transitionWidth * 14.357078426905355)) | 1);
  mTaps.SetCountZeroIfChanged(count);
  mEffective = length;
  float* h = mTaps.GetData();
  std::memset(h, 0, size_t(count) * sizeof(float));
  const int centre = count / 2, half = length / 2;
  // The window is applied in double before the single rounding.
  if (window && (mWindow.GetLength() != length || mWindow.GetType() != ZSignalWindowType::Kaiser)) {
    // Room for the longest window of this tap count, so that a redesign at
    // another frequency reuses the table.
    mWindow.Reserve(count);
    mWindow.Initialize(length, ZSignalWindowType::Kaiser, false);
  }
  for (int k = -half; k <= half; ++k) {
    const double v = k == 0 ? 2 * cutoff / rate : std::sin(2 * Pi * k * cutoff / rate) / (Pi * k);
    h[centre + k] = float(window ? v * double(mWindow.GetData()[k + half]) : v);
  }
}

void ZFIR<float>::SetTapCount(int count) {
  if (count < 0) count = 0;
  const int old = mTaps.GetCount();
  if (count > old) {
    mTaps.AddMultiple(count - old, 0.0f);
  } else if (count < old) {
    mTaps.DeleteRange(count, old - 1, 0, 0);
    mTaps.AllocateUpOrDown();
  }
  if (mEffective > count) mEffective = count | 1;
  if (mEffective > count) mEffective -= 2;
  if (mEffective < 0) mEffective = 0;
}

void ZFIR<float>::Invert() {
  const int count = mTaps.GetCount();
  if (count == 0) return;
  float* h = mTaps.GetData();
  for (int i = (count - mEffective) / 2; i < (count + mEffective) / 2; ++i) h[i] = -h[i];
  h[count / 2] += 1.0f;
}

void ZFIR<float>::ApplyWindowing(int type) {
  if (mEffective < 1) return;
  if (mWindow.GetLength() != mEffective || mWindow.GetType() != type) mWindow.Initialize(mEffective, type, false);
  float* h = mTaps.GetData() + (mTaps.GetCount() - mEffective) / 2;
  const float* w = mWindow.GetData();
  for (int i = 0; i < mEffective; ++i) h[i] = float(double(h[i]) * double(w[i]));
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
  SetUpHalfFFT(mHalfFFT, size);
  mSize = size;
  mSpectrum.SetCountZeroIfChanged(size);
  mWork.SetCountZeroIfChanged(size);
  float* s = mSpectrum.GetData();
  std::memset(s, 0, size_t(size) * sizeof(float));
  std::memcpy(s, GetTaps(), size_t(std::min(taps, size)) * sizeof(float));
  mFFT.Forward(s);
}

void ZFIRFFT<float>::MultiplyFFTWithInverse(const ZFIRFFT& other) {
  if (mSize < 2) return;
  float* c = mWork.GetData();
  std::memset(c, 0, size_t(mSize) * sizeof(float));
  const int taps = std::min(other.GetTapCount(), mSize);
  for (int i = 0; i < taps; ++i) c[i] = -other.GetTaps()[i];
  if (other.GetTapCount() / 2 < mSize) c[other.GetTapCount() / 2] += 1.0f;
  mFFT.Forward(c);
  float* a = mSpectrum.GetData();
  FIRMultiplyPacked(a, a, a[1], c, mSize);
}

void ZFIRFFT<float>::CopyFrom(const ZFIRFFT& other) {
  mTaps = other.mTaps;
  mEffective = other.mEffective;
  if (other.mSize > 0) {
    mFFT.SetSize(other.mSize);
    SetUpHalfFFT(mHalfFFT, other.mSize);
  }
  mSize = other.mSize;
  mSpectrum = other.mSpectrum;
  mWork.SetCountZeroIfChanged(other.mSize);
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
  Convolve(state, input, output, count, false);
}

void ZFIRFFT<float>::ProcessSamplesFFTHalved(StateFFT& state, const float* input, float* output, int count) noexcept {
  Convolve(state, input, output, count, true);
}

void ZFIRFFT<float>::Convolve(StateFFT& state, const float* input, float* output, int count, bool halved) noexcept {
  const int block = GetBlockSize();
  // Halved, a block gives half as many outputs.
  const int step = halved ? block / 2 : block;
  if (count <= 0 || step <= 0 || (halved && mHalfFFT.GetSize() != block)) return;
  if (state.mOverlap.GetCount() != block) return;  // not prepared for this filter
  if (state.mFresh) {
    state.mOutput.Put(0.0f, step);
    state.mFresh = false;
  }
  float* work = mWork.GetData();
  const float* h = mSpectrum.GetData();
  float* overlap = state.mOverlap.GetData();
  // With nothing queued, whole blocks are read straight from the input (the
  // same blocks in the same order as through the queue); the rest is queued.
  int direct = 0;
  if (state.mInput.GetCount() == 0) direct = count - count % block;
  state.mInput.Put(input + direct, count - direct);
  for (int taken = 0; taken < direct || state.mInput.GetCount() >= block; taken += block) {
    if (taken < direct)
      std::memcpy(work, input + taken, size_t(block) * sizeof(float));
    else
      state.mInput.Pop(work, block);
    std::memset(work + block, 0, size_t(block) * sizeof(float));
    // The product is written over the input, straight from the
    // transform's own spectrum.
    const float* spectrum = mFFT.ForwardSpectrum(work);
    if (spectrum)
      FIRMultiplyPacked(work, spectrum, spectrum[mSize], h, mSize);
    else
      FIRMultiplyPacked(work, work, work[1], h, mSize);
    if (halved) {
      // The even samples of the full inverse are the half-size inverse of
      // Y[j] + Y[j + N/2] = Y[j] + conj(Y[N/2 - j]), packed in place: bin j
      // below N/4 is written where it was read, its partner above is only
      // read.
      const float dc = work[0] + work[1];
      const float middle = 2.0f * work[block];
      for (int j = 1; j < step; ++j) {
        work[2 * j] += work[2 * (block - j)];
        work[2 * j + 1] -= work[2 * (block - j) + 1];
      }
      work[0] = dc;
      work[1] = middle;
      mHalfFFT.Inverse(work);
    } else {
      mFFT.Inverse(work);
    }
    for (int i = 0; i < step; ++i) work[i] += overlap[i];
    std::memcpy(overlap, work + step, size_t(step) * sizeof(float));
    state.mOutput.Put(work, step);
  }
  state.mOutput.Pop(output, halved ? count / 2 : count);
}
