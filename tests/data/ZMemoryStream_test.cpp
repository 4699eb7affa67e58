/*
 * Tests the memory stream. They cover its growth rule (exact first allocation, then powers of
 * two), overwriting and extending, reads that stop at the size, and seeks clamped to the data.
 * They also cover the line reader's pieces and terminators, size changes that never shrink the
 * block, attached memory that is copied on the first change, and handing the block over to a
 * ZBuffer.
 */
#include "data/ZMemoryStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "support/ZStreamTest.h"

namespace {

using namespace std::string_literals;

// A new stream has no block, yet it already reports end of data and being open.
TEST(ZMemoryStream, NewStreamIsEmpty) {
  ZMemoryStream stream;
  EXPECT_EQ(stream.GetData(), nullptr);
  EXPECT_EQ(stream.GetCapacity(), 0);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_FALSE(stream.IsAttached());
  EXPECT_TRUE(stream.Eof());
  EXPECT_TRUE(stream.IsOpen());
}

// Each step writes count bytes, then checks capacity. The first write allocates exactly 1. Sizes 3
// and 5 round up to 4 and 8. A zero write changes nothing, size 8 still fits, size 9 grows to 16,
// and size 109 grows to 128.
TEST(ZMemoryStream, GrowsExactlyFirstThenByPowersOfTwo) {
  ZMemoryStream stream;
  const struct {
    int64 count;
    int64 capacity;
  } steps[] = {{1, 1}, {2, 4}, {2, 8}, {0, 8}, {3, 8}, {1, 16}, {100, 128}};
  std::string written;
  for (const auto& s : steps) {
    const std::string bytes = TestBytes(size_t(s.count), unsigned(written.size()));
    stream.Write(bytes.data(), s.count);
    written += bytes;
    EXPECT_EQ(stream.GetCapacity(), s.capacity) << written.size();
  }
  EXPECT_EQ(Contents(stream), written);
  EXPECT_EQ(stream.GetPosition(), int64(written.size()));
}

// A write inside the data overwrites it; writing "123" at 4 also extends the size from 6 to 7.
TEST(ZMemoryStream, WriteInsideOverwritesAndReadStopsAtTheSize) {
  ZMemoryStream stream;
  Fill(stream, "abcdef");
  stream.Seek(2, ZStream::Begin);
  stream.Write("XY", 2);
  EXPECT_EQ(Contents(stream), "abXYef");
  stream.Seek(4, ZStream::Begin);
  stream.Write("123", 3);
  EXPECT_EQ(Contents(stream), "abXY123");
  stream.Seek(5, ZStream::Begin);
  char buffer[8] = {};
  // Reading from position 5 returns only the 2 bytes left, even though 8 were asked for.
  EXPECT_EQ(stream.Read(buffer, 8), 2);
  EXPECT_EQ(std::string(buffer), "23");
  EXPECT_TRUE(stream.Eof());
  EXPECT_EQ(stream.Read(buffer, 8), 0);
}

// Each negative count throws with code 0 and leaves the data, position and capacity as they were.
// SetSize reports with the write message.
TEST(ZMemoryStream, NegativeCountsRaiseAndChangeNothing) {
  ZMemoryStream stream;
  Fill(stream, "abc");
  char buffer[4];
  EXPECT_EQ(CatchZ([&] { stream.Write("x", -1); }), (ZCaught{"Trying to write a block of negative size.", 0}));
  EXPECT_EQ(CatchZ([&] { stream.Read(buffer, -1); }), (ZCaught{"Trying to read a block of negative size.", 0}));
  EXPECT_EQ(CatchZ([&] { stream.ReadLineToBuffer(buffer, -1); }),
            (ZCaught{"Trying to read a string of negative size.", 0}));
  EXPECT_EQ(CatchZ([&] { stream.SetSize(-1); }), (ZCaught{"Trying to write a block of negative size.", 0}));
  EXPECT_EQ(Contents(stream), "abc");
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_EQ(stream.GetCapacity(), 3);
}

// The position is clamped to the range from 0 to the size (3). Extreme offsets clamp instead of
// wrapping: from 2, INT64_MAX with Current gives 3.
TEST(ZMemoryStream, SeekClampsToTheData) {
  const struct {
    int64 start, offset;
    ZStream::SeekOrigin origin;
    int64 position;
  } cases[] = {
      {1, -5, ZStream::End, 0},          {1, 100, ZStream::Begin, 3},    {1, 1, ZStream::Current, 2},
      {1, -1, ZStream::End, 2},          {2, -5, ZStream::Current, 0},   {0, INT64_MIN, ZStream::Current, 0},
      {2, INT64_MAX, ZStream::Current, 3}, {0, INT64_MAX, ZStream::End, 3}, {3, INT64_MIN, ZStream::End, 0},
  };
  for (const auto& c : cases) {
    ZMemoryStream stream;
    Fill(stream, "abc");
    stream.Seek(c.start, ZStream::Begin);
    stream.Seek(c.offset, c.origin);
    EXPECT_EQ(stream.GetPosition(), c.position) << c.start << " " << c.offset << " " << c.origin;
  }
  ZMemoryStream stream;
  // An origin outside the enum throws with code 2.
  EXPECT_EQ(CatchZ([&] { stream.Seek(0, ZStream::SeekOrigin(-1)); }), (ZCaught{"Invalid seek origin.", 2}));
}

TEST(ZMemoryStream, OwnLineReader) {
  ZMemoryStream stream;
  // "\r\n" is consumed but not stored, so the position after "ab" is 4. A last line without a
  // newline still reports LineEnded, and LineNone follows only at the end.
  Fill(stream, "ab\r\nc");
  char buffer[16];
  EXPECT_EQ(stream.ReadLineToBuffer(buffer, 16), ZStream::LineEnded);
  EXPECT_EQ(std::string(buffer), "ab");
  EXPECT_EQ(stream.GetPosition(), 4);
  EXPECT_EQ(stream.ReadLineToBuffer(buffer, 16), ZStream::LineEnded);
  EXPECT_EQ(std::string(buffer), "c");
  EXPECT_EQ(stream.GetPosition(), 5);
  EXPECT_EQ(stream.ReadLineToBuffer(buffer, 16), ZStream::LineNone);

  // A 10-byte line through a 4-byte buffer: three full pieces, then the rest.
  ZMemoryStream pieces;
  Fill(pieces, "0123456789");
  for (const char* piece : {"012", "345", "678"}) {
    // Each piece fills 3 bytes plus the terminator and reports LineContinues.
    EXPECT_EQ(pieces.ReadLineToBuffer(buffer, 4), ZStream::LineContinues);
    EXPECT_EQ(std::string(buffer), piece);
  }
  EXPECT_EQ(pieces.ReadLineToBuffer(buffer, 4), ZStream::LineEnded);
  EXPECT_EQ(std::string(buffer), "9");

  // Zero bytes are stored; a rest of carriage returns is an empty line.
  ZMemoryStream odd;
  Fill(odd, "a\0b\n\r\r"s);
  EXPECT_EQ(odd.ReadLineToBuffer(buffer, 16), ZStream::LineEnded);
  EXPECT_EQ(std::string(buffer, 3), "a\0b"s);
  EXPECT_EQ(odd.ReadLineToBuffer(buffer, 16), ZStream::LineEnded);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(odd.ReadLineToBuffer(buffer, 16), ZStream::LineNone);

  // Capacity 0 stores nothing; capacity 1 consumes nothing.
  ZMemoryStream small;
  Fill(small, "x");
  buffer[0] = 'z';
  EXPECT_EQ(small.ReadLineToBuffer(buffer, 0), ZStream::LineEnded);
  EXPECT_EQ(buffer[0], 'z');
  // With room only for the terminator, the reader stores a zero byte and leaves the position at 0.
  EXPECT_EQ(small.ReadLineToBuffer(buffer, 1), ZStream::LineContinues);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(small.GetPosition(), 0);

  // ReadLine uses this reader; a zero byte ends the text of the piece.
  ZMemoryStream lines;
  Fill(lines, "a\0b\ncd"s);
  // "b" follows the zero byte, so it is lost with the rest of that line.
  EXPECT_EQ(Narrow(lines.ReadLine()), "a");
  EXPECT_EQ(Narrow(lines.ReadLine()), "cd");
  ZStringT<60> line;
  EXPECT_FALSE(lines.ReadLine(line));
}

// Shrinking to 10 keeps capacity 16 and pulls position 12 back to 10. Growing to 20 rounds
// capacity up to 32 and leaves the position alone. A fresh SetSize(5) allocates exactly 5.
TEST(ZMemoryStream, SetSizeNeverShrinksTheBlock) {
  ZMemoryStream stream;
  stream.Write(TestBytes(9).data(), 9);  // capacity 9
  stream.Write("1234567", 7);            // capacity 16
  stream.Seek(12, ZStream::Begin);
  stream.SetSize(10);
  EXPECT_EQ(stream.GetCapacity(), 16);
  EXPECT_EQ(stream.GetSize(), 10);
  EXPECT_EQ(stream.GetPosition(), 10);
  stream.SetSize(20);
  EXPECT_EQ(stream.GetCapacity(), 32);
  EXPECT_EQ(stream.GetPosition(), 10);

  ZMemoryStream fresh;
  fresh.SetSize(5);
  EXPECT_EQ(fresh.GetCapacity(), 5);
  EXPECT_EQ(fresh.GetSize(), 5);
}

TEST(ZMemoryStream, AttachedMemoryIsReadInPlaceAndNeverWritten) {
  char memory[] = "hello world";
  ZMemoryStream stream;
  stream.Write("old", 3);
  // Attaching drops the stream's own "old" data, points at the caller's bytes and starts at
  // position 0.
  stream.Attach(memory, 11);
  EXPECT_TRUE(stream.IsAttached());
  EXPECT_EQ(stream.GetData(), reinterpret_cast<uint8*>(memory));
  EXPECT_EQ(stream.GetSize(), 11);
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_EQ(Narrow(stream.ReadLine()), "hello world");

  // Writing works on a copy.
  stream.Seek(0, ZStream::Begin);
  stream.Write("J", 1);
  EXPECT_FALSE(stream.IsAttached());
  EXPECT_EQ(Contents(stream), "Jello world");
  EXPECT_STREQ(memory, "hello world");

  ZMemoryStream resized;
  resized.Attach(memory, 11);
  // Resizing attached memory also moves the data into a block of the stream's own.
  resized.SetSize(5);
  EXPECT_EQ(Contents(resized), "hello");
  EXPECT_NE(resized.GetData(), reinterpret_cast<uint8*>(memory));

  // Clearing forgets attached memory without freeing it.
  ZMemoryStream cleared;
  cleared.Attach(memory, 11);
  cleared.Clear();
  EXPECT_EQ(cleared.GetData(), nullptr);
  EXPECT_EQ(cleared.GetSize(), 0);
  EXPECT_FALSE(cleared.IsAttached());

  ZBuffer buffer;
  buffer.Allocate(3);
  std::memcpy(buffer.GetData(), "xyz", 3);
  ZMemoryStream onBuffer;
  // Attached to a ZBuffer, the stream reads the buffer's own bytes without copying them.
  onBuffer.Attach(buffer);
  EXPECT_EQ(Contents(onBuffer), "xyz");
  EXPECT_EQ(onBuffer.GetData(), buffer.GetData());
  EXPECT_FALSE(buffer.IsAttached());
}

// The buffer gets the size 5, not the capacity 8, and owns the bytes; the stream is left with no
// block.
TEST(ZMemoryStream, GetZBufferAndDetachHandsTheBytesOver) {
  ZMemoryStream stream;
  stream.Write("abcde", 5);  // capacity 5, then 8 below
  stream.Write("f", 1);
  stream.SetSize(5);
  ZBuffer buffer = stream.GetZBufferAndDetach();
  EXPECT_EQ(buffer.GetSize(), 5);
  EXPECT_FALSE(buffer.IsAttached());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.GetData()), 5), "abcde");
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetCapacity(), 0);
  EXPECT_EQ(stream.GetData(), nullptr);

  char memory[] = "xyz";
  ZMemoryStream attached;
  attached.Attach(memory, 3);
  // For an attached stream, the handed-over buffer is an attached view of the same caller memory.
  ZBuffer view = attached.GetZBufferAndDetach();
  EXPECT_TRUE(view.IsAttached());
  EXPECT_EQ(view.GetData(), reinterpret_cast<uint8*>(memory));
  EXPECT_EQ(view.GetSize(), 3);
  EXPECT_FALSE(attached.IsAttached());
}

// Flush is a no-op; GetStream and Truncate throw with code 1.
TEST(ZMemoryStream, UnofferedServices) {
  ZMemoryStream stream;
  EXPECT_NO_THROW(stream.Flush());
  EXPECT_EQ(CatchZ([&] { stream.GetStream(); }).Code, 1);
  EXPECT_EQ(CatchZ([&] { stream.Truncate(); }).Code, 1);
}

}  // namespace
