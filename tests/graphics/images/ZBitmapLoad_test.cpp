#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ZPathFormat.h"
#include "graphics/ZBitmap.h"
#include "support/ZBitmapTest.h"
#include "support/ZJpegTest.h"
#include "support/ZPngTest.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

namespace {

// A sink that also flushes.
struct ZMemoryStreamSink : ZTestSink {
  void Flush() override {}
};

ZStringT<60> P(const std::string& path) { return ZPrivate::ZDecodeSystemText(path.c_str()); }

std::string Tga24(uint8_t r, uint8_t g, uint8_t b) {
  return Bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0x20, b, g, r});
}

TEST(ZBitmapLoadTest, ByExtensionWithTgaFallBack) {
  ZTempFolder temp;
  const std::string png = ZWriteRgbaPng(1, 1, {0x11223344});
  const std::string jpeg = ZWriteJpeg(ZJpegPattern(3, 2, false));
  const std::string zimg = std::string("ZIMG") + Le32(1) + Le32(1) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
                           Le32(0) + Packed(Bytes({3, 2, 1, 4}));
  ZTempFolder::Put(temp / "Picture.PNG", png);
  ZTempFolder::Put(temp / "photo.JPeg", jpeg);
  ZTempFolder::Put(temp / "a.zimg", zimg);
  ZTempFolder::Put(temp / "x.bmp", Tga24(9, 8, 7));
  ZTempFolder::Put(temp / "noext", Tga24(1, 1, 1));
  ZTempFolder::Put(temp / "fake.jpg", png);
  ZTempFolder::Put(temp / "tga.png", Tga24(5, 6, 7));

  const struct {
    const char* Name;
    std::vector<uint32_t> Pixels;
  } cases[] = {
      {"Picture.PNG", {0x11223344}},
      {"photo.JPeg", ZDecodeJpegWords(jpeg)},
      {"a.zimg", {0x01020304}},
      {"x.bmp", {0x090807FF}},
      {"noext", {0x010101FF}},
      {"tga.png", {0x050607FF}},  // not a PNG: TGA after all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZBitmap bitmap;
    bitmap.Load(P(temp / c.Name));
    EXPECT_EQ(Words(bitmap), c.Pixels);
  }

  for (const char* name : {"fake.jpg", "missing.png"}) {
    SCOPED_TRACE(name);
    ZBitmap bitmap;
    const ZStringT<60> path = P(temp / name);
    EXPECT_EQ(CatchZ([&] { bitmap.Load(path); }),
              (ZCaught{"Could not load image \"" + (temp / name) + "\".", 0}));
  }
}

TEST(ZBitmapLoadTest, SavePngReadsBack) {
  ZBitmap direct;
  FillWords(direct, 3, 2, {0x01020304, 0xFFFFFFFF, 0, 0x7F000080, 0x00FF00FF, 0x123456AB});
  ZPalette palette;
  for (int i = 0; i < 256; ++i) palette.Colors[i] = ZColor(uint8(i), uint8(255 - i), 7, 255);
  ZBitmap opaque;
  opaque.CreatePalletized({4, 1}, palette);
  for (int i = 0; i < 4; ++i) opaque.GetIndexes()[i] = uint8(60 * i);
  ZBitmap translucent;
  palette.Colors[2].A = 9;
  translucent.CreatePalletized({2, 2}, palette);
  translucent.GetIndexes()[3] = 2;

  const struct {
    const char* Name;
    ZBitmap* Bitmap;
    bool HasTRNS;
  } cases[] = {{"direct", &direct, false}, {"opaque palette", &opaque, false}, {"palette with alpha", &translucent, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZMemoryStreamSink sink;
    c.Bitmap->SavePNG(sink);
    const std::string file = sink.All();
    EXPECT_EQ(file.find("tRNS") != std::string::npos, c.HasTRNS);
    ZTestSource source(file);
    ZBitmap back;
    back.LoadPNG(source);
    EXPECT_EQ(back.IsPalletized(), c.Bitmap->IsPalletized());
    EXPECT_EQ(Words(back), Words(*c.Bitmap));
  }

  ZMemoryStreamSink sink;
  ZBitmap empty;
  EXPECT_EQ(CatchZ([&] { empty.SavePNG(sink); }), (ZCaught{"Empty image cannot be saved to PNG.", 0}));
  sink.Refuse = true;
  EXPECT_EQ(CatchZ([&] { direct.SavePNG(sink); }).Code, ZException::CodeReadWrite);

  ZTempFolder temp;
  direct.SavePNG(P(temp / "out.png"));
  ZBitmap fromFile;
  fromFile.LoadPNG(P(temp / "out.png"));
  EXPECT_EQ(Words(fromFile), Words(direct));
}

// Refused saves over an existing picture leave it byte for byte, and no
// temporary beside it.
TEST(ZBitmapPNG, RefusedSaveKeepsTheOldFile) {
  ZTempFolder temp;
  const std::string path = temp / "picture.png";
  ZBitmap old;
  old.Create(ZVector2DT<int>(3, 2));
  old.SavePNG(P(path));
  const std::string bytes = ZTempFolder::Get(path);
  ASSERT_FALSE(bytes.empty());
  ZBitmap empty, noWidth, noHeight;
  noWidth.Create(ZVector2DT<int>(0, 4));
  noHeight.Create(ZVector2DT<int>(4, 0));
  const struct {
    const char* Name;
    ZBitmap* Bitmap;
  } cases[] = {{"never created", &empty}, {"no width", &noWidth}, {"no height", &noHeight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CatchZ([&] { c.Bitmap->SavePNG(P(path)); }), (ZCaught{"Empty image cannot be saved to PNG.", 0}));
    EXPECT_EQ(ZTempFolder::Get(path), bytes);
    EXPECT_EQ(temp.Names(), std::vector<std::string>{"picture.png"});
  }
}

}  // namespace
