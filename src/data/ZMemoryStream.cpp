#include "data/ZMemoryStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/ZException.h"

namespace {

[[noreturn]] void ThrowNegativeWrite() {
  throw ZException("", "Trying to write a block of negative size.", ZException::CodeGeneral);
}

// The smallest power of two not below needed; needed below 3 is its own.
int64 GrownCapacity(int64 needed) {
  if (needed < 3) return needed;
  if (needed > (int64(1) << 62)) throw std::bad_alloc();
  int64 capacity = 4;
  while (capacity < needed) capacity <<= 1;
  return capacity;
}

}  // namespace

ZMemoryStream::~ZMemoryStream() = default;

void ZMemoryStream::Reserve(int64 needed, bool exact) {
  const int64 capacity = Block.GetSize();
  if (Block.IsAttached()) {
    // Foreign memory may be read-only: work on an owned copy from here on.
    Block.Allocate(capacity);
  }
  if (exact ? needed == capacity : needed <= capacity) return;
  const int64 grown = capacity == 0 ? needed : std::max(capacity, GrownCapacity(needed));
  if (grown != capacity) Block.Allocate(grown);
}

void ZMemoryStream::Write(const void* data, int64 count) {
  if (count < 0) ThrowNegativeWrite();
  if (count == 0) return;
  if (count > INT64_MAX - Position) throw std::bad_alloc();
  const int64 end = Position + count;
  Reserve(std::max(Size, end), false);
  std::memmove(Block.GetData() + Position, data, size_t(count));
  Position = end;
  Size = std::max(Size, end);
}

int64 ZMemoryStream::Read(void* data, int64 count) {
  if (count < 0) throw ZException("", "Trying to read a block of negative size.", ZException::CodeGeneral);
  const int64 n = std::min(count, Size - Position);
  if (n <= 0) return 0;
  std::memcpy(data, Block.GetData() + Position, size_t(n));
  Position += n;
  return n;
}

int ZMemoryStream::ReadLineToBuffer(char* buffer, int64 capacity) {
  if (capacity < 0) throw ZException("", "Trying to read a string of negative size.", ZException::CodeGeneral);
  if (capacity == 0) return LineEnded;
  if (Position >= Size) {
    buffer[0] = 0;
    return LineNone;
  }
  if (capacity == 1) {
    buffer[0] = 0;
    return LineContinues;
  }
  const uint8* data = Block.GetData();
  int64 stored = 0;
  for (int64 p = Position; p < Size; ++p) {
    const uint8 byte = data[p];
    if (byte == 13) continue;
    if (byte == 10) {
      buffer[stored] = 0;
      Position = p + 1;
      return LineEnded;
    }
    buffer[stored++] = char(byte);
    if (stored == capacity - 1) {
      buffer[stored] = 0;
      Position = p + 1;
      return LineContinues;
    }
  }
  buffer[stored] = 0;
  Position = Size;
  return LineEnded;
}

void ZMemoryStream::Seek(int64 offset, SeekOrigin origin) {
  Position = ClampedSeekTarget(offset, origin, Position, Size);
}

void ZMemoryStream::Clear() {
  Block.Clear();
  Size = 0;
  Position = 0;
}

void ZMemoryStream::Attach(void* data, int64 count) {
  Clear();
  if (count < 0) count = 0;
  Block.Attach(data, count);
  Size = count;
}

void ZMemoryStream::Attach(ZBuffer& buffer) { Attach(buffer.GetData(), buffer.GetSize()); }

ZBuffer ZMemoryStream::GetZBufferAndDetach() {
  ZBuffer result;
  if (Block.IsAttached())
    result.Attach(Block.GetData(), Size);
  else {
    Block.Allocate(Size);
    result = static_cast<ZBuffer&&>(Block);
  }
  Clear();
  return result;
}

void ZMemoryStream::SetSize(int64 size) {
  if (size < 0) ThrowNegativeWrite();
  Reserve(size, true);
  Size = size;
  Position = std::min(Position, Size);
}
