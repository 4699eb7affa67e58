#pragma once
// ZAutoGainControl: keeps the loudness of a plug-in's output equal to that
// of its input. Both sides are weighted (a high shelf and a high-pass),
// squared, averaged over the channels and summed over a sliding window
// (0.4 s); the output is multiplied by the ratio of the two RMS levels
// (-40..+40 dB), ramped across each block. The input is measured through
// delay lines of the owner's latency, so both sides are compared in time.
//
// Threads: Initialize is the set-up path (the owner holds its state lock;
// it allocates). ProcessIn and ProcessOut run on the audio thread, in that
// order within a block: they allocate nothing, wait for nothing and never
// throw. Work buffers are pieces of at most 1024 samples on the stack.
#include "core/ZList.h"
#include "core/ZTypes.h"
#include "dsp/ZDelay.h"
#include "dsp/ZFilter.h"
#include "dsp/ZRMS.h"

class ZAutoGainControl {
public:
  static constexpr double MinimumRatio = 0.01;
  static constexpr double MaximumRatio = 100.0;
  static constexpr int WeightingCount = 2;

  // The weighting cascade's histories of one channel.
  struct ChannelStates {
    ZFilterState States[WeightingCount];
  };

  ZAutoGainControl();
  ZAutoGainControl(const ZAutoGainControl&) = delete;
  ZAutoGainControl& operator=(const ZAutoGainControl&) = delete;

  // Prepares for channels channels at rate and restarts the measurement:
  // empty windows, the gain from 0 (the first block fades in) and a hold of
  // two seconds in which the gain may lower the output but not raise it.
  // Set DelaySamples first.
  void Initialize(int channels, double rate);

  // Measures an input block (channels unchanged; null channels skipped).
  void ProcessIn(float** channels, int count, int channelCount) noexcept;
  // Sets the input window's running sum and averaging factor (their product
  // is the input mean square) for owners without input.
  void PinInputLevel(double sum, double factor) noexcept { mInputLevel.Pin(sum, factor); }
  // Measures an output block and applies the gain to it in place.
  void ProcessOut(float** channels, int count, int channelCount) noexcept;

  int GetChannels() const { return mChannels; }
  double GetRate() const { return mSampleRate; }
  double GetGain() const { return mGain; }
  int GetHoldSamples() const { return mHoldSamples; }
  const ZRMS& GetInputLevel() const { return mInputLevel; }
  const ZRMS& GetOutputLevel() const { return mOutputLevel; }
  int GetDelayCount() const { return mDelays.GetCount(); }

  // Input delay in samples (the owner's latency); read by Initialize.
  int32 DelaySamples = 0;
  // Length of both level windows.
  double WindowSeconds = 0.4;
  // Managed by the owner: it calls the processing only while this is set.
  bool Active = false;

private:
  void Measure(float** channels, int count, int channelCount, ZRMS& level, ZStaticList<ChannelStates, 2>& states,
               bool delayed) noexcept;

  ZRMS mInputLevel;
  ZRMS mOutputLevel;
  ZFilter mWeighting[WeightingCount];
  ZStaticList<ChannelStates, 2> mInputStates;
  ZStaticList<ChannelStates, 2> mOutputStates;
  ZList<ZDelay<float>, 2> mDelays;
  int32 mHoldSamples = 0;
  double mSampleRate = 0.0;
  int32 mChannels = 0;
  double mGain = 0.0;
};
