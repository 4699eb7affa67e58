/*
 * Keeps a ring of the last L values and their running sum in double, fed one value at a time
 * through Push or in blocks. SetWindowSize sets L and zeroes the window; the write and process
 * calls then slide it along.
 */
#include "dsp/ZRMS.h"

#include <cstring>

#include "accelerate/vDSP.h"
#include "ipp/ipps.h"

void ZRMS::SetWindowSize(double length) {
  int l = 1;
  // NaN and lengths below 1 fall through to 1; fractions truncate, so 2.9 gives 2.
  if (length >= double(MaxLength))
    l = MaxLength;
  else if (length >= 1.0)
    l = int(length);
  if (l == mRing.GetCount()) return;
  // Shrinking keeps the storage, so a longer window later reuses it.
  if (l > mRing.GetCount())
    mRing.SetCountZeroIfChanged(l);
  else
    mRing.DeleteRange(l, mRing.GetCount() - 1, 0, 0);
  mInverseLength = 1.0 / double(l);
  Reset();
}

void ZRMS::Reset() {
  mPosition = 0;
  mSum = 0.0;
  if (mRing.GetCount() > 0) std::memset(mRing.GetData(), 0, sizeof(float) * std::size_t(mRing.GetCount()));
}

void ZRMS::Clear() {
  mPosition = 0;
  mSum = 0.0;
  mRing.Clear(0, 1);
}

void ZRMS::WriteSamplesLinear(const float* values, int n) noexcept {
  const int l = mRing.GetCount();
  if (l < 1 || n < 1) return;
  // Only the last L values of a long block matter: with L 4 and n 10, the ring gets values 6 to 9
  // and position 0.
  if (n >= l) {
    std::memcpy(mRing.GetData(), values + (n - l), sizeof(float) * std::size_t(l));
    float sum = 0.0f;
    vDSP_sve(mRing.GetData(), 1, &sum, vDSP_Length(l));
    mSum = sum;
    mPosition = 0;
    return;
  }
  double before = 0.0, after = 0.0;
  for (int i = 0; i < n; ++i) Push(values[i], before, after);
}

void ZRMS::ProcessSamplesLinear(const float* src, float* dst, int n) noexcept {
  if (mRing.GetCount() < 1 || n < 1) return;
  double before = 0.0, after = 0.0;
  for (int i = 0; i < n; ++i) {
    Push(src[i], before, after);
    dst[i] = float(after);
  }
  const float scale = float(mInverseLength);
  vDSP_vsmul(dst, 1, &scale, dst, 1, vDSP_Length(n));
  // Rounding can leave the running sum slightly below zero, so negative averages are raised to 0.
  ippsThreshold_LT_32f_I(dst, n, 0.0f);
}
