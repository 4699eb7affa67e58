#pragma once
// ZAutoTunePitchComputer draws a detected pitch (a MIDI note number with a
// fraction) towards the nearest allowed semitone: a new target fades in
// linearly at the speed's rate, and the deviation from the target is
// followed with the depth's time constant. Allocates nothing; one thread.
#include "core/ZTypes.h"

class ZAutoTunePitchComputer {
public:
  ZAutoTunePitchComputer();

  // Derives the progress step and time constant from speed, depth and the
  // sample rate.
  void Initialize();
  // The target note for c, or -1 (c below -0.5, or no pitch class allowed).
  int GetIdealPitch(double c) const;
  // Updates the output note for a block of n samples with input note c.
  void ProcessPitch(int n, double c);

  double Speed = 0.5;  // 0 ... 1
  double Depth = 0.5;  // 0 ... 1
  double SampleRate = 0.0;
  bool Allowed[12];  // per pitch class, 0 = C

  int GetTargetNote() const { return mTargetNote; }
  double GetInputNote() const { return mInputNote; }
  double GetOutputNote() const { return mOutputNote; }

private:
  int32 mTargetNote = -1;
  double mInputNote = -1.0;
  double mOutputNote = -1.0;
  double mProgress = 0.0;
  double mProgressStep = 0.0;
  double mDeviation = 0.0;
  double mTimeConstant = 0.0;
};
