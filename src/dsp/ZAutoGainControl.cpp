#include "dsp/ZAutoGainControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/kernels/ZArrayGain.h"

ZAutoGainControl::ZAutoGainControl() {
  mInputLevel.Clear();
  mInputLevel.SetWindowSize(1);
  mOutputLevel.Clear();
  mOutputLevel.SetWindowSize(1);
}

void ZAutoGainControl::Initialize(int channels, double rate) {
  mSampleRate = rate;
  mChannels = std::max(channels, 0);
  // Cleared first: a pinned input level must not outlive the set-up.
  for (ZRMS* level : {&mInputLevel, &mOutputLevel}) {
    level->Clear();
    level->SetWindowSize(WindowSeconds * rate);
  }
  // Loudness weighting: a presence shelf and a rumble high-pass.
  mWeighting[0].Initialize(ZFilterType::HighShelf, 4, 1501.5, rate, 0.7072);
  mWeighting[1].Initialize(ZFilterType::HighPass, 0, 38.05, rate, 0.5);
  mWeighting[1].b0 *= 1.004985972599172;
  mWeighting[1].b1 *= 1.004985972599172;
  mWeighting[1].b2 *= 1.004985972599172;
  for (ZStaticList<ChannelStates, 2>* states : {&mInputStates, &mOutputStates}) {
    states->SetCountZeroIfChanged(mChannels);
    for (ChannelStates& s : *states) s = ChannelStates();
  }
  if (DelaySamples > 0) {
    mDelays.SetCount(mChannels, 1);
    for (ZDelay<float>* delay : mDelays) {
      delay->SetCountNoInterpolation(DelaySamples);
      delay->Clear();
    }
  } else {
    mDelays.Clear(0, 1);
  }
  mGain = 0;
  mHoldSamples = int32(2 * rate);
}

void ZAutoGainControl::Measure(float** channels, int count, int channelCount, ZRMS& level,
                               ZStaticList<ChannelStates, 2>& states, bool delayed) noexcept {
  const int used = std::min(channelCount, states.GetCount());
  if (count <= 0 || used <= 0 || !channels) return;
  constexpr int Piece = 1024;
  alignas(32) float weighted[Piece];
  alignas(32) float power[Piece];
  for (int done = 0; done < count; done += Piece) {
    const int n = std::min(Piece, count - done);
    int measured = 0;
    for (int c = 0; c < used; ++c) {
      const float* x = channels[c];
      if (!x) continue;
      x += done;
      if (delayed && c < mDelays.GetCount()) {
        mDelays[c]->ProcessSamples(x, weighted, n);
        x = weighted;
      }
      ZFilterMultiProcessSamplesPtr(mWeighting, states[c].States, WeightingCount, x, weighted, n, 1);
      if (measured++ == 0)
        for (int i = 0; i < n; ++i) power[i] = weighted[i] * weighted[i];
      else
        for (int i = 0; i < n; ++i) power[i] += weighted[i] * weighted[i];
    }
    if (measured == 0) return;
    const float scale = 1.0f / float(used);
    for (int i = 0; i < n; ++i) power[i] *= scale;
    level.WriteSamplesLinear(power, n);
  }
}

void ZAutoGainControl::ProcessIn(float** channels, int count, int channelCount) noexcept {
  Measure(channels, count, channelCount, mInputLevel, mInputStates, true);
}

void ZAutoGainControl::ProcessOut(float** channels, int count, int channelCount) noexcept {
  if (count <= 0 || !channels) return;
  Measure(channels, count, channelCount, mOutputLevel, mOutputStates, false);
  const double outPower = std::max(mOutputLevel.GetSum() * mOutputLevel.GetInverseLength(), 0.0);
  double ratio = 1.0;
  if (outPower >= 0.0000000001)
    ratio = std::sqrt(std::max(mInputLevel.GetSum() * mInputLevel.GetInverseLength(), 0.0) / outPower);
  double target = std::clamp(ratio, MinimumRatio, MaximumRatio);
  if (mHoldSamples > 0) {
    target = std::min(target, 1.0);
    mHoldSamples -= count;
  }
  const double step = double(float((target - mGain) / count));
  if (std::fabs(step) >= 0.0000000001) {
    const double start = double(float(mGain));
    for (int c = 0; c < channelCount; ++c)
      if (channels[c]) ZArray_MultiplyIncreasing_FloatPtr(channels[c], channels[c], count, start, step);
  } else {
    const float g = float(mGain);
    if (std::fabs(double(g) - 1.0) > 0.0000000001)
      for (int c = 0; c < channelCount; ++c)
        if (float* x = channels[c])
          for (int i = 0; i < count; ++i) x[i] *= g;
  }
  mGain = target;
}
