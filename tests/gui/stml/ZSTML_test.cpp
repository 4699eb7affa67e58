#include "gui/stml/ZSTML.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZDrawer.h"
#include "gui/ZContent.h"
#include "support/ZDrawerLogText.h"
#include "support/ZFontTest.h"

namespace ZSTMLTests {
namespace {

using R = ZRectT<int>;


// Normal letters are 5 pixels wide, bold ones 6, blanks 3, lines 10 high;
// one 8 x 6 icon; standard units are doubled horizontally so conversions
// show. Writes down texts, fills and masks.
class Recorder : public ZDrawer {
public:
  Recorder() : Bold(6, 3) {
    Icon.Create({8, 6});
    Icon.Fill(255);
  }
  int GetWidth() override { return 400; }
  int GetHeight() override { return 200; }
  ZFont* GetFont(ZStdFont::Enum font) override { return font == ZStdFont::Bold ? &Bold.Font : &Normal.Font; }
  ZAlphaMask* GetIcon(ZStdIcon::Enum) override { return &Icon; }
  ZColor GetColor(ZStdColor::Enum colour) override {
    return colour == ZStdColor::Text ? ZColor(10, 20, 30, 255) : ZColor(200, 100, 0, 255);
  }
  int GetMetrics(ZStyleMetrics::Enum metric) override { return metric == ZStyleMetrics::MaxStdIconSizeX ? 20 : 0; }
  int ConvertStandardX(int v) override { return v * XScale; }
  int ConvertStandardY(int v) override { return v; }
  R GetClipRect() const override { return R(0, 0, 399, 199); }
  void AlignedTextOutCore(ZFont& font, R r, const ZStringT<60>& text, ZSet<char>, ZColor c, ZColorOp::Enum) override {
    std::string s;
    for (int i = 0; i < text.GetLength(); ++i) s += char(text[i]);
    Log.push_back(std::string(&font == &Bold.Font ? "bold" : "text") + ZLogText(r) + ZLogText(c) + ":" + s);
  }
  void FillRectangle(R r, ZColor c, ZColorOp::Enum) override { Log.push_back("fill" + ZLogText(r) + ZLogText(c)); }
  void AlphaMask(R d, ZAlphaMask&, ZVector2DT<int>, ZColor c, ZColorOp::Enum) override {
    Log.push_back("mask" + ZLogText(d) + ZLogText(c));
  }
  void BitBltImage(R d, ZAlphaMask&, ZVector2DT<int>, ZColor c, ZColorOp::Enum) override {
    Log.push_back("mask" + ZLogText(d) + ZLogText(c));
  }

  ZSyntheticFont Normal;
  ZSyntheticFont Bold;
  ZAlphaMask Icon;
  int XScale = 1;
  std::vector<std::string> Log;
};

ZSTML Loaded(const char* markup) {
  ZSTML document;
  document.Load(ZStringT<60>(markup));
  return document;
}

TEST(ZSTML, ParagraphsBreakAfterBlanksAndMeasureThroughTheirFonts) {
  Recorder d;
  ZSTML doc = Loaded("ab cd");
  EXPECT_EQ(doc.GetItemCount(), 1);
  EXPECT_EQ(doc.GetTotallyMinimalWidth(d, ZStdFont::Normal), 10);
  EXPECT_EQ(doc.GetTotallyMinimalHeight(d, ZStdFont::Normal), 10);
  int used = -1;
  EXPECT_EQ(doc.GetMinimalHeight(d, 23, &used, ZStdFont::Normal), 10);
  EXPECT_EQ(used, 23);
  EXPECT_EQ(doc.GetMinimalHeight(d, 22, &used, ZStdFont::Normal), 20);
  EXPECT_EQ(used, 10);

  // Bold runs measure in the bold font, and the blank between runs stays.
  ZSTML mixed = Loaded("<b>ab</b> cd");
  EXPECT_EQ(mixed.GetTotallyMinimalWidth(d, ZStdFont::Normal), 12);
  EXPECT_EQ(mixed.GetMinimalHeight(d, 1000, &used, ZStdFont::Normal), 10);
  EXPECT_EQ(used, 12 + 3 + 10);

  // A paragraph break starts a new item; entities show literally.
  ZSTML two = Loaded("a &lt; b<p>c");
  EXPECT_EQ(two.GetItemCount(), 2);
  two.Paint(d, R(0, 0, 99, 49), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  EXPECT_EQ(d.Log, (std::vector<std::string>{"text(0,0,21,9)0a141eff:a < b", "text(0,10,5,19)0a141eff:c"}));

  // One-line documents break only at paragraphs.
  ZSTML one;
  one.OneLine = 1;
  one.Load(ZStringT<60>("ab cd"));
  EXPECT_EQ(one.GetMinimalHeight(d, 12, &used, ZStdFont::Normal), 10);
  EXPECT_EQ(one.GetTotallyMinimalWidth(d, ZStdFont::Normal), 23);
}

TEST(ZSTML, TheWidthForAHeightIsBisectedBetweenTheWidestWordAndOneLine) {
  Recorder d;
  ZSTML doc = Loaded("aa bb cc dd");  // words 10 wide, blanks 3: one line is 49
  EXPECT_EQ(doc.GetWidth(d, 10, ZStdFont::Normal), 49);
  EXPECT_EQ(doc.GetWidth(d, 20, ZStdFont::Normal), 23);  // two lines: "aa bb" over "cc dd"
  // The widest word is the lower bound the search never answers itself.
  EXPECT_EQ(doc.GetWidth(d, 40, ZStdFont::Normal), 11);
  EXPECT_EQ(doc.GetWidth(d, 0, ZStdFont::Normal), 49);
  // Bounds within one pixel answer the upper one at once.
  EXPECT_EQ(Loaded("abc").GetWidth(d, 10, ZStdFont::Normal), 15);
  EXPECT_EQ(ZSTML().GetWidth(d, 10, ZStdFont::Normal), 0);

  // A content of STML takes its natural width from the bisection.
  ZContent content;
  content.GetData().SetSTML(ZStringT<60>("aa bb cc dd"));
  content.GetData().SetBorderSize(ZVector2DT<int>(0, 0));
  int w = 0, h = 0;
  content.GetData().GetSize(content, d, w, h);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(w, 49);
}

TEST(ZSTML, AlignmentAlphaAndInversionReachTheText) {
  Recorder d;
  Loaded("<center>ab</center>").Paint(d, R(0, 0, 99, 9), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  Loaded("<alpha value=128>ab</alpha> <left>cd").Paint(d, R(0, 0, 99, 9), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  Loaded("<tr invert=1><td>ab</td></tr>").Paint(d, R(0, 0, 99, 9), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  EXPECT_EQ(d.Log, (std::vector<std::string>{
                       "text(45,0,55,9)0a141eff:ab",
                       "text(0,0,10,9)0a141e80:ab",
                       "text(13,0,23,9)0a141eff:cd",
                       "text(4,0,14,9)f5ebe1ff:ab",
                   }));
}

TEST(ZSTML, ARowSharesWhatFixedCellsLeaveByPercentages) {
  Recorder d;
  ZSTML doc = Loaded("<tr padding=0 cellspaces=0><td width=30% padding=0>a</td><td padding=0>b</td>"
                     "<td padding=0>c</td></tr>");
  doc.Paint(d, R(0, 0, 99, 9), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  EXPECT_EQ(d.Log, (std::vector<std::string>{"text(0,0,5,9)0a141eff:a", "text(30,0,35,9)0a141eff:b",
                                             "text(65,0,70,9)0a141eff:c"}));

  // A menu row: a fixed icon cell of a metric's width with its fill, then a
  // vertically centred text cell; "100%" takes the painted height.
  d.Log.clear();
  ZSTML row = Loaded(
      "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
      "<center><img icon=save align=center valign=center></center></td><td valign=center><left>Save</td></tr>");
  EXPECT_EQ(row.GetTotallyMinimalHeight(d, ZStdFont::Normal), 10);
  row.Paint(d, R(0, 0, 199, 29), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  EXPECT_EQ(d.Log, (std::vector<std::string>{"fill(0,0,25,29)0a141e50", "mask(9,12,16,17)0a141eff",
                                             "text(28,10,48,19)0a141eff:Save"}));
  // Measured alone again, the row has no painted height to take a share of.
  EXPECT_EQ(row.GetTotallyMinimalHeight(d, ZStdFont::Normal), 10);

  // Paddings, spaces and fixed widths are standard units and pixels.
  d.XScale = 2;
  ZSTML fixed = Loaded("<tr padding=1 cellspaces=4><td width=10 padding=1>a</td><td autosize=1 padding=0>bb</td></tr>");
  EXPECT_EQ(fixed.GetTotallyMinimalWidth(d, ZStdFont::Normal), 2 + (20 + 4) + 4 + 10 + 2);
}

TEST(ZSTML, LinesAndTagSets) {
  Recorder d;
  ZSTML line = Loaded("<hline size=2 hspace=4 vspace=3>");
  EXPECT_EQ(line.GetTotallyMinimalHeight(d, ZStdFont::Normal), 8);
  line.Paint(d, R(0, 0, 99, 7), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  line.Paint(d, R(0, 0, 99, 7), 1, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  Loaded("<hline color=shape alpha=128>").Paint(d, R(0, 0, 9, 0), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  Loaded("<hline alpha=0>").Paint(d, R(0, 0, 9, 0), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));

  // A declared name stands for its tags; unknown tags are skipped.
  Loaded("<tagset name=\"name\"><b><cred></tagset><name>ab</name> cd <cgreen>ef</cgreen>")
      .Paint(d, R(0, 0, 99, 9), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  EXPECT_EQ(d.Log, (std::vector<std::string>{"fill(4,3,95,4)0a141eff", "fill(4,3,95,4)f5ebe1ff",
                                             "fill(0,0,9,0)c8640080", "bold(0,0,12,9)0a141eff:ab",
                                             "text(15,0,25,9)0a141eff:cd", "text(28,0,38,9)0a141eff:ef"}));
}

TEST(ZSTML, DamagedMarkupThrowsAndKeepsWhatWasRead) {
  Recorder d;
  ZSTML doc;
  EXPECT_THROW(doc.Load(ZStringT<60>("ab<p>cd<img icon=\"save")), ZException);
  EXPECT_EQ(doc.GetItemCount(), 2);
  // A copy parses the text again and keeps the same items.
  ZSTML copy(doc);
  EXPECT_EQ(copy.GetItemCount(), 2);
  EXPECT_EQ(copy.GetTotallyMinimalHeight(d, ZStdFont::Normal), 20);

  // Sizes far beyond any screen stay in range.
  ZSTML huge = Loaded("<tr padding=99999999999 cellspaces=99999999999><td width=99999999999>a</td><td>b</td></tr>"
                      "<hline size=99999999999 vspace=99999999999><img width=99999999999 height=99999999999>");
  EXPECT_GE(huge.GetTotallyMinimalWidth(d, ZStdFont::Normal), 0);
  EXPECT_GE(huge.GetTotallyMinimalHeight(d, ZStdFont::Normal), 0);
  EXPECT_GE(huge.GetWidth(d, 100, ZStdFont::Normal), 0);
  huge.Paint(d, R(0, 0, 99, 99), 1, ZStdFont::Normal, ZColor(0, 0, 0, 0));
}

TEST(ZSTMLSize, NumbersPercentagesAndMetrics) {
  Recorder d;
  d.XScale = 2;
  struct Case {
    const char* Text;
    int Horizontal;
    int Vertical;
  } cases[] = {{"", 0, 0}, {"7", 14, 7}, {"50%", 50, 100}, {"5x%", 5, 10}, {"MaxStdIconSizeX", 20, 20},
               {"maxstdiconsizex", 20, 20}, {"NoSuchMetric", 0, 0}};
  for (const Case& c : cases) {
    ZSTMLSize size;
    size.ParseString(ZStringT<60>(c.Text));
    EXPECT_EQ(size.GetPixels(d, 1, 100), c.Horizontal) << c.Text;
    EXPECT_EQ(size.GetPixels(d, 0, 200), c.Vertical) << c.Text;
  }
}

}  // namespace
}  // namespace ZSTMLTests
