#include "gui/ZContent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZDrawer.h"
#include "gui/values/ZValue.h"
#include "support/ZDrawerLogText.h"
#include "support/ZFontTest.h"
#include "support/ZSTMLDump.h"
#include "support/ZStringTest.h"

namespace ZContentTests {
namespace {

using R = ZRectT<int>;


// A painter answering a synthetic font (letters 5 pixels, blanks 3, lines
// 10 high), fixed metrics and one 8 x 6 icon, writing down what it draws.
class Recorder : public ZDrawer {
public:
  Recorder() {
    Icon.Create({8, 6});
    Icon.Fill(255);
  }
  int GetWidth() override { return 200; }
  int GetHeight() override { return 100; }
  ZFont* GetFont(ZStdFont::Enum) override { return &Font.Font; }
  ZAlphaMask* GetIcon(ZStdIcon::Enum) override { return &Icon; }
  ZColor GetColor(ZStdColor::Enum colour) override {
    return colour == ZStdColor::Text ? ZColor(10, 20, 30, 255) : ZColor(200, 100, 0, 255);
  }
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    switch (metric) {
      case ZStyleMetrics::XSpaceInZContent: return 3;
      case ZStyleMetrics::YSpaceInZContent: return 4;
      case ZStyleMetrics::XBorderInZContent: return XBorder;
      case ZStyleMetrics::YBorderInZContent: return YBorder;
      default: return 0;
    }
  }
  R GetClipRect() const override { return Clip; }
  void SetClipRect(const R& r) override { Clip = r; }
  void AlignedTextOutCore(ZFont&, R r, const ZStringT<60>& text, ZSet<char>, ZColor c, ZColorOp::Enum) override {
    Log.push_back("text" + ZLogText(r) + ZLogText(c) + ":" + U8(text));
  }
  void BitBltImage(R d, ZAlphaMask&, ZVector2DT<int>, ZColor c, ZColorOp::Enum) override {
    Log.push_back("mask" + ZLogText(d) + ZLogText(c));
  }
  // Glyphs of styled text.
  void AlphaMask(R d, ZAlphaMask&, ZVector2DT<int>, ZColor c, ZColorOp::Enum) override {
    Glyphs.push_back("glyph" + ZLogText(d) + ZLogText(c));
  }
  std::vector<std::string> Glyphs;

  ZSyntheticFont Font;
  ZAlphaMask Icon;
  R Clip = R(0, 0, 199, 99);
  int XBorder = 0;
  int YBorder = 0;
  std::vector<std::string> Log;

private:
  static std::string U8(const ZStringT<60>& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) out += char(s[i]);
    return out;
  }
};

TEST(ZContent, CopiesShareTheRecordUntilOneChanges) {
  ZContent empty;
  EXPECT_EQ(empty.GetReferenceCount(), 0);
  EXPECT_TRUE(empty.GetText().IsEmpty());
  EXPECT_EQ(empty.GetData().Flags, 0);
  EXPECT_EQ(empty.GetData().TextFlags, ZContentData::DefaultTextFlags);
  EXPECT_EQ(empty.GetData().Alignment, 5);

  ZContent bank(ZStringT<60>("Bank 1"), 16);
  EXPECT_EQ(bank.GetData().Flags, ZContentData::HasText);
  ZContent copy = bank;
  EXPECT_EQ(bank.GetReferenceCount(), 2);
  EXPECT_EQ(&std::as_const(copy).GetData(), &std::as_const(bank).GetData());

  // Every road of change leaves the other handle's record alone.
  copy.SetTextValue(ZStringT<60>("Bank 2"));
  EXPECT_EQ(U16(bank.GetText()), u"Bank 1");
  EXPECT_EQ(U16(copy.GetText()), u"Bank 2");
  EXPECT_EQ(bank.GetReferenceCount(), 1);
  EXPECT_EQ(copy.GetData().TextFlags, 16);

  copy = bank;
  ZXmlItem item;
  item.SetAttribute("text", ZVariant(ZStringT<60>("Other")));
  item.SetAttribute("alignment", ZVariant(ZStringT<60>("right,bottom")));
  copy.LoadDefinition(item);
  EXPECT_EQ(U16(bank.GetText()), u"Bank 1");
  EXPECT_EQ(bank.GetData().Alignment, 5);
  EXPECT_EQ(copy.GetData().Alignment, 10);

  ZContent moved = std::move(copy);
  EXPECT_EQ(copy.GetReferenceCount(), 0);
  EXPECT_EQ(U16(moved.GetText()), u"Other");
}

TEST(ZContent, StyledTextIsDuplicatedWithItsRecord) {
  auto* stml = new ZSTML();
  stml->Load(ZStringT<60>("<b>Lead</b>"));
  ZContent styled(stml);
  EXPECT_EQ(styled.GetData().Flags, ZContentData::HasSTML);
  ZContent copy = styled;
  copy.SetTextValue(ZStringT<60>("Lead"));
  ASSERT_NE(copy.GetData().GetSTML(), nullptr);
  EXPECT_NE(copy.GetData().GetSTML(), styled.GetData().GetSTML());
  EXPECT_EQ(ZSTMLDump(*copy.GetData().GetSTML()), "[P0['Lead'f1 '']]");
  EXPECT_EQ(copy.GetData().Flags, ZContentData::HasSTML | ZContentData::HasText);
  EXPECT_TRUE(styled.GetText().IsEmpty());

  // The document measures and paints its bold run (the synthetic font is
  // the same for every style).
  Recorder drawer;
  int w = -1, h = -1;
  styled.GetSize(drawer, w, h);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 10);
  for (int c : {'L', 'e', 'a', 'd'}) drawer.Font.SetMask(c, 4, 7, 0, 7);
  styled.Paint(drawer, R(0, 0, 99, 49));
  EXPECT_TRUE(drawer.Log.empty());
  EXPECT_EQ(drawer.Glyphs.size(), 4u);
}

TEST(ZContent, ProcessTextJoinsBlankHashBlank) {
  const struct {
    const char* In;
    const char16_t* Out;
  } cases[] = {{" # ", u" "}, {"a # b # c", u"a b c"}, {"a #b", u"a #b"}, {"#", u"#"}, {"a  # b", u"a  b"},
               {"plain", u"plain"}, {"", u""}};
  for (const auto& c : cases) EXPECT_EQ(U16(ZContent::ProcessText(ZStringT<60>(c.In))), c.Out) << c.In;
}

TEST(ZContent, TextCallbackOutlivesSetTextValue) {
  ZContent content(ZStringT<60>("stored"));
  content.GetData().TextCallback = [](ZStringT<60>& result, const ZContent&) { result = ZStringT<60>("called"); };
  content.SetTextValue(ZStringT<60>("new"));
  EXPECT_EQ(U16(content.GetText()), u"called");
  EXPECT_EQ(U16(content.GetData().Text), u"new");
}

TEST(ZContent, DefinitionKeys) {
  ZXmlItem item;
  item.SetAttribute("stml", ZVariant(ZStringT<60>("<p>x</p>")));
  item.SetAttribute("text", ZVariant(ZStringT<60>("ignored")));
  item.SetAttribute("font", ZVariant(ZStringT<60>("Bold")));
  item.SetAttribute("borderx", ZVariant(int32(0)));
  item.SetAttribute("spacebetweentextandbitmap", ZVariant(int32(7)));
  item.SetAttribute("alignment", ZVariant(ZStringT<60>("nowhere")));
  ZContent content;
  content.LoadDefinition(item);
  const ZContentData& data = content.GetData();
  EXPECT_EQ(data.Flags, ZContentData::HasSTML | ZContentData::HasBorderX);
  EXPECT_TRUE(data.Text.IsEmpty());
  EXPECT_EQ(data.Font, ZStdFont::Bold);
  EXPECT_EQ(data.Space, 7);
  EXPECT_EQ(data.Alignment, 0);  // an unknown keyword gives "center,center"

  // "borderx" 0 wins over the style's border.
  Recorder drawer;
  drawer.XBorder = 6;
  drawer.YBorder = 2;
  EXPECT_EQ(data.GetBorderSizeX(drawer), 0);
  EXPECT_EQ(data.GetBorderSizeY(drawer), 2);

  ZXmlItem icons;
  icons.SetAttribute("icon", ZVariant(ZStringT<60>("Reset")));
  icons.SetAttribute("bitmap", ZVariant(ZStringT<60>("question")));
  ZContent icon;
  icon.LoadDefinition(icons);
  EXPECT_EQ(icon.GetData().ImageKind, ZContentData::KindStdIcon);
  EXPECT_EQ(icon.GetData().Image.Icon, ZStdIcon::reset);
  ZXmlItem bitmaps;
  bitmaps.SetAttribute("bitmap", ZVariant(ZStringT<60>("unknown")));
  ZContent bitmap;
  bitmap.LoadDefinition(bitmaps);
  EXPECT_EQ(bitmap.GetData().ImageKind, ZContentData::KindStdBitmap);
  EXPECT_EQ(bitmap.GetData().Image.StdBitmap, ZStdBitmap::Yes);
}

// Placement inside the painting rectangle, before and after the borders.
TEST(ZContent, AlignmentPlacesTheMeasuredContent) {
  const struct {
    uint8 Alignment;
    int Border;
    const char* Expected;
    uint8 TextFlags = 16;
  } cases[] = {
      {0, 0, "text(40,20,59,29)"},   // "center,center": 20 x 10 in 100 x 50
      {0, 2, "text(40,20,59,29)"},   // measured 24 x 14 with borders, placed, then borders off
      {10, 0, "text(80,40,99,49)"},  // "right,bottom"
      {5, 3, "text(3,3,96,46)"},     // "left,top": no measuring, the rectangle less the borders
      {1, 0, "text(0,20,99,29)"},    // "left,center": placed by its measured height
      // The text engine centres the lines itself (text flag 8): the same
      // place, without measuring first.
      {1, 2, "text(2,2,97,47)", 16 | 8},
  };
  for (const auto& c : cases) {
    Recorder drawer;
    ZContent content(ZStringT<60>("abcd"), c.TextFlags);
    content.GetData().Alignment = c.Alignment;
    content.GetData().SetBorderSize({c.Border, c.Border});
    content.Paint(drawer, R(0, 0, 99, 49));
    ASSERT_EQ(drawer.Log.size(), 1u);
    EXPECT_EQ(drawer.Log[0].substr(0, drawer.Log[0].find(')') + 1), c.Expected) << int(c.Alignment);
    EXPECT_EQ(ZLogText(drawer.Clip), "(0,0,199,99)");  // restored
  }
}

TEST(ZContent, PaintsTextColourAlphaAndShadow) {
  const struct {
    int LineHeight;
    uint8 ShadowAlpha;
    std::vector<std::string> Expected;
  } cases[] = {
      {11, 255, {"text(1,1,100,50)f5ebe1b4:a b", "text(0,0,99,49)0a141eb4:a b"}},
      {10, 255, {"text(0,0,99,49)0a141eb4:a b"}},
      {11, 0, {"text(0,0,99,49)0a141eb4:a b"}},
  };
  for (const auto& c : cases) {
    Recorder drawer;
    drawer.TextShadowAlpha = c.ShadowAlpha;
    drawer.Font.Font.Processor->LineHeight = c.LineHeight;
    ZContent content(ZStringT<60>("a # b"));
    content.Paint(drawer, R(0, 0, 99, 49), nullptr, 180);
    EXPECT_EQ(drawer.Log, c.Expected) << c.LineHeight;
  }
  // Outside the clip rectangle nothing is painted and the clip stays.
  Recorder drawer;
  ZContent(ZStringT<60>("x")).Paint(drawer, R(300, 0, 310, 10));
  EXPECT_TRUE(drawer.Log.empty());
  EXPECT_EQ(ZLogText(drawer.Clip), "(0,0,199,99)");
}

TEST(ZContent, TextBesideAnIcon) {
  // Icon 8 x 6, "ab" 10 x 10; x space 3, y space 4 (the larger of the
  // metric and Space).
  const struct {
    ZSide::Enum Side;
    int Space;
    int W, H;
    std::vector<std::string> Expected;
  } cases[] = {
      {ZSide::Bottom, 0, 10, 20, {"text(0,10,49,39)", "mask(21,0,28,5)"}},
      {ZSide::Bottom, 6, 10, 22, {"text(0,12,49,39)", "mask(21,0,28,5)"}},
      {ZSide::Right, 0, 21, 10, {"text(11,0,49,39)", "mask(0,17,7,22)"}},
      {ZSide::Left, 0, 21, 10, {"text(0,0,38,39)", "mask(42,17,49,22)"}},
  };
  for (const auto& c : cases) {
    Recorder drawer;
    ZContent content(ZStringT<60>("ab"), ZStdIcon::help, c.Side);
    content.GetData().Space = c.Space;
    int w = 0, h = 0;
    content.GetSize(drawer, w, h);
    EXPECT_EQ(w, c.W);
    EXPECT_EQ(h, c.H);
    content.Paint(drawer, R(0, 0, 49, 39));
    ASSERT_EQ(drawer.Log.size(), 2u);
    EXPECT_EQ(drawer.Log[0].substr(0, drawer.Log[0].find(')') + 1), c.Expected[0]) << c.Side;
    EXPECT_EQ(drawer.Log[1].substr(0, drawer.Log[1].find(')') + 1), c.Expected[1]) << c.Side;
  }
  // Vertical arrangement: the text height at the width inside the borders,
  // the image, the space and the borders.
  Recorder drawer;
  drawer.XBorder = 5;
  drawer.YBorder = 1;
  ZContent stacked(ZStringT<60>("ab cd"), ZStdIcon::help, ZSide::Bottom);
  EXPECT_EQ(stacked.GetHeight(drawer, 10 + 20), 20 + 6 + 4 + 2);  // "ab" and "cd" on two lines
  EXPECT_EQ(stacked.GetHeight(drawer, 40 + 10), 10 + 6 + 4 + 2);
}

// A list keeps a row's natural size and takes its height from it at any
// width the size fits; that holds for the contents that say so.
TEST(ZContent, HeightFollowsSizeAtWidthsThatFit) {
  const struct {
    const char* Text;
    int Side;  // -1: no icon
    int XBorder, YBorder;
  } cases[] = {
      {"Preset 12", -1, 0, 0},     {"ab cd  ", -1, 2, 1},      {"one\ntwo three", -1, 0, 0},
      {" a\n\nb ", -1, 3, 2},      {"ab cd", ZSide::Right, 0, 0}, {"ab cd", ZSide::Left, 2, 1},
      {"ab\ncd e", ZSide::Bottom, 5, 1}, {"ab cd", ZSide::Top, 0, 3}, {"a # b\nc", -1, 1, 1},
  };
  for (const auto& c : cases) {
    Recorder drawer;
    drawer.XBorder = c.XBorder;
    drawer.YBorder = c.YBorder;
    ZContent content = c.Side < 0 ? ZContent(ZStringT<60>(c.Text))
                                  : ZContent(ZStringT<60>(c.Text), ZStdIcon::help, ZSide::Enum(c.Side));
    ASSERT_TRUE(std::as_const(content).GetData().HeightFollowsSize()) << c.Text;
    int w = 0, h = 0;
    content.GetSize(drawer, w, h);
    ASSERT_GT(w, 0);
    for (int width : {w, w + 1, w + 37, 1 << 20}) EXPECT_EQ(content.GetHeight(drawer, width), h) << c.Text << " " << width;
  }
  ZContent icon(ZStdIcon::help);
  EXPECT_TRUE(std::as_const(icon).GetData().HeightFollowsSize());
  // A single line, alone or beside an image, and an image alone are as high
  // at every width, even one the natural size does not fit.
  const struct {
    const char* Text;
    int Side;
  } lines[] = {{"Preset 12", -1}, {"ab # cd", -1}, {"ab cd", ZSide::Right}, {"ab cd", ZSide::Bottom}, {nullptr, -1}};
  for (const auto& c : lines) {
    Recorder drawer;
    drawer.XBorder = 2;
    drawer.YBorder = 1;
    ZContent content = !c.Text     ? ZContent(ZStdIcon::help)
                       : c.Side < 0 ? ZContent(ZStringT<60>(c.Text))
                                    : ZContent(ZStringT<60>(c.Text), ZStdIcon::help, ZSide::Enum(c.Side));
    content.GetData().TextFlags |= ZContentData::OneLine;
    const ZContentData& data = std::as_const(content).GetData();
    ASSERT_TRUE(data.HeightFollowsSize() && data.HeightIgnoresWidth()) << (c.Text ? c.Text : "icon");
    int w = 0, h = 0;
    content.GetSize(drawer, w, h);
    for (int width : {1, 7, w / 2, w, 1 << 20}) EXPECT_EQ(content.GetHeight(drawer, width), h) << width;
  }
  ZContent wrapping(ZStringT<60>("ab cd"));
  EXPECT_FALSE(std::as_const(wrapping).GetData().HeightIgnoresWidth());
  // Measured otherwise: one-line text with a newline, empty text, styled
  // text.
  ZContent oneLine(ZStringT<60>("a\nb"));
  oneLine.GetData().TextFlags |= ZContentData::OneLine;
  ZContent empty{ZStringT<60>()};
  empty.GetData().Flags |= ZContentData::HasText;
  ZContent styled;
  styled.GetData().SetSTML(ZStringT<60>("<b>ab</b>"));
  for (const ZContent* other : {&oneLine, &empty, &styled}) {
    EXPECT_FALSE(other->GetData().HeightFollowsSize());
    EXPECT_FALSE(other->GetData().HeightIgnoresWidth());
  }
}

// A text too wide for its column is cut where it fits and ends with an
// ellipsis: the longest start of it that fits with the mark, without a
// blank before the mark.
TEST(ZContent, AWideTextIsCutWithAnEllipsis) {
  Recorder drawer;
  auto wide = [&](const ZContent& c) {
    int w = 0, h = 0;
    c.GetSize(drawer, w, h);
    return w;
  };
  const std::u16string mark = u"\u2026";
  const int markWidth = wide(ZContent(ZStringT<60>(reinterpret_cast<const ZChar*>(mark.data()), 1)));
  for (const char* text : {"Normal", "ab cd", "Checked items"}) {
    const ZContent content{ZStringT<60>(text)};
    const std::u16string full = U16(content.GetData().Text);
    for (int width = 0; width <= wide(content) + 1; ++width) {
      SCOPED_TRACE(std::string(text) + " in " + std::to_string(width));
      const std::u16string shown = U16(content.WithEllipsis(drawer, width).GetData().Text);
      EXPECT_EQ(U16(content.GetData().Text), full);  // the original is kept
      if (width >= wide(content)) {
        EXPECT_EQ(shown, full);
        continue;
      }
      ASSERT_GE(shown.size(), 1u);
      ASSERT_EQ(shown.back(), mark[0]);
      const std::u16string start = shown.substr(0, shown.size() - 1);
      EXPECT_EQ(full.substr(0, start.size()), start);
      if (!start.empty()) {
        EXPECT_NE(start.back(), u' ');
      }
      if (width >= markWidth) {
        EXPECT_LE(wide(content.WithEllipsis(drawer, width)), width);
      }
      // One more character of the text (past any blanks) would not fit.
      size_t more = start.size();
      while (more < full.size() && full[more] == u' ') ++more;
      if (more < full.size()) {
        const std::u16string longer = full.substr(0, more + 1) + mark;
        ZContent bigger{ZStringT<60>(reinterpret_cast<const ZChar*>(longer.data()), int(longer.size()))};
        EXPECT_GT(wide(bigger), width);
      }
    }
  }
  // Only plain text is cut.
  ZContent icon(ZStringT<60>("Normal"), ZStdIcon::Enum(0), ZSide::Left);
  EXPECT_EQ(U16(icon.WithEllipsis(drawer, 10).GetData().Text), u"Normal");
  ZContent styled;
  styled.GetData().SetSTML(ZStringT<60>("<b>Normal</b>"));
  const ZContent kept = styled.WithEllipsis(drawer, 10);
  EXPECT_EQ(&kept.GetData(), &std::as_const(styled).GetData());  // the same shared content
}

// A row painted again gives the memo's answer; a changed text, width or
// another content is measured again and answers like the plain form.
TEST(ZContent, TheEllipsisMemoAnswersLikeTheMeasure) {
  Recorder drawer;
  ZContentEllipsisMemo memo;
  ZContent content{ZStringT<60>("Checked items")};
  const ZContent first = content.WithEllipsis(drawer, 30, memo);
  EXPECT_EQ(U16(first.GetData().Text), U16(content.WithEllipsis(drawer, 30).GetData().Text));
  const ZContent again = content.WithEllipsis(drawer, 30, memo);
  EXPECT_EQ(&std::as_const(again).GetData(), &std::as_const(first).GetData());  // no new cut
  // A text that fits is the row's own content.
  ZContent shortText{ZStringT<60>("ab")};
  const ZContent fits = shortText.WithEllipsis(drawer, 30, memo);
  EXPECT_EQ(&std::as_const(fits).GetData(), &std::as_const(shortText).GetData());
  const struct {
    const char* Text;
    int Width;
  } changes[] = {{"Checked items", 200}, {"Checked items", 12}, {"Other items here", 12}, {"ab", 12}};
  for (const auto& change : changes) {
    SCOPED_TRACE(std::string(change.Text) + " in " + std::to_string(change.Width));
    content.GetData().Text = ZStringT<60>(change.Text);
    EXPECT_EQ(U16(content.WithEllipsis(drawer, change.Width, memo).GetData().Text),
              U16(content.WithEllipsis(drawer, change.Width).GetData().Text));
  }
}

TEST(ZContent, MeasuresOfTextAndNothing) {
  Recorder drawer;
  drawer.XBorder = 2;
  drawer.YBorder = 1;
  ZContent words(ZStringT<60>("abc de"));
  EXPECT_EQ(words.GetMinimalWidth(drawer), 15 + 4);  // the longest word
  EXPECT_EQ(words.GetMinimalHeight(drawer), 10 + 2);
  int w = 0, h = 0;
  words.GetSize(drawer, w, h);
  EXPECT_EQ(w, 28 + 4);
  EXPECT_EQ(h, 12);

  ZContent nothing;
  nothing.GetSize(drawer, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(nothing.GetWidth(drawer, 30), 4);
  nothing.Paint(drawer, R(0, 0, 99, 49));
  EXPECT_TRUE(drawer.Log.empty());
}

TEST(ZContent, HighlightContrast) {
  const struct {
    ZColor Shape, Expected;
  } cases[] = {
      {ZColor(0, 0, 0, 255), ZColor(255, 255, 255, 255)},
      {ZColor(200, 200, 200, 90), ZColor(0, 0, 0, 90)},
      {ZColor(100, 50, 0, 255), ZColor(255, 127, 0, 255)},
  };
  for (const auto& c : cases) EXPECT_EQ(ZLogText(ZContent::GetHighlightContrast(c.Shape)), ZLogText(c.Expected));
}

TEST(ZContent, ContrastRatiosFollowTheWcagFormula) {
  const ZColor black(0, 0, 0, 255), white(255, 255, 255, 255);
  EXPECT_DOUBLE_EQ(ZContent::GetContrastRatio(black, white), 21.0);
  EXPECT_DOUBLE_EQ(ZContent::GetContrastRatio(white, black), 21.0);
  EXPECT_DOUBLE_EQ(ZContent::GetContrastRatio(ZColor(0, 255, 255, 255), ZColor(0, 255, 255, 9)), 1.0);  // alpha aside
  // Mid grey 119 on white is the usual 4.5 boundary (4.48).
  EXPECT_NEAR(ZContent::GetContrastRatio(ZColor(119, 119, 119, 255), white), 4.48, 0.01);
  // A translucent fill is taken over black and over white: half-opaque
  // white over black is mid grey, on which black reads 5.3 at best.
  EXPECT_NEAR(ZContent::GetWorstContrastRatio(black, ZColor(255, 255, 255, 128), ZColor(255, 255, 255, 128)),
              ZContent::GetContrastRatio(black, ZColor(128, 128, 128, 255)), 1e-12);
  EXPECT_DOUBLE_EQ(ZContent::GetWorstContrastRatio(black, white, black), 1.0);  // the worse fill counts
}

TEST(ZContent, TextOverAFillTakesAColourThatReads) {
  const ZColor black(0, 0, 0, 255), white(255, 255, 255, 255), cyan(0, 255, 255, 255), grey(200, 203, 205, 255);
  const struct {
    const char* Name;
    ZColor Text, Fill, Fill2, Expected;
  } cases[] = {
      {"grey on cyan turns black", grey, cyan, cyan, black},
      {"white on navy stays", white, ZColor(0, 0, 90, 255), ZColor(0, 0, 90, 255), white},
      {"dark on dark turns white", ZColor(60, 60, 60, 255), ZColor(20, 30, 40, 255), ZColor(20, 30, 40, 255), white},
      {"a gradient: the worse end decides", grey, cyan, ZColor(0, 100, 100, 255), black},
      {"no colour reads: the least bad", ZColor(128, 128, 128, 255), ZColor(0, 255, 255, 128),
       ZColor(0, 255, 255, 128), black},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ZLogText(ZContent::GetReadableTextColor(c.Text, c.Fill, c.Fill2)), ZLogText(c.Expected));
  }
  // The recoloured content: opaque text and mask in the colour, the
  // original left as it was.
  ZAlphaMask mask;
  mask.Create({4, 4});
  ZContent content(ZStringT<60>("256"), mask, ZStdColor::Shape, ZSide::Left);
  content.GetData().Alpha = 100;
  const ZContent over = content.WithTextColor(ZColor(1, 2, 3, 40));
  EXPECT_EQ(ZLogText(over.GetData().Color), ZLogText(ZColor(1, 2, 3, 255)));
  EXPECT_EQ(over.GetData().TextColor, ZStdColor::Enum(-1));
  EXPECT_EQ(over.GetData().ImageColor, ZStdColor::Enum(-1));
  EXPECT_EQ(over.GetData().Alpha, 255);
  EXPECT_EQ(U16(over.GetText()), u"256");
  EXPECT_EQ(std::as_const(content).GetData().TextColor, ZStdColor::Text);
  EXPECT_EQ(std::as_const(content).GetData().ImageColor, ZStdColor::Shape);
}

TEST(ZContent, ValuesMakeTextContents) {
  ASSERT_NE(ZValueHooks::MakeTextContent, nullptr);
  ZContent content;
  ZValueHooks::MakeTextContent(content, ZStringT<60>("1.5 kHz"), 24);
  EXPECT_EQ(U16(content.GetText()), u"1.5 kHz");
  EXPECT_EQ(content.GetData().TextFlags, 24);

  // A record nobody shares is made new in place: everything it held before
  // is gone as from a new record. A shared one is left to its other handle.
  ZBitmap image;
  ZContentData& used = content.GetData();
  used.SetSTML(ZStringT<60>("<b>x</b>"));
  used.Set(image);
  used.TextCallback = [](ZStringT<60>& out, const ZContent&) { out = ZStringT<60>("called"); };
  used.SetBorderSize(ZVector2DT<int>(3, 4));
  used.Color = ZColor(1, 2, 3, 4);
  used.Alignment = 10;
  used.Alpha = used.ImageAlpha = 7;
  used.Font = ZStdFont::Bold;
  used.TextSide = ZSide::Top;
  used.Space = 9;
  const ZContentData* record = content.GetObject();
  ZValueHooks::MakeTextContent(content, ZStringT<60>("2 kHz"), 24);
  EXPECT_EQ(content.GetObject(), record);
  const ZContent fresh(ZStringT<60>("2 kHz"), 24);
  const ZContentData& a = *content.GetObject();
  const ZContentData& b = *fresh.GetObject();
  EXPECT_EQ(a.Flags, b.Flags);
  EXPECT_EQ(U16(a.Text), U16(b.Text));
  EXPECT_EQ(a.TextFlags, b.TextFlags);
  EXPECT_EQ(a.Alpha, b.Alpha);
  EXPECT_EQ(a.TextColor, b.TextColor);
  EXPECT_EQ(ZLogText(a.Color), ZLogText(b.Color));
  EXPECT_FALSE(a.TextCallback);
  EXPECT_EQ(a.Font, b.Font);
  EXPECT_EQ(a.ImageFlags, b.ImageFlags);
  EXPECT_EQ(a.ImageAlpha, b.ImageAlpha);
  EXPECT_EQ(a.ImageColor, b.ImageColor);
  EXPECT_EQ(a.ImageKind, b.ImageKind);
  EXPECT_EQ(a.Image.Bitmap, b.Image.Bitmap);
  EXPECT_EQ(a.TextSide, b.TextSide);
  EXPECT_EQ(a.Space, b.Space);
  EXPECT_EQ(a.GetSTML(), nullptr);
  EXPECT_EQ(a.BorderX, b.BorderX);
  EXPECT_EQ(a.BorderY, b.BorderY);
  EXPECT_EQ(a.Alignment, b.Alignment);

  ZContent other = content;
  ZValueHooks::MakeTextContent(content, ZStringT<60>("3 kHz"), 24);
  EXPECT_EQ(U16(other.GetText()), u"2 kHz");
  EXPECT_EQ(U16(content.GetText()), u"3 kHz");
}

}  // namespace
}  // namespace ZContentTests
