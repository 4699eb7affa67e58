#include "dsp/ZLogScaleConvertor.h"

#include <algorithm>
#include <cmath>

void ZLogScaleFrequencyConvertor<float>::Initialize(int count, double minFrequency, double maxFrequency) {
  if (count == mCount && std::abs(minFrequency - mMinimum) < 1e-10 && std::abs(maxFrequency - mMaximum) < 1e-10 &&
      int(mFrequencies.size()) == count)
    return;
  mCount = count;
  mMinimum = minFrequency;
  mMaximum = maxFrequency;
  mLogMinimum = std::log10(minFrequency);
  mLogMaximum = std::log10(maxFrequency);
  const double span = mLogMaximum - mLogMinimum;
  mPointsPerDecade = span != 0 ? count / span : 0;
  mFrequencies.resize(std::size_t(std::max(count, 0)));
  const double step = count > 1 ? span / (count - 1) : 0;
  for (int i = 0; i < count; ++i) mFrequencies[std::size_t(i)] = float(std::pow(10.0, mLogMinimum + i * step));
}

void ZLogScaleConvertor<float>::Initialize(int fftSize, int count, double rate, double minFrequency,
                                           double maxFrequency) {
  const bool rangeSame = count == mCount && std::abs(minFrequency - mMinimum) < 1e-10 &&
                         std::abs(maxFrequency - mMaximum) < 1e-10;
  ZLogScaleFrequencyConvertor<float>::Initialize(count, minFrequency, maxFrequency);
  if (rangeSame && fftSize == mFFTSize && std::abs(rate - mRate) < 1e-10 && int(mBins.size()) == count) return;
  mFFTSize = fftSize;
  mRate = rate;
  const int half = fftSize / 2;
  mBins.resize(std::size_t(count));
  const double top = rate / 2 - 1;
  for (int i = 0; i < count; ++i) {
    const double f = std::min(double(mFrequencies[std::size_t(i)]), top);
    mBins[std::size_t(i)] = float(f * 2 * half / rate);
  }
  int k = count;
  for (int i = 1; i < count; ++i) {
    if (mBins[std::size_t(i)] - mBins[std::size_t(i - 1)] > 1) {
      k = i;
      break;
    }
  }
  mInterpolatedCount = k;
  const int j = int(mBins[std::size_t(k < count ? k : count - 1)]) + 2;
  // The interpolation reads bins up to J - 1, which must lie inside the
  // spectrum: a range reaching Nyquist would otherwise read past it.
  mInterpolationBins = std::min(j, half);
  if (int(mMagnitudes.size()) < half) mMagnitudes.resize(std::size_t(half));
  if (int(mWork.size()) < mInterpolationBins) mWork.resize(std::size_t(mInterpolationBins));
}

template <>
void ZLogScaleConvertor<float>::ConvertMagnitudes<float, float>(const float* m, float* out, char useMaximum,
                                                                char inputIsLog, float* work) const {
  const int count = mCount;
  const int J = mInterpolationBins;
  const int K = std::min(mInterpolatedCount, count);
  const float* bins = mBins.data();
  for (int j = 0; j < J; ++j) work[j] = inputIsLog ? m[j] : std::log(m[j] + 1e-15f);
  for (int i = 0; i < K; ++i) {
    const float b = bins[i];
    int k = int(b);
    // Both neighbours must lie in the work buffer.
    if (k > J - 2) k = J - 2;
    if (k < 0) k = 0;
    const float t = b - float(k);
    const float y0 = work[k];
    const float y1 = k + 1 < J ? work[k + 1] : y0;
    float v;
    bool cubic = false;
    if (k >= 1 && k <= J - 3) {
      const float ym = work[k - 1];
      const float y2 = work[k + 2];
      if ((y0 > ym && y0 > y1) || (y0 < y1 && y1 > y2)) {
        cubic = true;
        v = y0 + t * (y1 - ym) * 0.5f + t * t * (ym - 2.5f * y0 + 2 * y1 - 0.5f * y2) +
            t * t * t * (1.5f * (y0 - y1) + 0.5f * (y2 - ym));
      }
    }
    if (!cubic) v = y0 + t * (y1 - y0);
    out[i] = inputIsLog ? v : std::exp(v);
  }
  int i = K;
  for (; i < count; ++i) {
    const int lo = int(bins[i - 1]);
    const int hi = int(bins[i]);
    if (hi == lo) break;
    if (useMaximum) {
      float v = m[lo];
      for (int b = lo + 1; b < hi; ++b) v = std::max(v, m[b]);
      out[i] = v;
    } else {
      float sum = 0;
      for (int b = lo; b < hi; ++b) sum += m[b];
      out[i] = sum / float(hi - lo);
    }
  }
  for (; i < count; ++i) out[i] = 0;
}

template <>
void ZLogScaleConvertor<float>::ConvertMagnitudes<float, float>(const float* m, float* out, char useMaximum,
                                                                char inputIsLog) {
  if (int(mWork.size()) < mInterpolationBins) mWork.resize(std::size_t(mInterpolationBins));
  ConvertMagnitudes<float, float>(m, out, useMaximum, inputIsLog, mWork.data());
}
