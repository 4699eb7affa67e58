#pragma once
// ZRunningMaximumT: the maximum over the last W samples (peak hold), kept
// as a queue of ring indices whose values decrease, so each sample costs
// O(1) amortised. SetWindowSize is the set-up path (a W beyond the
// storage so far allocates);
// Process allocates nothing and never throws.
#include <cstdint>
#include <cstring>

#include "core/ZList.h"
#include "core/ZTypes.h"

template <class T>
class ZRunningMaximumT {
public:
  // The "nothing seen yet" value: the float 0xff7fc99e, above the lowest.
  static constexpr T ResetValue = T(-3.4e38f);

  // Storage for windows up to window samples: SetWindowSize within it
  // allocates nothing. Set-up path.
  void Reserve(int window) {
    if (mValues.GetCount() < window) mValues.SetCountZeroIfChanged(window);
    if (mQueue.GetCount() < window) mQueue.SetCountZeroIfChanged(window);
  }

  // W = max(1, window). The same W without reset keeps everything; a new W
  // or reset starts over with an empty window.
  void SetWindowSize(int window, bool reset) {
    const int w = window < 1 ? 1 : window;
    if (w == mWindow && !reset) return;
    if (w != mWindow) {
      mWindow = w;
      // Storage only grows, so a window moving back and forth (automated
      // hold times) allocates only beyond its largest size.
      Reserve(w);
    }
    mPosition = 0;
    std::memset(static_cast<void*>(mValues.GetData()), 0, size_t(w) * sizeof(T));
    mQueue[0] = 0;
    mHead = 0;
    mCandidates = 1;
    mLast = ResetValue;
  }
  int GetWindowSize() const { return mWindow; }

  // Takes x in and returns the maximum of the window ending with it. Until
  // W samples came in, the maximum of those seen.
  T Process(T x) noexcept {
    const int s = mPosition;
    mValues[s] = x;
    if (++mPosition == mWindow) mPosition = 0;
    if (x < mLast) {
      if (mQueue[mHead] == s) DropFront();
    } else {
      --mCandidates;  // the previous sample, not above x
      while (mCandidates > 0 && x >= mValues[mQueue[Back()]]) --mCandidates;
      if (mCandidates > 0 && mQueue[mHead] == s) DropFront();
    }
    ++mCandidates;
    mQueue[Back()] = s;
    mLast = x;
    return mValues[mQueue[mHead]];
  }

private:
  int Back() const {
    const int b = mHead + mCandidates - 1;
    return b >= mWindow ? b - mWindow : b;
  }
  void DropFront() {
    if (++mHead == mWindow) mHead = 0;
    --mCandidates;
  }

  int32 mWindow = 0;
  int32 mPosition = 0;
  ZStaticList<T, 0> mValues;
  T mLast = ResetValue;
  int32 mCandidates = 0;
  int32 mHead = 0;
  ZStaticList<int32, 0> mQueue;
};
