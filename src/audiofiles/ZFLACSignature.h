#pragma once
// ZFLACSignature: the MD5 signature of decoded FLAC audio, computed the way
// the stream's encoder did (samples interleaved, little-endian, (bits + 7) / 8
// bytes each), on a thread of its own so that hashing overlaps decoding.
//
// The decoding thread hands each frame to Add, which copies it into the
// slot being filled and returns; full slots are hashed in order by the
// hashing thread, or by the decoding thread itself when it finds every slot
// taken or has finished: a hashing thread the system keeps waiting never
// holds the load up by more than the work it leaves. Slots hold many frames,
// so the threads meet a few times a second of audio rather than once a
// frame, and memory stays at the slots of the ring whatever the stream's
// length. When no thread can be started, Add hashes each frame at once.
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
  static constexpr int SlotCount = 8;
  // Samples a slot holds before it is handed over (a larger frame gets a
  // slot of its own size).
  static constexpr int SlotSamples = 1 << 15;
  static constexpr int SlotFrames = 64;

  ZFLACSignature() = default;
  ~ZFLACSignature() override;

  // Starts the hashing thread; without one, Add hashes in place.
  void Start();
  // Queues one frame of frames samples in each of channelCount (1..8)
  // channels at bits (1..32) bits; hashes the oldest slot itself when every
  // slot is taken. May allocate (a slot grows to the largest frame) and
  // throw std::bad_alloc.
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
  // Hashes the oldest full slot, if any, under the hashing lock; false when
  // there was none.
  bool HashNext();
  // Hands the slot being filled over.
  void Post();
  // Ends the hashing thread and joins it.
  void Stop();

  Slot mSlots[SlotCount];
  Slot* mFilling = nullptr;
  ZSemaphore mFilled{0};  // a count per slot handed over, and one to end
  ZSemaphore mDone{0};
  std::atomic<int32> mWritten{0};  // slots handed over
  std::atomic<int32> mHashed{0};   // slots hashed; changes under mHashing
  std::atomic<bool> mEnded{false};
  ZLock mHashing;  // held while a slot goes into the digest
  bool mThreaded = false;
  ZMD5Stream mMD5;
};
