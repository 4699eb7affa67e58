#pragma once
// ZDelay: a delay line of whole samples. This is the least the plug-in core
// needs to align signals by a latency (length, clearing, one sample in and
// out); fractional delays and block processing come with the DSP building
// blocks.
//
// SetCountNoInterpolation allocates (main thread, during set-up); Clear and
// Process never allocate and run on any thread that owns the delay.
#include "core/ZList.h"
#include "core/ZTypes.h"

template <class T>
class ZDelay {
public:
  ZDelay() = default;

  // Sets the delay to samples (negative counts as 0). The caller clears the
  // buffer afterwards.
  void SetCountNoInterpolation(int samples) {
    if (samples < 0) samples = 0;
    mCount = samples;
    mBuffer.SetCountZeroIfChanged(samples);
    if (mPosition >= samples) mPosition = 0;
  }
  int GetCount() const { return mCount; }

  // Silences the line.
  void Clear() {
    for (T& v : mBuffer) v = T(0);
    mPosition = 0;
  }

  // Takes one sample in and gives the sample from GetCount() calls before.
  T Process(T input) {
    if (mCount == 0) return input;
    const T output = mBuffer[mPosition];
    mBuffer[mPosition] = input;
    if (++mPosition == mCount) mPosition = 0;
    return output;
  }

private:
  ZStaticList<T, 0> mBuffer;
  int32 mCount = 0;
  int32 mPosition = 0;
};
