#include "graphics/fonts/ZRenderingDrawer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ZFontTest.h"

namespace ZRenderingDrawerTests {
namespace {

using R = ZRectT<int>;

// One handed-out item: its character and cell.
struct Placed {
  char Code;
  int Left, Top, Right, Bottom;
  bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << "'" << p.Code << "'(" << p.Left << "," << p.Top << "," << p.Right << "," << p.Bottom << ")";
}

// Every item a layout hands out; characters read back from the text by the
// order in which the source gives them.
std::vector<Placed> Layout(ZSyntheticFont& f, const std::string& text, R rect, int flags) {
  ZRenderingStringSource source(ZStringT<60>(text.c_str()), &f.Font);
  ZRenderingDrawer layout(rect, source, char(flags));
  std::vector<Placed> out;
  ZRenderingNextParams item;
  while (layout.GetNext(item))
    out.push_back({text[size_t(source.Position - 1)], item.Cell.left, item.Cell.top, item.Cell.right,
                   item.Cell.bottom});
  return out;
}

// Letters 5 pixels, blanks 3, lines 10.
class ZRenderingDrawerTest : public ::testing::Test {
protected:
  ZSyntheticFont F;
};

TEST_F(ZRenderingDrawerTest, EmptyTextHasNoLinesButOneInSingleLineMode) {
  for (int flags : {0, 16}) {
    ZRenderingStringSource source(ZStringT<60>(""), &F.Font);
    ZRenderingDrawer layout(R(0, 0, 99, 99), source, char(flags));
    EXPECT_EQ(layout.LineCount, flags ? 1 : 0);
    EXPECT_EQ(layout.TextWidth, 0);
    EXPECT_EQ(layout.TextHeight, 0);
    ZRenderingNextParams item;
    EXPECT_FALSE(layout.GetNext(item));
  }
}

TEST_F(ZRenderingDrawerTest, BreaksAfterTheBlankAndCutsLongWords) {
  // 'aaa b' is 23 pixels: the first line is 'aaa' without the blank.
  ZRenderingStringSource source(ZStringT<60>("aaa bbb"), &F.Font);
  ZRenderingDrawer layout(R(0, 0, 22, 99), source, 0);
  EXPECT_EQ(layout.LineCount, 2);
  EXPECT_EQ(layout.TextWidth, 15);
  EXPECT_EQ(layout.TextHeight, 20);
  EXPECT_EQ(layout.Items, 3);
  EXPECT_EQ(layout.Consumed, 4);
  EXPECT_EQ(layout.LineWidth, 15);
  EXPECT_EQ(Layout(F, "aaa bbb", R(0, 0, 22, 99), 0),
            (std::vector<Placed>{{'a', 0, 0, 4, 9},
                                 {'a', 5, 0, 9, 9},
                                 {'a', 10, 0, 14, 9},
                                 {'b', 0, 10, 4, 19},
                                 {'b', 5, 10, 9, 19},
                                 {'b', 10, 10, 14, 19}}));

  // A word wider than the rectangle is cut at the last letter that fits.
  const auto cut = Layout(F, "abcdef", R(0, 0, 21, 99), 0);
  ASSERT_EQ(cut.size(), 6u);
  EXPECT_EQ(cut[3], (Placed{'d', 15, 0, 19, 9}));
  EXPECT_EQ(cut[4], (Placed{'e', 0, 10, 4, 19}));
  // A first letter wider than the rectangle ends the layout.
  ZRenderingStringSource narrow(ZStringT<60>("ab"), &F.Font);
  EXPECT_EQ(ZRenderingDrawer(R(0, 0, 3, 99), narrow, 0).LineCount, 0);
  EXPECT_TRUE(Layout(F, "ab", R(0, 0, 3, 99), 0).empty());
}

TEST_F(ZRenderingDrawerTest, NewlinesMakeLinesButATrailingOneDoesNot) {
  ZRenderingStringSource trailing(ZStringT<60>("a\n"), &F.Font);
  EXPECT_EQ(ZRenderingDrawer(R(0, 0, 99, 99), trailing, 0).LineCount, 1);
  ZRenderingStringSource blankLine(ZStringT<60>("a\n\nb"), &F.Font);
  const ZRenderingDrawer layout(R(0, 0, 99, 99), blankLine, 0);
  EXPECT_EQ(layout.LineCount, 3);
  EXPECT_EQ(layout.TextHeight, 30);
  EXPECT_EQ(Layout(F, "a\n\nb", R(0, 0, 99, 99), 0),
            (std::vector<Placed>{{'a', 0, 0, 4, 9}, {'b', 0, 20, 4, 29}}));
}

TEST_F(ZRenderingDrawerTest, HorizontalAlignment) {
  struct Case {
    int Width, Flags, FirstLeft;
  };
  // 'aaa' is 15 pixels: centred by (free + 1) / 2 rounded down.
  const Case cases[] = {
      {18, 1, 2}, {19, 1, 2}, {20, 1, 3}, {14, 1 | 16, 0}, {12, 1 | 16, -1}, {20, 2, 5}, {20, 0, 0}, {20, 3, 0},
  };
  for (const Case& c : cases) {
    const auto placed = Layout(F, "aaa", R(10, 0, 10 + c.Width - 1, 99), c.Flags);
    ASSERT_EQ(placed.size(), 3u) << c.Width << " " << c.Flags;
    EXPECT_EQ(placed[0].Left, 10 + c.FirstLeft) << c.Width << " " << c.Flags;
  }
}

TEST_F(ZRenderingDrawerTest, JustifiedLinesStretchButNotTheLastOne) {
  // 'a b c' is 21 pixels of 26: five free pixels over five items.
  ZRenderingStringSource source(ZStringT<60>("a b c d"), &F.Font);
  const ZRenderingDrawer layout(R(0, 0, 25, 99), source, 3);
  EXPECT_EQ(layout.Consumed, 6);
  EXPECT_EQ(layout.Items, 5);
  EXPECT_EQ(layout.ItemExtra, 1);
  EXPECT_EQ(layout.BlankExtra, 0);
  EXPECT_EQ(Layout(F, "a b c d", R(0, 0, 25, 99), 3), (std::vector<Placed>{{'a', 0, 0, 4, 9},
                                                                            {' ', 6, 0, 8, 9},
                                                                            {'b', 10, 0, 14, 9},
                                                                            {' ', 16, 0, 18, 9},
                                                                            {'c', 20, 0, 24, 9},
                                                                            {'d', 0, 10, 4, 19}}));
  // A line ended by a newline is not stretched.
  EXPECT_EQ(Layout(F, "a b\nc", R(0, 0, 25, 99), 3)[2], (Placed{'b', 8, 0, 12, 9}));
  // Blanks share what the items leave: 'ab ccc d' (36 pixels) in 40, broken
  // after the third blank: 4 free pixels over 8 items give nothing each, so
  // the two drawn blanks take 2 each and 'd' ends at the right edge.
  const auto wide = Layout(F, "ab ccc d eeeeeeee", R(0, 0, 39, 99), 3);
  EXPECT_EQ(wide[2], (Placed{' ', 10, 0, 14, 9}));
  EXPECT_EQ(wide[7], (Placed{'d', 35, 0, 39, 9}));
}

TEST_F(ZRenderingDrawerTest, SingleLineModeEndsAtTheNewlineAndKeepsTrailingBlanksUnhanded) {
  EXPECT_EQ(Layout(F, "ab\ncd", R(0, 0, 3, 99), 16), (std::vector<Placed>{{'a', 0, 0, 4, 9}, {'b', 5, 0, 9, 9}}));
  ZRenderingStringSource source(ZStringT<60>("ab "), &F.Font);
  const ZRenderingDrawer layout(R(0, 0, 99, 99), source, 16);
  EXPECT_EQ(layout.TextWidth, 13);
  EXPECT_EQ(Layout(F, "ab ", R(0, 0, 99, 99), 16).size(), 2u);
}

TEST_F(ZRenderingDrawerTest, VerticalPlacement) {
  struct Case {
    const char* Text;
    int Flags, FirstTop;
  };
  const Case cases[] = {
      {"a", 8, 7},          // (25 - 10) / 2
      {"a", 4, 15},         // 25 - 10
      {"a", 4 | 8, 7},      // centring wins
      {"a\nb\nc", 8, 0},    // a block taller than the rectangle starts at its top
      {"a\nb\nc", 4, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Layout(F, c.Text, R(0, 0, 99, 24), c.Flags)[0].Top, c.FirstTop) << c.Text;
  // Lines starting below the rectangle are not handed out; a line starting
  // inside it is handed out whole.
  EXPECT_EQ(Layout(F, "a\nb\nc", R(0, 0, 99, 12), 0).size(), 2u);
}

TEST_F(ZRenderingDrawerTest, VerticalShiftAndSpaceMoveGlyphsAndLines) {
  F.SetMask('a', 2, 3, 1, 7);
  F.Font.VerticalShift = 2;
  F.Font.VerticalSpace = 4;
  ZRenderingStringSource source(ZStringT<60>("b\na"), &F.Font);
  ZRenderingDrawer layout(R(0, 0, 99, 99), source, 0);
  EXPECT_EQ(layout.TextHeight, 24);
  ZRenderingNextParams item;
  ASSERT_TRUE(layout.GetNext(item));
  EXPECT_EQ(item.Mask, nullptr);
  ASSERT_TRUE(layout.GetNext(item));
  EXPECT_EQ(item.Mask, F.Glyph('a').Mask);
  EXPECT_EQ(item.X, 1);
  EXPECT_EQ(item.Y, 14 + 8 - 7 - 2);
}

TEST_F(ZRenderingDrawerTest, MinimalSizes) {
  ZRenderingStringSource word(ZStringT<60>("abcd"), &F.Font);
  EXPECT_EQ(ZRenderingDrawer::ComputeMinimalWidth(word, 10, 0), 20);
  ZRenderingStringSource words(ZStringT<60>("ab abcd a"), &F.Font);
  EXPECT_EQ(ZRenderingDrawer::ComputeLongestWordWidth(words), 20);
  EXPECT_EQ(ZRenderingDrawer::ComputeTotallyMinimalWidth(words, 0), 20);
  EXPECT_EQ(ZRenderingDrawer::ComputeTotallyMinimalWidth(words, 16), 41);
  // Two lines fit into a height of 20 from a width of 28 on: 'ab' / 'abcd a'.
  EXPECT_EQ(ZRenderingDrawer::ComputeMinimalWidth(words, 20, 0), 28);
  int used = -1;
  EXPECT_EQ(ZRenderingDrawer::ComputeMinimalHeight(words, 20, &used, 0), 30);
  EXPECT_EQ(used, 20);
}

TEST_F(ZRenderingDrawerTest, MeasuringAloneGivesTheLayoutsSize) {
  struct Case {
    const char* Text;
    int Width;
    int Flags;
  } cases[] = {{"", 100, 0},          {"", 100, 16},       {"ab abcd a", 28, 0},   {"ab abcd a", 3, 0},
               {"ab\n\nabcd ", 1000, 0}, {"ab\nabcd", 10, 16}, {"ab abcd a", 60, 1 | 2}, {"  x  ", 0x7ffffffe, 8}};
  for (const Case& c : cases) {
    ZRenderingStringSource source(ZStringT<60>(c.Text), &F.Font);
    const ZVector2DT<int> measured = ZRenderingDrawer::MeasureText(source, c.Width, char(c.Flags));
    const ZRenderingDrawer layout(R(0, 0, c.Width - 1, 500), source, char(c.Flags));
    EXPECT_EQ(measured.x, layout.TextWidth) << c.Text << " " << c.Width;
    EXPECT_EQ(measured.y, layout.TextHeight) << c.Text << " " << c.Width;
  }
}

// A block measured once and handed to the layout lays out as the layout
// measuring it itself, in every mode.
TEST_F(ZRenderingDrawerTest, AMeasuredBlockLaysOutAsMeasuringIt) {
  const struct {
    const char* Text;
    int Flags;
  } cases[] = {{"aaa bbb cc", 0}, {"aaa bbb cc", 1}, {"aaa bbb cc", 3}, {"aa\nbbb c", 8}, {"aaa bb\ncc  ", 16},
               {"", 0}, {"", 16}, {"a b", 3}, {"a b\n", 2}, {"aaaaaaaaaaaaaaaaaaaa b", 0}, {"  ", 4}};
  for (const auto& c : cases) {
    const R rect(3, 4, 24, 60);
    const std::vector<Placed> plain = Layout(F, c.Text, rect, c.Flags);
    ZRenderingStringSource measuring(ZStringT<60>(c.Text), &F.Font);
    const ZRenderingBlock block = ZRenderingDrawer::Measure(measuring, rect.right - rect.left + 1, char(c.Flags));
    ZRenderingStringSource source(ZStringT<60>(c.Text), &F.Font);
    ZRenderingDrawer layout(rect, source, char(c.Flags), block);
    std::vector<Placed> given;
    ZRenderingNextParams item;
    while (layout.GetNext(item))
      given.push_back({c.Text[size_t(source.Position - 1)], item.Cell.left, item.Cell.top, item.Cell.right,
                       item.Cell.bottom});
    EXPECT_EQ(given, plain) << c.Text << " flags " << c.Flags;
    EXPECT_EQ(layout.LineCount, block.LineCount) << c.Text;
  }
}

TEST_F(ZRenderingDrawerTest, FontsWithoutAFaceTakeNoRoom) {
  ZFont none;
  ZRenderingStringSource source(ZStringT<60>("abc"), &none);
  const ZRenderingDrawer layout(R(0, 0, 9, 99), source, 0);
  EXPECT_EQ(layout.LineCount, 1);
  EXPECT_EQ(layout.TextWidth, 0);
  EXPECT_EQ(ZRenderingDrawer::ComputeLongestWordWidth(source), 0);
}

}  // namespace
}  // namespace ZRenderingDrawerTests
