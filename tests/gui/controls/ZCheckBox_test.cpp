/*
 * Drives check boxes through construction, clicks, keys, the context menu and XML items, and
 * checks the stored state, the change notifications and the painted pixels. The fixture places its
 * boxes in one shared window and hooks each box it makes to a single counter, so a count read in a
 * test is the sum over its boxes. The state is 0 for off, 1 for on and 2 for grayed. Other values
 * are brought to one of these when they enter, and the image lookup relies on that range. Tests
 * that touch process-wide settings or the modal hook leave the clean-up to the fixture.
 */
#include "gui/controls/ZCheckBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/views/ZMenu.h"
#include "gui/controls/ZButton.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZMenuTest.h"
#include "support/ZStreamTest.h"

namespace ZCheckBoxTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;

struct Changes : ZEventTarget {
  int Count = 0;
  void OnChange(ZOnNotifyParams&) { ++Count; }
};

class CheckBoxes : public ZControlPixelsTest {
protected:
  Changes Heard;
  // The handler is added after construction and placing, so whatever those steps do to the state
  // is not in the count. Called without a state, the box starts off and off is also its default.
  ZCheckBox* NewBox(R rect, ZTypeStorage<char, char> state = ZTypeStorage<char, char>()) {
    auto* box = Place(new ZCheckBox(Window, ZStringT<60>("C"), ZContent("c"), state), rect);
    box->OnChange.Add(&Heard, &Changes::OnChange);
    return box;
  }
  void TearDown() override {
    // RightClickDefault is static and would carry over into the next test.
    ZWindows::RightClickDefault = false;
    // The hook set by a test captures that test's locals by reference, and they are gone by now.
    // It is cleared before the base tears down, so nothing there can call it.
    System.ModalTurn = nullptr;
    ZControlPixelsTest::TearDown();
  }
};

TEST_F(CheckBoxes, TheConstructorBringsEveryStateToOffOnOrGrayed) {
  const struct {
    int Given;
    char Kept;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}, {127, 2}, {128, 1}, {200, 1}, {255, 1}};
  // The cast makes the larger numbers negative where char is signed: 200 becomes -56 and 255
  // becomes -1. Those come out as on, while 7 and 127, positive but above 2, come out as grayed.
  // DefaultState takes the same normalised value.
  for (const auto& c : cases) {
    ZCheckBox box(Window, ZStringT<60>("C"), ZContent("c"), ZTypeStorage<char, char>(char(c.Given), 1));
    EXPECT_EQ(box.GetCheck(), c.Kept) << c.Given;
    EXPECT_EQ(box.DefaultState, c.Kept) << c.Given;
    EXPECT_TRUE(box.State.IsChanged());
  }
  // A value held in place without its changed flag is not taken: off.
  ZCheckBox quiet(Window, ZStringT<60>("C"), ZContent("c"), ZTypeStorage<char, char>(1, 0));
  EXPECT_EQ(quiet.GetCheck(), 0);
  // An outside char is bound and normalised in place.
  char outside = 9;
  // The changed flag is 0 here too, yet the value counts: a bound variable is read whatever the
  // flag says, unlike the value held in place above.
  ZCheckBox bound(Window, ZStringT<60>("C"), ZContent("c"), ZTypeStorage<char, char>::Bind(outside, 0));
  EXPECT_EQ(outside, 2);
  // The box is two-state, so a click takes grayed to off, and the result is written through to the
  // bound variable.
  bound.Click(V());
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(bound.ControlType, ZControlType::CheckBox);
  EXPECT_EQ(bound.LayoutRatio.y, 0);
  EXPECT_EQ(bound.ContentAlpha, 180);
  EXPECT_TRUE(bound.ShowHoverState);
  EXPECT_EQ(bound.GetCursor(V(), nullptr), ZStdCursor::Link);
}

TEST_F(CheckBoxes, ClicksToggleOrCycleAndAlwaysReportTheChange) {
  ZCheckBox* box = NewBox(R(0, 0, 19, 9), ZTypeStorage<char, char>(2, 1));
  box->Click(V());
  EXPECT_EQ(box->GetCheck(), 0);  // grayed two-state box: off
  box->Options |= ZCheckBox::ThreeState;
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    box->Click(V());
    seen.push_back(box->GetCheck());
  }
  // The cycle starts from off, where the first click left the box, and runs on, grayed, off, on.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
  // One report for the two-state click and four for the cycle.
  EXPECT_EQ(Heard.Count, 5);
  // Inside the client area (edges included) a press clicks, outside not.
  box->Options = 0;
  // The rectangle includes its right and bottom edges, so (19, 9) is the last point inside. The
  // cycle ended at on, and this press turns the box off.
  box->Event(Event(Ev::LeftButtonDown, V(19, 9)));
  EXPECT_EQ(box->GetCheck(), 0);
  // A press one pixel to the right is still consumed, with result 1, but does not toggle.
  EXPECT_EQ(box->Event(Event(Ev::LeftButtonDown, V(20, 9))), 1);
  EXPECT_EQ(box->GetCheck(), 0);
  // Return toggles as the key goes down. The release is consumed without a second toggle,
  // otherwise one keystroke would cancel itself.
  box->Event(Event(Ev::KeyDown, V(), 0, Ev::KeyReturn));
  EXPECT_EQ(box->GetCheck(), 1);
  EXPECT_EQ(box->Event(Event(Ev::KeyUp, V(), 0, Ev::KeyReturn)), 1);
  EXPECT_EQ(box->GetCheck(), 1);
}

TEST_F(CheckBoxes, AGroupKeepsExactlyTheChangedMemberChecked) {
  ZCheckBoxGroup group;
  // Both a and b start checked, so adding b meets a group that already has a checked member. The
  // first one added wins.
  ZCheckBox* a = NewBox(R(0, 0, 9, 9), ZTypeStorage<char, char>(1, 1));
  ZCheckBox* b = NewBox(R(10, 0, 19, 9), ZTypeStorage<char, char>(1, 1));
  ZCheckBox* c = NewBox(R(20, 0, 29, 9));
  group.Add(*a);
  EXPECT_EQ(group.Checked, a);
  group.Add(*b);  // unchecked quietly: a member is already checked
  EXPECT_EQ(b->GetCheck(), 0);
  group.Add(*c);
  EXPECT_EQ(group.Checked, a);
  a->Click(V());  // the checked member stays checked
  EXPECT_EQ(a->GetCheck(), 1);
  c->Click(V());
  EXPECT_EQ(std::vector<int>({a->GetCheck(), b->GetCheck(), c->GetCheck()}), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(group.Checked, c);
  // Setting the state from code moves the group's mark just as a click does: b goes on and c goes
  // off.
  b->SetCheck(ZTypeStorage<char, char>(1, 1));
  EXPECT_EQ(std::vector<int>({a->GetCheck(), b->GetCheck(), c->GetCheck()}), (std::vector<int>{0, 1, 0}));
  // Two clicks were made, on a and on c, and the count is two. The members switched off by the
  // group add nothing.
  EXPECT_EQ(Heard.Count, 2);  // SetCheck reports nothing
}

TEST_F(CheckBoxes, RightClickResetsOrOffersTheMenuAsTheSettingSays) {
  ZCheckBox* box = NewBox(R(0, 0, 9, 9));
  int menus = 0;
  std::vector<std::string> rows;
  // Stands in for the user while the menu is modal: it notes the row texts, then clicks the first
  // row. The cast to a reference throws if the modal control is not a menu, so another window
  // cannot pass unnoticed.
  System.ModalTurn = [&](ZControl& w) {
    ++menus;
    auto& menu = dynamic_cast<ZMenu&>(w);
    rows = ZMenuTexts(menu);
    ZMenuClickRow(menu, 0);
  };
  const Ev plain = Event(Ev::RightButtonUp, V(1, 1));
  const Ev command = Event(Ev::RightButtonUp, V(1, 1), Ev::ModifierCommand);
  // With the setting on, a plain right click resets and Command with a right click opens the menu.
  // With it off, the two swap.
  ZWindows::RightClickDefault = true;
  box->Click(V());
  // Drops the report of the click above, so the one counted next belongs to the reset.
  Heard.Count = 0;
  box->Event(plain);  // resets
  EXPECT_EQ(box->GetCheck(), 0);
  EXPECT_EQ(menus, 0);
  EXPECT_EQ(Heard.Count, 1);
  EXPECT_FALSE(box->Default(&plain));  // already the default: nothing
  EXPECT_EQ(menus, 0);
  box->Click(V());
  EXPECT_TRUE(box->Default(&command));  // the menu; its first row resets
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(box->GetCheck(), 0);
  EXPECT_EQ(rows, std::vector<std::string>{"Default value"});
  // Setting off: the gestures swap; help text adds "Help".
  ZWindows::RightClickDefault = false;
  box->SetHelpMessage(ZStringT<60>("Turns it on."));
  // Each reset leaves the box off, so a click has to move it away from the default before the next
  // gesture can show an effect.
  box->Click(V());
  box->Event(plain);
  EXPECT_EQ(menus, 2);
  EXPECT_EQ(rows, (std::vector<std::string>{"Default value", "Help"}));
  box->Click(V());
  // Command now resets directly, which is why the menu count stays at two.
  EXPECT_TRUE(box->Default(&command));
  EXPECT_EQ(menus, 2);
  EXPECT_EQ(box->GetCheck(), 0);
}

TEST_F(CheckBoxes, OwnImagesOnlyForTheThreeStates) {
  ZCheckBox* box = NewBox(R(0, 0, 9, 9));
  EXPECT_EQ(box->GetImage(1), nullptr);
  // The flag decides whether the box hands out its own image. Without it the result is null, as
  // for state 0 below, whose flag is not set.
  box->HasOnImage = 1;
  EXPECT_EQ(box->GetImage(1), &box->OnImage);
  EXPECT_EQ(box->GetImage(0), nullptr);
  // A state outside 0 to 2 throws instead of giving null, so callers must pass a normalised state.
  for (int bad : {-1, 3, 200}) EXPECT_THROW(box->GetImage(bad), ZException) << bad;
}

TEST_F(CheckBoxes, DefinitionsAndStateAreNormalisedAndRoundTrip) {
  ZCheckBox* box = NewBox(R(0, 0, 9, 9));
  ZXmlItem item;
  ZSetTextAttributes(item, {{"threestate", "1"}, {"default", "-3"}, {"check", "5"}, {"radiobutton", "3"},
                            {"text", "Loud"}});
  box->LoadDefinition(item);
  // The value 3 for "radiobutton" sets its option just as 1 does for "threestate".
  EXPECT_EQ(box->Options, ZCheckBox::ThreeState | ZCheckBox::RadioButton);
  EXPECT_EQ(box->DefaultState, 1);  // -3 is 253: on
  EXPECT_EQ(box->GetCheck(), 2);    // 5: grayed
  EXPECT_EQ(Narrow(box->Content.GetText()), "Loud");
  EXPECT_EQ(Heard.Count, 0);
  // The raw 5 from the definition would throw here. The kept 2 is in range.
  EXPECT_NO_THROW(box->GetImage(box->GetCheck()));

  ZXmlItem saved;
  EXPECT_TRUE(box->SaveState(saved));
  ASSERT_TRUE(saved.HasAttribute("check"));
  // GetAttribute without a name reads the attribute that HasAttribute has just found, so the two
  // calls must stay in this order.
  EXPECT_EQ(saved.GetAttribute().GetInt32(), 2);
  // Moves the three-state box from grayed to off, so that loading has something to restore.
  box->Click(V());
  box->LoadState(saved);
  EXPECT_EQ(box->GetCheck(), 2);
  ZXmlItem damaged;
  damaged.SetAttribute("check", ZVariant(int32(1000)));  // 232 in 8 bits
  box->LoadState(damaged);
  // 1000 is 3 * 256 + 232, and 232 lies in the upper half of the 8-bit range, which counts as on.
  EXPECT_EQ(box->GetCheck(), 1);
  ZXmlItem empty;
  // Takes the box from on to grayed. Without this step the default, on, could not be told from a
  // state left alone.
  box->Click(V());
  box->LoadState(empty);  // no stored state: the default, not the state before
  EXPECT_EQ(box->GetCheck(), 1);
  box->Click(V());
  box->SetDefaultState();
  EXPECT_EQ(box->GetCheck(), 1);
}

TEST_F(CheckBoxes, EveryStateChangesPixelsOnlyInsideTheBox) {
  ZCheckBox* box = NewBox(R(30, 20, 69, 29));
  for (const StateCase& state : InputStates())
    ExpectStateChangesOnlyInside(*box, state, [&] {
      // Puts the box back to rest, neither hovered, pressed nor focused, and enabled, so that one
      // input state does not show up in the pixels of the next.
      box->MouseInside = box->LeftPressed = false;
      box->Enabled = true;
      Window.FocusedControl = nullptr;
    });
}

}  // namespace
}  // namespace ZCheckBoxTests
