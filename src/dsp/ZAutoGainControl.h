#pragma once
// ZAutoGainControl: the automatic gain stage that matches the output level
// to the input level. This is the least the plug-in core needs (its set-up
// for a channel count and rate); the level measurement and gain come with
// the DSP building blocks.
//
// Initialize runs on the main thread during set-up; nothing here allocates
// or throws.
#include "core/ZTypes.h"

class ZAutoGainControl {
public:
  ZAutoGainControl() = default;

  // Prepares the stage for channels channels at rate; the gain starts at 1.
  void Initialize(int channels, double rate) {
    mChannels = channels < 0 ? 0 : channels;
    mRate = rate;
    mGain = 1.0;
  }

  int GetChannels() const { return mChannels; }
  double GetRate() const { return mRate; }
  double GetGain() const { return mGain; }

private:
  int32 mChannels = 0;
  double mRate = 0.0;
  double mGain = 1.0;
};
