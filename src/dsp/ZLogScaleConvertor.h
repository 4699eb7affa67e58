#pragma once
// ZLogScaleConvertor<float>: maps the N/2 linear bins of a real FFT onto
// display points spaced logarithmically in frequency. Low points (several
// per bin) interpolate between bins on logarithms, with a Catmull-Rom cubic
// where a peak is near so peaks stay round; high points (several bins per
// point) take the maximum or the mean of their bins.
// ZLogScaleFrequencyConvertor<float> holds the frequency of every point.
//
// Threads: Initialize is the set-up path (it allocates when sizes grow).
// ConvertMagnitudes allocates nothing once the work buffer has room and
// writes only that buffer: one thread at a time per convertor, or a work
// buffer of the caller's own through the overload that takes one.
#include <vector>

#include "core/ZTypes.h"

template <class T>
class ZLogScaleFrequencyConvertor;

template <>
class ZLogScaleFrequencyConvertor<float> {
public:
  // f[i] = 10^(L0 + i (L1 - L0) / (count - 1)); nothing when unchanged.
  void Initialize(int count, double minFrequency, double maxFrequency);

  int GetCount() const { return mCount; }
  const float* GetFrequencies() const { return mFrequencies.data(); }
  double GetMinimum() const { return mMinimum; }
  double GetMaximum() const { return mMaximum; }
  double GetPointsPerDecade() const { return mPointsPerDecade; }

protected:
  std::vector<float> mFrequencies;
  int32 mCount = 0;
  double mMinimum = 0;
  double mMaximum = 0;
  double mLogMinimum = 0;
  double mLogMaximum = 0;
  double mPointsPerDecade = 0;
};

template <class T>
class ZLogScaleConvertor;

template <>
class ZLogScaleConvertor<float> : public ZLogScaleFrequencyConvertor<float> {
public:
  // Builds the frequency table and the bin table for an FFT of fftSize at
  // rate. count >= 1, fftSize >= 4 and rate > 0 are the caller's to ensure.
  void Initialize(int fftSize, int count, double rate, double minFrequency, double maxFrequency);

  // magnitudes: N/2 bins; out: count points. useMaximum: sparse points take
  // the largest of their bins, else the mean. inputIsLog: the magnitudes are
  // already logarithms (no log or exp around the interpolation).
  template <class In, class Out>
  void ConvertMagnitudes(const In* magnitudes, Out* out, char useMaximum, char inputIsLog);
  // The same with a work buffer of GetWorkLength() floats of the caller.
  template <class In, class Out>
  void ConvertMagnitudes(const In* magnitudes, Out* out, char useMaximum, char inputIsLog, float* work) const;

  const float* GetBins() const { return mBins.data(); }
  int GetInterpolatedCount() const { return mInterpolatedCount; }  // K
  int GetWorkLength() const { return mInterpolationBins; }        // J
  int GetFFTSize() const { return mFFTSize; }
  double GetRate() const { return mRate; }
  // Room for one frame's N/2 magnitudes, for callers that keep one.
  float* GetMagnitudeArray() { return mMagnitudes.data(); }

private:
  std::vector<float> mMagnitudes;
  std::vector<float> mBins;
  int32 mInterpolatedCount = 0;
  int32 mInterpolationBins = 0;
  std::vector<float> mWork;
  int32 mFFTSize = 0;
  double mRate = 0;
};

template <>
void ZLogScaleConvertor<float>::ConvertMagnitudes<float, float>(const float* magnitudes, float* out, char useMaximum,
                                                                char inputIsLog, float* work) const;
template <>
void ZLogScaleConvertor<float>::ConvertMagnitudes<float, float>(const float* magnitudes, float* out, char useMaximum,
                                                                char inputIsLog);
