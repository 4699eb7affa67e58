// Colour buttons: where the colour lives, "color" in definitions and
// states, repainting only for a new colour, and the swatch's painting.
#include "gui/controls/ZColorButton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data/ZXmlItem.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZStreamTest.h"

namespace ZColorButtonTests {
namespace {

using V = ZVector2DT<int>;

// The button is bound to the fixture's own colour variable. Tests set Bound to give the button a
// colour without a call to it, and read Bound to see what the button stored.
class ColorButtons : public ZControlPixelsTest {
protected:
  ZColor Bound = ZColor(10, 20, 30, 255);
  ZColorButton* Button = nullptr;

  void SetUp() override {
    ZControlPixelsTest::SetUp();
    Button = Place(new ZColorButton(Window, ZStringT<60>("colour"), ZColorStorage::Bind(Bound, 0)),
                   ZRectT<int>(20, 10, 59, 39));
  }
  // Whether body asks for a repaint of the window.
  template <class F>
  bool Repaints(F body) {
    // Marks left on the window or the button by setup or an earlier call are cleared first, so a
    // pending flag after body comes from body.
    Window.WindowRepaintPending = false;
    Window.WindowRepaintRect = ZControl::EmptyRect();
    Button->RepaintRect = ZControl::EmptyRect();
    Button->RepaintPending = false;
    body();
    return Window.WindowRepaintPending;
  }
  // A point in window pixels: the button's position plus the middle of its client rectangle, which
  // is relative to the button. Odd sums are halved downwards.
  V Centre() const {
    return Button->TotalPos + V((Button->ClientRect.left + Button->ClientRect.right) / 2,
                                (Button->ClientRect.top + Button->ClientRect.bottom) / 2);
  }
};

// Builds its own module and window rather than using the fixture, as each case needs a button
// constructed from a different storage.
TEST(ColorButtonStorage, ABoundVariableIsUsedAnOwnColourOnlyWhenSetElseWhite) {
  ZWindowsModule module;
  ZFlatTestStyle style;
  module.DefaultStyle = &style;
  {
    // The inner block ends the life of the window and its buttons while the style is still set and
    // alive.
    ZControl window(module.GetRootControl(), ZStringT<60>("W"));
    const ZColor red(255, 0, 0, 128);
    ZColor outside(1, 2, 3, 4);
    // The second argument of each storage is its changed flag. A bound variable is used although
    // its flag is 0, while the button's own red with flag 0 is ignored and opaque white taken
    // instead.
    const struct {
      const char* Name;
      ZColorStorage Given;
      bool Bound;
      bool Changed;
      ZColor Color;
    } cases[] = {{"bound", ZColorStorage::Bind(outside, 0), true, false, ZColor(1, 2, 3, 4)},
                 {"own, set", ZColorStorage(red, 1), false, true, red},
                 {"own, not set", ZColorStorage(red, 0), false, false, ZColor(255, 255, 255, 255)}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Name);
      ZColorButton button(window, ZStringT<60>("B"), c.Given);
      EXPECT_EQ(button.Color.IsBound(), c.Bound);
      EXPECT_EQ(button.Color.IsChanged(), c.Changed);
      EXPECT_EQ(button.GetColor(), c.Color);
      EXPECT_EQ(button.ControlType, ZControlType::Button);
      EXPECT_TRUE(button.Content.GetText().IsEmpty());
      EXPECT_EQ(button.Content.GetData().TextFlags, ZContentData::DefaultTextFlags | ZContentData::OneLine);
    }
    // Loaded colours reach the owner's variable.
    ZColorButton button(window, ZStringT<60>("B"), ZColorStorage::Bind(outside, 0));
    // Setting the colour writes through to the bound variable and raises the changed flag, which
    // binding with 0 had left down.
    button.SetColor(red);
    EXPECT_EQ(outside, red);
    EXPECT_TRUE(button.Color.IsChanged());
    int x = 0, y = 0;
    button.GetMinimalClientAreaSize(x, y);
    EXPECT_EQ(V(x, y), V(32, 16));
  }
  // The style was declared after the module and so is destroyed before it. The pointer is cleared
  // first, or the module would be left holding the address of a dead object.
  module.DefaultStyle = nullptr;
}

TEST_F(ColorButtons, DefinitionsAndStatesReadSixAndEightDigitsAndStatesAlwaysWriteEight) {
  const struct {
    const char* Text;
    ZColor Want;
  } cases[] = {{"AABBCC", ZColor(0xAA, 0xBB, 0xCC, 0xFF)},   // six digits: opaque
               {"11223344", ZColor(0x11, 0x22, 0x33, 0x44)},  // eight: alpha last
               {"ff000080", ZColor(255, 0, 0, 0x80)},
               {"#FF0000", ZColor(0, 0, 0, 255)}};           // no leading digit: 0
  // Each text is read once as a definition and once as a state, and both ways must give the same
  // colour.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    for (bool definition : {true, false}) {
      // Goes back to a colour that none of the texts give. Otherwise the result of the definition
      // could pass for that of the state.
      Bound = ZColor(10, 20, 30, 255);
      ZXmlItem item(ZStringT<60>("colorbutton"));
      item.SetAttribute("color", ZVariant(ZStringT<60>(c.Text)));
      if (definition)
        Button->LoadDefinition(item);
      else
        Button->LoadState(item);
      EXPECT_EQ(Bound, c.Want);
    }
  }
  // Written straight to the variable, without SetColor: saving reads the bound colour as it is
  // now.
  Bound = ZColor(1, 2, 0xAB, 0);
  ZXmlItem saved(ZStringT<60>("state"));
  EXPECT_TRUE(Button->SaveState(saved));
  // Two upper-case digits per channel, padded with zeros, and alpha last: 1, 2, 0xAB and 0 become
  // 01, 02, AB and 00. Alpha is written even when it is 0.
  EXPECT_EQ(Narrow(saved.GetAttribute(ZStringAndHashT<24>("color"), ZStringT<60>())), "0102AB00");
}

TEST_F(ColorButtons, OnlyANewColourRepaintsAndAStateWithoutColourKeepsIt) {
  // SetColor returns true for a colour that differs from the present one, and that is also when
  // the window is asked to repaint. The same colour a second time gives false and no repaint.
  EXPECT_TRUE(Repaints([&] { EXPECT_TRUE(Button->SetColor(ZColor(200, 100, 50, 255))); }));
  EXPECT_EQ(Bound, ZColor(200, 100, 50, 255));
  EXPECT_FALSE(Repaints([&] { EXPECT_FALSE(Button->SetColor(ZColor(200, 100, 50, 255))); }));
  ZXmlItem empty(ZStringT<60>("state"));
  // A check box goes back to its default when the stored state is missing. A colour button keeps
  // the colour it has and asks for no repaint.
  EXPECT_FALSE(Repaints([&] { Button->LoadState(empty); }));
  EXPECT_EQ(Bound, ZColor(200, 100, 50, 255));
  // A program's colour is no user's change.
  int changes = 0;
  struct Counter : ZEventTarget {
    int* N;
    void OnChange(ZOnNotifyParams&) { ++*N; }
  } counter;
  counter.N = &changes;
  Button->OnChange.Add(&counter, &Counter::OnChange);
  // A colour different from the present one, since setting the same colour would prove nothing
  // about notifications.
  Button->SetColor(ZColor(1, 1, 1, 255));
  // Runs the UI work still waiting, so that a notification sent late would be counted before the
  // check.
  ZTestDrainUi();
  EXPECT_EQ(changes, 0);
}

// The swatch takes the shape colour's alpha, not its own: a transparent
// colour still shows opaque over an opaque shape, and a half-transparent
// shape blends any colour half over the background.
TEST_F(ColorButtons, TheSwatchHasTheShapeColoursAlphaInsideItsOutline) {
  Bound = ZColor(200, 100, 50, 0);
  PaintWhole();
  EXPECT_EQ(Pixel(Centre().x, Centre().y), ZColor(200, 100, 50, 255));
  const ZColor shape = ZFlatTestStyle::StateColor(Button->GetControlState());
  // Four pixels in from the client corner lies the outline, painted in the shape colour. One pixel
  // further in on both axes the swatch begins, and one pixel further out its colour must not
  // appear.
  const V corner = Button->TotalPos + V(Button->ClientRect.left + 4, Button->ClientRect.top + 4);
  EXPECT_EQ(Pixel(corner.x, corner.y), shape);
  EXPECT_EQ(Pixel(corner.x + 1, corner.y + 1), ZColor(200, 100, 50, 255));
  EXPECT_NE(Pixel(corner.x - 1, corner.y - 1), ZColor(200, 100, 50, 255));

  // Keeps the flat style's state colours but gives them alpha 128, about half of 255. The swatch
  // should then be mixed half and half with what is behind it.
  struct HalfShape : ZFlatTestStyle {
    ZColor GetColor(ZStdColor::Enum, ZControl*, ZControlState::Set state) override {
      ZColor c = StateColor(state);
      c.A = 128;
      return c;
    }
  } half;
  // Both the window's style and the module's default are switched, so whichever one painting asks,
  // it gets the half-transparent shape.
  Window.Style = &half;
  Module.DefaultStyle = &half;
  Bound = ZColor(200, 100, 50, 255);
  PaintWhole();
  const ZColor blended = Pixel(Centre().x, Centre().y);
  const ZColor back = ZFlatTestStyle::StateColor(Button->GetControlState());
  // Half of the swatch and half of the background: for red, (200 + back.R) / 2. The tolerance of 2
  // takes up rounding, as 128 / 255 is slightly more than a half.
  EXPECT_NEAR(blended.R, (200 + back.R) / 2, 2);
  EXPECT_NEAR(blended.G, (100 + back.G) / 2, 2);
  EXPECT_NEAR(blended.B, (50 + back.B) / 2, 2);
  // The half style is a local of this test, so both pointers must go back to the fixture's style
  // before it is destroyed.
  Window.Style = &Style;
  Module.DefaultStyle = &Style;
}

// The button keeps the states of a button around its swatch.
TEST_F(ColorButtons, EveryStateChangesPixelsOnlyInsideTheButton) {
  Bound = ZColor(40, 160, 90, 255);
  for (const StateCase& state : InputStates()) {
    if (std::string(state.Name) == "pushed") continue;
    ExpectStateChangesOnlyInside(*Button, state, [&] {
      // Brings the button back to rest between states, so hover, disabling or focus from one does
      // not colour the comparison of the next.
      Button->MouseInside = false;
      Button->Enabled = true;
      Window.FocusedControl = nullptr;
    });
  }
}

}  // namespace
}  // namespace ZColorButtonTests
