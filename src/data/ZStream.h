#pragma once
// ZStream: the abstract byte stream behind files, memory, compression and
// hashing, with the text and base-64 helpers every stream offers; ZBase64,
// the base-64 alphabet of the framework ("-" for value 63, not "/");
// ZStreamReader and ZStreamWriter, small buffers that let codecs and document
// writers move single bytes without a virtual call per byte.
//
// No stream locks: a stream, with its readers and writers, is used by one
// thread at a time. Every failure is a ZException with an empty title; the
// services a stream does not offer raise "Service \"...\" is not
// implemented." (code 1). Errors of a wrapped stream pass through unchanged.
// Operations that build text may throw std::bad_alloc.
#include <array>

#include "core/ZString.h"
#include "core/ZTypes.h"

class ZStream {
public:
  enum SeekOrigin : int {
    Begin = 0,    // offset from the start
    Current = 1,  // offset from the current position
    End = 2       // offset from the end (zero or negative)
  };

  // Results of ReadLineToBuffer.
  enum : int {
    LineEnded = 0,     // a line ended (or the data ended after some bytes)
    LineContinues = 1, // the buffer filled up; the line goes on
    LineNone = 2       // the stream ended before any byte was stored
  };

  ZStream() = default;
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;
  virtual ~ZStream();

  // --- Virtual operations; the defaults below are what derived streams
  // inherit unless they say otherwise. ---

  // The stream this one wraps. Default: not implemented.
  virtual ZStream* GetStream();
  // Default: not implemented.
  virtual void Write(const void* data, int64 count);
  // Writes count zero bytes through Write, in pieces of at most 1024 bytes;
  // nothing for count <= 0.
  virtual void WriteSpace(int64 count);
  // Bytes delivered, 0 at the end. Default: not implemented.
  virtual int64 Read(void* data, int64 count);
  // Reads one line into buffer (capacity bytes, terminator included) and
  // returns a line result. The default reads byte by byte: carriage returns
  // are dropped; a line feed or a zero byte ends the line.
  virtual int ReadLineToBuffer(char* buffer, int64 capacity);
  // One Write of the text's bytes: an 8-bit literal byte for byte, any
  // other text as UTF-8. No terminator, no line end.
  virtual void WriteText(const ZStringT<60>& text);
  // WriteText, then a second Write of CR LF.
  virtual void WriteLine(const ZStringT<60>& text);
  // The default only moves forward, by reading: a negative distance raises
  // "Service \"backward seek in a stream\" is not implemented." (code 1);
  // seeking past the end stops at the end. An unknown origin raises
  // "Invalid seek origin." (code 2).
  virtual void Seek(int64 offset, SeekOrigin origin);
  // Default: not implemented.
  virtual int64 GetPosition() const;
  // Default: not implemented.
  virtual void Flush();
  // Default: not implemented.
  virtual bool Eof() const;
  // Default: not implemented.
  virtual void Truncate();
  // Default: not implemented.
  virtual int64 GetSize() const;
  // Default: true.
  virtual bool IsOpen() const;

  // --- Operations of every stream ---
  // Those with fromStart first Seek(0, Begin) when it is set.

  // The next line without its line end: false only at the end of the
  // stream (an empty line inside the text gives true). Bytes are widened to
  // characters with sign extension.
  bool ReadLine(ZStringT<60>& line);
  // The same; raises "Could not load a line from stream." (code 256) at the
  // end of the stream.
  ZStringT<60> ReadLine();
  // Up to maxLines lines, each preceded by a line feed; ends silently at
  // the first ZException (the end of the stream). Empty for maxLines <= 0.
  ZStringT<60> ReadAllLines(int maxLines);
  // The rest of the stream, one character per byte: zero bytes become line
  // feeds, then control characters other than tab and line feed are removed.
  ZStringT<60> GetString(bool fromStart);
  // The rest of the stream as upper-case hexadecimal, high nibble first.
  ZStringT<60> GetHexaString(bool fromStart);
  // The rest of the stream as base-64, preceded by "$" when withDollar.
  ZStringT<60> GetBASE64String(bool fromStart, bool withDollar);
  // Decodes text and writes the bytes into this stream; returns their
  // count. With dollarForm, a text that does not begin with "$" is read as
  // hexadecimal digit pairs (a non-digit raises "Invalid character to be
  // converted to a number.", code 0, after the earlier bytes were written);
  // otherwise the text is base-64 (after the "$" in the dollar form): line
  // feeds are skipped, "=" ends it, any other character outside the
  // alphabet ends it dropping a partial group. Allocates one buffer of the
  // decoded size.
  int WriteBinarizedBASE64String(ZStringT<60> text, bool dollarForm);
  // Copies up to maxBytes bytes into target in pieces of 65536 bytes and
  // returns the count; stops at the first short piece. Pass INT64_MAX to
  // copy everything.
  int64 CopyTo(ZStream& target, int64 maxBytes);
  // Raises "Could not read the required data from stream." (code 256), for
  // readers of fixed-size records that got fewer bytes than they need.
  [[noreturn]] static void ThrowOperatorError();

protected:
  // Raises "Service \"<service>\" is not implemented." (code 1).
  [[noreturn]] static void ThrowNotImplemented(const char* message);
  // Raises "Invalid seek origin." (code 2).
  [[noreturn]] static void ThrowInvalidSeekOrigin();
  // Where a seek lands in data of size bytes when the stream is at
  // position: the target of the origin, clamped to 0 ... size (offsets from
  // a document may be anywhere in range). Raises "Invalid seek origin."
  // (code 2) for an unknown origin.
  static int64 ClampedSeekTarget(int64 offset, SeekOrigin origin, int64 position, int64 size);
};

// The base-64 tables and encoder.
struct ZBase64 {
  // The 64 digits in value order; value 62 is "+", value 63 is "-".
  static constexpr char Characters[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";

  // Marks of CharactersDecode beside the 6-bit digit values.
  static constexpr uint8 Skip = 0xFD;     // line feed: ignored
  static constexpr uint8 EndMark = 0xFE;  // "=": the text ends
  static constexpr uint8 Invalid = 0xFF;  // everything else (CR, space, tab, "/" ...)
  // Indexed by character code: the digit's value or one of the marks.
  static const std::array<uint8, 256> CharactersDecode;

  // Writes the base-64 characters of count bytes to out (no terminator, no
  // line breaks) and returns their number: 4 per group of 3 bytes; a last
  // group of 1 or 2 bytes is padded with "==" or "=".
  static int Encode(const uint8* data, int count, char* out);
};

// A buffered byte source over a stream (not owned). One thread at a time.
class ZStreamReader {
public:
  static constexpr int64 DefaultCapacity = 1024;

  // With an owned buffer of capacity bytes (at least 1).
  explicit ZStreamReader(ZStream* stream, int64 capacity = DefaultCapacity);
  // With a buffer that belongs to the caller and outlives the reader.
  ZStreamReader(ZStream* stream, void* buffer, int64 capacity);
  ZStreamReader(const ZStreamReader&) = delete;
  ZStreamReader& operator=(const ZStreamReader&) = delete;
  ~ZStreamReader();

  // The next byte, refilling the buffer with one Read of the stream when it
  // is used up; raises "No more data in source stream." (code 256) when the
  // stream delivers nothing.
  uint8 ReadByte() {
    if (Offset >= Filled) Refill();
    return Buffer[Offset++];
  }
  // Whether ReadByte has a byte to give, refilling the buffer when it is
  // used up; false at the end of the stream without raising (errors of the
  // stream itself pass through).
  bool HasByte() { return Offset < Filled || TryRefill(); }
  // The bytes waiting in the buffer (none when it is used up: call HasByte
  // first), for scans that take a run of bytes at once; Skip(n) consumes n
  // of them.
  int64 GetBuffered(const uint8*& bytes) const {
    bytes = Buffer + Offset;
    return Filled - Offset;
  }
  void Skip(int64 n) { Offset += int32(n); }
  [[noreturn]] static void ThrowNoMoreData();

  ZStream* GetStream() const { return Stream; }

private:
  void Refill();
  bool TryRefill();

  ZStream* Stream;
  uint8* Buffer;
  int64 Capacity;
  bool Borrowed;
  int32 Filled = 0;
  int32 Offset = 0;
};

// A buffered byte sink over a stream (not owned). One thread at a time.
// Bytes wait in the buffer until it fills, Flush, or destruction: flush (or
// destroy) the writer before the stream is finalised or closed. Flush
// reports a failed write of the stream; the destructor writes what still
// waits and swallows any failure, as it must not throw.
class ZStreamWriter {
public:
  static constexpr int64 DefaultCapacity = 1024;

  // With an owned buffer of capacity bytes (at least 2). The stream may be
  // null and set later.
  explicit ZStreamWriter(ZStream* stream, int64 capacity = DefaultCapacity);
  // With a buffer that belongs to the caller and outlives the writer.
  ZStreamWriter(ZStream* stream, void* buffer, int64 capacity);
  ZStreamWriter(const ZStreamWriter&) = delete;
  ZStreamWriter& operator=(const ZStreamWriter&) = delete;
  ~ZStreamWriter();

  // Places n small bytes (single bytes, fixed-size values): when they would
  // fill the buffer the waiting bytes are written first, so the buffer never
  // holds more than capacity - 1 bytes. n >= capacity goes straight to the
  // stream after the waiting bytes.
  void Put(const void* data, int64 n) {
    if (Used > 0 && Used + n >= Capacity) Flush();
    if (n >= Capacity) {
      WriteThrough(data, n);
      return;
    }
    CopyIn(data, n);
  }
  void PutByte(uint8 byte) {
    if (Used > 0 && Used + 1 >= Capacity) Flush();
    Buffer[Used++] = byte;
  }
  template <class T>
  void PutValue(const T& value) {
    Put(&value, int64(sizeof(T)));
  }
  // A block: copied into the buffer when it fits below the capacity,
  // otherwise the waiting bytes and then the block go straight to the stream.
  void WriteBlock(const void* data, int64 len);
  // Writes the waiting bytes to the stream. The bytes count as handed over
  // even when the stream's Write throws, which is passed on (a later flush
  // does not write them twice).
  void Flush();

  ZStream* GetStream() const { return Stream; }
  void SetStream(ZStream* stream) { Stream = stream; }
  int64 GetWaitingCount() const { return Used; }

private:
  void CopyIn(const void* data, int64 n);
  void WriteThrough(const void* data, int64 n);

  ZStream* Stream;
  uint8* Buffer;
  int64 Capacity;
  bool Borrowed;
  int32 Used = 0;
};
