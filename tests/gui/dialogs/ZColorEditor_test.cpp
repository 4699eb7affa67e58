// Where a colour button and a colour editor keep their colour.
#include <gtest/gtest.h>

#include "gui/controls/ZColorButton.h"
#include "gui/dialogs/ZColorEditor.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"

namespace {

class ColorStorage : public ::testing::Test {
protected:
  ColorStorage() { Module.DefaultStyle = &Style; }
  ~ColorStorage() override { Module.DefaultStyle = nullptr; }
  ZWindowsModule Module;
  ZFlatTestStyle Style;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};
};

TEST_F(ColorStorage, AButtonTakesABoundVariableOrASetColourElseWhite) {
  const ZColor red(255, 0, 0, 128);
  ZColor outside(1, 2, 3, 4);
  struct Case {
    const char* name;
    ZColorStorage given;
    bool bound;
    bool changed;
    ZColor color;
  };
  const Case cases[] = {{"bound", ZColorStorage::Bind(outside, 0), true, false, ZColor(1, 2, 3, 4)},
                        {"own, set", ZColorStorage(red, 1), false, true, red},
                        {"own, not set", ZColorStorage(red, 0), false, false, ZColor(255, 255, 255, 255)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZColorSelectButton button(Window, ZStringT<60>("B"), c.given);
    EXPECT_EQ(button.Color.IsBound(), c.bound);
    EXPECT_EQ(button.Color.IsChanged(), c.changed);
    EXPECT_EQ(button.Color.Get(), c.color);
    EXPECT_EQ(button.ControlType, ZControlType::Button);
  }
  // Writes reach the owner's variable.
  ZColorButton button(Window, ZStringT<60>("B"), ZColorStorage::Bind(outside, 0));
  button.Color.Set(red);
  EXPECT_EQ(outside, red);
  ZColorEditor editor(Window, ZStringT<60>("E"), ZColorStorage::Bind(outside, 1));
  EXPECT_EQ(editor.Color.GetTarget(), &outside);
}

}  // namespace
