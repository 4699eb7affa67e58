/*
 * Confines reads and writes on a parent stream to a fixed count of bytes, counted from where Open
 * found the parent. The window tracks its own Position against Size, so Read, Write and Eof never
 * ask the parent for its length. Only a seekable window moves the parent, to Start plus the
 * clamped position.
 */
#include "data/ZSizeStream.h"

#include <algorithm>

#include "core/ZException.h"

ZSizeStream::~ZSizeStream() { Close(); }

void ZSizeStream::Open(ZStream* parent, int64 size, bool seekable, bool ownsParent) {
  // Reopening on the same parent keeps it alive. A different parent closes the old one, deleting
  // it when owned.
  if (parent != Parent) Close();
  Start = seekable && parent ? parent->GetPosition() : 0;
  Parent = parent;
  Size = std::max<int64>(size, 0);
  Seekable = seekable;
  OwnsParent = ownsParent;
  Position = 0;
}

void ZSizeStream::Close() {
  ZStream* parent = Parent;
  Parent = nullptr;
  if (OwnsParent) delete parent;
  OwnsParent = false;
}

void ZSizeStream::CheckOpen() const {
  if (!Parent) throw ZException("", "Size stream is not initialized.", ZException::CodeNotInitialized);
}

ZStream* ZSizeStream::GetStream() {
  CheckOpen();
  return Parent;
}

int64 ZSizeStream::Read(void* data, int64 count) {
  CheckOpen();
  // With Size 10 and Position 8, a count of 5 reads at most 2 bytes. At the end n is 0 and nothing
  // reaches the parent.
  const int64 n = std::min(count, Size - Position);
  if (n <= 0) return 0;
  const int64 got = Parent->Read(data, n);
  if (got > 0) Position += got;
  return got;
}

void ZSizeStream::Write(const void* data, int64 count) {
  CheckOpen();
  // With Size 10, Position 8 and a count of 5, two bytes reach the parent and Position becomes 10;
  // the check below then throws.
  const int64 n = std::min(count, Size - Position);
  if (n > 0) {
    Parent->Write(data, n);
    Position += n;
  }
  if (count > std::max<int64>(n, 0))
    throw ZException("", "The stream cannot be written, because its size is out of range.",
                     ZException::CodeReadWrite);
}

void ZSizeStream::Seek(int64 offset, SeekOrigin origin) {
  CheckOpen();
  if (!Seekable) {
    if (offset == Position) return;
    throw ZException("", "Seeking operation is forbidden for the size-stream.", ZException::CodeReadWrite);
  }
  Position = ClampedSeekTarget(offset, origin, Position, Size);
  // Position stays relative to the window, while the parent is positioned absolutely.
  Parent->Seek(Start + Position, Begin);
}

int64 ZSizeStream::GetPosition() const {
  CheckOpen();
  return Position;
}

void ZSizeStream::Flush() {
  CheckOpen();
  Parent->Flush();
}

bool ZSizeStream::Eof() const {
  CheckOpen();
  return Position == Size;
}

int64 ZSizeStream::GetSize() const {
  CheckOpen();
  return Size;
}
