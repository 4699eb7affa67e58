#include "dsp/ZAudioOversampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "dsp/kernels/ZArraySplit.h"

ZAudioOversampling::ZAudioOversampling() { Design(); }

bool ZAudioOversampling::Initialize(double rate, int factor, bool linearPhase) {
  if (factor < 1) factor = 1;
  if (std::fabs(rate - mRate) < 0.0000000001 && factor == mFactor && linearPhase == mLinearPhase) return false;
  mRate = rate;
  mFactor = factor;
  mLinearPhase = linearPhase;
  Design();
  return true;
}

void ZAudioOversampling::Design() {
  if (mFactor < 2) return;
  const double highRate = mFactor * mRate;
  if (mLinearPhase) {
    // About 5.3 ms of taps, at a power of two or half of one.
    const int estimate = int(std::lround(0.0053333333333333332 * highRate));
    int p = estimate;
    if (estimate >= 3) {
      p = 1;
      while (p < estimate) p *= 2;
    }
    int length = (p - estimate < estimate - p / 2) ? p : p / 2;
    length = std::clamp(length, 2, MaxLinearPhaseLength);
    mFIR.InitializeLowPass(0.49 * mRate, highRate, length, -1, 1);
    mFIR.InitializeFFT();
  } else {
    const ZHigherOrderFilterDefinition& butterworth = ZHigherOrderFilterDefinitions[Sections - 1];
    for (int i = 0; i < Sections; ++i)
      mFilters[i].Initialize(ZFilterType::LowPass, 0, 0.45351473922902497 * mRate, highRate, butterworth.q[i]);
    mSectionCount = Sections;
    mFilters[0].allowOrder4 = true;
    // The fused sections are made here, not on the first block.
    for (int i = 0; i + 1 < Sections; i += 2) mFilters[i].InitializeFilterOrder4Optimization(mFilters[i + 1], nullptr, nullptr);
  }
}

int ZAudioOversampling::GetLatency() const {
  if (mFactor < 2 || !mLinearPhase) return 0;
  return ((mFIR.GetTapCount() + mFIR.GetFFTSize()) & ~1) / mFactor;
}

int ZAudioOversampling::GetTailSize() const {
  if (mFactor < 2) return 0;
  return mLinearPhase ? mFIR.GetTapCount() / mFactor : MinimumPhaseTail;
}

void ZAudioOversampling::Grow(State& state, int samples) const noexcept {
  const int m = samples * mFactor;
  if (state.Source.GetCount() < m) state.Source.SetCountZeroIfChanged(m);
  if (state.Destination.GetCount() < m) state.Destination.SetCountZeroIfChanged(m);
}

void ZAudioOversampling::PrepareState(State& state, int samples) const {
  Grow(state, samples);
  if (mFactor >= 2 && mLinearPhase) {
    const int m = std::max(state.Source.GetCount(), samples * mFactor);
    state.UpFIR.Prepare(mFIR, m);
    state.DownFIR.Prepare(mFIR, m);
  }
  ClearState(state);
}

void ZAudioOversampling::ClearState(State& state) const {
  std::fill(std::begin(state.AlignHistory), std::end(state.AlignHistory), 0.0f);
  if (mFactor < 2) return;
  if (mLinearPhase) {
    state.UpFIR.Reset();
    state.DownFIR.Reset();
  } else {
    for (ZFilterState& s : state.UpStates) s = ZFilterState();
    for (ZFilterState& s : state.DownStates) s = ZFilterState();
  }
}

void ZAudioOversampling::Filter(ZFIRFFT<float>::StateFFT& fir, ZFilterState* states, float* data, int m) noexcept {
  if (mFactor < 2) return;
  if (mLinearPhase)
    mFIR.ProcessSamplesFFT(fir, data, data, m);
  else
    ZFilterMultiProcessSamplesPtr(mFilters, states, mSectionCount, data, data, m, 1);
}

void ZAudioOversampling::SetSource(State& state, const float* input, int n) noexcept {
  if (n <= 0) return;
  Grow(state, n);
  const int m = n * mFactor;
  float* up = state.Source.GetData();
  std::memset(state.Destination.GetData(), 0, size_t(m) * sizeof(float));
  if (!input) {
    std::memset(up, 0, size_t(m) * sizeof(float));
    return;
  }
  const float gain = float(mFactor);
  if (mFactor == 2) {
    // The usual factor in one pass: each sample and its zero together.
    for (int i = 0; i < n; ++i) {
      up[2 * i] = input[i] * gain;
      up[2 * i + 1] = 0.0f;
    }
  } else {
    std::memset(up, 0, size_t(m) * sizeof(float));
    for (int i = 0; i < n; ++i) up[i * mFactor] = input[i] * gain;
  }
  Filter(state.UpFIR, state.UpStates, up, m);
}

void ZAudioOversampling::SetNullSource(State& state, int n) noexcept {
  if (n <= 0) return;
  Grow(state, n);
  std::memset(state.Destination.GetData(), 0, size_t(n * mFactor) * sizeof(float));
}

void ZAudioOversampling::Align(State& state, int n, int samples) noexcept {
  samples = std::clamp(samples, 0, std::min(MaxAlign, mFactor - 1));
  if (samples != state.AlignCount) {
    std::fill(std::begin(state.AlignHistory), std::end(state.AlignHistory), 0.0f);
    state.AlignCount = samples;
  }
  if (samples == 0 || n <= 0) return;
  Grow(state, n);
  const int m = n * mFactor;
  float* d = state.Destination.GetData();
  float keep[MaxAlign];
  std::memcpy(keep, d + m - samples, size_t(samples) * sizeof(float));
  std::memmove(d + samples, d, size_t(m - samples) * sizeof(float));
  std::memcpy(d, state.AlignHistory, size_t(samples) * sizeof(float));
  std::memcpy(state.AlignHistory, keep, size_t(samples) * sizeof(float));
}

void ZAudioOversampling::GetDestination(State& state, float* output, int n, bool add) noexcept {
  if (n <= 0 || !output) return;
  Grow(state, n);
  float* down = state.Destination.GetData();
  if (mFactor == 2 && mLinearPhase) {
    // Only the even outputs are kept: the filter makes just those, into
    // the output itself or, to be added, the first half of the array.
    if (!add) {
      mFIR.ProcessSamplesFFTHalved(state.DownFIR, down, output, 2 * n);
      return;
    }
    mFIR.ProcessSamplesFFTHalved(state.DownFIR, down, down, 2 * n);
    ZArray_UnpadAdd_FloatPtr(output, down, n, 1);
    return;
  }
  Filter(state.DownFIR, state.DownStates, down, n * mFactor);
  if (add)
    ZArray_UnpadAdd_FloatPtr(output, down, n, mFactor);
  else
    ZArray_Unpad_FloatPtr(output, down, n, mFactor);
}
