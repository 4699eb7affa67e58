#include "audiofiles/ZFLACSignature.h"

#include <cstring>

#include "core/ZException.h"

namespace {
// Interleaves and packs samples [from, to) of a frame as Bytes little-endian
// bytes each; returns the end of what was written.
template <int Bytes>
uint8* ZFLACSignaturePack(uint8* out, const int32* const* channels, int channelCount, int from, int to) {
  for (int i = from; i < to; ++i)
    for (int c = 0; c < channelCount; ++c) {
      const uint32 v = uint32(channels[c][i]);
      for (int b = 0; b < Bytes; ++b) *out++ = uint8(v >> (8 * b));
    }
  return out;
}

// One frame into the digest, packed in pieces through a small buffer: the
// hashing thread allocates nothing.
void ZFLACSignatureHash(ZMD5Stream& md5, const int32* const* channels, int channelCount, int frames, int bytes) {
  uint8 packed[8192];
  const int step = int(sizeof packed) / (4 * channelCount);
  for (int from = 0; from < frames; from += step) {
    const int to = frames - from < step ? frames : from + step;
    uint8* end;
    switch (bytes) {
      case 1: end = ZFLACSignaturePack<1>(packed, channels, channelCount, from, to); break;
      case 2: end = ZFLACSignaturePack<2>(packed, channels, channelCount, from, to); break;
      case 3: end = ZFLACSignaturePack<3>(packed, channels, channelCount, from, to); break;
      default: end = ZFLACSignaturePack<4>(packed, channels, channelCount, from, to); break;
    }
    md5.Write(packed, end - packed);
  }
}
}  // namespace

ZFLACSignature::~ZFLACSignature() {
  if (mThreaded) Stop();
  WaitForEnd();
}

void ZFLACSignature::Start() {
  try {
    Run();
    mThreaded = true;
  } catch (const ZException&) {
    mThreaded = false;
  } catch (const std::bad_alloc&) {
    mThreaded = false;
  }
}

void ZFLACSignature::Add(const int32* const channels[], int channelCount, int frames, int bits) {
  if (channelCount < 1 || frames < 1) return;
  const int bytes = (bits + 7) / 8;
  if (!mThreaded) {
    ZFLACSignatureHash(mMD5, channels, channelCount, frames, bytes);
    return;
  }
  const int need = channelCount * frames;
  if (mFilling && (mFilling->FrameCount == SlotFrames || mFilling->Used + need > mFilling->Capacity)) Post();
  if (!mFilling) {
    // Every slot taken: the oldest is hashed here rather than waited for.
    while (mWritten.load(std::memory_order_relaxed) - mHashed.load(std::memory_order_acquire) >= SlotCount)
      HashNext();
    mFilling = &mSlots[mWritten.load(std::memory_order_relaxed) % SlotCount];
    mFilling->Used = 0;
    mFilling->FrameCount = 0;
  }
  Slot& slot = *mFilling;
  if (slot.Capacity < need || slot.Capacity < SlotSamples) {
    const int capacity = need > SlotSamples ? need : SlotSamples;
    slot.Samples.reset(new int32[size_t(capacity)]);
    slot.Capacity = capacity;
  }
  Frame& f = slot.Frames[slot.FrameCount++];
  f = Frame{slot.Used, channelCount, frames, bytes};
  for (int c = 0; c < channelCount; ++c)
    std::memcpy(slot.Samples.get() + slot.Used + size_t(c) * size_t(frames), channels[c],
                sizeof(int32) * size_t(frames));
  slot.Used += need;
}

void ZFLACSignature::Post() {
  mFilling = nullptr;
  mWritten.fetch_add(1, std::memory_order_release);
  mFilled.Exit(1);
}

bool ZFLACSignature::HashNext() {
  ZLockerT<1> guard(mHashing, true, 1);
  const int32 next = mHashed.load(std::memory_order_relaxed);
  if (next >= mWritten.load(std::memory_order_acquire)) return false;
  Hash(mSlots[next % SlotCount]);
  mHashed.store(next + 1, std::memory_order_release);
  return true;
}

bool ZFLACSignature::Finish(const uint8 (&expected)[ZMD5Stream::HashSize]) {
  if (mThreaded) {
    if (mFilling) Post();
    // What the hashing thread has not reached yet is hashed here.
    while (HashNext()) {
    }
    Stop();
  }
  mMD5.Finalize();
  uint8 digest[ZMD5Stream::HashSize];
  mMD5.GetHash(digest);
  return std::memcmp(digest, expected, sizeof digest) == 0;
}

void ZFLACSignature::Stop() {
  mEnded.store(true, std::memory_order_release);
  mFilled.Exit(1);
  mDone.Enter(true, 1, false);
  mThreaded = false;
  WaitForEnd();
}

int ZFLACSignature::Thread() {
  for (;;) {
    mFilled.Enter(true, 1, false);
    if (mEnded.load(std::memory_order_acquire)) break;
    HashNext();
  }
  mDone.Exit(1);
  return 0;
}

void ZFLACSignature::Hash(const Slot& slot) {
  for (int i = 0; i < slot.FrameCount; ++i) {
    const Frame& f = slot.Frames[i];
    const int32* channels[8];
    for (int c = 0; c < f.Channels && c < 8; ++c) channels[c] = slot.Samples.get() + f.Offset + size_t(c) * size_t(f.Frames);
    ZFLACSignatureHash(mMD5, channels, f.Channels < 8 ? f.Channels : 8, f.Frames, f.Bytes);
  }
}
