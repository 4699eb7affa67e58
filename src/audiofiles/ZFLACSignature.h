#pragma once
// ZFLACSignature: the MD5 signature of decoded FLAC audio, computed the way
// the stream's encoder did (samples interleaved, little-endian, (bits + 7) / 8
// bytes each), on a thread of its own so that hashing overlaps decoding.
//
// The decoding thread hands each frame to Add, which copies it into the
// slot being filled and returns; a full slot goes to the hashing thread,
// which hashes the slots in order. Slots hold many frames, so the threads
// meet a few times a second of audio rather than once a frame, and memory
// stays at the few slots of the ring whatever the stream's length. When no
// thread can be started the frames are hashed inside Add instead.
//
// One decoding thread calls Start, Add and Finish. Destroying an unfinished
// signature abandons the frames still queued and ends the thread; it never
// throws.
#include <atomic>
#include <memory>

#include "core/ZLock.h"
#include "core/ZThread.h"
#include "core/ZTypes.h"
#include "data/ZHashStream.h"

class ZFLACSignature : public ZThread {
public:
  static constexpr int SlotCount = 4;
  // Samples a slot holds before it is handed over (a larger frame gets a
  // slot of its own size).
  static constexpr int SlotSamples = 1 << 14;
  static constexpr int SlotFrames = 64;

  ZFLACSignature() = default;
  ~ZFLACSignature() override;

  // Starts the hashing thread; without one, Add hashes in place.
  void Start();
  // Queues one frame of frames samples in each of channelCount (1..8)
  // channels at bits (1..32) bits; waits while every slot is taken. May
  // allocate (a slot grows to the largest frame) and throw std::bad_alloc.
  void Add(const int32* const channels[], int channelCount, int frames, int bits);
  // Waits until every queued frame is hashed; true when the signature equals
  // expected.
  bool Finish(const uint8 (&expected)[ZMD5Stream::HashSize]);

  int Thread() override;

private:
  struct Frame {
    int Offset;  // of its first sample in the slot; channel after channel
    int Channels;
    int Frames;
    int Bytes;  // per sample in the signature
  };
  struct Slot {
    std::unique_ptr<int32[]> Samples;  // left uninitialised
    int Capacity = 0;
    int Used = 0;
    Frame Frames[SlotFrames];
    int FrameCount = 0;
  };

  void Hash(const Slot& slot);
  // Hands the slot being filled to the hashing thread.
  void Post();
  // Queues the end mark and waits for the thread to see it.
  void Stop(bool abandon);

  Slot mSlots[SlotCount];
  Slot* mFilling = nullptr;
  ZSemaphore mFree{SlotCount};
  ZSemaphore mFilled{0};
  ZSemaphore mDone{0};
  std::atomic<int32> mWritten{0};
  std::atomic<bool> mAbandon{false};
  bool mThreaded = false;
  ZMD5Stream mMD5;
};
