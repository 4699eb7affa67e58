#pragma once
// Compression streams: ZZLibStream (zlib format, RFC 1950) and ZBZIPStream
// (bzip2). Reset binds a stream to its target and a direction: a compressing
// stream compresses what is written into the target; a decompressing one
// delivers the decompressed bytes of what it reads from the target. The
// target is not owned and must outlive the binding.
//
// One thread at a time, together with the target. Only the library state is
// allocated (by Reset); the working areas live in the object. Failures are
// ZExceptions with an empty title:
//   "Could not initialize deflating." / "... inflating." (257)  Reset
//   "Source compressed stream has invalid content."           Read: 256 for
//       damaged data, 0 when the source ends before the compressed data does
//   "Data could not be compressed." (256 Write, 0 Finalize)     the library
//       refused the data
//   "ZLIB stream has not been terminated." / "BZIP2 ..." (256)  Close or
//       Reset of a compressor that was written to but not finalised
//   "ZLIB stream has not been initialized." / "BZIP2 ..." (258) reading or
//       writing an unbound or finalised stream
// Writing into a decompressing stream, or reading from a compressing one,
// raises the service messages of ZStream (code 1). Errors of the target pass
// through unchanged. Destructors never throw: a compressor that was never
// finalised is released without writing the end of its data.
#include "core/ZTypes.h"
#include "data/ZStream.h"

// The compression setting of a quality 0 ... 100: (quality - 1) / 10 with
// truncation, clamped to 0 ... 9. zlib takes it as its level, bzip2 as its
// block size in units of 100,000 bytes.
int ZCompressionLevel(int quality);

namespace ZPrivate {

// What both compression streams do around their library: binding, the
// direction checks and the loops that move bytes between the library and
// the target. The library is reached through the hooks below.
class ZCompressionStream : public ZStream {
public:
  // Closes the stream, then binds it to target: compressing at the setting
  // of quality, or decompressing (quality ignored). A null target leaves it
  // unbound.
  void Reset(ZStream* target, bool compress, int quality);
  // Releases the state and forgets the target.
  virtual void Close();
  // Completes the compressed data, writes its last bytes and releases the
  // compressor; nothing on a decompressing or finalised stream. Every
  // compressing stream must be finalised before it is closed.
  virtual void Finalize();

  // The target.
  ZStream* GetStream() override { return Target; }
  // Compresses count bytes into the target.
  void Write(const void* data, int64 count) override;
  // Up to count decompressed bytes; fewer only at the end of the compressed
  // data, 0 after it.
  int64 Read(void* data, int64 count) override;
  // Uncompressed bytes written or delivered so far.
  int64 GetPosition() const override { return Position; }
  // Flushes the target.
  void Flush() override;
  // Whether the compressed data has ended while reading.
  bool Eof() const override { return EndReached; }

protected:
  enum class Step { More, End, Failed };

  // The working areas belong to the derived stream; the texts name its
  // library in the "not terminated" and "not initialized" messages.
  ZCompressionStream(uint8* input, int inputCapacity, uint8* output, int outputCapacity, const char* notTerminated,
                     const char* notInitialized)
      : InputArea(input),
        OutputArea(output),
        InputCapacity(inputCapacity),
        OutputCapacity(outputCapacity),
        NotTerminated(notTerminated),
        NotInitialized(notInitialized) {}

  // Library hooks. Begin creates the state (false when the library refuses
  // the setting); End releases it (nothing without one).
  virtual bool Begin(bool compress, int level) = 0;
  virtual void End() noexcept = 0;
  virtual bool HasState() const = 0;
  virtual void SetInput(uint8* data, uint32 count) = 0;
  virtual uint32 GetInputLeft() const = 0;
  virtual void SetOutput(uint8* data, uint32 count) = 0;
  virtual uint32 GetOutputLeft() const = 0;
  virtual Step Compress(bool finish) = 0;
  virtual Step Decompress() = 0;
  // Compressed bytes on their way to the target or from it; Reset tells the
  // stream that the data starts again.
  virtual void PassCompressed(uint8*, int) {}
  virtual void OnReset() {}

  // For the destructors: releases the state without raising.
  void Release() noexcept;
  // Points reading at another input area (its owner keeps it alive while it
  // is set).
  void SetInputArea(uint8* input, int capacity) noexcept {
    InputArea = input;
    InputCapacity = capacity;
  }

private:
  void CheckBound() const;
  void EmitOutput();

  bool Compressing = false;
  ZStream* Target = nullptr;
  int64 Position = 0;
  bool EndReached = false;
  uint8* InputArea;
  uint8* OutputArea;
  int InputCapacity;
  int OutputCapacity;
  const char* NotTerminated;
  const char* NotInitialized;
};

}  // namespace ZPrivate

class ZZLibStream : public ZPrivate::ZCompressionStream {
public:
  // First key byte of the scrambling of compressed blocks. Fixed for ever:
  // scrambled data reads back only with the same value.
  static constexpr uint8 InitialScrambleKey = 0xA7;
  // Bytes of compressed data moved per call of the target.
  static constexpr int AreaSize = 4096;
  // Inflating reads the target in larger pieces: each inflate call keeps a
  // copy of the last 32 KiB of output, so fewer calls copy less.
  static constexpr int InflateInputSize = 65536;

  // Unbound, not compressing, not scrambling.
  ZZLibStream();
  ~ZZLibStream() override;

  // Scrambles the compressed bytes on their way to and from the target
  // (ZArray_ZCypher, the key starting again at every Reset). Kept by Reset;
  // set it before writing or reading.
  void SetScramble(bool scramble) { Scramble = scramble; }
  bool GetScramble() const { return Scramble; }

private:
  struct LibraryState;

  bool Begin(bool compress, int level) override;
  void End() noexcept override;
  bool HasState() const override { return State != nullptr; }
  void SetInput(uint8* data, uint32 count) override;
  uint32 GetInputLeft() const override;
  void SetOutput(uint8* data, uint32 count) override;
  uint32 GetOutputLeft() const override;
  Step Compress(bool finish) override;
  Step Decompress() override;
  void PassCompressed(uint8* data, int count) override;
  void OnReset() override { Key = InitialScrambleKey; }

  LibraryState* State = nullptr;
  uint8 Key = InitialScrambleKey;
  uint8 Input[AreaSize];
  uint8 Output[AreaSize];
  bool Scramble = false;
};

// The same over bzip2; the compression setting of a quality is the block
// size, so qualities 0 ... 10 (block size 0) fail with "Could not initialize
// deflating.".
class ZBZIPStream : public ZPrivate::ZCompressionStream {
public:
  static constexpr int InputSize = 4096;
  static constexpr int OutputSize = 16384;

  ZBZIPStream();
  ~ZBZIPStream() override;

private:
  struct LibraryState;

  bool Begin(bool compress, int level) override;
  void End() noexcept override;
  bool HasState() const override { return State != nullptr; }
  void SetInput(uint8* data, uint32 count) override;
  uint32 GetInputLeft() const override;
  void SetOutput(uint8* data, uint32 count) override;
  uint32 GetOutputLeft() const override;
  Step Compress(bool finish) override;
  Step Decompress() override;

  LibraryState* State = nullptr;
  uint8 Input[InputSize];
  uint8 Output[OutputSize];
};
