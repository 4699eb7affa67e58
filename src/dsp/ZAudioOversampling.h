#pragma once
// ZAudioOversampling: the up- and down-sampling filters that let a plug-in
// process at a multiple of the host rate. Up-sampling stuffs zeros (with the
// factor as gain) and low-passes; down-sampling low-passes and keeps every
// factor-th sample. Two modes: linear phase, a Kaiser-windowed sinc run by
// FFT convolution (latency reported to the host), and minimum latency, a
// 20th-order Butterworth cascade fused into five fourth-order sections.
//
// Threads: Initialize, PrepareState and ClearState are the set-up path (the
// owner holds its state lock; they allocate). SetSource, SetNullSource and
// GetDestination run on the audio thread: they allocate nothing for blocks
// up to the size the state was prepared for (a longer block grows the
// state's buffers), take no lock and never throw.
#include "core/ZList.h"
#include "core/ZTypes.h"
#include "dsp/ZFIR.h"
#include "dsp/ZFilter.h"

class ZAudioOversampling {
public:
  static constexpr int Sections = 10;
  static constexpr int MinimumPhaseTail = 1024;
  // The longest Align delay: one below the largest factor.
  static constexpr int MaxAlign = 15;
  // The longest linear-phase filter: its FFT size is the transform's largest.
  static constexpr int MaxLinearPhaseLength = ZFFT<float>::MaxSize / 2;

  // One channel: the convolution and cascade histories of both directions,
  // the oversampled input (Source) and the buffer the plug-in processes
  // into (Destination); both hold at least block x factor samples.
  struct State {
    ZFIRFFT<float>::StateFFT UpFIR;
    ZFIRFFT<float>::StateFFT DownFIR;
    ZFilterState UpStates[Sections];
    ZFilterState DownStates[Sections];
    ZStaticList<float, 0> Source;
    ZStaticList<float, 0> Destination;
    // The last samples of the Destination that Align held back.
    float AlignHistory[MaxAlign] = {};
    int32 AlignCount = 0;
  };

  ZAudioOversampling();
  ZAudioOversampling(const ZAudioOversampling&) = delete;
  ZAudioOversampling& operator=(const ZAudioOversampling&) = delete;

  // Redesigns for a host rate, factor (below 1 counts as 1) and mode; false
  // (nothing done) when all three are as stored (rates within 1e-10). The
  // caller prepares or clears every state afterwards.
  bool Initialize(double rate, int factor, bool linearPhase);

  // Delay in host samples: 0 below factor 2 or with minimum latency.
  int GetLatency() const;
  // Ring-out in host samples: 0 below factor 2.
  int GetTailSize() const;

  // Sizes the state for blocks of up to samples host samples (never
  // shrinking it) and silences it.
  void PrepareState(State& state, int samples) const;
  // Silences the state's histories for the current mode.
  void ClearState(State& state) const;
  // Host samples the state holds room for.
  int GetCapacity(const State& state) const { return state.Source.GetCount() / mFactor; }

  // Up-samples n host samples into the state's Source (a null input is
  // silence and leaves the up-sampling history as it is) and clears its
  // Destination.
  void SetSource(State& state, const float* input, int n) noexcept;
  // Only clears the Destination for n host samples.
  void SetNullSource(State& state, int n) noexcept;
  // Delays the Destination of n host samples by samples oversampled ones
  // (0 to MaxAlign, below the factor), so that a processing latency that is
  // no multiple of the factor comes out as whole host samples; a changed
  // count starts from silence. Before GetDestination.
  void Align(State& state, int n, int samples) noexcept;
  // Low-passes the Destination and writes (add: adds) every factor-th
  // sample into n host samples of output.
  void GetDestination(State& state, float* output, int n, bool add) noexcept;

  int GetFactor() const { return mFactor; }
  double GetRate() const { return mRate; }
  bool IsLinearPhase() const { return mLinearPhase; }
  int GetTapCount() const { return mFIR.GetTapCount(); }
  int GetFFTSize() const { return mFIR.GetFFTSize(); }

private:
  void Design();
  void Grow(State& state, int samples) const noexcept;
  void Filter(ZFIRFFT<float>::StateFFT& fir, ZFilterState* states, float* data, int m) noexcept;

  ZFIRFFT<float> mFIR;
  ZFilter mFilters[Sections];
  int32 mSectionCount = Sections;
  double mRate = 0.0;
  int32 mFactor = 1;
  bool mLinearPhase = true;
};
