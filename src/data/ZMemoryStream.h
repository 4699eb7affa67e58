#pragma once
// ZMemoryStream: a stream over a growable block of memory, either owned
// (grown by writing, freed by the stream) or attached to memory that belongs
// to someone else and is read in place (resources, host blocks, mapped files).
//
// One thread at a time. Growth may throw std::bad_alloc. An attached block
// may be read-only: writing into or resizing an attached stream first copies
// the attached bytes into an owned block, so foreign memory is never written,
// reallocated or freed.
#include "data/ZBuffer.h"
#include "data/ZStream.h"

class ZMemoryStream : public ZStream {
public:
  // No block: capacity, size and position 0, not attached.
  ZMemoryStream() = default;
  ~ZMemoryStream() override;

  // Writes at the position, growing the block: a first block is exactly as
  // large as needed, later ones take the next power of two (never smaller
  // than before). A negative count raises "Trying to write a block of
  // negative size." (code 0) and changes nothing.
  void Write(const void* data, int64 count) override;
  // Up to count bytes from the position; 0 at the end. A negative count
  // raises "Trying to read a block of negative size." (code 0).
  int64 Read(void* data, int64 count) override;
  // Carriage returns are skipped, a line feed ends the line, zero bytes are
  // stored; the data's end ends a line even when nothing was stored (only a
  // position already at the end gives LineNone). A negative capacity raises
  // "Trying to read a string of negative size." (code 0).
  int ReadLineToBuffer(char* buffer, int64 capacity) override;
  // The position becomes the target clamped to 0 ... size.
  void Seek(int64 offset, SeekOrigin origin) override;
  int64 GetPosition() const override { return Position; }
  // Nothing to flush.
  void Flush() override {}
  bool Eof() const override { return Position >= Size; }
  int64 GetSize() const override { return Size; }

  // Frees an owned block (an attached one is only forgotten) and empties
  // the stream.
  void Clear();
  // Reads count bytes at data in place (nothing copied): capacity = size =
  // count, position 0. The memory must outlive its use by the stream.
  void Attach(void* data, int64 count);
  // The same with the buffer's bytes; the buffer keeps its memory.
  void Attach(ZBuffer& buffer);
  // Hands the written bytes over (an owned block shrunk to exactly the size;
  // an attached one as an attached buffer) and leaves the stream empty.
  ZBuffer GetZBufferAndDetach();
  // Sets the number of valid bytes, growing the block by the rule of Write
  // (never shrinking it); bytes that become valid are uninitialised. The
  // position is cut back to the new size. A negative size raises the
  // negative-size message of Write.
  void SetSize(int64 size);

  int64 GetCapacity() const { return Block.GetSize(); }
  bool IsAttached() const { return Block.IsAttached(); }
  // The block's bytes (size of them are valid).
  uint8* GetData() { return Block.GetData(); }
  const uint8* GetData() const { return Block.GetData(); }

private:
  // Grows the block (or takes an owned copy of attached memory) so that it
  // holds needed bytes.
  void Reserve(int64 needed, bool exact);

  ZBuffer Block;
  int64 Size = 0;
  int64 Position = 0;
};
