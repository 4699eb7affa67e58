#pragma once
// ZSizeStream: a window of fixed length over another stream, so that a
// reader consumes exactly one record of a larger stream and stops at its end.
//
// One thread at a time, together with its parent. Until Open, every
// operation but IsOpen and Close raises "Size stream is not initialized."
// (code 258). Errors of the parent pass through.
#include "data/ZStream.h"

class ZSizeStream : public ZStream {
public:
  ZSizeStream() = default;
  // Closes (deleting an owned parent).
  ~ZSizeStream() override;

  // Binds the window to the next size bytes of parent. A seekable window
  // records the parent's position as its start and may seek inside itself;
  // with ownsParent the window deletes the parent when it closes.
  void Open(ZStream* parent, int64 size, bool seekable, bool ownsParent);
  // Deletes an owned parent; forgets the parent in every case.
  void Close();

  ZStream* GetStream() override;
  // Up to count bytes, never past the window's end; 0 there.
  int64 Read(void* data, int64 count) override;
  // Writes what fits in the window; when count was larger, the fitting
  // bytes are written and "The stream cannot be written, because its size is
  // out of range." (code 256) is raised.
  void Write(const void* data, int64 count) override;
  // A window that is not seekable accepts only a seek to where it already is
  // and otherwise raises "Seeking operation is forbidden for the
  // size-stream." (code 256). A seekable one clamps the target to the window
  // and seeks the parent to start + position.
  void Seek(int64 offset, SeekOrigin origin) override;
  int64 GetPosition() const override;
  void Flush() override;
  bool Eof() const override;
  int64 GetSize() const override;
  bool IsOpen() const override { return Parent != nullptr; }

private:
  void CheckOpen() const;

  ZStream* Parent = nullptr;
  bool OwnsParent = false;
  bool Seekable = false;
  int64 Start = 0;
  int64 Position = 0;
  int64 Size = 0;
};
