#pragma once
// ZTransientDetector: finds sudden changes in a level signal. A first
// running window smooths the level into an RMS value, a second one
// smooths that; the relative change of the second average over one sample,
// scaled to 44.1 kHz and normalised by the largest change expected for
// the window time, gives a detection from 0 (steady) to 1.
//
// Threads: Setup and Reset are the set-up path (Setup allocates windows
// above 8 samples). ProcessSamples runs on the audio thread: it allocates
// nothing, takes no lock and throws nothing. State carries across blocks.
#include "core/ZTypes.h"
#include "dsp/ZRMS.h"

class ZTransientDetector {
public:
  // Window time 0.01 s, two one-sample windows.
  ZTransientDetector();

  // Sizes both windows for the window time (seconds) at the rate: the first
  // to max(time, 0.01)·rate samples, the second to time·rate; sets the
  // rate factor (rate / 44100) and the limit, and clears the windows.
  void SetupWindows(double windowTime, double sampleRate);
  // Clears both windows and the last RMS value.
  void ResetWindows();

  // The largest expected relative change for a window time (seconds).
  static double GetNormalisationLimit(double windowTime);

  // Detection over n level values into output (may be input). Rises = 1
  // counts rises and falls alike, 0 rises only; enhanced weights each
  // detection by its input level.
  template <int Rises, class T>
  void ProcessSamples(const T* input, T* output, int n, char enhanced) noexcept;

  double WindowTime = 0.01;  // seconds
  double FrameRate = 0.0;    // samples (or analysis frames) per second
  double RiseScale = 0.0;    // frame rate / 44100
  double RiseLimit = 0.0;
  double LastRMS = 0.0;
  ZRMS FirstWindow;
  ZRMS SecondWindow;
};

extern template void ZTransientDetector::ProcessSamples<1, float>(const float*, float*, int, char) noexcept;
extern template void ZTransientDetector::ProcessSamples<0, float>(const float*, float*, int, char) noexcept;
