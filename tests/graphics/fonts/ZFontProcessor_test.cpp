#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>
#include <string>
#include <thread>

#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "data/ZMemoryStream.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZFont.h"
#include "support/ZFontTest.h"

namespace ZFontProcessorTests {
namespace {

std::string Narrow(const ZStringT<60>& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += char(s[i]);
  return out;
}

// The message and code a call throws, or "none".
template <class F>
std::string Thrown(F&& f) {
  try {
    f();
  } catch (const ZException& e) {
    return Narrow(e.GetMessage()) + " (" + std::to_string(e.GetCode()) + ")";
  }
  return "none";
}

// A memory stream holding bytes, at its start.
void FillStream(ZMemoryStream& stream, const std::string& bytes) {
  stream.Write(bytes.data(), int64(bytes.size()));
  stream.Seek(0, ZStream::SeekOrigin::Begin);
}

ZFontStyle Style(const char* family, char bold, char italic, char accept, double height) {
  ZFontStyle s;
  s.Family = family;
  s.Bold = bold;
  s.Italic = italic;
  s.AcceptOtherStyle = accept;
  s.Height = height;
  return s;
}

class ZFontProcessorTest : public ZFontFolderTest {
protected:
  void SetUp() override {
    ZFontFolderTest::SetUp();
    AddStandardFonts();
  }
};

TEST_F(ZFontProcessorTest, LoadsFromFileStreamAndPath) {
  ZFontProcessor p;
  p.Load(ZStringT<60>(ZFontTestFiles::Roboto("Regular").c_str()));
  EXPECT_EQ(Narrow(p.Face), "Roboto");
  EXPECT_EQ(Narrow(p.Path), ZFontTestFiles::Roboto("Regular"));
  EXPECT_EQ(p.LineHeight, 0);
  EXPECT_GT(p.FontData.GetSize(), 1000);

  ZMemoryStream stream;
  FillStream(stream, ZTempFolder::Get(ZFontTestFiles::DejaVuSans()));
  ZFontProcessor q;
  q.Load(stream);
  EXPECT_EQ(Narrow(q.Face), "DejaVu Sans Book");
  EXPECT_TRUE(q.Path.IsEmpty());
}

TEST_F(ZFontProcessorTest, RefusedFilesThrowAndKeepNothing) {
  ZFontProcessor p;
  ZMemoryStream garbage;
  FillStream(garbage, std::string(300, 'x'));
  EXPECT_EQ(Thrown([&] { p.Load(garbage); }), "Invalid file contents. Unknown font file format. (256)");
  EXPECT_EQ(p.FontData.GetSize(), 0);
  EXPECT_EQ(p.FTFace, nullptr);
  ZMemoryStream empty;
  EXPECT_EQ(Thrown([&] { p.Load(empty); }).substr(0, 22), "Invalid file contents.");
  // A damaged table directory: FreeType knows the format but not the file.
  std::string damaged = ZTempFolder::Get(ZFontTestFiles::Roboto("Regular")).substr(0, 200);
  ZMemoryStream truncated;
  FillStream(truncated, damaged);
  EXPECT_EQ(Thrown([&] { p.Load(truncated); }).substr(0, 22), "Invalid file contents.");
  EXPECT_EQ(Thrown([&] { p.Load(ZStringT<60>((Temp / "missing.ttf").c_str())); }).back(), ')');

  // A font loaded from such data is left without a processor.
  ZFont font;
  garbage.Seek(0, ZStream::SeekOrigin::Begin);
  EXPECT_NE(Thrown([&] { font.LoadFile(garbage, 0, 0, 12, 0); }), "none");
  EXPECT_EQ(font.Processor, nullptr);
}

TEST_F(ZFontProcessorTest, SizesAndTheirFallBack) {
  ZFontProcessor p;
  p.Load(ZStringT<60>(ZFontTestFiles::Roboto("Regular").c_str()));
  // A negative height sets pixel sizes, the width following the height.
  p.SetSize(-12, 0);
  EXPECT_EQ(p.FTFace->size->metrics.y_ppem, 12);
  EXPECT_EQ(p.FTFace->size->metrics.x_ppem, 12);
  EXPECT_EQ(p.Height, -12);
  EXPECT_GE(p.LineHeight, p.Ascender + p.Descender);
  EXPECT_GT(p.Ascender, 8);
  EXPECT_GT(p.Descender, 1);
  p.SetSize(-12, -20);
  EXPECT_EQ(p.FTFace->size->metrics.x_ppem, 20);
  EXPECT_EQ(p.FTFace->size->metrics.y_ppem, 12);
  // A pixel size of the other sign counts as 0: that dimension follows.
  p.SetSize(-12, 20);
  EXPECT_EQ(p.FTFace->size->metrics.x_ppem, 12);
  p.SetSize(12, -20);
  EXPECT_EQ(p.FTFace->size->metrics.y_ppem, 20);
  // 70000 pixels per em are beyond FreeType; 90 % of it is not.
  p.SetSize(70000, 0);
  EXPECT_EQ(p.Height, 70000 * double(0.9f));
  EXPECT_EQ(p.FTFace->size->metrics.y_ppem, 63000);
  // Sizes that are not finite or leave the 26.6 range are refused at once.
  for (double bad : {std::numeric_limits<double>::infinity(), std::nan(""), 1e12, -1e12})
    EXPECT_EQ(Thrown([&] { p.SetSize(bad, 0); }), "Unable to accept required font size. (0)") << bad;
  EXPECT_EQ(Thrown([&] { p.SetSize(12, std::nan("")); }), "Unable to accept required font size. (0)");
}

TEST_F(ZFontProcessorTest, GlyphCache) {
  ZFontProcessor p;
  p.Load(ZStringT<60>(ZFontTestFiles::Roboto("Regular").c_str()));
  p.SetSize(-20, 0);
  ZFontCharacter* a = p.GetCharacter('A');
  EXPECT_EQ(a, &p.Characters[int('A')]);
  EXPECT_EQ(p.GetCharacter('A'), a);
  EXPECT_TRUE(a->Loaded);
  EXPECT_NE(a->GlyphIndex, 0);
  ASSERT_NE(a->Mask, nullptr);
  EXPECT_GT(a->AdvanceX, 10 * 64);
  EXPECT_GT(a->Top, 10);
  EXPECT_EQ(a->AdvanceY, 0);
  // A blank has an advance but no pixels.
  EXPECT_EQ(p.GetCharacter(' ')->Mask, nullptr);
  EXPECT_GT(p.GetCharacter(' ')->AdvanceX, 0);
  // Code 256 comes from the map, not from the record of code 0.
  ZFontCharacter* amacron = p.GetCharacter(0x100);
  EXPECT_NE(amacron, &p.Characters[0]);
  EXPECT_EQ(p.CharacterMap.GetCount(), 1);
  EXPECT_EQ(p.GetCharacter(0x100), amacron);
  EXPECT_NE(amacron->Mask, nullptr);
  EXPECT_FALSE(p.Characters[0].Loaded);
  // A code the face does not map keeps no glyph, mask or advance.
  ZFontCharacter* none = p.GetCharacter(0xE000);
  EXPECT_EQ(none->GlyphIndex, 0);
  EXPECT_EQ(none->Mask, nullptr);
  EXPECT_EQ(none->AdvanceX, 0);
}

// The hinter rounds every advance to whole pixels; a blank, with no edges
// to fit, went to the nearest one and so lost up to half a pixel of its
// design width while the glyphs around it grew. A blank now takes its
// design width rounded up, under the face's transform (synthesised bold
// widens it too); glyphs with pixels keep the hinter's advance.
TEST_F(ZFontProcessorTest, BlanksKeepTheirDesignWidthGlyphsTheHintersAdvance) {
  struct Case {
    std::string File;
    char Bold;
  };
  const Case cases[] = {{ZFontTestFiles::Roboto("Regular"), 0},
                        {ZFontTestFiles::DejaVuSans(), 0},
                        {ZFontTestFiles::Roboto("Regular"), 1}};
  for (const Case& c : cases)
    for (double size = 6; size <= 30; size += 1) {
      ZFontProcessor p;
      p.Load(ZStringT<60>(c.File.c_str()));
      p.SynthesizeStyles(c.Bold, 0);
      p.SetSize(size, 0);
      const int space = p.GetCharacter(' ')->AdvanceX, digit = p.GetCharacter('0')->AdvanceX;
      const FT_UInt spaceIndex = FT_Get_Char_Index(p.FTFace, ' '), digitIndex = FT_Get_Char_Index(p.FTFace, '0');
      ASSERT_EQ(FT_Load_Glyph(p.FTFace, spaceIndex, FT_LOAD_NO_HINTING), 0);
      const long design = p.FTFace->glyph->advance.x;
      ASSERT_EQ(FT_Load_Glyph(p.FTFace, digitIndex, FT_LOAD_FORCE_AUTOHINT), 0);
      const long hinted = p.FTFace->glyph->advance.x;
      const std::string where = c.File + (c.Bold ? " bold " : " ") + std::to_string(size);
      // The pixels the layout takes (a transformed advance has a fraction).
      const int pixels = space / 64 * 64;
      EXPECT_GE(pixels, design) << where;
      EXPECT_LT(pixels, design + 64) << where;
      EXPECT_EQ(digit, hinted) << where;
    }
}

TEST_F(ZFontProcessorTest, GlyphsOfOneProcessorComeFromSeveralThreads) {
  ZFontProcessor p;
  p.Load(ZStringT<60>(ZFontTestFiles::Roboto("Regular").c_str()));
  p.SetSize(-12, 0);
  std::vector<ZFontCharacter*> seen[2];
  auto fetch = [&p](std::vector<ZFontCharacter*>& out) {
    for (int round = 0; round < 2; ++round)
      for (int code = 0; code < 400; ++code) out.push_back(p.GetCharacter(ZChar(code)));
  };
  std::thread other(fetch, std::ref(seen[1]));
  fetch(seen[0]);
  other.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(p.CharacterMap.GetCount(), 144);
}

TEST(ZFontProcessorMaskTest, BitmapsWithOwnPitchAndOneBitPixels) {
  // Rows of three grey pixels with a pitch of 4, downward and upward.
  unsigned char grey[] = {1, 2, 3, 99, 4, 5, 6, 99};
  FT_Bitmap b{};
  b.rows = 2;
  b.width = 3;
  b.pitch = 4;
  b.buffer = grey;
  b.pixel_mode = FT_PIXEL_MODE_GRAY;
  std::unique_ptr<ZAlphaMask> down(ZFontProcessor::MaskFromBitmap(b));
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(std::vector<int>(down->GetCoverage(), down->GetCoverage() + 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  b.pitch = -4;  // the bottom row comes first in memory
  std::unique_ptr<ZAlphaMask> up(ZFontProcessor::MaskFromBitmap(b));
  EXPECT_EQ(std::vector<int>(up->GetCoverage(), up->GetCoverage() + 6), (std::vector<int>{4, 5, 6, 1, 2, 3}));

  unsigned char mono[] = {0xA0, 0x80, 0x01, 0x00};  // 10 pixels wide, 2 rows
  b.width = 10;
  b.pitch = 2;
  b.buffer = mono;
  b.pixel_mode = FT_PIXEL_MODE_MONO;
  std::unique_ptr<ZAlphaMask> bits(ZFontProcessor::MaskFromBitmap(b));
  EXPECT_EQ(std::vector<int>(bits->GetCoverage(), bits->GetCoverage() + 20),
            (std::vector<int>{255, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0}));

  for (FT_Pixel_Mode mode : {FT_PIXEL_MODE_LCD, FT_PIXEL_MODE_BGRA, FT_PIXEL_MODE_GRAY2, FT_PIXEL_MODE_NONE}) {
    b.pixel_mode = mode;
    EXPECT_EQ(ZFontProcessor::MaskFromBitmap(b), nullptr) << int(mode);
  }
  b.pixel_mode = FT_PIXEL_MODE_GRAY;
  b.rows = 0;
  EXPECT_EQ(ZFontProcessor::MaskFromBitmap(b), nullptr);
}

TEST_F(ZFontProcessorTest, SharedProcessorsAreCountedAndReleased) {
  auto& list = ZGlobalsInstance.FontProcessors;
  {
    ZFont a, b, other;
    a.Load(Style("Roboto", 0, 0, 0, -13));
    b.Load(Style("roboto", 0, 0, 0, -13));
    ASSERT_NE(a.Processor, nullptr);
    EXPECT_EQ(a.Processor, b.Processor);
    EXPECT_EQ(a.Processor->References.load(), 2);
    EXPECT_TRUE(a.Processor->Listed);
    other.Load(Style("Roboto", 0, 0, 0, -14));
    EXPECT_NE(other.Processor, a.Processor);
    EXPECT_EQ(list.GetCount(), 2);

    // The same request again keeps the processor.
    ZFontProcessor* kept = b.Processor;
    b.Load(Style("ROBOTO", 0, 0, 0, -13));
    EXPECT_EQ(b.Processor, kept);
    EXPECT_EQ(kept->References.load(), 2);

    a.Clear();
    EXPECT_EQ(a.Processor, nullptr);
    EXPECT_EQ(kept->References.load(), 1);
    EXPECT_NE(b.Processor->GetCharacter('x')->Mask, nullptr);
    b.Clear();
    EXPECT_EQ(list.GetCount(), 1);
  }
  EXPECT_EQ(list.GetCount(), 0);

  // The last Close deletes the processors still listed.
  ZFont font;
  font.Load(Style("Roboto", 1, 0, 0, -13));
  EXPECT_EQ(list.GetCount(), 1);
  font.Processor = nullptr;  // forgotten: the font system owns it
  ZFont::Close();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(ZFont::SystemFonts.GetCount(), 0);
  ZFont::Init();
}

// The transform FreeType holds for a processor's face.
FT_Matrix Transform(const ZFontProcessor& p) {
  FT_Matrix m;
  FT_Get_Transform(p.FTFace, &m, nullptr);
  return m;
}

TEST_F(ZFontProcessorTest, MissingStylesAreSynthesised) {
  struct Case {
    const char* Family;
    char Bold, Italic;
    FT_Fixed Xx, Xy;
    char ExpectBold, ExpectItalic;
  };
  const Case cases[] = {
      {"DejaVu Sans Book", 0, 1, 0x10000, 0x4000, 0, 1},
      {"DejaVu Sans Book", 1, 1, 0x14000, 0x4000, 1, 1},
      {"DejaVu Sans Book", 1, 0, 0x14000, 0, 1, 0},
      {"Roboto Thin", 0, 0, 0x10000, 0, 0, 0},
      {"Roboto", 1, 0, 0x10000, 0, 1, 0},  // the installed bold face
  };
  for (const Case& c : cases) {
    ZFont font;
    font.Load(Style(c.Family, c.Bold, c.Italic, 1, -12));
    ASSERT_NE(font.Processor, nullptr) << c.Family;
    const FT_Matrix m = Transform(*font.Processor);
    EXPECT_EQ(m.xx, c.Xx) << c.Family << int(c.Bold) << int(c.Italic);
    EXPECT_EQ(m.xy, c.Xy) << c.Family << int(c.Bold) << int(c.Italic);
    EXPECT_EQ(m.yx, 0);
    EXPECT_EQ(m.yy, 0x10000);
    EXPECT_EQ(font.Processor->Bold, c.ExpectBold);
    EXPECT_EQ(font.Processor->Italic, c.ExpectItalic);
  }
}

TEST_F(ZFontProcessorTest, FailedLoadsKeepOrDropTheProcessor) {
  ZFont font;
  font.Load(Style("Roboto", 0, 0, 0, -12));
  ZFontProcessor* before = font.Processor;
  // A failed look-up keeps the processor and remembers the style.
  EXPECT_EQ(Thrown([&] { font.Load(Style("Nowhere", 0, 0, 0, -12)); }),
            "Font Nowhere was not found in the system. (0)");
  EXPECT_EQ(font.Processor, before);
  EXPECT_EQ(Narrow(font.Style.Family), "Nowhere");
  // A failed size leaves the font without one.
  EXPECT_EQ(Thrown([&] { font.Load(Style("Roboto", 0, 0, 0, 1e12)); }),
            "Unable to accept required font size. (0)");
  EXPECT_EQ(font.Processor, nullptr);
  EXPECT_EQ(ZGlobalsInstance.FontProcessors.GetCount(), 0);

  // A private face from file data is deleted by its font.
  ZMemoryStream stream;
  FillStream(stream, ZTempFolder::Get(ZFontTestFiles::Roboto("Regular")));
  font.LoadFile(stream, 0, 1, -11, 0);
  ASSERT_NE(font.Processor, nullptr);
  EXPECT_FALSE(font.Processor->Listed);
  EXPECT_TRUE(font.Processor->Italic);
  EXPECT_EQ(Transform(*font.Processor).xy, 0x4000);
  EXPECT_EQ(ZGlobalsInstance.FontProcessors.GetCount(), 0);
}

}  // namespace
}  // namespace ZFontProcessorTests
