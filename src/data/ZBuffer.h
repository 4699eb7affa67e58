#pragma once
// ZBuffer: a block of bytes with a 64-bit size that either owns its memory
// (malloc/realloc, freed by the buffer) or is attached to memory that
// belongs to someone else (never freed or resized by the buffer).
//
// A buffer is used by one thread at a time. Copies always own their bytes.
// Allocation failure throws std::bad_alloc; range checks throw ZException
// (code 0) with the messages given below. Buffer objects created with new
// come from one global pool (ZMemoryPoolT), which any thread may use.
#include <cstddef>

#include "core/ZTypes.h"
#include "data/ZMemoryPool.h"

class ZBuffer {
public:
  using Pool = ZMemoryPoolT<ZBuffer, (char)1, 4096>;

  // Empty and owning: null data, size 0.
  ZBuffer() noexcept = default;
  // An owned copy of the other's bytes, also when the other is attached.
  ZBuffer(const ZBuffer& other);
  // Takes data, size and the attached flag; the other is left empty.
  ZBuffer(ZBuffer&& other) noexcept;
  ZBuffer& operator=(const ZBuffer& other);
  ZBuffer& operator=(ZBuffer&& other) noexcept;
  // Frees the block unless attached.
  ~ZBuffer();

  // Frees an owned block or forgets attached memory; the buffer becomes
  // empty and owning.
  void Clear();
  // Frees an owned block, then refers to size bytes at memory, which the
  // caller keeps alive for as long as the buffer uses them.
  void Attach(void* memory, long long size);
  // Resizes to exactly size bytes, keeping the leading bytes (new bytes are
  // uninitialised); size 0 frees the block. An attached buffer first takes
  // an owned copy of its leading bytes, the foreign memory stays untouched.
  void Allocate(long long size);

  // Throws "Data range not available." unless [position, position + count)
  // lies inside the buffer: a negative position or count, or a sum beyond
  // the size, is refused (overflow included). Never grows the buffer.
  void EnsureAvailable(long long position, long long count) const {
    if (position < 0 || count < 0 || position > mSize || count > mSize - position) ThrowNotAvailable();
  }
  // Length of the 0-terminated 8-bit text at position, terminator not
  // counted. Throws "Invalid buffer GetStringLength call." for a position
  // outside [0, size) and "Not a terminated string for GetStringLength." when
  // no 0 byte follows inside the buffer.
  long long GetStringLength(long long position) const;

  uint8* GetData() { return mData; }
  const uint8* GetData() const { return mData; }
  long long GetSize() const { return mSize; }
  bool IsAttached() const { return mAttached != 0; }

  // Buffer objects made with new live in the global pool.
  static void* operator new(std::size_t size);
  static void operator delete(void* object, std::size_t size);
  static Pool& GetPool();

private:
  [[noreturn]] static void ThrowNotAvailable();
  uint8* mData = nullptr;
  int64 mSize = 0;
  char mAttached = 0;
};
