#pragma once
// ZAudioOversampling: the up- and down-sampling filters that let a plug-in
// process at a multiple of the host rate. This is the least the plug-in core
// needs: the filter design data with the latency and tail it implies, and
// per-channel states with their upsampled source and destination buffers.
//
// Filters of this stand-in: with linear phase, a windowed-sinc low-pass of
// 12 x factor + 1 taps for each direction, so that up and down together
// delay by exactly GetLatency() base-rate samples; with minimum phase (no
// latency), a sample hold up and a plain pick down, which pass the signal
// unchanged. The DSP building blocks bring the real filters.
//
// Initialize and PrepareState run on the main thread during set-up and
// allocate; PrepareState grows a state for a longer block only. SetSource,
// SetNullSource and GetDestination run on the audio thread and allocate only
// when a block is longer than any the state was prepared for.
#include <cmath>

#include "core/ZList.h"
#include "core/ZTypes.h"

class ZAudioOversampling {
public:
  static constexpr int LinearPhaseTapsPerFactor = 24;
  static constexpr int MinimumPhaseTail = 1024;

  // One channel: its upsampled source and destination (n x factor samples)
  // and the filter memories, each the taps - 1 samples before the block.
  struct State {
    ZStaticList<float, 0> Source;
    ZStaticList<float, 0> Destination;
    ZStaticList<float, 0> UpWork;
    ZStaticList<float, 0> DownWork;
  };

  ZAudioOversampling() = default;

  // Redesigns the filters when rate, factor or phase mode changed. A factor
  // below 1 counts as 1.
  void Initialize(double rate, int factor, bool linearPhase) {
    if (factor < 1) factor = 1;
    if (rate == mRate && factor == mFactor && linearPhase == mLinearPhase) return;
    mRate = rate;
    mFactor = factor;
    mLinearPhase = linearPhase;
    mFilterLength = factor > 1 && linearPhase ? LinearPhaseTapsPerFactor * factor : 0;
    Design();
  }

  // Latency in base-rate samples: 0 unless the factor is above 1 and the
  // filters are linear-phase.
  int GetLatency() const { return mFactor > 1 && mLinearPhase ? mFilterLength / (2 * mFactor) : 0; }
  // Samples after the input ends until the output has died away, in
  // base-rate samples: 0 at factor 1.
  int GetTailSize() const {
    if (mFactor <= 1) return 0;
    return mLinearPhase ? mFilterLength / mFactor : MinimumPhaseTail;
  }

  // Sizes the state for blocks of up to samples base-rate samples (never
  // shrinking it) and silences its memories.
  void PrepareState(State& state, int samples) const {
    Reserve(state, samples);
    ClearState(state);
  }
  void ClearState(State& state) const {
    for (ZStaticList<float, 0>* list : {&state.Source, &state.Destination, &state.UpWork, &state.DownWork})
      for (float& v : *list) v = 0.0f;
  }

  // The channel's n samples, times the factor, at every factor-th position
  // of the state's source (zeros between), low-pass filtered; a null input
  // counts as silence. The destination is cleared.
  void SetSource(State& state, const float* input, int n) {
    if (n <= 0) return;
    Reserve(state, n);
    const int m = n * mFactor;
    float* source = state.Source.GetData();
    if (!IsFiltered()) {
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < mFactor; ++k) source[i * mFactor + k] = input ? input[i] : 0.0f;
    } else {
      const int taps = TapCount();
      float* work = state.UpWork.GetData();
      for (int j = 0; j < m; ++j) work[taps - 1 + j] = 0.0f;
      if (input)
        for (int i = 0; i < n; ++i) work[taps - 1 + i * mFactor] = input[i] * float(mFactor);
      Filter(work, source, m);
    }
    Clear(state.Destination.GetData(), m);
  }
  void SetNullSource(State& state, int n) { SetSource(state, nullptr, n); }
  // Low-pass filters the destination and writes (or with add, adds) every
  // factor-th sample to output.
  void GetDestination(State& state, float* output, int n, bool add) {
    if (n <= 0 || !output) return;
    Reserve(state, n);
    const int m = n * mFactor;
    const float* destination = state.Destination.GetData();
    const float* picked = destination;
    if (IsFiltered()) {
      const int taps = TapCount();
      float* work = state.DownWork.GetData();
      for (int j = 0; j < m; ++j) work[taps - 1 + j] = destination[j];
      // The filtered signal goes back into the destination buffer.
      Filter(work, state.Destination.GetData(), m);
    }
    for (int i = 0; i < n; ++i) {
      const float v = picked[i * mFactor];
      output[i] = add ? output[i] + v : v;
    }
  }

  int GetFactor() const { return mFactor; }
  double GetRate() const { return mRate; }
  bool IsLinearPhase() const { return mLinearPhase; }
  int GetCapacity(const State& state) const { return mFactor > 0 ? state.Source.GetCount() / mFactor : 0; }

private:
  bool IsFiltered() const { return mFilterLength > 0; }
  int TapCount() const { return mFilterLength / 2 + 1; }

  void Design() {
    mTaps.Clear(0, 1);
    if (!IsFiltered()) return;
    const int taps = TapCount();
    const int centre = taps / 2;
    const double cutoff = 0.5 / mFactor;  // cycles per high-rate sample
    constexpr double Pi = 3.14159265358979323846;
    double sum = 0.0;
    ZStaticList<double, 0> h;
    h.SetCountZeroIfChanged(taps);
    for (int t = 0; t < taps; ++t) {
      const double x = t - centre;
      const double sinc = x == 0.0 ? 2.0 * cutoff : std::sin(2.0 * Pi * cutoff * x) / (Pi * x);
      const double w = 0.42 - 0.5 * std::cos(2.0 * Pi * t / (taps - 1)) + 0.08 * std::cos(4.0 * Pi * t / (taps - 1));
      h[t] = sinc * w;
      sum += h[t];
    }
    mTaps.SetCountZeroIfChanged(taps);
    for (int t = 0; t < taps; ++t) mTaps[t] = float(h[t] / sum);
  }

  // Grows the state's buffers for n base-rate samples.
  void Reserve(State& state, int n) const {
    const int m = n * mFactor;
    if (state.Source.GetCount() < m) {
      state.Source.SetCountZeroIfChanged(m);
      state.Destination.SetCountZeroIfChanged(m);
    }
    const int work = (IsFiltered() ? TapCount() - 1 : 0) + m;
    if (state.UpWork.GetCount() < work) {
      state.UpWork.SetCountZeroIfChanged(work);
      state.DownWork.SetCountZeroIfChanged(work);
    }
  }
  static void Clear(float* x, int n) {
    for (int i = 0; i < n; ++i) x[i] = 0.0f;
  }
  // work holds taps - 1 samples of memory, then m new ones: m outputs, and
  // the last taps - 1 samples move to the front for the next block.
  void Filter(float* work, float* out, int m) const {
    const int taps = TapCount();
    const float* h = mTaps.GetData();
    for (int j = 0; j < m; ++j) {
      const float* x = work + j + taps - 1;
      float acc = 0.0f;
      for (int t = 0; t < taps; ++t) acc += h[t] * x[-t];
      out[j] = acc;
    }
    for (int t = 0; t < taps - 1; ++t) work[t] = work[m + t];
  }

  double mRate = 0.0;
  int32 mFactor = 1;
  bool mLinearPhase = false;
  int32 mFilterLength = 0;
  ZStaticList<float, 0> mTaps;
};
