#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/ZBitmap.h"
#include "support/ZBitmapTest.h"
#include "support/ZJpegTest.h"
#include "support/ZStreamTest.h"

namespace {

TEST(ZBitmapJpegTest, DecodesAsLibjpegDoes) {
  ZJpegImage baseline = ZJpegPattern(37, 29, false);
  ZJpegImage progressive = baseline;
  progressive.Progressive = true;
  ZJpegImage full = baseline;
  full.SamplingH = full.SamplingV = 1;
  const struct {
    const char* Name;
    ZJpegImage Image;
  } cases[] = {
      {"baseline 4:2:0", baseline},
      {"progressive", progressive},
      {"4:4:4", full},
      {"grey", ZJpegPattern(16, 9, true)},
      {"one pixel", ZJpegPattern(1, 1, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = ZWriteJpeg(c.Image);
    // Small reads too: the source refills its buffer many times.
    for (int64 maxRead : {int64(INT64_MAX), int64(7)}) {
      ZTestSource source(file, maxRead);
      ZBitmap bitmap;
      bitmap.LoadJPG(source);
      EXPECT_EQ(bitmap.Size, ZVector2DT<int>(c.Image.Width, c.Image.Height));
      EXPECT_FALSE(bitmap.IsPalletized());
      EXPECT_EQ(Words(bitmap), ZDecodeJpegWords(file));
    }
  }
}

TEST(ZBitmapJpegTest, DamagedAndCutFiles) {
  const std::string file = ZWriteJpeg(ZJpegPattern(64, 64, false));

  // Cut in the middle: the lines before the cut decode, the rest comes from
  // the supplied end marker.
  ZBitmap cut;
  ZTestSource half(file.substr(0, file.size() * 2 / 3));
  cut.LoadJPG(half);
  EXPECT_EQ(cut.Size, ZVector2DT<int>(64, 64));
  EXPECT_EQ(Words(cut)[0], ZDecodeJpegWords(file)[0]);

  const struct {
    const char* Name;
    std::string Bytes;
    const char* Start;
  } cases[] = {
      {"empty", "", "Error loading JPEG file - Empty input file"},
      {"not a JPEG", "GIF89a and so on", "Error loading JPEG file - Not a JPEG file"},
      {"header only", file.substr(0, 20), "Error loading JPEG file - "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZTestSource source(c.Bytes);
    ZBitmap bitmap;
    const ZCaught caught = CatchZ([&] { bitmap.LoadJPG(source); });
    EXPECT_EQ(caught.Message.rfind(c.Start, 0), 0u) << caught.Message;
    EXPECT_EQ(caught.Code, 0);
  }

  // A stream that fails passes its own exception on.
  struct Failing : ZTestSource {
    using ZTestSource::ZTestSource;
    int64 Read(void* data, int64 count) override {
      if (Position > 100) throw ZException("", "Disk gone.", ZException::CodeReadWrite);
      return ZTestSource::Read(data, std::min<int64>(count, 50));
    }
  } failing(file);
  ZBitmap bitmap;
  EXPECT_EQ(CatchZ([&] { bitmap.LoadJPG(failing); }), (ZCaught{"Disk gone.", ZException::CodeReadWrite}));

  // A header asking for more pixels than a bitmap holds is refused before
  // anything is decoded.
  std::string huge = file;
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = char(0xFD);  // height 65000
  huge[sof + 6] = char(0xE8);
  huge[sof + 7] = char(0xFD);  // width 65000
  huge[sof + 8] = char(0xE8);
  ZTestSource big(huge);
  EXPECT_EQ(CatchZ([&] { bitmap.LoadJPG(big); }), (ZCaught{"Image is too large.", 0}));
}

}  // namespace
