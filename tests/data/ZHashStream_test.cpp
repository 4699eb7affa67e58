/*
 * Tests ZMD5Stream against known digests, against input written in pieces and copied with CopyTo,
 * after Reset, and as a write-only stream. It also tests the ZHashStream base through
 * RecordingHash, a subclass that only records each block: it checks block splitting, zero padding
 * of the last block, Reset and the error for a missing block size. Helpers finalize the hash first
 * and then hex-encode the digest that WriteHash writes into a memory stream.
 */
#include "data/ZHashStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "support/ZStreamTest.h"

namespace {

// The digest is written as hex in upper case and lowercased here to match the tables. Call it only
// after Finalize.
std::string Hex(ZMD5Stream& md5) {
  ZMemoryStream digest;
  md5.WriteHash(digest);
  std::string hex;
  for (char c : Narrow(digest.GetHexaString(true))) hex += char(std::tolower(c));
  return hex;
}

std::string DigestOf(const std::string& bytes) {
  ZMD5Stream md5;
  md5.Write(bytes.data(), int64(bytes.size()));
  md5.Finalize();
  return Hex(md5);
}

TEST(ZMD5Stream, DigestsOfTheReferenceSuite) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Lengths around the padding boundary: 56 bytes need a second block.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
  };
  // 55 bytes plus one padding byte plus an 8-byte length fill one 64-byte block exactly; one byte
  // more pushes the length into a second block.
  for (const auto& c : cases) EXPECT_EQ(DigestOf(c.input), c.digest) << c.input.size();
}

TEST(ZMD5Stream, PiecesGiveTheSameDigestAsOneWrite) {
  ZMD5Stream md5;
  // One byte per Write must give the same digest as a single call.
  for (char c : std::string("abc")) md5.Write(&c, 1);
  md5.Finalize();
  EXPECT_EQ(Hex(md5), "900150983cd24fb0d6963f7d28e17f72");

  // Uneven pieces across block boundaries, fed through CopyTo as well.
  std::string bytes;
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 256; ++b) bytes += char(b);
  ZMD5Stream pieces;
  // Piece sizes run 1, 4, 13, 40, 24, 73, 26 and so on, always between 1 and 97, so they cross the
  // 64-byte boundaries at uneven places; min clips the last piece to the 1024 bytes.
  for (size_t at = 0, n = 1; at < bytes.size(); at += n, n = n * 3 % 97 + 1)
    pieces.Write(bytes.data() + at, int64(std::min(n, bytes.size() - at)));
  pieces.Finalize();
  EXPECT_EQ(Hex(pieces), "b2ea9f7fcea831a4a63b213f41a8855b");

  ZMemoryStream source;
  Fill(source, bytes);
  ZMD5Stream copied;
  // INT64_MAX copies until the source is exhausted. The matching digest shows CopyTo hands every
  // byte to Write.
  source.CopyTo(copied, INT64_MAX);
  copied.Finalize();
  EXPECT_EQ(Hex(copied), "b2ea9f7fcea831a4a63b213f41a8855b");
}

TEST(ZMD5Stream, ResetStartsOver) {
  ZMD5Stream md5;
  md5.Write("garbage", 7);
  md5.Reset();
  md5.Write("abc", 3);
  md5.Finalize();
  // GetHash fills HashSize bytes. The first and last bytes are compared with those of the "abc"
  // digest, which shows Reset dropped "garbage".
  uint8 digest[ZMD5Stream::HashSize];
  md5.GetHash(digest);
  EXPECT_EQ(digest[0], 0x90);
  EXPECT_EQ(digest[15], 0x72);
}

TEST(ZMD5Stream, WritesSixteenBytesAndReadsNothing) {
  ZMD5Stream md5;
  EXPECT_EQ(md5.GetHashSize(), 16);
  md5.Finalize();
  ZTestSink sink;
  md5.WriteHash(sink);
  // WriteHash delivers the 16 bytes in a single write.
  ASSERT_EQ(sink.Writes.size(), 1u);
  EXPECT_EQ(sink.Writes[0].size(), 16u);
  char byte;
  // Reading, position and seeking all throw code 1: the stream only takes input.
  EXPECT_EQ(CatchZ([&] { md5.Read(&byte, 1); }), (ZCaught{"Service \"read from stream\" is not implemented.", 1}));
  EXPECT_EQ(CatchZ([&] { md5.GetPosition(); }).Code, 1);
  EXPECT_EQ(CatchZ([&] { md5.Seek(0, ZStream::Begin); }).Code, 1);
}

// A block hash that records its blocks.
class RecordingHash : public ZHashStream {
public:
  explicit RecordingHash(int64 blockSize) {
    // A block size is set only when it is positive, so RecordingHash(0) stays uninitialized for
    // the final check.
    if (blockSize > 0) SetBlockSize(blockSize);
  }
  // Always records 4 bytes, which matches the block size of 4 used below.
  void HashBuffer(void* block) override { Blocks.emplace_back(static_cast<char*>(block), 4); }
  void WriteHash(ZStream&) override {}
  int GetHashSize() override { return 0; }
  std::vector<std::string> Blocks;
};

TEST(ZHashStream, CollectsBlocksAndPadsTheLastWithZeros) {
  RecordingHash hash(4);
  // Ten bytes with a block size of 4: two blocks are hashed during Write, and "ij" waits.
  hash.Write("abcdefghij", 10);
  EXPECT_EQ(hash.Blocks, (std::vector<std::string>{"abcd", "efgh"}));
  hash.Finalize();
  // Finalize pads the waiting bytes with zeros to a full block.
  EXPECT_EQ(hash.Blocks.back(), std::string("ij\0\0", 4));
  hash.Finalize();  // nothing pending
  EXPECT_EQ(hash.Blocks.size(), 3u);
  hash.Write("xy", 2);
  // Reset drops the waiting "xy", so the next block is "1234" rather than "xy12".
  hash.Reset();
  hash.Write("1234", 4);
  EXPECT_EQ(hash.Blocks.back(), "1234");

  RecordingHash unset(0);
  // Writing without a block size throws code 0.
  EXPECT_EQ(CatchZ([&] { unset.Write("a", 1); }),
            (ZCaught{"Cryptographic hash stream has not been initialized.", 0}));
}

}  // namespace
