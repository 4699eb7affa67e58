#pragma once
// ZSpectralAnalyzerAdvancedT: a spectrum analyser of N bins over samples of
// type T. This is the least the plug-in core needs (the state lock it reads
// under and its set-up for a rate); the analysis comes with the spectrum
// analyser subsystem.
//
// Initialize runs on the main thread during set-up; it neither allocates
// nor throws.
#include "core/ZLock.h"
#include "core/ZTypes.h"

template <class T, int N>
class ZSpectralAnalyzerAdvancedT {
public:
  ZSpectralAnalyzerAdvancedT() = default;

  // The lock under which the analyser's results are read (borrowed).
  void SetStateLock(ZSynchronizer* lock) { mStateLock = lock; }
  ZSynchronizer* GetStateLock() const { return mStateLock; }

  // Prepares the analyser for rate; mode is kept for the analysis.
  void Initialize(double rate, int mode) {
    mRate = rate;
    mMode = mode;
  }
  double GetRate() const { return mRate; }

private:
  ZSynchronizer* mStateLock = nullptr;
  double mRate = 0.0;
  int32 mMode = 0;
};
