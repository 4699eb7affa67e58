#pragma once
// ZFileMapping: a whole file mapped read-only into memory and read like a
// memory stream; only the pages touched are loaded, so large archives are
// served without reading them. One thread at a time.
//
// Failures are ZException with an empty title: Open raises "Could not open
// file {0} for mapping.", "Could not retrieve size of file {0} for
// mapping." or "Could not map file {0} to memory." (code 0; an empty file
// cannot be mapped) and leaves the mapping empty; Read of a negative count
// raises "Trying to read a block of negative size." (code 0); Seek with an
// unknown origin "Invalid seek origin." (code 2). Write, Flush and Truncate
// raise the stream's not-implemented errors.
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "data/ZStream.h"

class ZFileMapping : public ZStream {
public:
  // Empty: no file, no mapping, size and position 0.
  ZFileMapping() = default;
  // Clears.
  ~ZFileMapping() override;

  // Clears, then maps the file at the path (as given, handed to the system
  // as UTF-8). The position stays as it was: readers seek first.
  void Open(const ZStringT<60>& path);
  // Unmaps the memory, closes the file and empties the path; the size
  // becomes 0, the position stays.
  void Clear();

  // Copies min(count, size - position) bytes and advances.
  int64 Read(void* data, int64 count) override;
  // The position becomes the target clamped to 0 ... size.
  void Seek(int64 offset, SeekOrigin origin) override;
  int64 GetPosition() const override { return Position; }
  int64 GetSize() const override { return Size; }
  // The mapped bytes (GetSize() of them), read-only; null when not open.
  const uint8* GetData() const { return Address; }
  bool Eof() const override { return Position >= Size; }
  // A mapping exists.
  bool IsOpen() const override { return Address != nullptr; }

private:
  ZStringT<60> Path;
  int Descriptor = -1;
  const uint8* Address = nullptr;
  int64 Size = 0;
  int64 Position = 0;
};
