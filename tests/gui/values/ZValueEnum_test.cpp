#include "gui/values/ZValueEnum.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ZLocale.h"
#include "data/ZXmlItem.h"
#include "gui/controls/ZCheckBoxState.h"
#include "gui/ZControl.h"
#include "gui/ZStdIcon.h"
#include "gui/style/ZStyle.h"
#include "support/ZStringTest.h"

namespace ZValueEnumTests {

// Each code unit is cut to a char, which keeps the ASCII texts compared here unchanged.
std::string Ascii(const ZStringT<60>& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out += char(text[i]);
  return out;
}

// A value built from an element, as the loader's creator builds it.
template <class E>
void Load(ZValueEnumT<E>& value, std::initializer_list<std::pair<const char*, const char*>> attributes) {
  ZXmlItem item("value");
  for (const auto& [name, text] : attributes) item.SetAttribute(ZStringAndHashT<24>(name), text);
  value.LoadDefinition(item);
}

TEST(ZValueEnum, DefinitionReadsKeywordsWithTheirFallbacks) {
  struct Case {
    const char* what;
    int value, defaultValue, wantValue, wantDefault;
  };
  // Keywords match regardless of case (BLUE gives index 4), and a value alone sets the default
  // too. An unknown or missing keyword takes each enumeration's own fallback index: 1 for the
  // colors, 0 for the icons.
  ZValueEnumT<ZStdColor> blue, bogusColor;
  Load(blue, {{"value", "BLUE"}});
  Load(bogusColor, {{"value", "purple"}});
  ZValueEnumT<ZStdIcon> bogusIcon, bare;
  Load(bogusIcon, {{"value", "purple"}});
  Load(bare, {{"id", "icon"}});
  ZValueEnumT<ZStdFont> font;
  Load(font, {{"default", "bold"}, {"value", "italic"}});
  ZValueEnumT<ZLocale::Language> language;
  Load(language, {{"default", ""}});
  ZValueEnumT<ZControlType> type;
  Load(type, {{"default", ""}});
  const Case cases[] = {
      {"stdcolor BLUE", blue.GetIndex(), blue.Default, 4, 4},
      {"stdcolor unknown", bogusColor.GetIndex(), bogusColor.Default, 1, 1},
      {"stdicon unknown", bogusIcon.GetIndex(), bogusIcon.Default, 0, 0},
      {"bare", bare.GetIndex(), bare.Default, 0, 0},
      {"stdfont bold/italic", font.GetIndex(), font.Default, 2, 1},
      {"language empty default", language.GetIndex(), language.Default, 31, 31},
      {"controltype empty default", type.GetIndex(), type.Default, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value, c.wantValue) << c.what;
    EXPECT_EQ(c.defaultValue, c.wantDefault) << c.what;
  }
  EXPECT_EQ(U16(bare.GetId()), u"icon");
  EXPECT_FALSE(font.IsDefault());
  EXPECT_TRUE(blue.IsDefault());
  EXPECT_EQ(U16(blue.GetText_()), u"blue");
  EXPECT_EQ(blue.GetValue(), ZStdColor::Blue);
}

TEST(ZValueEnum, SteppingHoldsAtTheEnds) {
  ZValueEnumT<ZCheckBoxState> state;
  state.Storage.ClearChanged();
  // UpDown(5, 3) stops at index 2, the last of the three states. At that end UpDown(1, 0) reports
  // no move but still marks the value changed.
  EXPECT_TRUE(state.UpDown(5, 3));
  EXPECT_EQ(state.GetIndex(), 2);
  EXPECT_TRUE(state.Storage.IsChanged());
  state.Storage.ClearChanged();
  EXPECT_FALSE(state.UpDown(1, 0));
  EXPECT_EQ(state.GetIndex(), 2);
  EXPECT_TRUE(state.Storage.IsChanged());

  // Wheel amounts: a quarter, at least one enumerator.
  ZValueEnumT<ZControlType> type;
  type.Storage.Write(5);
  const struct {
    int amount, want;
  } steps[] = {{3, 6}, {8, 8}, {-12, 5}, {0, 5}, {-7, 4}, {-100, 0}, {1000, 24}};
  for (const auto& s : steps) {
    const int before = type.GetIndex();
    EXPECT_EQ(type.Increase(s.amount), s.want != before) << s.amount;
    EXPECT_EQ(type.GetIndex(), s.want) << s.amount;
  }
}

TEST(ZValueEnum, RatiosSelectEqualBins) {
  ZValueEnumT<ZCheckBoxState> three;
  const struct {
    double ratio;
    int want;
  } picks[] = {{1.0 / 3, 0}, {0.5, 1}, {2.0 / 3, 2}, {1.0, 2}, {-0.2, 0}, {0.34, 1}};
  for (const auto& p : picks) {
    three.SetRatio(p.ratio);
    EXPECT_EQ(three.GetIndex(), p.want) << p.ratio;
    EXPECT_EQ(U16(three.GetRatioText(p.ratio)), U16(three.GetText_())) << p.ratio;
  }
  for (int i = 0; i < 3; ++i) {
    three.Storage.Write(i);
    EXPECT_EQ(three.GetRatio(), i * 0.5);
  }
  ZValueEnumT<ZCaptionType> four;  // exact bin edges round to the even enumerator
  four.SetRatio(0.25);
  EXPECT_EQ(four.GetIndex(), 0);
  four.SetRatio(0.5);
  EXPECT_EQ(four.GetIndex(), 2);

  // Every enumerator's own ratio selects it again.
  ZValueEnumT<ZLocale::Country> countries;
  for (int i = 0; i < ZLocale::Country::Count; ++i) {
    countries.Storage.Write(i);
    const double ratio = countries.GetRatio();
    // With 241 countries each ratio is i / 240, and every one must select its own index again
    // after the rounding.
    EXPECT_EQ(ratio, i * (1.0 / 240));
    countries.SetRatio(ratio);
    ASSERT_EQ(countries.GetIndex(), i);
  }

  EXPECT_EQ(three.ParseRatioText("on"), 0.5);
  EXPECT_EQ(three.ParseRatioText(""), 0);
  ZValueEnumT<ZLocale::Language> language;
  // An unknown name parses as the fallback's ratio, index 31 of 0..141.
  EXPECT_DOUBLE_EQ(language.ParseRatioText("Klingon"), 31.0 / 141);
}

TEST(ZValueEnum, TextsAndAvailableValues) {
  ZValueEnumT<ZCheckBoxState> state;
  state.SetText_("on");
  state.Storage.ClearChanged();
  // Matching the current text ignores case and returns false, but still marks the value changed.
  EXPECT_FALSE(state.SetText_("ON"));
  EXPECT_TRUE(state.Storage.IsChanged());
  EXPECT_TRUE(state.SetText_("nonsense"));  // the fallback, "off"
  EXPECT_EQ(state.GetIndex(), 0);

  // An index from outside (a saved selection) is kept; the text shows the
  // nearer end until the range is ensured.
  EXPECT_TRUE(state.SetAvailableValue(99));
  EXPECT_EQ(state.GetIndex(), 99);
  EXPECT_EQ(U16(state.GetText_()), u"grayed");
  state.EnsureRange();
  EXPECT_EQ(state.GetIndex(), 2);
  state.Storage.Write(-4);
  EXPECT_EQ(U16(state.GetText_()), u"off");
  EXPECT_EQ(state.GetRatio(), 0);

  ZValueEnumT<ZControlType> type;
  ASSERT_EQ(type.GetAvailableValueCount(), 25);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(Ascii(type.GetAvailableValueText(i)), ZControlType::Names[i]);

  // Stored form: the keyword; a stored word that names nothing loads as the
  // fallback, not the default.
  ZValueEnumT<ZStdColor> color;
  Load(color, {{"value", "red"}});
  EXPECT_EQ(Ascii(color.GetString()), "red");
  color.ParseString("magenta");
  EXPECT_EQ(color.GetIndex(), ZStdColor::Shape);
}

}  // namespace ZValueEnumTests
