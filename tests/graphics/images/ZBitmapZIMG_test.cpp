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
#include "support/ZJpegTest.h"
#include "support/ZPngTest.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZBitmapZIMGTests {

namespace {

// --- ZIMG ---------------------------------------------------------------------------

std::string ZimgHeader(int32_t width, int32_t height, int32_t type, const char* magic = "ZIMG",
                       int32_t referenceRows = 0, int32_t colourSize = 0, int32_t alphaSize = 0) {
  return std::string(magic, 4) + Le32(width) + Le32(height) + Le32(referenceRows) + Le32(type) + Le32(colourSize) +
         Le32(alphaSize) + Le32(0) + Le32(0);
}

// A type 2 file: the JPEG of the picture, then its alpha plane coded
// against the first reference rows.
std::string Type2(const ZJpegImage& picture, std::vector<uint8_t> alpha, int referenceRows) {
  const std::string jpeg = ZWriteJpeg(picture);
  const int64 n = int64(referenceRows) * picture.Width;
  std::vector<uint8_t> coded = alpha;
  if (referenceRows > 0)
    for (size_t i = size_t(n); i < alpha.size(); ++i) coded[i] = uint8_t(alpha[i] - alpha[i % n] + 128);
  const std::string packed = Packed(std::string(coded.begin(), coded.end()));
  return ZimgHeader(picture.Width, picture.Height, 2, "ZIMG", referenceRows, int32_t(jpeg.size()),
                    int32_t(packed.size())) +
         jpeg + packed;
}

ZCaught LoadZimg(ZBitmap& bitmap, const std::string& bytes) {
  return CatchZ([&] { bitmap.LoadZIMG(bytes.data(), int(bytes.size())); });
}

const ZCaught NoException{"(no exception)", -1};

TEST(ZBitmapZimgTest, Type0UnpacksBlueGreenRedAlphaPixels) {
  const std::string zimg = ZimgHeader(2, 2, 0) + Packed(Bytes({3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 0, 0, 255, 0}));
  const std::string copy = zimg;
  ZBitmap bitmap;
  EXPECT_EQ(LoadZimg(bitmap, zimg), NoException);
  EXPECT_EQ(Words(bitmap), (std::vector<uint32_t>{0x01020304, 0x05060708, 0x090A0B0C, 0xFF000000}));
  EXPECT_EQ(zimg, copy);  // read in place, never written

  // From a stream: the reader stops after the image.
  ZTestSource source(zimg + "tail");
  ZBitmap second;
  second.LoadZIMG(source);
  EXPECT_EQ(Words(second), Words(bitmap));

  // An empty image reads no pixel data.
  for (auto size : {std::pair(0, 7), std::pair(7, 0)}) {
    ZBitmap empty;
    EXPECT_EQ(LoadZimg(empty, ZimgHeader(size.first, size.second, 0)), NoException);
    EXPECT_EQ(empty.GetPixels(), nullptr);
    EXPECT_EQ(empty.GetWidth() * empty.GetHeight(), 0);
  }

  // The widest image the header allows.
  ZBitmap wide;
  EXPECT_EQ(LoadZimg(wide, ZimgHeader(262144, 1, 0) + Packed(std::string(262144 * 4, '\x40'))), NoException);
  EXPECT_EQ(wide.GetWidth(), 262144);
}

TEST(ZBitmapZimgTest, JpegTypes) {
  const ZJpegImage picture = ZJpegPattern(32, 320, false);  // a strip of 10 frames of 32 x 32
  const std::string jpeg = ZWriteJpeg(picture);
  const std::vector<uint32_t> colours = ZDecodeJpegWords(jpeg);

  ZBitmap type1;
  EXPECT_EQ(LoadZimg(type1, ZimgHeader(32, 320, 1) + jpeg), NoException);
  EXPECT_EQ(Words(type1), colours);

  std::vector<uint8_t> alpha(32 * 320);
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i * 7 + i / 32);
  for (int reference : {0, 32, 320, 400}) {
    SCOPED_TRACE(reference);
    ZBitmap bitmap;
    EXPECT_EQ(LoadZimg(bitmap, Type2(picture, alpha, reference)), NoException);
    std::vector<uint32_t> expected = colours;
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = (expected[i] & ~0xFFu) | alpha[i];
    // Reference rows at or beyond the height: no difference coding.
    if (reference >= 320) {
      for (size_t i = 0; i < expected.size(); ++i) expected[i] = (colours[i] & ~0xFFu) | alpha[i];
    }
    EXPECT_EQ(Words(bitmap), expected);
  }

  // The header alone sizes a bitmap without pixels; the full read fills them.
  const std::string file = Type2(picture, alpha, 32);
  ZBitmap lazy;
  ZTestSource header(file);
  lazy.LoadZIMGSize(header);
  EXPECT_EQ(lazy.Size, ZVector2DT<int>(32, 320));
  EXPECT_EQ(lazy.GetPixels(), nullptr);
  EXPECT_EQ(header.Position, 36);
  EXPECT_EQ(LoadZimg(lazy, file), NoException);
  EXPECT_EQ(Words(lazy)[40 * 32 + 5] & 0xFF, alpha[40 * 32 + 5]);

  // Damage: a picture of another size than the header's, a cut alpha plane.
  const ZCaught corrupt{"ZIMG file is corrupt.", 0};
  std::string otherSize = file;
  otherSize[8] = char(100);  // height 100 while the JPEG has 320 rows
  ZBitmap bad;
  EXPECT_EQ(LoadZimg(bad, otherSize), corrupt);
  EXPECT_NE(LoadZimg(bad, file.substr(0, file.size() - 10)), NoException);
  EXPECT_EQ(LoadZimg(bad, ZimgHeader(32, 320, 1) + "no JPEG here").Message.rfind("Error loading JPEG file - ", 0), 0u);
}

TEST(ZBitmapZimgTest, DamagedImagesThrow) {
  const std::string pixels = Packed(std::string(4 * 4 * 4, '\x11'));
  std::string damaged = ZimgHeader(4, 4, 0) + pixels;
  damaged[36 + 4] ^= 0x5A;
  const ZCaught corrupt{"ZIMG file is corrupt.", 0};
  const ZCaught& shortRead = ZShortRead;
  const ZDamageCase cases[] = {
      {"short header", ZimgHeader(4, 4, 0).substr(0, 35), shortRead},
      {"magic", ZimgHeader(4, 4, 0, "ZIMH") + pixels, corrupt},
      {"width too large", ZimgHeader(262145, 1, 0), corrupt},
      {"negative height", ZimgHeader(4, -1, 0), corrupt},
      {"too many pixels", ZimgHeader(262144, 262144, 0) + pixels, {"Image is too large.", 0}},
      {"type 3", ZimgHeader(4, 4, 3) + pixels, {"Unknown ZIMG file type. Please update the software.", 0}},
      {"type -1", ZimgHeader(4, 4, -1) + pixels, {"Unknown ZIMG file type. Please update the software.", 0}},
      {"too few pixels", ZimgHeader(4, 5, 0) + pixels, shortRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZBitmap bitmap;
    EXPECT_EQ(LoadZimg(bitmap, c.Bytes), c.Error);
  }

  // Damaged or cut packed data: the zlib stream's errors.
  for (const std::string& bytes : {damaged, ZimgHeader(4, 4, 0) + pixels.substr(0, pixels.size() / 2)}) {
    ZBitmap bitmap;
    const ZCaught caught = LoadZimg(bitmap, bytes);
    EXPECT_NE(caught, NoException);
    EXPECT_FALSE(caught.Message.empty());
  }
}

}  // namespace

}  // namespace ZBitmapZIMGTests
