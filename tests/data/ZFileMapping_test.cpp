/*
 * Checks ZFileMapping, a read-only ZStream over a file mapped into memory. The tests cover
 * opening, reading, seeks clamped to the file's bounds, and failure cases that leave nothing
 * mapped. They also check that Clear and a later Open keep the position, and that each write
 * operation is refused. Each test writes its input files into a fresh ZTempFolder.
 */
#include "data/ZFileMapping.h"

#include <gtest/gtest.h>

#include <string>

#include "data/ZPathFormat.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZTempFolder.h"

namespace {

using S = ZStringT<60>;

class ZFileMappingTest : public testing::Test {
protected:
  std::string Make(const std::string& name, const std::string& bytes) {
    ZTempFolder::Put(Temp / name, bytes);
    return Temp / name;
  }
  static S Z(const std::string& path) { return ZPrivate::ZDecodeSystemText(path.c_str()); }

  ZTempFolder Temp;
  // Binds to Temp.Path, so Temp must stay declared before Folder to be constructed first.
  const std::string& Folder = Temp.Path;
};

// Sizes the buffer to the request, then shrinks it to what Read returned, so short reads at the
// end show as shorter strings.
std::string ReadAll(ZStream& stream, int64 count) {
  std::string out(size_t(count), '\0');
  out.resize(size_t(stream.Read(out.data(), count)));
  return out;
}

TEST_F(ZFileMappingTest, ReadsTheMappedFile) {
  const std::string bytes = TestBytes(100000);
  // A non-ASCII UTF-8 name checks that the decoded path still reaches the file.
  const std::string path = Make("big \xC3\xA9.bin", bytes);
  ZFileMapping mapping;
  EXPECT_FALSE(mapping.IsOpen());
  mapping.Open(Z(path));
  EXPECT_TRUE(mapping.IsOpen());
  EXPECT_EQ(mapping.GetSize(), 100000);
  EXPECT_EQ(mapping.GetPosition(), 0);
  EXPECT_EQ(ReadAll(mapping, 10), bytes.substr(0, 10));
  // -4 from the end of 100000 bytes is position 99996, so a 100-byte read returns only the last 4
  // bytes.
  mapping.Seek(-4, ZStream::End);
  EXPECT_EQ(ReadAll(mapping, 100), bytes.substr(99996));
  EXPECT_TRUE(mapping.Eof());
  EXPECT_EQ(ReadAll(mapping, 100), "");
  mapping.Seek(0, ZStream::Begin);
  EXPECT_EQ(ReadAll(mapping, 200000), bytes);
}

// Every seek stays within 0..10, even with extreme offsets: from 7, +100 current gives 10, and
// INT64_MIN from the end gives 0.
TEST_F(ZFileMappingTest, SeeksAreClampedToTheFile) {
  const std::string path = Make("ten", "0123456789");
  ZFileMapping mapping;
  mapping.Open(Z(path));
  struct Case {
    int64 offset;
    ZStream::SeekOrigin origin;
    int64 position;
  } cases[] = {
      {3, ZStream::Begin, 3},       {4, ZStream::Current, 7},     {100, ZStream::Current, 10},
      {-2, ZStream::End, 8},        {5, ZStream::End, 10},        {-100, ZStream::Begin, 0},
      {INT64_MAX, ZStream::End, 10}, {INT64_MIN, ZStream::End, 0}, {INT64_MAX, ZStream::Begin, 10},
  };
  for (const Case& c : cases) {
    mapping.Seek(c.offset, c.origin);
    EXPECT_EQ(mapping.GetPosition(), c.position) << c.offset << " " << c.origin;
  }
  mapping.Seek(2, ZStream::Begin);
  // A bad origin throws and leaves the position at 2.
  EXPECT_EQ(CatchZ([&] { mapping.Seek(0, ZStream::SeekOrigin(3)); }), (ZCaught{"Invalid seek origin.", 2}));
  EXPECT_EQ(mapping.GetPosition(), 2);
  char c;
  EXPECT_EQ(CatchZ([&] { mapping.Read(&c, -1); }), (ZCaught{"Trying to read a block of negative size.", 0}));
  // Negative sizes throw, while a zero-size read simply returns 0.
  EXPECT_EQ(mapping.Read(&c, 0), 0);
}

TEST_F(ZFileMappingTest, OpenFailuresLeaveNothingMapped) {
  ZFileMapping mapping;
  const std::string missing = Folder + "/missing";
  EXPECT_EQ(CatchZ([&] { mapping.Open(Z(missing)); }),
            (ZCaught{"Could not open file " + missing + " for mapping.", 0}));
  EXPECT_FALSE(mapping.IsOpen());
  const std::string empty = Make("empty", "");
  EXPECT_EQ(CatchZ([&] { mapping.Open(Z(empty)); }), (ZCaught{"Could not map file " + empty + " to memory.", 0}));
  EXPECT_FALSE(mapping.IsOpen());
  EXPECT_EQ(mapping.GetSize(), 0);
  EXPECT_EQ(CatchZ([&] { mapping.Open(Z(Folder)); }), (ZCaught{"Could not map file " + Folder + " to memory.", 0}));
}

TEST_F(ZFileMappingTest, ClearAndReopenKeepThePosition) {
  const std::string a = Make("a", "abcdef"), b = Make("b", "123456789");
  ZFileMapping mapping;
  mapping.Open(Z(a));
  // Clear drops the mapping and size but not the position: the stream stays at 4, and reads return
  // 0 until a new Open.
  mapping.Seek(4, ZStream::Begin);
  mapping.Clear();
  EXPECT_FALSE(mapping.IsOpen());
  EXPECT_EQ(mapping.GetSize(), 0);
  EXPECT_EQ(mapping.GetPosition(), 4);
  char c;
  EXPECT_EQ(mapping.Read(&c, 1), 0);
  mapping.Open(Z(b));
  // The kept position 4 applies to b, giving "56" and moving to 6. Reopening a, which is 6 bytes
  // long, then reads nothing.
  EXPECT_EQ(ReadAll(mapping, 2), "56");
  mapping.Open(Z(a));  // clears the previous mapping first
  EXPECT_EQ(ReadAll(mapping, 10), "");
  mapping.Seek(0, ZStream::Begin);
  EXPECT_EQ(ReadAll(mapping, 10), "abcdef");
}

TEST_F(ZFileMappingTest, WritingServicesAreNotOffered) {
  const std::string path = Make("r", "x");
  ZFileMapping mapping;
  mapping.Open(Z(path));
  // Write, Flush and Truncate each throw code 1 on a mapping.
  EXPECT_EQ(CatchZ([&] { mapping.Write("y", 1); }).Code, 1);
  EXPECT_EQ(CatchZ([&] { mapping.Flush(); }).Code, 1);
  EXPECT_EQ(CatchZ([&] { mapping.Truncate(); }).Code, 1);
}

}  // namespace
