#pragma once
// File streams: ZFileStream, the stream over a file's bytes that the whole
// program uses (POSIX file descriptors, unbuffered); ZStdFileStream, a file
// stream over the C standard I/O library; ZConsoleStream, the standard I/O
// stream over the process's standard input and output.
//
// A stream is used by one thread at a time. Paths reach the operating system
// as UTF-8. Open modes are flag sets of ModeRead (1), ModeWrite (2) and
// ModeCreate (4): {read} reads a file, {write, create} replaces it with a new
// empty one. Every failure is a ZException with an empty title:
//  - Open: code 257, "File \"{0}\" could not be opened. Make sure that it
//    exists." or, with the create flag, "File \"{0}\" could not be created.
//    Make sure there is no write-protected file already existing." (the
//    standard I/O stream adds "\nError: \"{1}\"." with the system's text);
//    the stream is closed afterwards.
//  - Use while closed: "File stream is not initialized." (code 258).
//  - Read, write, seek, flush and truncate failures: code 256.
// Destructors close the file and never throw.
#include <cstdio>

#include "core/ZSet.h"
#include "core/ZString.h"
#include "data/ZFileReplacement.h"
#include "data/ZStream.h"

class ZFileStream : public ZStream {
public:
  enum : unsigned char { ModeRead = 1, ModeWrite = 2, ModeCreate = 4 };

  // A closed stream with an empty path.
  ZFileStream() = default;
  // Constructs and opens at once; throws what Open throws.
  ZFileStream(const ZStringT<60>& path, ZSet<unsigned char> modes);
  ~ZFileStream() override;

  // Closes, then opens the file at the corrected path (an empty path reopens
  // the stored one). With ModeCreate an existing file is deleted and a new
  // one created. Access: read and write with both flags, write only with
  // ModeWrite alone, read only otherwise. Folders are refused.
  void Open(const ZStringT<60>& path, ZSet<unsigned char> modes);

  // Bytes read at the position; fewer (down to 0) at the end of the file.
  // Raises "Error reading from file \"{0}\"." (code 256), also for a
  // negative count.
  int64 Read(void* data, int64 count) override;
  // One line as the base stream reads it, taken in pieces from the file
  // rather than a byte a call; the position ends just after the line.
  // Raises the read error as Read does.
  int ReadLineToBuffer(char* buffer, int64 capacity) override;
  // Writes all count bytes at the position, or raises "Error writing to file
  // \"{0}\". Probably the disk is full." (code 256), for a pipe whose reader
  // closed it "Error writing to the pipe \"{0}\": its reader closed it."
  // (code 256); bytes written before the failure stay written.
  void Write(const void* data, int64 count) override;
  // From the start (Begin and any unknown origin), the position (Current)
  // or the end (End). Raises "Could not perform file seek." (code 256) when
  // the target is negative.
  void Seek(int64 offset, SeekOrigin origin) override;
  int64 GetPosition() const override;
  // The current size of the file.
  int64 GetSize() const override;
  // Hands the written bytes to the device; a failure of the device raises
  // the write error.
  void Flush() override;
  // The position has reached the size the file had when it was opened
  // (writes do not move that size).
  bool Eof() const override;
  // The file ends at the position; raises the write error when it cannot
  // be cut (such as a stream opened for reading only).
  void Truncate() override;
  bool IsOpen() const override { return Opened; }
  // Closes the file when open; otherwise nothing.
  virtual void Close();

protected:
  // Takes an open descriptor as the stream's file; Release forgets it
  // without closing it.
  void Adopt(int descriptor, const ZStringT<60>& path);
  void Release();

private:
  void CheckOpen() const;
  [[noreturn]] void ThrowReadError() const;
  [[noreturn]] void ThrowWriteError() const;

  ZStringT<60> Path;
  int Descriptor = -1;
  int64 SizeAtOpen = 0;
  bool Opened = false;
};

// A file stream that replaces the file at a path only once it is complete:
// it writes a temporary beside the target ("<path>.<pid>-<n>.tmp", created
// exclusively) and Commit flushes it and renames it over the target. Closed
// or destroyed without Commit, the temporary is removed and the old file
// stays as it was. Links, modes, read-only files and hard links are treated
// as ZFileReplacement says (a link's target is replaced, the mode kept, a
// read-only file refused, a hard-linked name gets a new file). Checks that
// can refuse a save belong before the construction, so a refusal leaves
// nothing behind either way.
// Throws: the constructor the create error naming the target (code 257),
// also for a read-only file, and for a pipe nobody reads "Nothing was
// written to the pipe \"{0}\": nobody reads it." (code 257);
// Commit the write error or "Could not rename file \"{0}\" to \"{1}\"."
// (code 256), having removed the temporary. After a rename Commit removes
// the temporaries of the same target that killed processes left behind.
class ZReplacingFileStream : public ZFileStream {
public:
  explicit ZReplacingFileStream(const ZStringT<60>& path);
  ~ZReplacingFileStream() override;
  ZReplacingFileStream(const ZReplacingFileStream&) = delete;
  ZReplacingFileStream& operator=(const ZReplacingFileStream&) = delete;

  void Commit();
  // Drops the temporary unless committed.
  void Close() override;

  // The name of the temporary being written.
  const ZStringT<60>& GetTemporaryPath() const { return Temporary; }

private:
  ZFileReplacement Replacement;
  ZStringT<60> Target, Temporary;
};

class ZStdFileStream : public ZStream {
public:
  ZStdFileStream() = default;
  ~ZStdFileStream() override;

  // Closes, then opens the path as given (an empty path reopens the stored
  // one; none stored raises "Empty filename cannot be created. This is an
  // internal error.", code 0). ModeWrite with ModeCreate replaces the file
  // ("w+b"), ModeWrite alone updates it ("r+b"), ModeRead alone reads it
  // ("rb"); without read and write the open fails.
  void Open(const ZStringT<60>& path, ZSet<unsigned char> modes);

  // Raises "Error reading from file \"{0}\", error \"{1}\"." (code 256).
  int64 Read(void* data, int64 count) override;
  // Raises "Error writing to file \"{0}\", error \"{1}\"." (code 256).
  void Write(const void* data, int64 count) override;
  // The origin is the C origin; a failure raises "Error performing seek
  // \"{0}\", error \"{1}\"." (code 256).
  void Seek(int64 offset, SeekOrigin origin) override;
  int64 GetPosition() const override;
  // Found by seeking to the end and back.
  int64 GetSize() const override;
  // Writes the library's buffer out; a failure raises the write error.
  void Flush() override;
  // The position has reached the size at open.
  bool Eof() const override;
  // Cuts the file at the position and reopens it for reading only, at that
  // position. A file that cannot be cut raises the write error (the stream
  // is reopened first).
  void Truncate() override;
  bool IsOpen() const override { return ReadSide || WriteSide; }
  // Closes both sides; the path is kept for a later Open with an empty path.
  virtual void Close();

  // The operating system's text for the current error number.
  static ZStringT<60> GeterrnoMessage();

protected:
  void CheckOpen() const;
  [[noreturn]] void ThrowWriteError() const;

  ZStringT<60> Path;
  std::FILE* ReadSide = nullptr;
  std::FILE* WriteSide = nullptr;
  int64 SizeAtOpen = 0;

private:
  // C streams need a seek between writing and reading on one file.
  void PrepareDirection(bool writing);
  bool LastWasWrite = false;
};

// The process's standard input (read side) and standard output (write
// side); never closes them.
class ZConsoleStream : public ZStdFileStream {
public:
  ZConsoleStream();
  // Forgets both sides without closing them.
  ~ZConsoleStream() override;

  // Each byte to standard output; a failure raises the write error.
  void Write(const void* data, int64 count) override;
  // Bytes from standard input until count bytes or its end.
  int64 Read(void* data, int64 count) override;
  // One line of standard input (fgets): LineNone (an empty buffer) when
  // there is none, else the last carriage return and then the last line
  // feed are cut off and the result is LineEnded.
  int ReadLineToBuffer(char* buffer, int64 capacity) override;
  // The text's 8-bit form (CreateASCII) to standard output.
  void WriteText(const ZStringT<60>& text) override;
  // The same followed by one line feed.
  void WriteLine(const ZStringT<60>& text) override;
  // Forgets both sides: the standard streams stay open.
  void Close() override;
  // Not offered: raises the "truncate stream" not-implemented error.
  void Truncate() override;
};
