#pragma once
// ZDryShare: the dry share of an oversampled plug-in's mix, taken out of
// the oversampled grid so that it never passes the up- and down-sampling
// filters, yet takes every gain the grid gives it at 1x. The mixing
// module (the source) and the members on the dry path (gain stages, the
// output limiter) multiply their per-sample gains into a probe that starts
// at 1 (the source by its dry weight), and the source leaves its weighted
// oversampled dry signal for the members after it (a limiter's detector
// sees wet and dry together). After the down-sampling the plug-in adds the
// host-rate input, delayed by the reported latency, with the probe's value
// that lines up with it: the down-sampling's delay before the first
// oversampled sample of every host sample (held across blocks).
//
// The top grid tells the share where each of its pieces ends; a module
// takes its place in the piece with Take, once per call.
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
  static constexpr int MaxMembers = 8;
  static constexpr int MaxChannels = 8;

  // Room for blocks of up to samples host samples at factor with channels
  // (never shrinking).
  void Reserve(int samples, int factor, int channels) {
    const int64 n = int64(std::max(samples, 1)) * std::max(factor, 1);
    const int c = std::clamp(channels, 1, MaxChannels);
    if (n * c > mProbe.GetCount()) {
      mProbe.SetCountZeroIfChanged(int(n * c));
      mOver.SetCountZeroIfChanged(int(n * c));
    }
    if (n * 2 * c > mScratch.GetCount()) mScratch.SetCountZeroIfChanged(int(n * 2 * c));
    if (samples > mDelayed.GetCount()) mDelayed.SetCountZeroIfChanged(std::max(samples, 1));
  }

  // The weights reach the output later than the grid wrote them, by the
  // down-sampling's delay (samples, oversampled) and the block's Align:
  // they are held that long, with room for MaxAlign more. Set-up path
  // (allocates); a changed hold starts silent, a kept one runs on.
  void SetHold(int samples, int channels) {
    const int room = std::max(samples, 0) + MaxAlign;
    const int64 n = int64(room) * std::clamp(channels, 1, MaxChannels);
    if (room == mHoldRoom && n <= mHeld.GetCount()) return;
    mHoldRoom = room;
    mHoldBase = room - MaxAlign;
    if (mHeld.GetCount() < n) mHeld.SetCountZeroIfChanged(int(n));
    std::fill_n(mHeld.GetData(), mHeld.GetCount(), 0.0f);
    mHeldSilent = true;
    mHold = mHoldBase;
  }
  static constexpr int MaxAlign = 15;

  // A block of n host samples at factor over channels starts: the source
  // and members (count of them, at most MaxMembers) take part. No source,
  // a factor below 2 or no room leaves the share closed: every module then
  // mixes and weighs as it would alone.
  void Begin(const ZAudioPlugin* source, const ZAudioPlugin* const* members, int count, int factor, int n,
             int channels) noexcept {
    const int64 length = int64(n) * std::max(factor, 1);
    const int c = std::min(channels, MaxChannels);
    const bool room = source && n > 0 && factor >= 2 && c > 0 && length * c <= mProbe.GetCount() &&
                      n <= mDelayed.GetCount() && length * 2 * c <= mScratch.GetCount();
    mSource = room ? source : nullptr;
    mMemberCount = room ? std::clamp(count, 0, MaxMembers) : 0;
    for (int i = 0; i < mMemberCount; ++i) mMembers[i] = members[i];
    mFactor = std::max(factor, 1);
    mCount = room ? n : 0;
    mLength = room ? int(length) : 0;
    mChannels = room ? c : 0;
    mBase = 0;
    std::fill_n(mCursors, MaxMembers + 1, 0);
    if (!mSource || c * int64(mHoldRoom) > mHeld.GetCount()) {
      mSource = nullptr;
      mMemberCount = 0;
      // Reopened later, the share starts from silence.
      if (!mHeldSilent) std::fill_n(mHeld.GetData(), mHeld.GetCount(), 0.0f);
      mHeldSilent = true;
      return;
    }
    std::fill_n(mProbe.GetData(), size_t(mLength) * size_t(c), 1.0f);
    mPieceLive = mBlockLive = false;
  }
  // The block's share is closed: no module writes into it until the next
  // Begin; its last weights are held for the next block.
  void End() noexcept {
    // Silent weights after silent held ones leave the held ones as they are.
    if (mSource && mHoldRoom > 0 && (mBlockLive || !mHeldSilent)) {
      const int room = mHoldRoom;
      for (int c = 0; c < mChannels; ++c) {
        float* held = mHeld.GetData() + size_t(c) * size_t(room);
        if (mLength >= room) {
          std::copy_n(Probe(c, mLength - room), room, held);
        } else {
          std::copy(held + mLength, held + room, held);
          std::copy_n(Probe(c, 0), mLength, held + room - mLength);
        }
      }
      mHeldSilent = !mBlockLive && mLength >= room;
    }
    mSource = nullptr;
    mMemberCount = 0;
  }
  bool IsOpen() const noexcept { return mSource != nullptr; }

  // Whether module is the open share's source: it then multiplies its dry
  // weights into the probe and leaves its dry share rather than mixing it.
  bool IsFor(const ZAudioPlugin* module) const noexcept { return module && module == mSource; }
  // Whether module is a member of the open share.
  bool IsMember(const ZAudioPlugin* module) const noexcept { return Slot(module) > 0; }

  // The oversampled index of module's next count samples (advancing its
  // place), or -1 when it takes no part or they lie beyond the block.
  int Take(const ZAudioPlugin* module, int count) noexcept {
    const int slot = Slot(module);
    if (slot < 0 || count <= 0) return -1;
    const int64 at = int64(mBase) + mCursors[slot];
    mCursors[slot] += count;
    return at + count <= mLength ? int(at) : -1;
  }
  // Whether the source has run over the current piece's first samples
  // with a weight other than 0: the members after it in the grid weigh its
  // dry share too (where all its weights are 0 the probe is 0 there).
  bool SourceRan() const noexcept { return mSource && mCursors[0] > 0 && mPieceLive; }

  // Whether the source has run over the current piece's first samples.
  bool SourceTook() const noexcept { return mSource && mCursors[0] > 0; }

  // The source's weights over count samples from index at: none (all 0:
  // the probe silenced there), or some, whose dry share it then writes
  // into Over from at (ShareLive gives the piece's earlier samples a
  // silent share first).
  void ShareSilent(int at, int count) noexcept {
    for (int c = 0; c < mChannels; ++c) {
      std::fill_n(Probe(c, at), count, 0.0f);
      if (mPieceLive) std::fill_n(Over(c, at), count, 0.0f);
    }
  }
  void ShareLive(int at) noexcept {
    if (!mPieceLive)
      for (int c = 0; c < mChannels; ++c) std::fill(Over(c, mBase), Over(c, at), 0.0f);
    mPieceLive = mBlockLive = true;
  }

  // Channel c's probe and oversampled dry share from index at.
  float* Probe(int c, int at) noexcept { return mProbe.GetData() + size_t(c) * size_t(mLength) + at; }
  float* Over(int c, int at) noexcept { return mOver.GetData() + size_t(c) * size_t(mLength) + at; }
  // Two scratch channels' worth per channel: samples of room each.
  float* Scratch(int k) noexcept { return mScratch.GetData() + size_t(k) * size_t(mLength); }
  int GetChannels() const noexcept { return mChannels; }

  // The top grid's piece of count samples is done: where the source did
  // not run the share is silent.
  void EndPiece(int count) noexcept {
    if (!mSource || count <= 0) return;
    const int from = std::min(mBase + std::min(mCursors[0], count), mLength);
    const int to = std::min(mBase + count, mLength);
    for (int c = 0; c < mChannels && from < to; ++c) std::fill(Probe(c, from), Probe(c, to), 0.0f);
    mBase = std::min(mBase + count, mLength);
    std::fill_n(mCursors, MaxMembers + 1, 0);
    mPieceLive = false;
  }

  // The block's Align (oversampled samples, 0 .. MaxAlign): the weights
  // are read that much later. Before the weights are read.
  void SetAlign(int align) noexcept { mHold = std::min(mHoldBase + std::clamp(align, 0, MaxAlign), mHoldRoom); }
  // Host sample i's dry weight on channel c: the probe's value the hold
  // earlier than its first oversampled sample.
  float Weight(int c, int i) const noexcept {
    const int64 at = int64(i) * mFactor - mHold;
    if (at >= 0) return mProbe.GetData()[size_t(c) * size_t(mLength) + size_t(at)];
    return mHeld.GetData()[size_t(c) * size_t(mHoldRoom) + size_t(mHoldRoom + at)];
  }
  // Whether any weight of the block is not 0: without one nothing is mixed.
  bool HasWeights() const noexcept {
    if (!mBlockLive && mHeldSilent) return false;
    for (int c = 0; c < mChannels; ++c)
      for (int i = 0; i < mCount; ++i)
        if (Weight(c, i) != 0.0f) return true;
    return false;
  }
  int GetCount() const noexcept { return mCount; }
  // Room for one channel of the delayed input.
  float* GetDelayedScratch() noexcept { return mDelayed.GetData(); }

private:
  // 0 for the source, 1 + i for member i, -1 for neither (or closed).
  int Slot(const ZAudioPlugin* module) const noexcept {
    if (!mSource || !module) return -1;
    if (module == mSource) return 0;
    for (int i = 0; i < mMemberCount; ++i)
      if (mMembers[i] == module) return i + 1;
    return -1;
  }

  ZStaticList<float, 0> mProbe;
  ZStaticList<float, 0> mOver;
  ZStaticList<float, 0> mScratch;
  ZStaticList<float, 0> mDelayed;
  // The last mHoldRoom probe values of each channel, the newest last.
  ZStaticList<float, 0> mHeld;
  int32 mHoldRoom = 0;
  int32 mHoldBase = 0;
  int32 mHold = 0;
  bool mHeldSilent = true;
  // Whether the source wrote a weight other than 0 in the piece, the block.
  bool mPieceLive = false;
  bool mBlockLive = false;
  const ZAudioPlugin* mSource = nullptr;
  const ZAudioPlugin* mMembers[MaxMembers] = {};
  int32 mMemberCount = 0;
  int32 mCursors[MaxMembers + 1] = {};
  int32 mFactor = 1;
  int32 mCount = 0;
  int32 mLength = 0;
  int32 mChannels = 0;
  int32 mBase = 0;
};
