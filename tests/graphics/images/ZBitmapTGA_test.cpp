/*
 * Tests the TGA reader of ZBitmap: direct colour at 8, 16, 24 and 32 bits, colour-mapped images,
 * run-length packing, both row orders, damaged files, and reading from a resource-library item,
 * compressed or not. Header builds the raw 18-byte header, and LoadTga passes the bytes through a
 * fresh ZTestSource into LoadTGA and returns what CatchZ caught. Expected pixels are 0xRRGGBBAA
 * words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ZResourceLibrary.h"
#include "graphics/ZBitmap.h"
#include "support/ZBitmapTest.h"
#include "support/ZStreamTest.h"

namespace {

// An 18-byte TGA header.
std::string Header(int mapType, int imageType, int mapLength, int entryBits, int width, int height, int depth,
                   bool topDown, int idLength = 0) {
  // Fields in order: id length, map type, image type, map origin 0, map length, entry bits, x and
  // y origin 0, width, height, depth, and a descriptor whose 0x20 bit marks top-down rows; 3 + 2 +
  // 2 + 1 + 8 + 1 + 1 = 18 bytes.
  return std::string{char(idLength), char(mapType), char(imageType)} + Le16(0) + Le16(mapLength) +
         char(entryBits) + Le16(0) + Le16(0) + Le16(width) + Le16(height) + char(depth) +
         char(topDown ? 0x20 : 0);
}

ZCaught LoadTga(ZBitmap& bitmap, const std::string& bytes) {
  return CatchZ([&] {
    // The source is built inside the lambda, so each load reads from byte 0.
    ZTestSource source(bytes);
    bitmap.LoadTGA(source);
  });
}

// What CatchZ returns when the call does not throw.
const ZCaught NoException{"(no exception)", -1};

TEST(ZBitmapTgaTest, DirectDepthsAndRowOrder) {
  // Pixel bytes are blue, green, red (alpha): 3, 2, 1 gives 0x010203FF. A 16-bit 0xFFFF gives
  // 0xF8F8F880, five bits per channel with the top bit as alpha. Run header 0x82 repeats one pixel
  // three times and 0x01 starts a literal of two, of which only one pixel fits in the four.
  const struct {
    const char* Name;
    std::string Bytes;
    std::vector<uint32_t> Pixels;
  } cases[] = {
      {"8-bit grey", Header(0, 3, 0, 0, 2, 1, 8, true) + Bytes({0, 200}), {0x000000FF, 0xC8C8C8FF}},
      {"16-bit", Header(0, 2, 0, 0, 2, 1, 16, true) + Le16(0xFFFF) + Le16(0x7C00), {0xF8F8F880, 0xF8000000}},
      {"24-bit", Header(0, 2, 0, 0, 1, 1, 24, true) + Bytes({3, 2, 1}), {0x010203FF}},
      {"32-bit", Header(0, 2, 0, 0, 2, 1, 32, true) + Bytes({3, 2, 1, 4, 7, 6, 5, 8}), {0x01020304, 0x05060708}},
      // Rows A then B, stored bottom-up: A is the bottom row.
      {"bottom-up", Header(0, 2, 0, 0, 1, 2, 24, false) + Bytes({1, 1, 1, 2, 2, 2}), {0x020202FF, 0x010101FF}},
      {"id field skipped", Header(0, 2, 0, 0, 1, 1, 24, true, 3) + "abc" + Bytes({3, 2, 1}), {0x010203FF}},
      {"unknown depth stays white", Header(0, 2, 0, 0, 1, 1, 15, true), {0xFFFFFFFF}},
      // Run-length: a repeat of 3 and a literal of 2, cut at the image end.
      {"run-length 24", Header(0, 10, 0, 0, 4, 1, 24, true) + Bytes({0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}),
       {0x030201FF, 0x030201FF, 0x030201FF, 0x060504FF}},
      {"empty", Header(0, 2, 0, 0, 0, 5, 32, true), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZBitmap bitmap;
    EXPECT_EQ(LoadTga(bitmap, c.Bytes), NoException);
    EXPECT_EQ(Words(bitmap), c.Pixels);
    // No direct-colour image is marked as palettised.
    EXPECT_FALSE(bitmap.IsPalletized());
  }
}

TEST(ZBitmapTgaTest, ColourMappedImages) {
  // Two blue-green-red entries: entry 0 is 0x0A141EFF and entry 1 is 0x28323CFF. Index 5 lies past
  // the map and reads as white.
  const std::string map24 = Bytes({30, 20, 10, 60, 50, 40});
  // In the run-length case, 0x81 repeats index 1 twice for the bottom row and the literal 0, 1
  // forms the top row. Turned top-down this gives 0, 1, 1, 1.
  const struct {
    const char* Name;
    std::string Bytes;
    std::vector<uint32_t> Pixels;
  } cases[] = {
      {"raw", Header(1, 1, 2, 24, 3, 1, 8, true) + map24 + Bytes({1, 0, 5}), {0x28323CFF, 0x0A141EFF, 0xFFFFFFFF}},
      {"32-bit entries", Header(1, 1, 1, 32, 1, 1, 8, true) + Bytes({3, 2, 1, 9, 0}), {0x01020309}},
      // A shorter file leaves the remaining indexes 0: entry 0.
      {"short file", Header(1, 1, 2, 24, 3, 1, 8, true) + map24 + Bytes({1}), {0x28323CFF, 0x0A141EFF, 0x0A141EFF}},
      {"run-length, bottom-up", Header(1, 9, 2, 24, 2, 2, 8, false) + map24 + Bytes({0x81, 1, 0x01, 0, 1}),
       {0x0A141EFF, 0x28323CFF, 0x28323CFF, 0x28323CFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZBitmap bitmap;
    EXPECT_EQ(LoadTga(bitmap, c.Bytes), NoException);
    EXPECT_TRUE(bitmap.IsPalletized());
    EXPECT_EQ(Words(bitmap), c.Pixels);
  }
}

TEST(ZBitmapTgaTest, DamagedFiles) {
  const ZCaught noHeader{"Invalid file contents. No TGA header present.", 256};
  const ZCaught badHeader{"Invalid file contents. Invalid TGA header.", 256};
  const ZCaught corrupt{"TGA image file is corrupt.", 0};
  const ZCaught& shortRead = ZShortRead;
  // A map length of 257 is rejected, as are entry sizes of 16 and 25 bits and 16-bit indexes. A
  // short palette or short 24-bit or run-length pixels give ZShortRead, while short 32-bit pixels
  // and a literal index run of four with one byte give the corrupt-file error. 65535 x 65535 is
  // refused before any pixel is read.
  const ZDamageCase cases[] = {
      {"empty", "", noHeader},
      {"17 bytes", Header(0, 2, 0, 0, 1, 1, 24, true).substr(0, 17), noHeader},
      {"map too long", Header(1, 1, 257, 24, 1, 1, 8, true), badHeader},
      {"16-bit entries", Header(1, 1, 2, 16, 1, 1, 8, true), badHeader},
      {"25-bit entries", Header(1, 1, 2, 25, 1, 1, 8, true), badHeader},
      {"16-bit indexes", Header(1, 1, 2, 24, 1, 1, 16, true), badHeader},
      {"short palette", Header(1, 1, 2, 24, 1, 1, 8, true) + Bytes({1, 2, 3, 4}), shortRead},
      {"short literal index run", Header(1, 9, 1, 24, 4, 1, 8, true) + Bytes({1, 2, 3, 0x03, 0}), corrupt},
      {"short 32-bit pixels", Header(0, 2, 0, 0, 2, 2, 32, true) + Bytes({1, 2, 3, 4}), corrupt},
      {"short 24-bit pixels", Header(0, 2, 0, 0, 2, 2, 24, true) + Bytes({1, 2, 3}), shortRead},
      {"short run-length pixels", Header(0, 10, 0, 0, 4, 1, 24, true) + Bytes({0x83, 1}), shortRead},
      {"too many pixels", Header(0, 2, 0, 0, 65535, 65535, 24, true), {"Image is too large.", 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZBitmap bitmap;
    EXPECT_EQ(LoadTga(bitmap, c.Bytes), c.Error);
  }
}

// A resource of the module's library reads through its stream, compressed
// or not; a damaged one throws as a file does.
TEST(ZBitmapTgaTest, FromALibraryResource) {
  const std::string image = Header(0, 2, 0, 0, 2, 1, 24, true) + Bytes({3, 2, 1, 6, 5, 4});
  ZResourceLibrary::Item plain;
  // The item's MemoryStream holds the plain file; LoadTGA takes the item itself as its source.
  Fill(plain.MemoryStream, image);
  ZBitmap bitmap;
  bitmap.LoadTGA(plain);
  EXPECT_EQ(Words(bitmap), (std::vector<uint32_t>{0x010203FF, 0x040506FF}));

  ZResourceLibrary::Item compressed;
  Fill(compressed.MemoryStream, Packed(image));
  // With Compressed set, the packed bytes decode to the same pixels as the plain item.
  compressed.Compressed = 1;
  ZBitmap again;
  again.LoadTGA(compressed);
  EXPECT_EQ(Words(again), Words(bitmap));

  ZResourceLibrary::Item damaged;
  // 20 bytes keep the header and only two of the six pixel bytes.
  Fill(damaged.MemoryStream, image.substr(0, 20));
  // Only checks that some error is thrown, not which one.
  EXPECT_NE(CatchZ([&] { again.LoadTGA(damaged); }), NoException);
}

}  // namespace
