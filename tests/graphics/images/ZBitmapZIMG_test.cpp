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

// --- ZIMG ---------------------------------------------------------------------------

std::string ZimgHeader(int32_t width, int32_t height, int32_t type, const char* magic = "ZIMG") {
  return std::string(magic, 4) + Le32(width) + Le32(height) + Le32(0) + Le32(type) + Le32(0) + Le32(0) +
         Le32(0) + Le32(0);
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

TEST(ZBitmapZimgTest, DamagedImagesThrow) {
  const std::string pixels = Packed(std::string(4 * 4 * 4, '\x11'));
  std::string damaged = ZimgHeader(4, 4, 0) + pixels;
  damaged[36 + 4] ^= 0x5A;
  const ZCaught corrupt{"ZIMG file is corrupt.", 0};
  const ZCaught shortRead{"Could not read the required data from stream.", 256};
  const struct {
    const char* Name;
    std::string Bytes;
    ZCaught Error;
  } cases[] = {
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
