/*
 * Checks that the editor-mode and panel-type enums turn text back into values. Each listed name
 * parses to its own index in any letter case, the name table ends in a null entry, and any text
 * that is not a whole name parses to 0. Both enums go through one template helper.
 */
#include "plugin/modulation/ZMultiParameterEditorMode.h"

#include <gtest/gtest.h>

#include "support/ZStringTest.h"

namespace {

// Every name reads back as its own value, whatever its letter case.
template <class E>
void ExpectNamesRoundTrip() {
  // The loop reads exactly Count names, and the upper-cased copy shows that the lookup ignores
  // letter case.
  for (int i = 0; i < E::Count; ++i) {
    ZStringT<60> upper(E::Names[i]);
    upper.UpperCase();
    EXPECT_EQ(E::ParseString(ZStringT<60>(E::Names[i])), i) << E::Names[i];
    EXPECT_EQ(E::ParseString(upper), i) << E::Names[i];
  }
  // The name table holds one slot more than Count, a null terminator, so code walking Names until
  // null stops after the last value.
  EXPECT_EQ(E::Names[E::Count], nullptr);
}

TEST(ZMultiParameterEditorMode, NamesReadBack) {
  ExpectNamesRoundTrip<ZMultiParameterEditorMode>();
  ExpectNamesRoundTrip<ZMultiParameterPanelType>();
  // These fix the exact spelling of names whose wording differs from their enum identifiers.
  EXPECT_STREQ(ZMultiParameterEditorMode::Names[ZMultiParameterEditorMode::SelectorBig], "Selector (big)");
  EXPECT_STREQ(ZMultiParameterEditorMode::Names[ZMultiParameterEditorMode::OrderBig], "Order big");
  EXPECT_STREQ(ZMultiParameterPanelType::Names[ZMultiParameterPanelType::None], "None");
}

TEST(ZMultiParameterEditorMode, OtherTextsReadAsTheFirstValue) {
  struct Case {
    const char* text;
    int mode;
  } cases[] = {
      {"xy-PAD 2", ZMultiParameterEditorMode::XYPad2},
      {"check-BOXES HORIZ", ZMultiParameterEditorMode::CheckBoxesHorizontal},
      {"", 0},
      {"Bars", 0},                     // shorter than a name
      {"Bars start horizontally", 0},  // longer than a name
      {"Normal ", 0},
      {"Unknown", 0},
  };
  // Each miss reads as 0 rather than failing, and "Normal " with its trailing blank shows that no
  // trimming happens before matching.
  for (const Case& c : cases) EXPECT_EQ(ZMultiParameterEditorMode::ParseString(ZStringT<60>(c.text)), c.mode) << c.text;
  EXPECT_EQ(ZMultiParameterPanelType::ParseString(ZStringT<60>("edit NO title")), ZMultiParameterPanelType::EditNoTitle);
  EXPECT_EQ(ZMultiParameterPanelType::ParseString(ZStringT<60>("Panel")), ZMultiParameterPanelType::Panel1);
  // A string built by Z16 is matched the same way as the narrow strings above.
  EXPECT_EQ(ZMultiParameterPanelType::ParseString(Z16(u"Edit 3")), ZMultiParameterPanelType::Edit3);
}

}  // namespace
