#pragma once
// ZRMS: a moving sum over the last L values fed to it; callers feed squared
// samples and read mean squares. Up to 8 values live inline, so short
// windows need no heap. SetWindowSize and Clear are the set-up path (a new
// length above 8 and beyond what Reserve made allocates); feeding allocates
// nothing and never throws.
#include "core/ZList.h"
#include "core/ZTypes.h"

class ZRMS {
public:
  // The longest window (values); longer requests are cut to it.
  static constexpr int MaxLength = 1 << 24;

  // L = trunc(length), at least 1 (and for a length that is not a number).
  // A new L zeroes the window; the same L keeps its contents.
  void SetWindowSize(double length);
  // Room for windows up to length values: a later SetWindowSize within it
  // allocates nothing (the ring never gives storage back). Set-up path.
  void Reserve(int length) { mRing.AllocateUp(length < MaxLength ? length : MaxLength); }
  // Position 0, sum 0, ring zeroed; the length stays.
  void Reset();
  // Releases the ring (L = 0); SetWindowSize must come before feeding again.
  void Clear();

  // Feeds values without output. A block at least as long as the window
  // replaces it whole (sum recomputed in float).
  void WriteSamplesLinear(const float* values, int n) noexcept;
  // Feeds values and writes the moving average after each one, never
  // below 0; dst may be src.
  void ProcessSamplesLinear(const float* src, float* dst, int n) noexcept;
  // Feeds one value; returns the sums before and after.
  void Push(float value, double& before, double& after) noexcept {
    before = mSum;
    float& slot = mRing[mPosition];
    const float old = slot;
    slot = value;
    mSum = (mSum - double(old)) + double(value);
    if (++mPosition >= mRing.GetCount()) mPosition = 0;
    after = mSum;
  }

  // Overrides the running sum and the averaging factor (1 / L) until a
  // new length or Clear; the ring stays.
  void Pin(double sum, double inverseLength) noexcept {
    mSum = sum;
    mInverseLength = inverseLength;
  }

  int GetLength() const { return mRing.GetCount(); }
  double GetSum() const { return mSum; }
  double GetInverseLength() const { return mInverseLength; }
  int GetPosition() const { return mPosition; }
  const float* GetRing() const { return mRing.GetData(); }

private:
  int32 mPosition = 0;
  double mSum = 0.0;
  double mInverseLength = 1.0;
  ZStaticList<float, 8> mRing;
};
