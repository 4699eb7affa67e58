/*
 * Turns a signal into a 0..1 measure of level change per sample. The first window's sum gives an
 * RMS level, and the second window takes that level. The ratio of the second window's two reported
 * values, scaled by the sample rate, is clamped at a window-time fit and divided by it.
 * SetupWindows must run before ProcessSamples gives anything but zeros. LastRMS carries across
 * blocks.
 */
#include "dsp/ZTransientDetector.h"

#include <algorithm>
#include <cmath>

ZTransientDetector::ZTransientDetector() {
  FirstWindow.SetWindowSize(1.0);
  SecondWindow.SetWindowSize(1.0);
}

double ZTransientDetector::GetNormalisationLimit(double t) {
  // A fit of the largest relative one-sample change of the doubly smoothed
  // level, over window times up to about 0.1 s.
  return 0.010402976880000026 +
         t * (-0.354776623542 +
              t * (9.19609538838 + t * (-139.423931897 + t * (1110.73858786 + t * (-4340.17949486 + t * 6571.60321045)))));
}

void ZTransientDetector::SetupWindows(double windowTime, double sampleRate) {
  WindowTime = windowTime;
  FrameRate = sampleRate;
  RiseScale = sampleRate / 44100.0;
  // The first window never goes below 0.01 s; 0.02 s at 48000 Hz passes 960.
  FirstWindow.SetWindowSize(std::max(windowTime, 0.01) * sampleRate);
  SecondWindow.SetWindowSize(windowTime * sampleRate);
  RiseLimit = GetNormalisationLimit(windowTime);
  // Clears content gathered at the old sizes.
  ResetWindows();
}

void ZTransientDetector::ResetWindows() {
  FirstWindow.Reset();
  SecondWindow.Reset();
  LastRMS = 0.0;
}

template <int Rises, class T>
void ZTransientDetector::ProcessSamples(const T* input, T* output, int n, char enhanced) noexcept {
  const double scale1 = FirstWindow.GetInverseLength();
  const double scale2 = SecondWindow.GetInverseLength();
  // Before set-up the limit is 0: nothing to normalise against.
  if (!(RiseLimit > 0.0)) {
    for (int i = 0; i < n; ++i) output[i] = T(0);
    return;
  }
  const double limit = RiseLimit;
  const double inverseLimit = 1.0 / limit;
  double rms = LastRMS;
  for (int i = 0; i < n; ++i) {
    const double x = double(input[i]);
    double before = 0.0, sum = 0.0;
    FirstWindow.Push(float(x), before, sum);
    rms = std::sqrt(std::max(scale1 * sum, 0.0));
    double old = 0.0, smoothed = 0.0;
    SecondWindow.Push(float(rms), old, smoothed);
    const double a = std::max(smoothed * scale2, 1e-8);
    const double b = std::max(old * scale2, 1e-8);
    double ratio = a / b;
    double out;
    if constexpr (Rises == 1) {
      // A fall counts as much as a rise: a ratio of 0.5 becomes 2, which gives (2 - 1) RiseScale
      // before the clamp.
      if (ratio <= 1.0) ratio = 1.0 / ratio;
      // RiseScale is 1 at 44100 Hz. At t = 0 the limit is about 0.0104, so a ratio of 1.005 gives
      // about 0.48.
      out = std::min((ratio - 1.0) * RiseScale, limit) * inverseLimit;
    } else {
      out = ratio > 1.0 ? std::min((ratio - 1.0) * RiseScale, limit) / limit : 0.0;
    }
    if (enhanced) out *= x;
    output[i] = T(out);
  }
  LastRMS = rms;
}

// Only the float forms, for both Rises values, are built here.
template void ZTransientDetector::ProcessSamples<1, float>(const float*, float*, int, char) noexcept;
template void ZTransientDetector::ProcessSamples<0, float>(const float*, float*, int, char) noexcept;
