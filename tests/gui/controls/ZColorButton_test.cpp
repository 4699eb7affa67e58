// Colour buttons: the bound colour painted over the client area, and the
// editor a click opens, whose accepted text sets the colour.
#include "gui/controls/ZColorButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/controls/ZEdit.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZStreamTest.h"

namespace ZColorButtonTests {
namespace {

using V = ZVector2DT<int>;

struct ChangeCount : ZEventTarget {
  int Count = 0;
  void OnChange(ZOnNotifyParams&) { ++Count; }
};

class ColorButtons : public ZControlPixelsTest {
protected:
  ZColor Bound = ZColor(10, 20, 30, 255);
  ZColorSelectButton* Button = nullptr;
  ChangeCount Changes;

  void SetUp() override {
    ZControlPixelsTest::SetUp();
    Button = Place(new ZColorSelectButton(Window, ZStringT<60>("colour"), ZColorStorage::Bind(Bound, 0)), ZRectT<int>(20, 10, 59, 39));
    Button->OnChange.Add(&Changes, &ChangeCount::OnChange);
  }
  int Drained() {
    ZTestDrainUi();
    const int n = Changes.Count;
    Changes.Count = 0;
    return n;
  }
};

TEST_F(ColorButtons, TheBoundColourFillsTheClientAreaAndAChangeRepaintsOnlyTheButton) {
  PaintWhole();
  const V centre = Button->TotalPos + V((Button->ClientRect.left + Button->ClientRect.right) / 2,
                                        (Button->ClientRect.top + Button->ClientRect.bottom) / 2);
  EXPECT_EQ(Pixel(centre.x, centre.y), Bound);
  const std::vector<ZColor> before = Pixels();

  Button->SetColor(ZColor(200, 100, 50, 255), 0);
  EXPECT_EQ(Bound, ZColor(200, 100, 50, 255));
  PaintWhole();
  EXPECT_EQ(Pixel(centre.x, centre.y), ZColor(200, 100, 50, 255));
  const ZRectT<int> r(20, 10, 59, 39);
  const auto [outside, changed] = ChangedOutsideAndAll(before, Pixels(), r);
  EXPECT_GT(changed, 0);
  EXPECT_EQ(outside, 0);
  // Set by the program, not the user: no change notification.
  EXPECT_EQ(Drained(), 0);
}

TEST_F(ColorButtons, TheEditorStartsFromTheColourAndOnlyAnAcceptedColourTextChangesIt) {
  const struct {
    const char* Text;
    bool Accept;
    ZColor Want;
    int Changes;
  } cases[] = {
      {"11223344", true, ZColor(0x11, 0x22, 0x33, 0x44), 1},
      {"aabbcc", true, ZColor(0xAA, 0xBB, 0xCC, 0xFF), 1},  // six digits: opaque
      {"0A141EFF", true, ZColor(10, 20, 30, 255), 0},       // the same colour
      {"zz", true, ZColor(10, 20, 30, 255), 0},             // no digit
      {"", true, ZColor(10, 20, 30, 255), 0},
      {"55667788", false, ZColor(10, 20, 30, 255), 0},      // cancelled
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Bound = ZColor(10, 20, 30, 255);
    Button->Click(V(30, 20));
    ASSERT_NE(Button->Editor, nullptr);
    EXPECT_TRUE(Button->Editor->Visible);
    EXPECT_EQ(Narrow(Button->Editor->Edit->GetText()), "0A141EFF");
    Button->Editor->Edit->SetText(ZStringT<60>(c.Text));
    if (c.Accept)
      Button->Editor->OkButton->Click(V(1, 1));
    else
      Button->Editor->CancelButton->Click(V(1, 1));
    EXPECT_FALSE(Button->Editor->Visible);
    EXPECT_EQ(Bound, c.Want);
    EXPECT_EQ(Drained(), c.Changes);
  }
}

// The button keeps the states of a button around its swatch; each state's
// frame is written as a PNG into the test output folder.
TEST_F(ColorButtons, EveryStateChangesPixelsOnlyInsideTheButton) {
  Bound = ZColor(40, 160, 90, 255);
  for (const StateCase& state : InputStates()) {
    if (std::string(state.Name) == "pushed") continue;
    ExpectStateChangesOnlyInside(*Button, state, [&] {
      Button->MouseInside = false;
      Button->Enabled = true;
      Window.FocusedControl = nullptr;
    });
    state.Apply(Window, *Button);
    PaintWhole();
    Frame.SavePNG(ZStringT<60>((::testing::TempDir() + "ZColorButton_" + state.Name + ".png").c_str()));
    Button->MouseInside = false;
    Button->Enabled = true;
    Window.FocusedControl = nullptr;
  }
}

}  // namespace
}  // namespace ZColorButtonTests
