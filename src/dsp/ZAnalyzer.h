#pragma once
// ZSpectralAnalyzerAdvancedT: a spectrum analyser of N bins over samples of
// type T. This is the least the plug-in core needs (the state lock it reads
// under and its set-up for a rate); the analysis comes with the spectrum
// analyser subsystem.
//
// Initialize runs on the main thread during set-up; Process on the audio
// thread. Nothing here allocates or throws.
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

  // Takes n samples of channels channels (the three arrays are the
  // channel sets the analysis compares; the same set three times for one
  // signal).
  void Process(T** first, T** second, T** third, int n, int channels) {
    (void)second;
    (void)third;
    if (!first || n <= 0 || channels <= 0) return;
    mSamples += n;
    mRunning = true;
  }
  int64 GetProcessedSamples() const { return mSamples; }
  // The "Enabled" setting, and whether results are still coming in.
  bool Enabled = true;
  bool IsRunning() const { return mRunning; }
  // The graphs that show the analyser are repainted (user-interface
  // thread); counted here until the graphs exist.
  void InvalidateListeners() { ++mInvalidations; }
  int GetInvalidations() const { return mInvalidations; }

private:
  ZSynchronizer* mStateLock = nullptr;
  double mRate = 0.0;
  int32 mMode = 0;
  int64 mSamples = 0;
  bool mRunning = false;
  int32 mInvalidations = 0;
};
