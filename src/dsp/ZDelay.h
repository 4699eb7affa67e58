#pragma once
// ZDelay: a delay line of whole samples, used wherever signals are aligned
// by a latency. A length change resamples the stored history to the new
// length (a short glide instead of a click). ZDelayInterpolated reads a
// power-of-two ring at fractional positions (cubic or windowed sinc).
//
// Threads: SetCount, SetCountNoInterpolation and EnsureBeginning may
// allocate (growing the ring); they run where the owner sets up, or on its
// processing thread when the owner accepts a growth there. Clear, Process,
// ProcessSamples, Write and the reads never allocate, wait or throw.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/ZList.h"
#include "core/ZTypes.h"
#include "dsp/ZInterpolation.h"
#include "dsp/kernels/ZArrayExtra.h"

template <class T>
class ZDelay {
public:
  ZDelay() = default;
  ZDelay(const ZDelay&) = default;
  ZDelay& operator=(const ZDelay&) = default;
  virtual ~ZDelay() = default;

  // The length becomes max(1, count), the history resampled to it; count ≤ 0
  // means bypass. True when the length changed. Storage only shrinks for
  // lines above ShrinkAbove samples, so latency changes below never free.
  bool SetCount(int count) {
    mRequested = count;
    const int length = count < 1 ? 1 : count;
    if (length == mLength) return false;
    EnsureBeginning();
    if (length > mLength) {
      if (mBuffer.GetCount() < length) mBuffer.AddMultiple(length - mBuffer.GetCount(), T(0));
      ZInterpolation::ResizeBuffer<T>(mBuffer.GetData(), mLength, length);
    } else {
      ZInterpolation::ResizeBuffer<T>(mBuffer.GetData(), mLength, length);
      if (length > ShrinkAbove) mBuffer.AllocateSpecific(ZPrivate::ListFit(length, 0));
    }
    mLength = length;
    return true;
  }

  // As SetCount, but the ring is sized to exactly count samples (storage the
  // next power of two from 3 on), neither moved nor cleared: the caller
  // clears it. False (nothing done) when count is the length already.
  bool SetCountNoInterpolation(int count) {
    if (count == mLength) return false;
    mRequested = count;
    mLength = count < 1 ? 1 : count;
    mBuffer.SetCountZeroIfChanged(mLength);
    mPosition = 0;
    return true;
  }

  int GetCount() const { return mLength; }
  // False while the last requested length was 0 or below (bypass).
  bool IsActive() const { return mRequested > 0; }
  T* GetBuffer() { return mBuffer.GetData(); }
  const T* GetBuffer() const { return mBuffer.GetData(); }
  int GetPosition() const { return mPosition; }
  void SetPosition(int position) { mPosition = position; }

  // Storage for lengths up to samples, so that SetCount and Empty up to it
  // never allocate (the ring only shrinks above ShrinkAbove). Set-up path.
  void Reserve(int samples) {
    const int needed = 2 * std::max(samples, 1);
    if (mBuffer.GetCount() < needed) mBuffer.AddMultiple(needed - mBuffer.GetCount(), T(0));
  }

  // As a new line (length 0, silent) but keeping the storage.
  void Empty() {
    Clear();
    mLength = 0;
    mRequested = 0;
  }

  // Silences the line (the whole storage, in one pass for plain numbers:
  // set-ups clear lines of seconds).
  void Clear() {
    if constexpr (std::is_arithmetic_v<T>) {
      if (mBuffer.GetCount() > 0) std::memset(mBuffer.GetData(), 0, sizeof(T) * std::size_t(mBuffer.GetCount()));
    } else {
      for (T& v : mBuffer) v = T(0);
    }
    mPosition = 0;
  }

  // Rotates the ring so that the oldest sample is at index 0 (position 0).
  // May grow the storage by up to the position.
  void EnsureBeginning() {
    if (mPosition <= 0) return;
    const int p = mPosition;
    if (mBuffer.GetCount() < mLength + p) mBuffer.AddMultiple(mLength + p - mBuffer.GetCount(), T(0));
    T* ring = mBuffer.GetData();
    std::memcpy(ring + mLength, ring, size_t(p) * sizeof(T));
    std::memmove(ring, ring + p, size_t(mLength) * sizeof(T));
    mPosition = 0;
  }

  // The line takes n samples in and gives none out: afterwards it holds
  // the latest GetCount() of everything it was given.
  void Write(const T* in, int n) {
    if (n <= 0 || mLength <= 0) return;
    if (n >= mLength) {
      std::memcpy(mBuffer.GetData(), in + (n - mLength), size_t(mLength) * sizeof(T));
      mPosition = 0;
      return;
    }
    WriteRing(in, n);
  }

  // One sample in, the sample of GetCount() calls before out.
  T Process(T input) {
    if (mRequested <= 0) return input;
    T& slot = mBuffer[mPosition];
    const T output = slot;
    slot = input;
    if (++mPosition == mLength) mPosition = 0;
    return output;
  }

  // Delays the block in place.
  void ProcessSamples(T* data, int n) {
    if (mRequested <= 0 || n <= 0) return;
    const int chunk = n >= 128 && mLength >= 128 ? 128 : (n >= 16 && mLength >= 16 ? 16 : 1);
    if (chunk == 1) {
      if (mLength < n) {
        // A line shorter than 16 and the block: the block moves up by the
        // length, the ring fills the front and keeps the block's end.
        const int length = mLength;
        T last[16];
        std::memcpy(last, data + (n - length), size_t(length) * sizeof(T));
        std::memmove(data + length, data, size_t(n - length) * sizeof(T));
        ReadRing(data, length);
        std::memcpy(mBuffer.GetData(), last, size_t(length) * sizeof(T));
        mPosition = 0;
        return;
      }
      for (int i = 0; i < n; ++i) data[i] = Process(data[i]);
      return;
    }
    // Reading and writing a chunk use the same ring slots: one exchange.
    for (int done = 0; done < n;) {
      const int k = std::min(chunk, n - done);
      SwapRing(data + done, k);
      done += k;
    }
  }

  // Delays source into destination; the same array is the in-place form.
  void ProcessSamples(const T* source, T* destination, int n) {
    if (source == destination) {
      ProcessSamples(destination, n);
      return;
    }
    if (n <= 0) return;
    if (mRequested <= 0) {
      std::memmove(destination, source, size_t(n) * sizeof(T));
      return;
    }
    if (mLength < n && mLength < 16) {
      // The block's end is the next ring; the rest moves by the length.
      const int length = mLength;
      ReadRing(destination, length);
      std::memmove(destination + length, source, size_t(n - length) * sizeof(T));
      std::memcpy(mBuffer.GetData(), source + (n - length), size_t(length) * sizeof(T));
      mPosition = 0;
      return;
    }
    // Chunks of at most L samples: no output comes from its own chunk's input.
    for (int done = 0; done < n;) {
      const int k = std::min(mLength, n - done);
      ReadRing(destination + done, k);
      WriteRing(source + done, k);
      done += k;
    }
  }

  // The n samples ProcessSamples (source, ...) would give, the line left
  // as it is: the ring's from the position, then the source itself.
  void Peek(const T* source, T* destination, int n) const {
    if (n <= 0) return;
    const int k = mRequested > 0 ? std::min(n, mLength) : 0;
    if (k > 0) ReadRing(destination, k);
    if (k < n) std::memcpy(destination + k, source, size_t(n - k) * sizeof(T));
  }

  // Storage is trimmed on shrinking only above this many samples.
  static constexpr int ShrinkAbove = 1249999;

protected:
  // k ≤ L samples from the ring at the position (wrapping) into out.
  void ReadRing(T* out, int k) const {
    const T* ring = mBuffer.GetData();
    const int first = std::min(k, mLength - mPosition);
    std::memcpy(out, ring + mPosition, size_t(first) * sizeof(T));
    if (first < k) std::memcpy(out + first, ring, size_t(k - first) * sizeof(T));
  }
  // Exchanges k ≤ L samples with the ring at the position (wrapping);
  // advances it.
  void SwapRing(T* data, int k) {
    T* ring = mBuffer.GetData();
    const int first = std::min(k, mLength - mPosition);
    std::swap_ranges(data, data + first, ring + mPosition);
    if (first < k) std::swap_ranges(data + first, data + k, ring);
    mPosition += k;
    if (mPosition >= mLength) mPosition -= mLength;
  }
  // k ≤ L samples into the ring at the position (wrapping); advances it.
  void WriteRing(const T* in, int k) {
    T* ring = mBuffer.GetData();
    const int first = std::min(k, mLength - mPosition);
    std::memcpy(ring + mPosition, in, size_t(first) * sizeof(T));
    if (first < k) std::memcpy(ring, in + first, size_t(k - first) * sizeof(T));
    mPosition += k;
    if (mPosition >= mLength) mPosition -= mLength;
  }

  ZStaticList<T, 0> mBuffer;
  int32 mLength = 0;
  int32 mRequested = 0;
  int32 mPosition = 0;
};

// A power-of-two ring with fractional reads. The owner sets it up in this
// order: SetMargin, SetCountNoInterpolation (a power of two larger than the
// margin), Clear, SetReadout; per sample it reads at t = -delay and then
// Write()s the new sample.
template <class T>
class ZDelayInterpolated : public ZDelay<T> {
public:
  // Taps needed around the read point.
  static constexpr int CubicMargin = 5;
  static constexpr int SincMargin = 39;
  // Taps on each side of the sinc read point (37 in all).
  static constexpr int SincHalfTaps = 18;

  void SetMargin(int margin) { mMargin = margin; }
  int GetMargin() const { return mMargin; }
  int GetRange() const { return mRange; }
  bool IsSinc() const { return mSinc; }

  // Reading set-up for the current ring size.
  void SetReadout(bool sinc) {
    const int L = this->mLength;
    mRange = L - mMargin;
    mSinc = sinc;
    mSize = double(L);
    mReadOffset = double(mMargin / 2 + L - mMargin);
  }

  // Writes the newest sample and advances the position.
  void Write(T value) {
    this->mBuffer[this->mPosition] = value;
    this->mPosition = (this->mPosition + 1) & (this->mLength - 1);
  }

  // Catmull-Rom read at t (≤ 0: that many samples back, plus the margin).
  T Get(double t) const {
    const double a = t + mReadOffset;
    const int whole = int(a);
    const int mask = this->mLength - 1;
    const int i = whole + this->mPosition + this->mLength;
    return CatmullRom(this->mBuffer.GetData(), mask, i, T(a - double(whole)));
  }

  // count steps of Get(-d) followed by Write(y * feedback + input), y also
  // going to out, with d = delays[n] (0 where sideChain[n] is not finite;
  // sideChain may be null), the feedback feedback[n * feedbackStep] and the
  // input in[n] (0 for a null in; in may be out): the values of the single
  // calls, through ZArray_DelayCubicFeedback_Float. Float lines only.
  void GetThenWriteFeedback(int count, const float* delays, const float* sideChain, const float* feedback,
                            int feedbackStep, const float* in, float* out) {
    static_assert(std::is_same_v<T, float>, "the kernel reads float rings");
    if (count <= 0) return;
    this->mPosition = ZArray_DelayCubicFeedback_FloatPtr(this->mBuffer.GetData(), this->mLength, this->mPosition,
                                                         mReadOffset, delays, sideChain, feedback, feedbackStep, in,
                                                         out, count);
  }

  // Windowed-sinc read at t.
  T GetSinc(double t) const {
    const double a = t + mReadOffset;
    const int whole = int(a);
    return GetSincValue(whole + this->mPosition, a - double(whole));
  }

  // 37 taps around ring index i (masked) at fraction x in [0, 1).
  T GetSincValue(int index, double x) const {
    const int mask = this->mLength - 1;
    const int centre = index & mask;
    const T* ring = this->mBuffer.GetData();
    T gathered[2 * SincHalfTaps + 1];
    const T* taps;
    if (this->mLength > 2 * SincHalfTaps && centre >= SincHalfTaps && centre + SincHalfTaps < this->mLength) {
      taps = ring + centre - SincHalfTaps;
    } else {
      for (int j = -SincHalfTaps; j <= SincHalfTaps; ++j) gathered[j + SincHalfTaps] = ring[(index + j) & mask];
      taps = gathered;
    }
    const T* c = taps + SincHalfTaps;
    double sum = 0.0;
    for (int j = 0; j <= SincHalfTaps; ++j) sum += double(c[-j]) * ZInterpolation::Sinc(double(j) + x);
    for (int j = 1; j <= SincHalfTaps; ++j) sum += double(c[j]) * ZInterpolation::Sinc(double(j) - x);
    return T(sum);
  }

private:
  // The curve through ring taps i - 1 .. i + 2 (masked) at x in [0, 1).
  static T CatmullRom(const T* ring, int mask, int i, T x) {
    const T ym = ring[(i - 1) & mask], y0 = ring[i & mask], y1 = ring[(i + 1) & mask], y2 = ring[(i + 2) & mask];
    const T c1 = T(0.5) * (y1 - ym);
    const T c2 = ym - T(2.5) * y0 + T(2) * y1 - T(0.5) * y2;
    const T c3 = T(0.5) * (y2 - ym) + T(1.5) * (y0 - y1);
    return ((c3 * x + c2) * x + c1) * x + y0;
  }

  int32 mRange = 0;
  int32 mMargin = CubicMargin;
  bool mSinc = false;
  double mSize = 0.0;
  double mReadOffset = 0.0;
};
