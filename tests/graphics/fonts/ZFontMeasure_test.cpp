#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZFont.h"
#include "support/ZFontTest.h"

namespace ZFontMeasureTests {
namespace {

using R = ZRectT<int>;

// Letters 5 pixels, blanks 3, lines 10.
class ZFontMeasureTest : public ::testing::Test {
protected:
  ZSyntheticFont F;
};

TEST_F(ZFontMeasureTest, LengthToFit) {
  struct Case {
    const char* Text;
    int Width;
    int Length, Used;      // backing up to a blank
    int LengthNWA, UsedNWA;  // not backing up
  };
  const Case cases[] = {
      {"hello world", 38, 6, 25, 8, 38},  // room for 'hello wo'
      {"helloworld", 15, 3, 15, 3, 15},   // no blank to back up to
      {"ab\ncd", 100, 3, 10, 2, 10},      // the newline ends the text
      {"a b", 100, 3, 13, 3, 13},         // fits whole, blanks and all
      {"", 100, 0, 0, 0, 0},
      {"ab", 4, 0, 0, 0, 0},
      {"a\x01"
       "b",
       7, 2, 5, 2, 5},  // control codes take no room; one is a break position
  };
  for (const Case& c : cases) {
    int used = -1, usedNWA = -1;
    EXPECT_EQ(F.Font.GetTextLengthToFit(ZStringT<60>(c.Text), c.Width, &used), c.Length) << c.Text;
    EXPECT_EQ(used, c.Used) << c.Text;
    EXPECT_EQ(F.Font.GetTextLengthToFitNWA(ZStringT<60>(c.Text), c.Width, &usedNWA), c.LengthNWA) << c.Text;
    EXPECT_EQ(usedNWA, c.UsedNWA) << c.Text;
  }
  EXPECT_EQ(F.Font.GetTextLengthToFit(ZStringT<60>("hello world"), 38, nullptr), 6);
}

TEST_F(ZFontMeasureTest, WidthAndSize) {
  EXPECT_EQ(F.Font.GetTextWidth(ZStringT<60>("ab c\x01")), 18);
  EXPECT_EQ(F.Font.GetTextSize(ZStringT<60>("ab\nabc")), ZVector2DT<int>(15, 20));
  F.Font.VerticalSpace = 2;
  EXPECT_EQ(F.Font.GetTextSize(ZStringT<60>("ab\nabc")), ZVector2DT<int>(15, 22));
  // Half a pixel of spacing is truncated away per character.
  F.Font.SpaceBetweenChars = 32;
  EXPECT_EQ(F.Font.GetTextWidth(ZStringT<60>("abc")), 15);
  F.Font.SpaceBetweenChars = 64;
  EXPECT_EQ(F.Font.GetTextWidth(ZStringT<60>("abc")), 18);
  ZFont none;
  EXPECT_EQ(none.GetTextWidth(ZStringT<60>("abc")), 0);
}

TEST_F(ZFontMeasureTest, UpperCaseModeMeasuresSmallLettersAsCapitals) {
  for (int c = 'A'; c <= 'Z'; ++c) F.Glyph(c).AdvanceX = 7 * 64;
  F.Glyph(0xC9).AdvanceX = 9 * 64;  // E acute
  F.Font.UpperCase = 1;
  EXPECT_EQ(F.Font.GetTextWidth(ZStringT<60>("abc")), 21);
  EXPECT_EQ(F.Font.GetTextWidth(ZStringT<60>("ABC")), 21);
  const ZChar accented[] = {0xE9, 0};  // e acute stays itself
  EXPECT_EQ(F.Font.GetTextWidth(ZStringT<60>(accented)), 5);
  EXPECT_EQ(F.Font.GetTextSize(ZStringT<60>("ab")).x, 14);
  F.Font.UpperCase = 0;
  EXPECT_EQ(F.Font.GetTextWidth(ZStringT<60>("abc")), 15);
}

// The one covered pixel of a mask, or (-1, -1).
ZVector2DT<int> CoveredPixel(const ZAlphaMask& m) {
  for (int y = 0; y < m.GetHeight(); ++y)
    for (int x = 0; x < m.GetWidth(); ++x)
      if (m.GetCoverage()[x + y * m.GetWidth()]) return {x, y};
  return {-1, -1};
}

TEST_F(ZFontMeasureTest, VerticalTextTurnsBothWays) {
  // 'a' is 5 x 10 with one covered pixel at its top-left corner.
  F.SetMask('a', 1, 1, 0, 8);
  ZAlphaMask left, right;
  F.Font.GetVerticalTextAlphaMask(ZStringT<60>("a"), left, 1);
  F.Font.GetVerticalTextAlphaMask(ZStringT<60>("a"), right, 0);
  EXPECT_EQ(ZVector2DT<int>(left.GetWidth(), left.GetHeight()), ZVector2DT<int>(10, 5));
  EXPECT_EQ(CoveredPixel(left), ZVector2DT<int>(0, 4));
  EXPECT_EQ(ZVector2DT<int>(right.GetWidth(), right.GetHeight()), ZVector2DT<int>(10, 5));
  EXPECT_EQ(CoveredPixel(right), ZVector2DT<int>(9, 0));
}

// --- Text into masks ------------------------------------------------------------------------

// The covered rectangle of a mask and the coverage values in it.
R CoveredRect(const ZAlphaMask& m) {
  R r(1 << 20, 1 << 20, -1, -1);
  for (int y = 0; y < m.GetHeight(); ++y)
    for (int x = 0; x < m.GetWidth(); ++x)
      if (m.GetCoverage()[x + y * m.GetWidth()]) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x);
        r.bottom = std::max(r.bottom, y);
      }
  return r;
}

TEST_F(ZFontMeasureTest, GlyphsAreAddedWhereTheLayoutPlacesThem) {
  // Pen at 0, baseline at 8: left 2 and top 7 place the glyph at (2, 1).
  F.SetMask('a', 4, 6, 2, 7);
  ZAlphaMask mask;
  mask.Create({20, 20});
  mask.AlignedTextOut(R(0, 0, 19, 19), ZStringT<60>("a"), F.Font, 0, ZAlphaOp::Add{255});
  EXPECT_EQ(CoveredRect(mask), R(2, 1, 5, 6));
  EXPECT_EQ(mask.GetCoverage()[2 + 1 * 20], 255);

  // The rectangle is no clip: the glyph reaches past it whole; the clip
  // rectangle cuts it.
  mask.Fill(0);
  mask.AlignedTextOut(R(0, 0, 3, 3), ZStringT<60>("a"), F.Font, 16, ZAlphaOp::Add{255});
  EXPECT_EQ(CoveredRect(mask), R(2, 1, 5, 6));
  mask.Fill(0);
  mask.SetClipRect(R(0, 0, 3, 3));
  mask.AlignedTextOut(R(0, 0, 19, 19), ZStringT<60>("a"), F.Font, 0, ZAlphaOp::Add{255});
  EXPECT_EQ(CoveredRect(mask), R(2, 1, 3, 3));
}

TEST_F(ZFontMeasureTest, OverlappingGlyphsAddAndSaturate) {
  // Letters one pixel apart, masks three wide: 2 of 3 columns overlap.
  ZSyntheticFont narrow(1, 1);
  narrow.SetMask('a', 3, 1, 0, 8, 200);
  ZAlphaMask mask;
  mask.Create({6, 1});
  mask.AlignedTextOut(R(0, 0, 5, 0), ZStringT<60>("aa"), narrow.Font, 16, ZAlphaOp::Add{255});
  const std::vector<int> expected{200, 255, 255, 200, 0, 0};
  EXPECT_EQ(std::vector<int>(mask.GetCoverage(), mask.GetCoverage() + 6), expected);
  // Half the amount adds half the coverage.
  mask.Fill(0);
  mask.AlignedTextOut(R(0, 0, 5, 0), ZStringT<60>("a"), narrow.Font, 16, ZAlphaOp::Add{127});
  EXPECT_EQ(mask.GetCoverage()[0], 100);
}

TEST_F(ZFontMeasureTest, NothingWithoutProcessorOrText) {
  F.SetMask('a', 4, 6, 2, 7);
  ZAlphaMask mask;
  mask.Create({8, 8});
  mask.Fill(7);
  ZFont none;
  mask.AlignedTextOut(R(0, 0, 7, 7), ZStringT<60>("aaa"), none, 0, ZAlphaOp::Add{255});
  mask.AlignedTextOut(R(0, 0, 7, 7), ZStringT<60>(""), F.Font, 0, ZAlphaOp::Add{255});
  mask.AlignedTextOut(R(0, 0, 7, 7), ZStringT<60>("   "), F.Font, 0, ZAlphaOp::Add{255});
  EXPECT_EQ(CoveredRect(mask), R(0, 0, 7, 7));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(mask.GetCoverage()[i], 7);
}

}  // namespace
}  // namespace ZFontMeasureTests
