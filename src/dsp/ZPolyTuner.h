#pragma once
// ZPolyTuner: a tuner that follows several notes at once, over a pitch
// detector. This is the least the plug-in core needs (the reference
// frequency, the note frequencies derived from it and the detector's
// set-up); detection comes with the spectrum analyser subsystem.
//
// Initialize runs on the main thread during set-up; it neither allocates
// nor throws.
#include <cmath>

#include "core/ZTypes.h"

class ZPitchDetector {
public:
  void Initialize(double rate, int samples) {
    mRate = rate;
    mSamples = samples;
  }
  double GetRate() const { return mRate; }
  int GetSamples() const { return mSamples; }

private:
  double mRate = 0.0;
  int32 mSamples = 0;
};

class ZPolyTuner {
public:
  static constexpr int NoteCount = 128;
  static constexpr int DetectorSamples = 4096;

  // The frequency of A4 (MIDI note 69) in Hz.
  double ReferenceFrequency = 440.0;

  // Equal-tempered note frequencies from the reference frequency.
  void UpdateFrequencies() {
    for (int n = 0; n < NoteCount; ++n) mNoteFrequencies[n] = ReferenceFrequency * std::pow(2.0, (n - 69) / 12.0);
  }
  // Recomputes the note frequencies and prepares the detector for rate.
  void Initialize(double rate) {
    UpdateFrequencies();
    mDetector.Initialize(rate, DetectorSamples);
  }

  // Takes n samples of one channel. Audio thread; no allocation.
  void Process(const float* channel, int n) {
    if (channel && n > 0) mSamples += n;
  }
  int64 GetProcessedSamples() const { return mSamples; }
  // Its view is repainted (user-interface thread); counted until the view
  // exists.
  void Invalidate() { ++mInvalidations; }
  int GetInvalidations() const { return mInvalidations; }

  double GetNoteFrequency(int note) const { return note >= 0 && note < NoteCount ? mNoteFrequencies[note] : 0.0; }
  const ZPitchDetector& GetDetector() const { return mDetector; }

private:
  double mNoteFrequencies[NoteCount] = {};
  ZPitchDetector mDetector;
  int64 mSamples = 0;
  int32 mInvalidations = 0;
};
