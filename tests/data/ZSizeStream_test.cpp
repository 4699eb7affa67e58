#include "data/ZSizeStream.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ZStreamTest.h"

namespace {

TEST(ZSizeStream, ReadsNoFurtherThanTheWindow) {
  ZMemoryStream parent;
  Fill(parent, "0123456789");
  parent.Seek(2, ZStream::Begin);
  ZSizeStream window;
  window.Open(&parent, 4, false, false);
  EXPECT_TRUE(window.IsOpen());
  EXPECT_EQ(window.GetStream(), &parent);
  EXPECT_EQ(window.GetSize(), 4);
  char buffer[10] = {};
  EXPECT_EQ(window.Read(buffer, 3), 3);
  EXPECT_EQ(window.Read(buffer + 3, 10), 1);
  EXPECT_EQ(std::string(buffer), "2345");
  EXPECT_EQ(window.Read(buffer, 10), 0);
  EXPECT_TRUE(window.Eof());
  EXPECT_EQ(window.GetPosition(), 4);
  EXPECT_EQ(parent.GetPosition(), 6);
  EXPECT_EQ(window.GetString(false).GetLength(), 0);
}

TEST(ZSizeStream, WritingPastTheEndWritesWhatFitsThenRaises) {
  ZMemoryStream parent;
  ZSizeStream window;
  window.Open(&parent, 4, false, false);
  EXPECT_EQ(CatchZ([&] { window.Write("abcdef", 6); }),
            (ZCaught{"The stream cannot be written, because its size is out of range.", 256}));
  EXPECT_EQ(Contents(parent), "abcd");
  EXPECT_EQ(window.GetPosition(), 4);
  EXPECT_NO_THROW(window.Write("", 0));
  EXPECT_EQ(CatchZ([&] { window.Write("x", 1); }).Code, 256);
  EXPECT_EQ(Contents(parent), "abcd");
}

TEST(ZSizeStream, WindowThatIsNotSeekableOnlyStaysWhereItIs) {
  ZMemoryStream parent;
  Fill(parent, "0123456789");
  ZSizeStream window;
  window.Open(&parent, 5, false, false);
  EXPECT_NO_THROW(window.Seek(0, ZStream::Begin));
  EXPECT_EQ(CatchZ([&] { window.Seek(2, ZStream::Begin); }),
            (ZCaught{"Seeking operation is forbidden for the size-stream.", 256}));
  char buffer[2];
  window.Read(buffer, 2);
  EXPECT_NO_THROW(window.Seek(2, ZStream::End));  // equal to the position, whatever the origin
}

TEST(ZSizeStream, SeekableWindowSeeksTheParentInsideItself) {
  ZMemoryStream parent;
  Fill(parent, "0123456789");
  parent.Seek(3, ZStream::Begin);
  ZSizeStream window;
  window.Open(&parent, 5, true, false);
  const struct {
    int64 offset;
    ZStream::SeekOrigin origin;
    int64 position;
  } cases[] = {{2, ZStream::Begin, 2}, {1, ZStream::Current, 3}, {-1, ZStream::End, 4},
               {9, ZStream::Begin, 5}, {-9, ZStream::Current, 0}};
  for (const auto& c : cases) {
    window.Seek(c.offset, c.origin);
    EXPECT_EQ(window.GetPosition(), c.position);
    EXPECT_EQ(parent.GetPosition(), 3 + c.position);
  }
  window.Seek(1, ZStream::Begin);
  EXPECT_EQ(Narrow(window.GetString(false)), "4567");
  EXPECT_EQ(Narrow(window.GetString(true)), "34567");
  EXPECT_EQ(CatchZ([&] { window.Seek(0, ZStream::SeekOrigin(5)); }), (ZCaught{"Invalid seek origin.", 2}));
}

TEST(ZSizeStream, ClosingDeletesAnOwnedParentOnly) {
  struct Watched : ZMemoryStream {
    explicit Watched(bool& deleted) : Deleted(deleted) {}
    ~Watched() override { Deleted = true; }
    bool& Deleted;
  };
  bool ownedDeleted = false, borrowedDeleted = false;
  {
    ZSizeStream owner;
    owner.Open(new Watched(ownedDeleted), 0, false, true);
  }
  EXPECT_TRUE(ownedDeleted);
  Watched borrowed(borrowedDeleted);
  {
    ZSizeStream window;
    window.Open(&borrowed, 0, false, false);
    window.Close();
    EXPECT_FALSE(window.IsOpen());
  }
  EXPECT_FALSE(borrowedDeleted);
}

TEST(ZSizeStream, UnopenedWindowRaises) {
  ZSizeStream window;
  EXPECT_FALSE(window.IsOpen());
  char byte;
  const ZCaught notOpen{"Size stream is not initialized.", 258};
  EXPECT_EQ(CatchZ([&] { window.Read(&byte, 1); }), notOpen);
  EXPECT_EQ(CatchZ([&] { window.Write("x", 1); }), notOpen);
  EXPECT_EQ(CatchZ([&] { window.Seek(0, ZStream::Begin); }), notOpen);
  EXPECT_EQ(CatchZ([&] { window.GetSize(); }), notOpen);
  EXPECT_NO_THROW(window.Close());
}

TEST(ZSizeStream, NegativeSizeGivesAnEmptyWindow) {
  ZMemoryStream parent;
  Fill(parent, "abc");
  ZSizeStream window;
  window.Open(&parent, -7, false, false);
  char buffer[4];
  EXPECT_EQ(window.Read(buffer, 4), 0);
  EXPECT_TRUE(window.Eof());
  EXPECT_EQ(parent.GetPosition(), 0);
}

}  // namespace
