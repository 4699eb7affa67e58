#include "dsp/ZAutoTunePitchComputer.h"

#include <cmath>

ZAutoTunePitchComputer::ZAutoTunePitchComputer() {
  for (bool& a : Allowed) a = true;
}

void ZAutoTunePitchComputer::Initialize() {
  const double s = (1.0 - Speed) * (1.0 - Speed), d = (1.0 - Depth) * (1.0 - Depth);
  mProgressStep = 1.0 / (s * s * SampleRate + 1.0);
  mTimeConstant = d * d * SampleRate;
}

int ZAutoTunePitchComputer::GetIdealPitch(double c) const {
  const double rounded = std::nearbyint(c);  // ties to even
  if (!(rounded >= 0.0) || rounded > 1e9) return -1;
  const int r = int(rounded);
  auto allowed = [&](int note) { return Allowed[((note % 12) + 12) % 12]; };
  if (allowed(r)) return r;
  const int s = c > rounded ? 1 : -1;
  for (int k = 1; k <= 6; ++k) {
    if (allowed(r + k * s)) return r + k * s;
    if (k < 6 && allowed(r - k * s)) return r - k * s;
  }
  return -1;
}

void ZAutoTunePitchComputer::ProcessPitch(int n, double c) {
  mInputNote = c;
  const int t = GetIdealPitch(c);
  if (t < 0) {
    mOutputNote = c;
    mTargetNote = -1;
    return;
  }
  if (t != mTargetNote) {
    mProgress = 0.0;
    mDeviation = 0.0;
  }
  mTargetNote = t;
  const double k = std::fabs(mTimeConstant / double(n)) >= 1e-10 ? std::exp(-double(n) / mTimeConstant) : 0.0;
  const double offset = c - double(t);
  mDeviation = offset + (mDeviation - offset) * k;
  mOutputNote = c - mDeviation * mProgress;
  const double p = mProgress + double(n) * mProgressStep;
  mProgress = p < 1.0 ? p : 1.0;
}
