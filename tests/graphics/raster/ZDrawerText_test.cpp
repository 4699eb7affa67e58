#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "data/ZFileStream.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/raster/ZBitmapText.h"
#include "support/ZFontTest.h"
#include "support/ZTextScenes.h"

namespace ZDrawerTextTests {
namespace {

using R = ZRectT<int>;

ZBitmap Noise(int w, int h, uint32 seed) {
  ZBitmap b({w, h});
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.At(x, y) = ZColor::FromWord(random());
  return b;
}

// The rectangle of pixels that differ between two bitmaps of one size.
R Changed(const ZBitmap& a, const ZBitmap& b) {
  R r(1 << 20, 1 << 20, -1, -1);
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (!(a.At(x, y) == b.At(x, y))) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x);
        r.bottom = std::max(r.bottom, y);
      }
  return r;
}

bool SamePixels(const ZBitmap& a, const ZBitmap& b) { return Changed(a, b).IsEmpty(); }

// Letters 5 pixels, blanks 3, baseline 8 below the line top; 'a' has a 7 x 9
// mask of varied coverage that lands at (5, 3) from a pen at (0, 0).
class ZDrawerTextTest : public ::testing::Test {
protected:
  void SetUp() override {
    F.SetMask('a', 7, 9, 5, 5);
    for (int i = 0; i < 63; ++i) F.Glyph('a').Mask->GetCoverage()[i] = uint8(i * 4 + 3);
  }
  ZSyntheticFont F;
  const ZColor Colour{200, 80, 30, 180};
};

TEST_F(ZDrawerTextTest, AGlyphIsBlittedWhereTheLayoutPlacesIt) {
  ZBitmap target = Noise(24, 16, 1);
  const ZBitmap before(target);
  ZDrawerToZBitmap(&target).AlignedTextOutCore(F.Font, R(0, 0, 23, 15), "a", 0, ZColor(1, 2, 3, 255), ZColorOp::Copy);
  EXPECT_EQ(Changed(before, target), R(5, 3, 11, 11));

  // Blanks advance the pen and draw nothing: the second 'a' starts 8 on.
  target = before;
  ZDrawerToZBitmap(&target).AlignedTextOutCore(F.Font, R(0, 0, 23, 15), "a a", 0, ZColor(1, 2, 3, 255),
                                               ZColorOp::Copy);
  EXPECT_EQ(Changed(before, target), R(5, 3, 19, 11));
}

TEST_F(ZDrawerTextTest, EveryOperatorDrawsAsItsMaskBlit) {
  for (int op = 1; op <= 26; ++op) {
    ZBitmap text = Noise(24, 16, uint32(op)), blit(text);
    ZDrawerToZBitmap(&text).AlignedTextOutCore(F.Font, R(0, 0, 23, 15), "a", 0, Colour, ZColorOp::Enum(op));
    ZDrawerToZBitmap(&blit).AlphaMask(R(5, 3, 11, 11), *F.Glyph('a').Mask, ZVector2DT<int>(0, 0), Colour,
                                      ZColorOp::Enum(op));
    EXPECT_TRUE(SamePixels(text, blit)) << ZColorOp::Names[op];
  }
  // The family head does the same for one operator type.
  ZBitmap head = Noise(24, 16, 40), blit(head);
  head.AlignedTextOut(R(0, 0, 23, 15), "a", F.Font, 0, ZColorOp::CopyOp{Colour});
  blit.AlphaMask(R(5, 3, 11, 11), *F.Glyph('a').Mask, ZVector2DT<int>(0, 0), ZColorOp::CopyOp{Colour}, 0);
  EXPECT_TRUE(SamePixels(head, blit));
}

TEST_F(ZDrawerTextTest, NothingForNoneEmptyTextOrNoProcessor) {
  ZBitmap target = Noise(24, 16, 2);
  const ZBitmap before(target);
  ZDrawerToZBitmap drawer(&target);
  ZFont none;
  drawer.AlignedTextOutCore(F.Font, R(0, 0, 23, 15), "aaa", 0, Colour, ZColorOp::None);
  drawer.AlignedTextOutCore(F.Font, R(0, 0, 23, 15), "aaa", 0, Colour, ZColorOp::Enum(27));
  drawer.AlignedTextOutCore(F.Font, R(0, 0, 23, 15), "aaa", 0, Colour, ZColorOp::Enum(-1));
  drawer.AlignedTextOutCore(F.Font, R(0, 0, 23, 15), "", 0, Colour, ZColorOp::AlphaBlend);
  drawer.AlignedTextOutCore(none, R(0, 0, 23, 15), "aaa", 0, Colour, ZColorOp::AlphaBlend);
  target.AlignedTextOut(R(0, 0, 23, 15), "aaa", none, 0, ZColorOp::AlphaBlendOp{Colour});
  ZDrawerToZBitmap().AlignedTextOutCore(F.Font, R(0, 0, 23, 15), "aaa", 0, Colour, ZColorOp::AlphaBlend);
  EXPECT_TRUE(SamePixels(before, target));
}

TEST_F(ZDrawerTextTest, TheRectangleIsNoClipButTheClipRectangleIs) {
  ZBitmap target = Noise(24, 16, 3);
  const ZBitmap before(target);
  // Single line in a rectangle of 3 x 3: the glyph is drawn whole.
  ZDrawerToZBitmap(&target).AlignedTextOutCore(F.Font, R(0, 0, 2, 2), "a", 16, Colour, ZColorOp::Copy);
  EXPECT_EQ(Changed(before, target), R(5, 3, 11, 11));
  target = before;
  target.SetClipRect(R(0, 0, 8, 5));
  ZDrawerToZBitmap(&target).AlignedTextOutCore(F.Font, R(0, 0, 23, 15), "a", 0, Colour, ZColorOp::Copy);
  EXPECT_EQ(Changed(before, target), R(5, 3, 8, 5));
}

// --- Golden renderings ----------------------------------------------------------------------

class ZDrawerTextGoldenTest : public ::testing::Test {
protected:
  void SetUp() override { ZFont::Init(); }
  void TearDown() override { ZFont::Close(); }
};

TEST_F(ZDrawerTextGoldenTest, ParagraphsMatchTheStoredPictures) {
  for (const ZTextScene& scene : ZTextScenes()) {
    ZBitmap drawn, stored;
    ZRenderTextScene(scene, drawn);
    const std::string path = std::string(VANDRELL_TESTS_DIR) + "/data/fixtures/text/" + scene.Name + ".png";
    stored.LoadPNG(ZStringT<60>(path.c_str()));
    stored.MakeNonpalletized();
    ASSERT_EQ(stored.GetWidth(), drawn.GetWidth()) << scene.Name;
    ASSERT_EQ(stored.GetHeight(), drawn.GetHeight()) << scene.Name;
    int worst = 0, inked = 0;
    for (int y = 0; y < drawn.GetHeight(); ++y)
      for (int x = 0; x < drawn.GetWidth(); ++x) {
        const ZColor a = drawn.At(x, y), b = stored.At(x, y);
        worst = std::max({worst, std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B),
                          std::abs(a.A - b.A)});
        inked += !(a == scene.Background);
      }
    EXPECT_LE(worst, 2) << scene.Name;
    // Each of the four panels holds two lines of text.
    EXPECT_GT(inked, 1500) << scene.Name;
  }
}

// The columns of a left-aligned single line that hold ink (coverage of a
// white-on-black rendering above a quarter).
std::vector<bool> InkColumns(ZFont& font, const ZStringT<60>& text) {
  ZBitmap b({200, 60});
  b.Fill(ZColor(0, 0, 0, 255));
  ZDrawerToZBitmap(&b).AlignedTextOutCore(font, R(0, 0, 199, 59), text, 16, ZColor(255, 255, 255, 255),
                                          ZColorOp::AlphaBlend);
  std::vector<bool> ink(200);
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 60; ++y) ink[size_t(x)] = ink[size_t(x)] || b.At(x, y).R > 64;
  return ink;
}

// The empty columns between the last ink of prefix and the next ink of text.
int GapAfter(ZFont& font, const ZStringT<60>& prefix, const ZStringT<60>& text) {
  const std::vector<bool> before = InkColumns(font, prefix), all = InkColumns(font, text);
  int last = -1;
  for (int x = 0; x < 200; ++x)
    if (before[size_t(x)]) last = x;
  int next = last + 1;
  while (next < 200 && !all[size_t(next)]) ++next;
  return next - last - 1;
}

// A level reading in the editor's value font (Roboto at the character
// sizes of 100, 150 and 200 %): the word space between the number and its
// unit stays clearly wider than the gaps between the digits. At 10 pixels
// the hinter rounds the space (2.48 pixels) down to 2 while it widens the
// digits to 6, which left "0.00 dB" reading as "0.00dB".
TEST_F(ZDrawerTextGoldenTest, AWordSpaceStaysWiderThanTheGapsInANumber) {
  for (const double size : {10.0, 15.0, 20.0}) {
    ZFileStream file(ZStringT<60>(ZFontTestFiles::Roboto("Regular").c_str()), ZFileStream::ModeRead);
    ZFont font;
    font.LoadFile(file, 0, 0, size, 0);
    const int digits = GapAfter(font, "0.0", "0.00");
    const int word = GapAfter(font, "0.00", "0.00 dB");
    EXPECT_GE(word, 3) << size;
    EXPECT_GE(word, digits + 2) << size << " (digits " << digits << ")";
  }
}

}  // namespace
}  // namespace ZDrawerTextTests
