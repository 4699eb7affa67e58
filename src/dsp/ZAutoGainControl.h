#pragma once
// ZAutoGainControl: the automatic gain stage that matches the output level
// to the input level. This is the least the plug-in core needs: set-up, an
// input and an output level window and the gain between them. The level
// windows here are one-pole mean-square integrators without weighting
// filter or latency lines; the full measurement comes with the DSP building
// blocks.
//
// Initialize runs on the main thread during set-up; ProcessIn and
// ProcessOut run on the audio thread. Nothing here allocates or throws.
#include <cmath>

#include "core/ZTypes.h"

class ZAutoGainControl {
public:
  // A level window: the mean square is Sum * Factor.
  struct Window {
    double Sum = 0.0;
    double Factor = 0.0;
    double Decay = 0.0;
    double MeanSquare() const { return Sum * Factor; }
  };
  static constexpr double MinimumGain = 0.01;
  static constexpr double MaximumGain = 100.0;
  // Averaging time of the windows and warm-up time, in seconds.
  static constexpr double WindowSeconds = 0.4;
  static constexpr double WarmUpSeconds = 0.5;

  ZAutoGainControl() = default;

  // Prepares the stage for channels channels at rate; the gain starts at 1.
  void Initialize(int channels, double rate) {
    mChannels = channels < 0 ? 0 : channels;
    mRate = rate;
    mGain = 1.0;
    const double samples = rate > 0.0 ? WindowSeconds * rate : 1.0;
    const double decay = samples > 1.0 ? std::exp(-1.0 / samples) : 0.0;
    In = Out = Window{0.0, 1.0 - decay, decay};
    mWarmUp = rate > 0.0 ? int32(WarmUpSeconds * rate) : 0;
  }

  int GetChannels() const { return mChannels; }
  double GetRate() const { return mRate; }
  double GetGain() const { return mGain; }
  int GetWarmUp() const { return mWarmUp; }

  // Measures the input: the mean square over the first channels channels.
  void ProcessIn(float** channels, int n, int count) { Measure(In, channels, n, count); }
  // Measures the output the same way, then brings it towards the input
  // level: the gain sqrt(in / out) (1 while the output is below 1e-10),
  // within 0.01 .. 100 (at most 1 during the warm-up), ramps over the block
  // from the previous block's gain on every channel in place.
  void ProcessOut(float** channels, int n, int count) {
    if (n <= 0 || !channels) return;
    Measure(Out, channels, n, count);
    const double out = Out.MeanSquare();
    double gain = out < 1e-10 ? 1.0 : std::sqrt(In.MeanSquare() / out);
    gain = gain < MinimumGain ? MinimumGain : gain > MaximumGain ? MaximumGain : gain;
    if (mWarmUp > 0) {
      if (gain > 1.0) gain = 1.0;
      mWarmUp = n >= mWarmUp ? 0 : mWarmUp - n;
    }
    const double start = mGain;
    const double step = (gain - start) / n;
    for (int c = 0; c < count; ++c) {
      float* x = channels[c];
      if (!x) continue;
      for (int i = 0; i < n; ++i) x[i] = float(x[i] * (start + step * (i + 1)));
    }
    mGain = gain;
  }

  Window In;
  Window Out;

private:
  static void Measure(Window& w, float** channels, int n, int count) {
    if (!channels || count <= 0) return;
    for (int i = 0; i < n; ++i) {
      double square = 0.0;
      for (int c = 0; c < count; ++c)
        if (const float* x = channels[c]) square += double(x[i]) * x[i];
      w.Sum = w.Sum * w.Decay + square / count;
    }
  }

  int32 mChannels = 0;
  double mRate = 0.0;
  double mGain = 1.0;
  int32 mWarmUp = 0;
};
