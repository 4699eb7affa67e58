#pragma once
// ZDryShare: the dry share of an oversampled plug-in's mix, taken out of
// the oversampled grid so that it never passes the up- and down-sampling
// filters. The module that mixes the dry signal in (its source) writes its
// dry weight for every oversampled sample it processes; the plug-in keeps
// the weight of every factor-th one and, after the down-sampling, adds the
// host-rate input delayed by the reported latency with those weights.
//
// Threads: Reserve is the set-up path (allocates). Everything else runs on
// the audio thread under the owner's processing lock: no allocation, no
// lock, nothing thrown.
#include <algorithm>

#include "core/ZList.h"
#include "core/ZTypes.h"

class ZAudioPlugin;

class ZDryShare {
public:
  // Room for blocks of up to samples host samples (never shrinking).
  void Reserve(int samples) {
    const int n = std::max(samples, 1);
    if (mWeights.GetCount() < n) mWeights.SetCountZeroIfChanged(n);
    if (mDelayed.GetCount() < n) mDelayed.SetCountZeroIfChanged(n);
  }

  // A block of n host samples at factor starts: source may write its
  // weights, all silent until it does. No source (or no room) leaves the
  // share closed, and a module mixes its dry signal in itself.
  void Begin(const ZAudioPlugin* source, int factor, int n) noexcept {
    const bool room = n > 0 && n <= mWeights.GetCount() && factor >= 2;
    mSource = room ? source : nullptr;
    mFactor = std::max(factor, 1);
    mCount = room ? n : 0;
    mPosition = 0;
    mAny = false;
    if (mSource) std::fill_n(mWeights.GetData(), n, 0.0f);
  }
  // The block's share is closed: no module writes into it until the next Begin.
  void End() noexcept { mSource = nullptr; }

  // Whether module is the open share's source: it then writes its dry
  // weights here rather than mixing its dry input itself.
  bool IsFor(const ZAudioPlugin* module) const noexcept { return module && module == mSource; }

  // The source's dry weights of its next count oversampled samples.
  void Add(const float* weights, int count) noexcept {
    int first, last, offset;
    if (!Span(count, first, last, offset)) return;
    float* w = mWeights.GetData();
    const int f = mFactor;
    bool any = false;
    for (int i = first, j = offset; i < last; ++i, j += f) {
      w[i] = weights[j];
      any |= weights[j] != 0.0f;
    }
    mAny = mAny || any;
  }
  void AddConstant(float weight, int count) noexcept {
    int first, last, offset;
    if (!Span(count, first, last, offset)) return;
    std::fill(mWeights.GetData() + first, mWeights.GetData() + last, weight);
    mAny = mAny || weight != 0.0f;
  }

  // Whether any weight of the block is not 0: without one nothing is mixed.
  bool HasWeights() const noexcept { return mAny; }
  // The block's weights, one per host sample.
  const float* GetWeights() const noexcept { return mWeights.GetData(); }
  // Room for one channel of the delayed input.
  float* GetDelayedScratch() noexcept { return mDelayed.GetData(); }

private:
  // The host samples first .. last - 1 whose first oversampled sample lies
  // in the next count (the first of them offset into those), within the
  // block; advances past the count. False when none.
  bool Span(int count, int& first, int& last, int& offset) noexcept {
    if (!mSource || count <= 0) return false;
    const int64 f = mFactor, start = mPosition, end = start + count;
    mPosition = end;
    const int64 i0 = (start + f - 1) / f, i1 = std::min<int64>((end + f - 1) / f, mCount);
    if (i0 >= i1) return false;
    first = int(i0);
    last = int(i1);
    offset = int(i0 * f - start);
    return true;
  }

  ZStaticList<float, 0> mWeights;
  ZStaticList<float, 0> mDelayed;
  const ZAudioPlugin* mSource = nullptr;
  int32 mFactor = 1;
  int32 mCount = 0;
  int64 mPosition = 0;
  bool mAny = false;
};
