#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

#include "data/ZPathFormat.h"
#include "graphics/ZBitmap.h"
#include "support/ZBitmapTest.h"
#include "support/ZPngTest.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

namespace {

void LoadPng(ZBitmap& bitmap, const std::string& bytes) {
  ZTestSource source(bytes);
  bitmap.LoadPNG(source);
}

// --- PNG ----------------------------------------------------------------------------

ZPngImage Image(int width, int height, int colorType, int depth, std::string rows) {
  ZPngImage image;
  image.Width = width;
  image.Height = height;
  image.ColorType = colorType;
  image.BitDepth = depth;
  image.Rows = std::move(rows);
  return image;
}

TEST(ZBitmapPngTest, EveryColourTypeAndDepth) {
  ZPngImage palette = Image(5, 1, PNG_COLOR_TYPE_PALETTE, 4, Bytes({0x01, 0x23, 0x40}));
  palette.Palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
  palette.Alphas = {0, 128, 200};
  ZPngImage greyKey = Image(2, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes({5, 7}));
  greyKey.GreyKey = 7;
  // Samples that are multiples of 257 scale exactly.
  const ZPngImage rgba16 = Image(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, Bytes({0, 0, 0xFF, 0xFF, 0x80, 0x80, 1, 1, 0x12,
                                                                           0x12, 0x34, 0x34, 0, 0, 0xFF, 0xFF}));
  const struct {
    const char* Name;
    ZPngImage Png;
    std::vector<uint32_t> Pixels;
  } cases[] = {
      {"rgba", Image(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                     Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})),
       {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10}},
      {"rgb gets opaque alpha", Image(2, 1, PNG_COLOR_TYPE_RGB, 8, Bytes({1, 2, 3, 4, 5, 6})),
       {0x010203FF, 0x040506FF}},
      // Indexes 0 to 2 take the tRNS alphas, 3 is opaque, 4 lies past the
      // palette and shows opaque white.
      {"palette with tRNS", palette, {0x0A141E00, 0x28323C80, 0x46505AC8, 0x646E78FF, 0xFFFFFFFF}},
      {"grey", Image(3, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes({0, 100, 255})), {0x000000FF, 0x646464FF, 0xFFFFFFFF}},
      {"grey 1-bit", Image(3, 1, PNG_COLOR_TYPE_GRAY, 1, Bytes({0xA0})), {0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF}},
      {"grey with alpha", Image(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, Bytes({7, 200, 250, 3})),
       {0x070707C8, 0xFAFAFA03}},
      {"16 bits scaled", rgba16, {0x00FF8001, 0x123400FF}},
      {"grey 16-bit", Image(2, 1, PNG_COLOR_TYPE_GRAY, 16, Bytes({0x12, 0x12, 0xFF, 0xFF})), {0x121212FF, 0xFFFFFFFF}},
      {"grey with tRNS", greyKey, {0x050505FF, 0x07070700}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZBitmap bitmap;
    LoadPng(bitmap, ZWritePng(c.Png));
    EXPECT_EQ(bitmap.GetWidth(), c.Png.Width);
    EXPECT_EQ(bitmap.GetHeight(), c.Png.Height);
    EXPECT_EQ(Words(bitmap), c.Pixels);
    // Palette and plain grey images stay palettised; the rest is direct.
    const bool indexed = c.Png.ColorType == PNG_COLOR_TYPE_PALETTE ||
                         (c.Png.ColorType == PNG_COLOR_TYPE_GRAY && c.Png.GreyKey < 0);
    EXPECT_EQ(bitmap.IsPalletized(), indexed);
  }
}

TEST(ZBitmapPngTest, InterlacedImagesReadWhole) {
  std::vector<uint32_t> pixels;
  for (uint32_t i = 0; i < 9 * 7; ++i) pixels.push_back(i * 0x01030507u | 0xFF);
  ZPngImage image;
  image.Width = 9;
  image.Height = 7;
  image.Interlaced = true;
  for (uint32_t p : pixels)
    for (int shift = 24; shift >= 0; shift -= 8) image.Rows += char(p >> shift);
  ZBitmap bitmap;
  LoadPng(bitmap, ZWritePng(image));
  EXPECT_EQ(Words(bitmap), pixels);
}

TEST(ZBitmapPngTest, ReadsFromFilesAndShortReads) {
  ZTempFolder temp;
  const std::string png = ZWriteRgbaPng(2, 1, {0x11223344, 0x55667788});
  ZTempFolder::Put(temp / "a.png", png);
  ZBitmap bitmap;
  bitmap.LoadPNG(ZPrivate::ZDecodeSystemText((temp / "a.png").c_str()));
  EXPECT_EQ(Words(bitmap), (std::vector<uint32_t>{0x11223344, 0x55667788}));

  // A stream that delivers a few bytes per read.
  ZTestSource trickle(png, 3);
  ZBitmap second;
  second.LoadPNG(trickle);
  EXPECT_EQ(Words(second), Words(bitmap));

  const ZCaught missing = CatchZ([&] { bitmap.LoadPNG(ZPrivate::ZDecodeSystemText((temp / "none.png").c_str())); });
  EXPECT_EQ(missing.Code, 257);
}

// A source that fails with a ZException after some bytes.
class ZFailingSource : public ZTestSource {
public:
  ZFailingSource(std::string bytes, int64 failAt) : ZTestSource(std::move(bytes)), FailAt(failAt) {}
  int64 Read(void* data, int64 count) override {
    if (Position + count > FailAt) throw ZException("", "Disk gone.", ZException::CodeReadWrite);
    return ZTestSource::Read(data, count);
  }
  int64 FailAt;
};

TEST(ZBitmapPngTest, DamagedFilesAndFailingStreamsThrow) {
  std::vector<uint32_t> pixels(64 * 64);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u);
  const std::string png = ZWriteRgbaPng(64, 64, pixels);
  std::string badCrc = png;
  badCrc[20] ^= 1;  // height, under the header's CRC
  std::string badData = png;
  badData[png.size() / 2] ^= 0x55;

  const std::string load = "Error loading a PNG file.";
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Message;
  } cases[] = {
      {"empty", "", load},
      {"not a PNG", "GIF89a and then some more bytes of no PNG at all", load},
      {"cut in the header", png.substr(0, 20), load},
      {"cut in the data", png.substr(0, png.size() / 2), load},
      {"header CRC", badCrc, load},
      {"damaged data", badData, load},
      {"zero width", ZWithPngSize(png, 0, 64), load},
      {"beyond libpng's limit", ZWithPngSize(png, 2000000, 1), load},
      {"too many pixels", ZWithPngSize(png, 100000, 100000), "Image is too large."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZBitmap bitmap;
    EXPECT_EQ(CatchZ([&] { LoadPng(bitmap, c.Bytes); }), (ZCaught{c.Message, 0}));
  }

  for (int64 failAt : {int64(4), int64(40), int64(png.size() / 2)}) {
    SCOPED_TRACE(failAt);
    ZFailingSource source(png, failAt);
    ZBitmap bitmap;
    EXPECT_EQ(CatchZ([&] { bitmap.LoadPNG(source); }), (ZCaught{load, 0}));
  }
}

TEST(ZBitmapPngTest, LoadingReplacesTheContent) {
  ZBitmap bitmap;
  bitmap.Create({40, 40});
  LoadPng(bitmap, ZWriteRgbaPng(1, 2, {0x01020304, 0x05060708}));
  EXPECT_EQ(bitmap.GetWidth(), 1);
  EXPECT_EQ(bitmap.GetHeight(), 2);
  EXPECT_EQ(Words(bitmap), (std::vector<uint32_t>{0x01020304, 0x05060708}));
  // A failed load leaves no old pixels behind.
  EXPECT_EQ(CatchZ([&] { LoadPng(bitmap, "junk"); }).Code, 0);
  EXPECT_EQ(bitmap.GetPixels(), nullptr);
}

}  // namespace
