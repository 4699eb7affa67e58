#pragma once
// ZDelay: a delay line of whole samples. This is the least the plug-in core
// needs to align signals by a latency (length, clearing, sample and block
// processing); fractional delays come with the DSP building blocks.
//
// The line is a ring of GetCount() samples at the start of its storage; the
// processing road reads and writes it directly through GetBuffer and the
// write position.
//
// SetCountNoInterpolation allocates (main thread, during set-up); Clear and
// the Process calls never allocate and run on any thread that owns the line.
#include <algorithm>

#include "core/ZList.h"
#include "core/ZTypes.h"

template <class T>
class ZDelay {
public:
  ZDelay() = default;

  // Sets the length: false (nothing done) when it is count already; else
  // the length becomes max(1, count), the storage the next power of two at
  // or above it (the length itself below 3), the write position 0; true.
  // The caller clears the line afterwards.
  bool SetCountNoInterpolation(int count) {
    if (count == mCount) return false;
    const int length = count < 1 ? 1 : count;
    int storage = length;
    if (length >= 3) {
      storage = 1;
      while (storage < length) storage *= 2;
    }
    mBuffer.SetCountZeroIfChanged(storage);
    mCount = length;
    mPosition = 0;
    return true;
  }
  int GetCount() const { return mCount; }
  T* GetBuffer() { return mBuffer.GetData(); }
  int GetPosition() const { return mPosition; }
  void SetPosition(int position) { mPosition = position; }

  // Silences the line.
  void Clear() {
    for (T& v : mBuffer) v = T(0);
    mPosition = 0;
  }

  // Takes one sample in and gives the sample from GetCount() calls before.
  T Process(T input) {
    if (mCount == 0) return input;
    T& slot = mBuffer[mPosition];
    const T output = slot;
    slot = input;
    if (++mPosition == mCount) mPosition = 0;
    return output;
  }

  // n samples from source into destination, each the input of GetCount()
  // samples earlier; source and destination may be the same array.
  void ProcessSamples(const T* source, T* destination, int n) {
    if (mCount == 0) {
      if (source != destination)
        for (int i = 0; i < n; ++i) destination[i] = source[i];
      return;
    }
    T* ring = mBuffer.GetData();
    for (int done = 0; done < n;) {
      const int run = std::min(n - done, mCount - mPosition);
      T* slot = ring + mPosition;
      for (int i = 0; i < run; ++i) {
        const T output = slot[i];
        slot[i] = source[done + i];
        destination[done + i] = output;
      }
      done += run;
      mPosition += run;
      if (mPosition == mCount) mPosition = 0;
    }
  }
  // In place.
  void ProcessSamples(T* samples, int n) { ProcessSamples(samples, samples, n); }

private:
  ZStaticList<T, 0> mBuffer;
  int32 mCount = 0;
  int32 mPosition = 0;
};
