/*
 * Checks the zlib and bzip2 compression streams by round-tripping bytes through in-memory streams.
 * Compress binds a stream to a ZMemoryStream target for writing, writes in pieces, and must call
 * Finalize before Close. Decompress binds a stream for reading and reads until a read comes back
 * short. Typed tests run the shared behaviour for both stream types, with Library supplying the
 * name each type puts in its error messages, and CatchZ results are compared by message text and
 * numeric code. The remaining tests pin format details: the zlib header bytes, stored level 0,
 * forward-only seek, scrambling, and the bzip2 block-size header.
 */
#include "data/ZZLibStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "dsp/kernels/ZArrayCypher.h"
#include "support/ZStreamTest.h"

namespace {

// Compresses bytes through a stream of type S into a string, written in
// pieces of the given size.
template <class S>
std::string Compress(const std::string& bytes, int quality, size_t piece = SIZE_MAX, bool scramble = false) {
  ZMemoryStream target;
  S stream;
  // Only the zlib stream has the scramble switch, so the call is compiled for that type alone, and
  // it is set before Reset binds the target.
  if constexpr (std::is_same_v<S, ZZLibStream>) stream.SetScramble(scramble);
  // true binds the stream for compressing; quality is turned into the library setting as
  // ZCompressionLevel shows below.
  stream.Reset(&target, true, quality);
  // A piece of SIZE_MAX writes everything in one call; with piece 777 and 300000 bytes there are
  // 386 full writes and a last one of 300000 - 299922 = 78 bytes.
  for (size_t at = 0; at < bytes.size(); at += piece)
    stream.Write(bytes.data() + at, int64(std::min(piece, bytes.size() - at)));
  // The position counts uncompressed bytes taken in, not compressed bytes produced.
  EXPECT_EQ(stream.GetPosition(), int64(bytes.size()));
  // Finalize has to come before Close, since a compressor closed without it throws (see
  // UnfinalisedCompressorCannotBeClosed).
  stream.Finalize();
  stream.Close();
  return Contents(target);
}

// Decompresses everything, reading pieces of the given size.
template <class S>
std::string Decompress(const std::string& compressed, size_t piece = 65536, bool scramble = false) {
  ZMemoryStream source;
  Fill(source, compressed);
  S stream;
  if constexpr (std::is_same_v<S, ZZLibStream>) stream.SetScramble(scramble);
  // false binds the stream for decompressing from source.
  stream.Reset(&source, false, 100);
  std::string out;
  std::vector<char> buffer(piece);
  for (;;) {
    const int64 got = stream.Read(buffer.data(), int64(piece));
    out.append(buffer.data(), size_t(got));
    // A read shorter than the piece ends the loop; if the output is an exact multiple of the
    // piece, one more read returning 0 ends it.
    if (got < int64(piece)) break;
  }
  // Checked after the loop, so every round trip also confirms Eof and that the position equals the
  // bytes delivered.
  EXPECT_TRUE(stream.Eof());
  EXPECT_EQ(stream.GetPosition(), int64(out.size()));
  return out;
}

TEST(ZCompressionLevel, QualityToSetting) {
  // Quality maps to a level in steps of ten, rounding up and clamping: 10 and below give 0
  // (negatives and INT_MIN too), 11 to 20 give 1, 21 gives 2, 90 gives 8, and 91 up to INT_MAX
  // give 9.
  const int cases[][2] = {{0, 0},  {1, 0},  {10, 0}, {11, 1},  {20, 1},      {21, 2},
                          {90, 8}, {91, 9}, {100, 9}, {150, 9}, {-30, 0}, {INT_MIN, 0}, {INT_MAX, 9}};
  for (const auto& c : cases) EXPECT_EQ(ZCompressionLevel(c[0]), c[1]) << c[0];
}

// What both compression streams share, with the name their messages use.
template <class S>
struct Library;
// Only these two specializations exist, so Library used with any other type does not compile.
template <>
struct Library<ZZLibStream> {
  static constexpr const char* Name = "ZLIB";
};
template <>
struct Library<ZBZIPStream> {
  static constexpr const char* Name = "BZIP2";
};

template <class S>
class ZCompressionStreams : public testing::Test {};
using Streams = testing::Types<ZZLibStream, ZBZIPStream>;
// Each TYPED_TEST below runs once with ZZLibStream and once with ZBZIPStream.
TYPED_TEST_SUITE(ZCompressionStreams, Streams);

TYPED_TEST(ZCompressionStreams, LargeDataInUnevenPieces) {
  const std::string bytes = TestBytes(300000, 3);
  for (int quality : {11, 50, 100}) {
    const std::string compressed = Compress<TypeParam>(bytes, quality, 777);
    // The zlib AreaSize is used for both types; the compressed data must be longer than three
    // areas of that size.
    EXPECT_GT(compressed.size(), 3 * size_t(ZZLibStream::AreaSize));
    // Reads of 1000 bytes and of 1 MiB cover many short reads and one read larger than the whole
    // output.
    EXPECT_TRUE(Decompress<TypeParam>(compressed, 1000) == bytes) << quality;
    EXPECT_TRUE(Decompress<TypeParam>(compressed, 1 << 20) == bytes) << quality;
  }
}

TYPED_TEST(ZCompressionStreams, ShortReadAtTheEnd) {
  ZMemoryStream source;
  Fill(source, Compress<TypeParam>("0123456789", 100));
  TypeParam stream;
  stream.Reset(&source, false, 100);
  char buffer[100];
  // A zero-length read returns 0 without reaching the end, so Eof stays false.
  EXPECT_EQ(stream.Read(buffer, 0), 0);
  EXPECT_FALSE(stream.Eof());
  // Asking for 100 of the 10 bytes returns the 10 and sets Eof; later reads return 0.
  EXPECT_EQ(stream.Read(buffer, 100), 10);
  EXPECT_TRUE(stream.Eof());
  EXPECT_EQ(stream.Read(buffer, 100), 0);
  EXPECT_EQ(stream.GetPosition(), 10);
}

TYPED_TEST(ZCompressionStreams, DamagedSourcesRaise) {
  const std::string compressed = Compress<TypeParam>(TestBytes(3000), 100);
  // Every cut ends the source before the compressed data: code 0.
  for (size_t cut = 0; cut < compressed.size(); cut += (cut < 20 ? 1 : 37))
    EXPECT_EQ(CatchZ([&] { Decompress<TypeParam>(compressed.substr(0, cut)); }),
              (ZCaught{"Source compressed stream has invalid content.", 0}))
        << cut;
  // Input that is not compressed data at all gives code 256, while a truncated source gives 0, so
  // the codes tell the two apart.
  EXPECT_EQ(CatchZ([&] { Decompress<TypeParam>("this is not compressed at all"); }),
            (ZCaught{"Source compressed stream has invalid content.", 256}));
  // Damage inside the data is caught by the format or its checksum.
  for (size_t at = 2; at < compressed.size(); at += 97) {
    std::string damaged = compressed;
    // XOR with 0x55 changes one byte, every 97th from index 2, so the first two bytes are never
    // touched.
    damaged[at] = char(damaged[at] ^ 0x55);
    const ZCaught caught = CatchZ([&] { Decompress<TypeParam>(damaged); });
    // Either code is accepted because which check meets the damage depends on where it lands.
    EXPECT_TRUE(caught.Code == 0 || caught.Code == 256) << at << " " << caught;
  }
}

TYPED_TEST(ZCompressionStreams, UnfinalisedCompressorCannotBeClosed) {
  ZMemoryStream target;
  TypeParam stream;
  stream.Reset(&target, true, 100);
  stream.Write("abc", 3);
  const ZCaught notTerminated{std::string(Library<TypeParam>::Name) + " stream has not been terminated.", 256};
  EXPECT_EQ(CatchZ([&] { stream.Close(); }), notTerminated);
  // Rebinding through Reset is refused exactly as Close is, and the stream stays bound to its
  // target.
  EXPECT_EQ(CatchZ([&] { stream.Reset(&target, false, 100); }), notTerminated);
  EXPECT_EQ(stream.GetStream(), &target);  // still bound
  stream.Finalize();
  // After Finalize, Close succeeds and unbinds the stream.
  EXPECT_NO_THROW(stream.Close());
  EXPECT_EQ(stream.GetStream(), nullptr);

  // The destructor releases an unfinalised compressor quietly.
  TypeParam abandoned;
  // abandoned leaves scope still compressing, and the test relies on its destructor finishing
  // without an exception.
  abandoned.Reset(&target, true, 100);
  abandoned.Write("abc", 3);
}

TYPED_TEST(ZCompressionStreams, UnboundAndWrongDirectionUses) {
  TypeParam unbound;
  // A null target leaves the stream unbound: Close is allowed, but Write, Read and Flush throw
  // code 258.
  unbound.Reset(nullptr, true, 100);
  EXPECT_NO_THROW(unbound.Close());
  char byte;
  const ZCaught notBound{std::string(Library<TypeParam>::Name) + " stream has not been initialized.", 258};
  EXPECT_EQ(CatchZ([&] { unbound.Write("a", 1); }), notBound);
  EXPECT_EQ(CatchZ([&] { unbound.Read(&byte, 1); }), notBound);
  EXPECT_EQ(CatchZ([&] { unbound.Flush(); }), notBound);

  ZMemoryStream memory;
  TypeParam compressor;
  compressor.Reset(&memory, true, 100);
  // Using the wrong direction is a different error from being unbound: the generic not-implemented
  // service, code 1.
  EXPECT_EQ(CatchZ([&] { compressor.Read(&byte, 1); }),
            (ZCaught{"Service \"read from stream\" is not implemented.", 1}));
  compressor.Finalize();
  // After Finalize the compressor counts as unbound, so another Write gives the not-initialized
  // error.
  EXPECT_EQ(CatchZ([&] { compressor.Write("a", 1); }), notBound);

  TypeParam decompressor;
  // memory now holds the finished compressor output, so binding a reader to it succeeds.
  decompressor.Reset(&memory, false, 100);
  EXPECT_EQ(CatchZ([&] { decompressor.Write("a", 1); }),
            (ZCaught{"Service \"write to stream\" is not implemented.", 1}));
  // A decompressor cannot report a size; only the code is checked.
  EXPECT_EQ(CatchZ([&] { decompressor.GetSize(); }).Code, 1);
}

TEST(ZZLibStream, RoundTripIsAValidZlibStream) {
  const std::string compressed = Compress<ZZLibStream>("abc", 100);
  ASSERT_GE(compressed.size(), 2u);
  // 0x78 is the standard zlib header byte for deflate with a 32 KiB window; the second byte
  // carries the level field and makes the pair a multiple of 31.
  EXPECT_EQ(uint8(compressed[0]), 0x78);
  EXPECT_EQ(uint8(compressed[1]), 0xDA);  // level 9
  char plain[8];
  // length starts as the buffer capacity, and uncompress replaces it with the number of bytes
  // written.
  uLongf length = sizeof plain;
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain), &length, reinterpret_cast<const Bytef*>(compressed.data()),
                       uLong(compressed.size())),
            Z_OK);
  EXPECT_EQ(std::string(plain, length), "abc");
  EXPECT_EQ(Decompress<ZZLibStream>(compressed), "abc");
}

TEST(ZZLibStream, QualityZeroStoresWithoutCompressing) {
  const std::string bytes(1000, 'q');
  const std::string stored = Compress<ZZLibStream>(bytes, 0);
  EXPECT_EQ(uint8(stored[1]), 0x01);  // level 0
  // Level 0 stores the input as is, so the 1000 raw bytes appear in one piece in the output.
  EXPECT_NE(stored.find(bytes), std::string::npos);
  EXPECT_EQ(Decompress<ZZLibStream>(stored), bytes);
}

TEST(ZZLibStream, SeekSkipsForwardOnly) {
  const std::string bytes = TestBytes(5000);
  const std::string compressed = Compress<ZZLibStream>(bytes, 100);
  ZMemoryStream source;
  Fill(source, compressed);
  ZZLibStream stream;
  stream.Reset(&source, false, 100);
  // Both seeks move forward from the current position: 3000 from Current, then to 3500 from Begin,
  // and the next bytes read come from offset 3500.
  stream.Seek(3000, ZStream::Current);
  stream.Seek(3500, ZStream::Begin);
  EXPECT_EQ(stream.GetPosition(), 3500);
  char buffer[10];
  ASSERT_EQ(stream.Read(buffer, 10), 10);
  EXPECT_EQ(std::string(buffer, 10), bytes.substr(3500, 10));
  // A target behind the current position throws code 1.
  EXPECT_EQ(CatchZ([&] { stream.Seek(0, ZStream::Begin); }),
            (ZCaught{"Service \"backward seek in a stream\" is not implemented.", 1}));
}

TEST(ZZLibStream, ScrambledBytesArePinned) {
  // Scrambled files read back only with the same key constants: these bytes
  // were written once with the flag set and must always read back.
  const uint8 golden[] = {0xDF, 0xC4, 0xEA, 0x6F, 0x57, 0x29, 0x8C, 0x52,
                          0x22, 0x1F, 0x28, 0x9C, 0x6D, 0x78, 0xAE, 0x29};
  const std::string scrambledFile(reinterpret_cast<const char*>(golden), sizeof golden);
  // The sixteen pinned bytes must read back, with scrambling on, as the eight-character text that
  // is compressed below.
  EXPECT_EQ(Decompress<ZZLibStream>(scrambledFile, 64, true), "Vandrell");

  // The writer scrambles with the same key stream: unscrambling its output
  // from the initial key gives the plain zlib stream.
  std::string unscrambled = Compress<ZZLibStream>("Vandrell", 100, SIZE_MAX, true);
  uint8 key = ZZLibStream::InitialScrambleKey;
  // Applying the cypher from InitialScrambleKey to the scrambled output must give the unscrambled
  // compressor's output byte for byte.
  ZArray_ZCypherPtr(reinterpret_cast<uint8*>(unscrambled.data()), int(unscrambled.size()), key);
  EXPECT_EQ(unscrambled, Compress<ZZLibStream>("Vandrell", 100));
}

TEST(ZZLibStream, ScrambledRoundTripAcrossManyBlocks) {
  const std::string bytes = TestBytes(200000, 7);
  const std::string scrambled = Compress<ZZLibStream>(bytes, 100, 5000, true);
  // Writes of 5000 bytes and reads of 3333 keep the key stream running across many buffer fills;
  // reading the scrambled data without the flag must throw.
  EXPECT_TRUE(scrambled != Compress<ZZLibStream>(bytes, 100, 5000, false));
  EXPECT_TRUE(Decompress<ZZLibStream>(scrambled, 3333, true) == bytes);
  EXPECT_ANY_THROW(Decompress<ZZLibStream>(scrambled, 3333, false));
}

TEST(ZBZIPStream, RoundTripAndBlockSize) {
  const std::string compressed = Compress<ZBZIPStream>("abc", 100);
  // bzip2 output starts with BZh and a block-size digit; qualities 11, 55 and 100 give 1, 5 and 9,
  // as ZCompressionLevel gives.
  EXPECT_EQ(compressed.substr(0, 4), "BZh9");
  EXPECT_EQ(Decompress<ZBZIPStream>(compressed), "abc");
  EXPECT_EQ(Compress<ZBZIPStream>("abc", 11).substr(0, 4), "BZh1");
  EXPECT_EQ(Compress<ZBZIPStream>("abc", 55).substr(0, 4), "BZh5");
}

TEST(ZBZIPStream, QualitiesUpToTenCannotCompress) {
  // Qualities 0 to 10 map to level 0, which is not a bzip2 block size, so Reset throws 257 and
  // leaves nothing that Close rejects.
  for (int quality : {0, 5, 10}) {
    ZMemoryStream target;
    ZBZIPStream stream;
    EXPECT_EQ(CatchZ([&] { stream.Reset(&target, true, quality); }),
              (ZCaught{"Could not initialize deflating.", 257}));
    EXPECT_NO_THROW(stream.Close());
  }
}

}  // namespace
