// What the skinned controls share: two-number values, the disabled alpha,
// the font description with its templates, text processing and font loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ZCustomControlWithFont.h"
#include "editor/ZCustomText.h"
#include "core/ZStringFormatter.h"
#include "editor/ZEditorControlTest.h"

namespace ZCustomControlWithFontTests {
namespace {

using namespace ZEditorTest;

TEST(ZCustomValues, PairsTakeACommaOrASemicolon) {
  const struct {
    const char* Text;
    int X, Y;
  } cases[] = {
      {"64,32", 64, 32}, {"64;32", 64, 32}, {"-3;7", -3, 7}, {"12", 12, 0},
      {"", 0, 0},        {"a,5", 0, 0},     {"5;x", 5, 0},
  };
  for (const auto& c : cases) {
    const ZVector2DT<int> v = ZReadVector2D(ZStringT<60>(c.Text));
    EXPECT_EQ(v, ZVector2DT<int>(c.X, c.Y)) << c.Text;
  }
  // The element's reading: absent keys leave the target.
  Definition d;
  ZXmlItem& item = d.Control({{"size", "30;40"}});
  ZVector2DT<int> size(1, 2), corner(5, 6);
  EXPECT_TRUE(ZReadVector2D(item, "SIZE", size));
  EXPECT_FALSE(ZReadVector2D(item, "corner", corner));
  EXPECT_EQ(size, ZVector2DT<int>(30, 40));
  EXPECT_EQ(corner, ZVector2DT<int>(5, 6));
  EXPECT_EQ((item.GetAttributeAsString<ZVector2DT<int>>("size", ZVector2DT<int>())), ZVector2DT<int>(30, 40));
  EXPECT_EQ(Narrow(ZStringFormatter("Size {0}.").arg(ZVector2DT<int>(64, 1280)).GetString()), "Size 64,1280.");
}

TEST(ZCustomValues, DefinitionIntegersReadASignAndDigits) {
  const struct {
    const char* Text;
    int Value;
  } cases[] = {{"12", 12}, {"-7", -7}, {"3x4", 3}, {"", 0}, {"x", 0}, {"99999999999", 2147483647}, {"-", 0}};
  for (const auto& c : cases) EXPECT_EQ(ZReadDefinitionInt(ZStringT<60>(c.Text)), c.Value) << c.Text;
}

TEST(ZCustomValues, DisabledAlphaComesFromTheElementElseTheRootElse30) {
  Definition plain, product(Definition::Attributes{{"disabledalpha", "0"}});
  EXPECT_EQ(ZLoadDisabledAlpha(plain.Control({})), 30);
  EXPECT_EQ(ZLoadDisabledAlpha(product.Control({})), 0);
  EXPECT_EQ(ZLoadDisabledAlpha(product.Control({{"disabledalpha", "90"}})), 90);
  EXPECT_EQ(ZLoadDisabledAlpha(plain.Control({{"disabledalpha", "300"}})), 300 & 255);
}

TEST(ZCustomFont, TemplatesFillWhatTheElementLacks) {
  Definition d(Definition::Attributes{{"disabledalpha", "0"}});
  d.Add("fontsmall", {{"font", "DejaVu Sans"}, {"fontheight", "11"}, {"fontbold", "1"}, {"color", "FF0000FF"},
                      {"fontshift", "2;3"}, {"fontverticalshift", "-4px"}, {"disabledalpha", "77"}});
  ZCustomControlWithFont font;
  ZXmlItem& own = d.Control({{"fonttemplate", "small"}, {"fontheight", "15"}, {"disabledalpha", "5"}});
  font.LoadFontDefinition(own);
  EXPECT_EQ(Narrow(font.FontFamily), "DejaVu Sans");
  EXPECT_EQ(font.FontHeight, 15);
  EXPECT_EQ(font.FontBold, 1);
  EXPECT_EQ(font.Color, ZColor(255, 0, 0, 255));
  EXPECT_EQ(font.FontShift, ZVector2DT<int>(2, 3));
  EXPECT_EQ(font.FontVerticalShift, -4);  // template text: digits up to the first other character
  EXPECT_EQ(font.FontItalic, 0);          // neither has it
  EXPECT_EQ(int(font.FontLayout.GetBits()), 9);
  // With a template the element's own disabled alpha does not count.
  EXPECT_EQ(font.DisabledAlpha, 77);

  // A second load starts from the defaults; a missing template is ignored.
  font.LoadFontDefinition(d.Control({{"fonttemplate", "none"}, {"fontbold", "256"}}));
  EXPECT_EQ(Narrow(font.FontFamily), "Roboto");
  EXPECT_EQ(font.FontHeight, 20);
  EXPECT_EQ(font.FontBold, 0);  // the low byte of 256
  EXPECT_EQ(font.Color, ZColor(0, 0, 0, 255));
  EXPECT_EQ(font.DisabledAlpha, 0);  // the root's
  EXPECT_EQ(Narrow(font.SpaceChars), " ");

  const struct {
    const char* Layout;
    int Flags;
  } layouts[] = {{"right", 10}, {"LEFT", 8}, {"Center", 9}, {"middle", 9}, {"", 9}};
  for (const auto& c : layouts) {
    font.LoadFontDefinition(d.Control({{"fontlayout", c.Layout}}));
    EXPECT_EQ(int(font.FontLayout.GetBits()), c.Flags) << c.Layout;
  }
}

TEST(ZCustomFont, ProcessTextBreaksLinesAndCapitalises) {
  const struct {
    std::vector<std::pair<const char*, const char*>> Keys;
    const char* Text;
    const char* Shown;
  } cases[] = {
      {{}, "Gain # Drive", "Gain Drive"},
      {{}, "Two^Lines", "Two\nLines"},
      {{{"uppercase", "1"}}, "Mix^wet", "MIX\nWET"},
      {{{"spaceisnewline", "1"}}, "12 dB", "12\ndB"},
      {{{"spaceisnewline", "1"}, {"spacechars", " /"}}, "3 ms/beat", "3\nms\nbeat"},
      {{{"spaceisnewline", "0"}, {"spacechars", " /"}}, "3 ms/beat", "3 ms/beat"},
  };
  for (const auto& c : cases) {
    Definition d;
    ZCustomControlWithFont font;
    font.LoadFontDefinition(d.Control(c.Keys));
    EXPECT_EQ(Narrow(font.ProcessText(ZStringT<60>(c.Text))), c.Shown) << c.Text;
  }
}

class CountingLoader : public EditorControlTest {
protected:
  void SetUp() override {
    EditorControlTest::SetUp();
    Families.clear();
    Saved = ZCustomControlWithFont::LoadFont;
    ZCustomControlWithFont::LoadFont = [](ZFont& font, const ZFontStyle& style) {
      Families.push_back(Narrow(style.Family) + " " + std::to_string(int(style.Height)));
      if (style.Family.Compare(ZStringT<60>("Missing")) == 0 || style.Family.Compare(ZStringT<60>("None")) == 0)
        throw ZException(ZStringT<60>(), ZStringT<60>("No such font."));
      font.Load(style);
    };
  }
  void TearDown() override {
    ZCustomControlWithFont::LoadFont = Saved;
    EditorControlTest::TearDown();
  }
  static inline std::vector<std::string> Families;
  ZCustomControlWithFont::FontLoader Saved = nullptr;
};

TEST_F(CountingLoader, TheFontIsLoadedOncePerScaleAndFallsBackToRoboto) {
  Definition d;
  ZCustomControlWithFont font;
  font.LoadFontDefinition(d.Control({{"font", "Missing"}, {"fontheight", "10"}, {"fontspacebetweenchars", "0.5"},
                                     {"fontverticalshift", "3"}, {"fontverticalspace", "5"}}));
  font.UpdateFont(ZVector2DT<double>(2, 2));
  EXPECT_EQ(Families, (std::vector<std::string>{"Missing 20", "Roboto 20"}));
  EXPECT_EQ(font.TextFont.SpaceBetweenChars, 64);
  EXPECT_EQ(font.TextFont.VerticalShift, 6);
  EXPECT_EQ(font.TextFont.VerticalSpace, 10);
  EXPECT_EQ(Narrow(font.FontFamily), "Missing");  // the stored family stays

  // The same scale keeps the font but sets the three values again.
  font.TextFont.SpaceBetweenChars = 0;
  font.UpdateFont(ZVector2DT<double>(2, 2));
  EXPECT_EQ(Families.size(), 2u);
  EXPECT_EQ(font.TextFont.SpaceBetweenChars, 64);
  font.UpdateFont(ZVector2DT<double>(1, 1.5));
  EXPECT_EQ(Families.back(), "Roboto 15");

  // When Roboto fails too, the exception reaches the painter.
  ZCustomControlWithFont none;
  none.LoadFontDefinition(d.Control({{"font", "None"}}));
  ZCustomControlWithFont::LoadFont = [](ZFont&, const ZFontStyle&) {
    throw ZException(ZStringT<60>(), ZStringT<60>("No fonts."));
  };
  EXPECT_EQ(MessageOf([&] { none.UpdateFont(ZVector2DT<double>(1, 1)); }), "No fonts.");
}

}  // namespace
}  // namespace ZCustomControlWithFontTests
