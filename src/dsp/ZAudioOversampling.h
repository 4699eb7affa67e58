#pragma once
// ZAudioOversampling: the up- and down-sampling filters that let a plug-in
// process at a multiple of the host rate. This is the least the plug-in core
// needs (the filter design data and the latency and tail it implies); the
// filters themselves come with the DSP building blocks.
//
// Design: a linear-phase filter is FIR of LinearPhaseTapsPerFactor taps per
// unit of factor, so its latency is half of that in base-rate samples at
// every factor; the minimum-phase filter has no latency and a tail of 1024
// base-rate samples.
//
// Main thread (under the plug-in's state lock) for Initialize; ClearState
// on any thread. Nothing here allocates or throws.
#include "core/ZTypes.h"

class ZAudioOversampling {
public:
  static constexpr int LinearPhaseTapsPerFactor = 24;
  static constexpr int MinimumPhaseTail = 1024;

  // The filter memory of one channel.
  struct State {
    static constexpr int HistoryLength = 8;
    float Up[HistoryLength] = {};
    float Down[HistoryLength] = {};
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

  void ClearState(State& state) const { state = State(); }

  int GetFactor() const { return mFactor; }
  double GetRate() const { return mRate; }
  bool IsLinearPhase() const { return mLinearPhase; }

private:
  double mRate = 0.0;
  int32 mFactor = 1;
  bool mLinearPhase = false;
  int32 mFilterLength = 0;
};
