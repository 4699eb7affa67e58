#pragma once
// Hash streams: write-only streams that keep nothing of what is written but
// a running digest, so any producer that writes into a stream (a document
// writer, CopyTo) can be pointed at one. ZHashStream is the base of block
// hashes; ZMD5Stream computes the MD5 message digest (RFC 1321).
//
// One stream per computation and thread. Reading, seeking, positions and
// sizes raise the service messages of ZStream (code 1).
#include "data/ZStream.h"

class ZHashStream : public ZStream {
public:
  ZHashStream() = default;
  // Frees the block buffer.
  ~ZHashStream() override;

  // Collects the bytes into blocks and calls HashBuffer for every full one.
  // Raises "Cryptographic hash stream has not been initialized." (code 0)
  // when no block size was set.
  void Write(const void* data, int64 count) override;

  // Starts a new digest: drops the pending bytes.
  virtual void Reset();
  // Pads a pending partial block with zero bytes and hashes it.
  virtual void Finalize();
  // Writes the digest to target with one Write.
  virtual void WriteHash(ZStream& target) = 0;
  virtual int GetHashSize() = 0;
  // Processes one block of the block size; the base does nothing.
  virtual void HashBuffer(void* block);

protected:
  // Allocates the block buffer (may throw std::bad_alloc); drops pending
  // bytes.
  void SetBlockSize(int64 size);

private:
  int64 BlockSize = 0;
  int64 Pending = 0;
  uint8* BlockBuffer = nullptr;
};

// MD5 over everything written since construction or Reset. Allocates
// nothing; Finalize completes the digest (without resetting), which stays
// valid until the next Write or Reset.
class ZMD5Stream : public ZHashStream {
public:
  static constexpr int HashSize = 16;

  ZMD5Stream() { Reset(); }

  void Write(const void* data, int64 count) override;
  void Reset() override;
  void Finalize() override;
  // The 16 digest bytes: A, B, C, D, each little-endian.
  void WriteHash(ZStream& target) override;
  int GetHashSize() override { return HashSize; }
  // The digest bytes, for callers that compare them directly.
  void GetHash(uint8 (&digest)[HashSize]) const;

private:
  void Transform(const uint8* block);

  uint32 BitCount[2];  // low word first
  uint8 Block[64];
  uint32 State[4];
};
