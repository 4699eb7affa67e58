#pragma once
// ZSampleGlide: a linear glide to a new value over a fixed number of
// samples, each sample's value computed from the glide's own position, so
// that the same samples get the same values however the host's blocks and
// the sub-blocks cut them. Audio thread: no allocation, no lock, nothing
// thrown.
#include <algorithm>
#include <cstdint>
#include <cmath>

class ZSampleGlide {
public:
  // Samples of a glide at the processing rate.
  static constexpr int32_t Length = 64;

  // Takes target as the value to reach. previous is the caller's record of
  // the value it last asked for: a set-up that resets it (to the edited
  // value) ends a glide in flight there. A target 1e-10 or more away from
  // the one before starts a glide from where this one is. previous becomes
  // the target.
  void Follow(double& previous, double target) {
    if (Differs(previous, mTo)) {
      mFrom = mTo = previous;
      mDone = Length;
    }
    if (Differs(target, mTo)) {
      mFrom = ValueAt(mDone);
      mTo = target;
      mDone = 0;
    }
    previous = mTo;
  }
  // At value with no glide in flight: a set-up's start, where a glide
  // toward the value the set-up keeps would otherwise go on.
  void Reset(double value) {
    mFrom = mTo = value;
    mDone = Length;
  }
  // Samples of the glide still to come (0: at the target).
  int Remaining() const { return Length - mDone; }
  double Target() const { return mTo; }
  // The value count samples on from the glide's position (the target
  // from its end on).
  double ValueAhead(int count) const { return ValueAt(int64_t(mDone) + std::max(count, 0)); }
  // The next count values (count at most Remaining() is what glides),
  // then moves on by them.
  void Fill(float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = float(ValueAhead(i));
    Advance(count);
  }
  void Advance(int count) { mDone = int32_t(std::min<int64_t>(Length, int64_t(mDone) + std::max(count, 0))); }

private:
  static bool Differs(double a, double b) { return std::fabs(a - b) >= 1e-10; }
  double ValueAt(int64_t position) const {
    if (position >= Length) return mTo;
    return mFrom + (mTo - mFrom) * (double(position) / double(Length));
  }

  double mFrom = 0.0, mTo = 0.0;
  int32_t mDone = Length;
};
