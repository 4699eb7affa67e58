#include "gui/controls/ZValueControls.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/ZButton.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/values/ZValueNumber.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZShownWindowTest.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

namespace ZValueControlsTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;
using IntValue = ZValueNumber<int, int, 1, 0>;
using FloatValue = ZValueNumber<double, double, 0, 0>;

struct Changes : ZEventTarget {
  int Count = 0;
  void OnChange(ZOnNotifyParams&) { ++Count; }
};

IntValue* Ints(int min, int max, int at) { return new IntValue(ZTypeStorage<int>(at, 1), min, max); }

// Records the steps handed to Increase (an integer moves by a quarter of
// them, at least one).
class CountingInt : public IntValue {
public:
  CountingInt(int min, int max, int at) : IntValue(ZTypeStorage<int>(at, 1), min, max) {}
  bool Increase(int steps) override {
    Steps.push_back(steps);
    return IntValue::Increase(steps);
  }
  std::vector<int> Steps;
};

ZXmlItem* Element(const char* name, std::initializer_list<std::pair<const char*, const char*>> attributes = {}) {
  auto* item = new ZXmlItem(ZStringT<60>(name));
  ZSetTextAttributes(*item, attributes);
  return item;
}

// An element with an integer "value" (and "maxvalue") child from 0 to 1000.
ZXmlItem* ValueElement(const char* name, bool interval = false) {
  ZXmlItem* item = Element(name, {{"id", name}});
  item->AddChild(Element("value", {{"type", "int"}, {"min", "0"}, {"max", "1000"}, {"default", "100"}}));
  if (interval)
    item->AddChild(Element("maxvalue", {{"type", "int"}, {"min", "0"}, {"max", "1000"}, {"default", "900"}}));
  return item;
}

class ValueControlKinds : public ZControlPixelsTest {
protected:
  Changes Heard;

  // Builds the control an element describes in the window.
  ZControl* Load(ZXmlItem* element) {
    std::unique_ptr<ZXmlItem> window(Element("window"));
    window->AddChild(element);
    Window.LoadDefinition(*window);
    ZControl* c = Window.GetChild(Window.GetChildCount() - 1);
    c->OnChange.Add(&Heard, &Changes::OnChange);
    return c;
  }
  // A tracker 100 x 10 at the top left: its handle is 10 wide, so the ratio
  // of x is (x - 4.5) / 90.
  ZTracker* NewTracker(ZValue* value, ZValue* maxValue = nullptr) {
    auto* t = new ZTracker(Window, ZStringT<60>("T"), value, 1, maxValue, maxValue ? 1 : 0);
    t->OnChange.Add(&Heard, &Changes::OnChange);
    return Place(t, R(0, 0, 99, 9));
  }
  static Ev Wheel(int delta, uint8 flags = 0) {
    Ev e = Event(Ev::MouseWheel, V(5, 5), flags);
    e.wheelDelta = delta;
    return e;
  }
  static Ev Key(int32 key, uint8 flags = 0) { return Event(Ev::KeyDown, V(), flags, key); }
  static int Int(ZValue* v) { return static_cast<IntValue*>(v)->GetValue(); }
};

TEST_F(ValueControlKinds, KnobsAndValueButtonsStepByTheValuesCountAndDefinitionsKeepOne) {
  const struct {
    int Available;
    int Divisor;
  } cases[] = {{10, 100}, {334, 2}, {501, 1}, {1000, 1}, {2, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Available);
    ZKnob knob(Window, ZStringT<60>("K"), Ints(0, c.Available - 1, 0), 1);
    ZValueButton button(Window, ZStringT<60>("B"), Ints(0, c.Available - 1, 0), 1);
    EXPECT_EQ(knob.UnitsPerStep, c.Divisor);
    EXPECT_EQ(button.UnitsPerStep, c.Divisor);
  }
  ZKnob continuous(Window, ZStringT<60>("C"), new FloatValue(ZTypeStorage<double>(0.0, 1), 0, 1), 1);
  EXPECT_EQ(continuous.UnitsPerStep, 1);

  // From a definition the value comes after construction: 1 stays.
  ZXmlItem* item = Element("knob", {{"id", "D"}, {"label", "Gain"}});
  item->AddChild(Element("value", {{"type", "int"}, {"min", "0"}, {"max", "9"}}));
  auto* knob = dynamic_cast<ZKnob*>(Load(item));
  ASSERT_NE(knob, nullptr);
  ASSERT_NE(knob->Value, nullptr);
  EXPECT_EQ(knob->Value->GetAvailableValueCount(), 10);
  EXPECT_EQ(knob->UnitsPerStep, 1);
  knob->SetValue(Ints(0, 9, 0), 1);
  EXPECT_EQ(knob->UnitsPerStep, 1);
  EXPECT_EQ(Narrow(knob->GetLabelContent().GetText()), "Gain");
  EXPECT_EQ(knob->GetLabelContentRef().GetData().TextFlags, 25);
}

TEST_F(ValueControlKinds, ElementsBuildEachControlWithItsSettings) {
  struct Case {
    const char* Name;
    std::function<bool(ZControl*)> Is;
    ZControlType::Enum Type;
    V Ratio;
    bool Hover;
  };
  const Case cases[] = {
      {"tracker", [](ZControl* c) { return dynamic_cast<ZTracker*>(c); }, ZControlType::Tracker, V(100, 0), true},
      {"vtracker", [](ZControl* c) { return dynamic_cast<ZVTracker*>(c); }, ZControlType::VTracker, V(0, 100), true},
      {"rotator", [](ZControl* c) { return dynamic_cast<ZRotator*>(c); }, ZControlType::Rotator, V(100, 0), true},
      {"knob", [](ZControl* c) { return dynamic_cast<ZKnob*>(c); }, ZControlType::Knob, V(100, 0), true},
      {"valuebutton", [](ZControl* c) { return dynamic_cast<ZValueButton*>(c); }, ZControlType::Value, V(100, 0),
       true},
      {"switcher", [](ZControl* c) { return dynamic_cast<ZSwitcher*>(c); }, ZControlType::Switcher, V(100, 0),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ZControl* control = Load(Element(c.Name));
    EXPECT_TRUE(c.Is(control));
    EXPECT_EQ(control->ControlType, c.Type);
    EXPECT_EQ(control->LayoutRatio, c.Ratio);
    EXPECT_EQ(control->ShowHoverState, c.Hover);
    EXPECT_EQ(control->DetectResizability().GetBits(), 1);
    EXPECT_TRUE(control->HasHelpInfo());
    EXPECT_EQ(static_cast<ZControlValue*>(control)->Value, nullptr);
  }
  auto* rotator = static_cast<ZRotator*>(Window.GetChild(2));
  EXPECT_EQ(rotator->Font, ZStdFont::Large1);
  EXPECT_EQ(static_cast<ZVTracker*>(Window.GetChild(1))->MinClientSize.y, 80);
  auto* tracker = static_cast<ZTracker*>(Window.GetChild(0));
  EXPECT_EQ(tracker->UnitAlphaMetric, 45);
  EXPECT_EQ(tracker->UnitColorizeMetric, 49);

  auto* switcher = static_cast<ZSwitcher*>(Window.GetChild(5));
  EXPECT_EQ(switcher->UnitAlphaMetric, 44);
  EXPECT_EQ(switcher->UnitColorizeMetric, 48);
  EXPECT_TRUE(switcher->TabStop);
  ASSERT_NE(switcher->UpButton, nullptr);
  ASSERT_NE(switcher->DownButton, nullptr);
  EXPECT_EQ(Narrow(switcher->UpButton->ID), "Right");
  EXPECT_EQ(Narrow(switcher->DownButton->ID), "Left");
  for (ZRepeaterButton* arrow : {switcher->UpButton, switcher->DownButton}) {
    EXPECT_EQ(arrow->Parent, switcher);
    EXPECT_EQ(arrow->ControlType, ZControlType::NoBackground);
    EXPECT_TRUE(arrow->UseParentHelp);
    EXPECT_EQ(arrow->FirstDelay, 500);
    EXPECT_EQ(arrow->MinimalInterval, 40);
  }
  ASSERT_EQ(switcher->Layouts.GetCount(), 2);
  EXPECT_EQ(switcher->Layouts[0]->Controls[0], switcher->UpButton);
  EXPECT_EQ(switcher->Layouts[1]->Controls[0], switcher->DownButton);
  ZSwitcher bare(Window, ZStringT<60>("S"), nullptr, 0, 0);
  EXPECT_EQ(bare.UpButton, nullptr);
  EXPECT_EQ(bare.Layouts.GetCount(), 0);
  EXPECT_EQ(bare.LayoutRatio.y, 0);
}

TEST_F(ValueControlKinds, EachControlRoundTripsItsState) {
  for (const char* name : {"tracker", "vtracker", "rotator", "knob", "valuebutton", "switcher"}) {
    for (bool interval : {false, true}) {
      if (interval && std::string(name) != "tracker") continue;
      SCOPED_TRACE(::testing::Message() << name << (interval ? " interval" : ""));
      auto* c = static_cast<ZControlValue*>(Load(ValueElement(name, interval)));
      c->Value->Increase(250);
      if (interval) c->MaxValue->Increase(-50);
      const int low = Int(c->Value), high = interval ? Int(c->MaxValue) : 0;
      ZXmlItem state(ZStringT<60>("state"));
      ASSERT_TRUE(c->SaveState(state));
      c->SetDefaultState();
      EXPECT_EQ(Int(c->Value), 100);
      c->LoadState(state);
      EXPECT_EQ(Int(c->Value), low);
      if (interval) {
        EXPECT_EQ(Int(c->MaxValue), high);
      }
    }
  }
}

TEST_F(ValueControlKinds, HoverPushedFocusAndDisabledChangeOnlyTheControlsPixels) {
  for (const char* name : {"tracker", "vtracker", "rotator", "knob", "valuebutton", "switcher"}) {
    SCOPED_TRACE(name);
    ZControl* c = Place(Load(ValueElement(name)), R(10, 10, 69, 39));
    auto* switcher = dynamic_cast<ZSwitcher*>(c);
    if (switcher) {
      // The arrows at the right end, as the switcher's layouts put them.
      switcher->UpButton->Pos = V(48, 0);
      switcher->UpButton->Size = V(12, 30);
      switcher->DownButton->Pos = V(36, 0);
      switcher->DownButton->Size = V(12, 30);
      ZPlaceTestTree(Window);
    }
    for (StateCase state : InputStates()) {
      // The switcher shows no hover of its own; its arrows do, inside it.
      if (switcher && std::string(state.Name) == "hover")
        state = {"hover on an arrow", [switcher](ZControl&, ZControl&) { switcher->UpButton->MouseInside = true; }};
      ExpectStateChangesOnlyInside(*c, state, [&] {
        c->MouseInside = false;
        c->LeftPressed = false;
        c->Enabled = true;
        Window.FocusedControl = nullptr;
        if (switcher) switcher->UpButton->MouseInside = false;
      });
    }
    Window.DestroyControls(0);
  }
}

TEST_F(ValueControlKinds, TheTrackerWheelStepsFourPerNotchOrSign) {
  auto* value = new CountingInt(0, 1000, 500);
  ZTracker* t = NewTracker(value);
  const struct {
    int Delta;
    uint8 Flags;
  } cases[] = {{119, 0}, {240, 0}, {-1, 0}, {-360, 0}, {0, 0}, {120, Ev::ModifierShift}, {120, Ev::ModifierCommand}};
  for (const auto& c : cases) t->Event(Wheel(c.Delta, c.Flags));
  EXPECT_EQ(value->Steps, (std::vector<int>{4, 8, -4, -12}));
  EXPECT_EQ(Heard.Count, 4);
}

TEST_F(ValueControlKinds, TrackerPressesDragTheRatioAndEscapeRestoresWhatThePressSaved) {
  auto* low = new CountingInt(0, 900, 0);
  auto* high = new CountingInt(0, 900, 900);
  ZTracker* t = NewTracker(low, high);
  t->ValueFlags &= uint16(~ZControlValue::EditAsText);
  // Left drags the bottom limit to the pointer.
  t->Event(Event(Ev::LeftButtonDown, V(49, 5)));
  EXPECT_EQ(Int(t->Value), 445);
  t->LeftPressed = true;
  t->Event(Event(Ev::MouseMove, V(99, 5)));
  EXPECT_EQ(Int(t->Value), 900);
  t->Event(Key(Ev::KeyEscape));
  EXPECT_EQ(Int(t->Value), 0);
  t->Event(Event(Ev::LeftButtonUp, V(99, 5)));
  t->LeftPressed = false;
  EXPECT_EQ(t->DragMarks & (ZTracker::Fine | ZTracker::RatioDrag), 0);
  // Right drags the top limit; Escape puts back the top limit it saved.
  t->Event(Event(Ev::RightButtonDown, V(4, 5)));
  t->RightPressed = true;
  t->Event(Event(Ev::MouseMove, V(49, 5)));
  EXPECT_EQ(Int(t->MaxValue), 445);
  t->Event(Key(Ev::KeyBackspace));
  EXPECT_EQ(Int(t->MaxValue), 900);
  EXPECT_EQ(Int(t->Value), 0);
  t->Event(Event(Ev::RightButtonUp, V(49, 5)));
  t->RightPressed = false;
  // Without a drag Backspace is not the tracker's.
  EXPECT_EQ(t->Event(Key(Ev::KeyBackspace)), 0);

  // A middle-button fine drag: 4 steps per pixel upward, on the top limit
  // with Option; the window system keeps the pointer, so the reference
  // follows it. Escape restores the limit the press saved.
  t->Event(Event(Ev::OtherButtonDown, V(50, 5), Ev::ModifierOption));
  t->Event(Event(Ev::MouseMove, V(50, 2), Ev::ModifierOption));
  EXPECT_EQ(Int(t->MaxValue), 900);  // held to its maximum
  t->Event(Event(Ev::MouseMove, V(50, 12), Ev::ModifierOption));
  EXPECT_EQ(high->Steps, (std::vector<int>{12, -40}));
  EXPECT_EQ(Int(t->MaxValue), 890);
  t->Event(Key(Ev::KeyEscape, Ev::ModifierOption));
  EXPECT_EQ(Int(t->MaxValue), 900);
  t->Event(Event(Ev::OtherButtonUp, V(50, 12)));
  EXPECT_EQ(t->DragMarks & ZTracker::Fine, 0);

  // Keys: Home and End on the bottom limit, on the top limit with Option.
  t->Event(Key(Ev::KeyEnd));
  t->Event(Key(Ev::KeyHome, Ev::ModifierOption));
  // The base keeps the pair ordered when it refreshes.
  EXPECT_EQ(Int(t->Value), 0);
  EXPECT_EQ(Int(t->MaxValue), 900);
  low->Steps.clear();
  high->Steps.clear();
  t->Event(Key(Ev::KeyArrowRight));
  t->Event(Key(Ev::KeyArrowUp, Ev::ModifierCommand));
  t->Event(Key(Ev::KeyArrowDown, Ev::ModifierOption));
  t->Event(Key(Ev::KeyArrowLeft, Ev::ModifierCommand | Ev::ModifierOption));
  EXPECT_EQ(low->Steps, (std::vector<int>{10, 1}));
  EXPECT_EQ(high->Steps, (std::vector<int>{-10, -1}));
  EXPECT_EQ(t->Event(Event(Ev::KeyUp, V(), 0, Ev::KeyHome)), 1);
}

TEST_F(ValueControlKinds, ARightPressOnALoneValueResetsItAndCommandLeftDragsFinely) {
  auto* value = new CountingInt(0, 1000, 500);
  ZTracker* t = NewTracker(value);
  value->Default = 100;
  ASSERT_FALSE(ZWindows::RightClickDefault);
  t->Event(Event(Ev::RightButtonDown, V(90, 5), Ev::ModifierCommand));
  EXPECT_EQ(Int(t->Value), 100);
  EXPECT_EQ(t->DragMarks & ZTracker::RatioDrag, 0);

  t->Event(Event(Ev::LeftButtonDown, V(90, 5), Ev::ModifierCommand));
  EXPECT_EQ(Int(t->Value), 100);
  EXPECT_EQ(t->GetCursor(V(90, 5), nullptr), ZStdCursor::Hollow);
  t->Event(Event(Ev::MouseMove, V(90, 2), Ev::ModifierCommand));
  EXPECT_EQ(value->Steps, std::vector<int>{12});
  EXPECT_EQ(Int(t->Value), 103);
  t->Event(Key(Ev::KeyEscape));
  EXPECT_EQ(Int(t->Value), 100);
  t->LeftPressed = true;
  t->Event(Event(Ev::LeftButtonUp, V(90, 2)));
  EXPECT_EQ(t->DragMarks, 0);
}

TEST_F(ValueControlKinds, TrackerCursorsFollowTheHandleAndTheMarks) {
  ZTracker* t = NewTracker(Ints(0, 900, 0));
  EXPECT_EQ(t->GetCursor(V(9, 5), nullptr), ZStdCursor::Link);  // on the handle, bounds included
  EXPECT_NE(t->GetCursor(V(10, 5), nullptr), ZStdCursor::Link);
  System.Buttons = Ev::ModifierShift;
  EXPECT_EQ(t->GetCursor(V(50, 5), nullptr), ZStdCursor::Link);
  System.Buttons = 0;
  t->Event(Event(Ev::LeftButtonDown, V(50, 5)));
  EXPECT_EQ(t->GetCursor(V(50, 5), nullptr), ZStdCursor::Link);  // the handle came along
  EXPECT_EQ(t->GetCursor(V(90, 5), nullptr), ZStdCursor::Arrow);
}

TEST_F(ValueControlKinds, SwitchersStepByArrowsWheelAndKeysAndPassThemOnWithoutAValue) {
  auto* s = Place(new ZSwitcher(Window, ZStringT<60>("S"), Ints(0, 5, 2), 1), R(0, 0, 59, 19));
  s->OnChange.Add(&Heard, &Changes::OnChange);
  ZOnClickParams click;
  s->OnUpButtonClick(click);
  EXPECT_EQ(Int(s->Value), 3);
  s->OnDownButtonClick(click);
  s->OnDownButtonClick(click);
  EXPECT_EQ(Int(s->Value), 1);
  s->Event(Wheel(240));
  EXPECT_EQ(Int(s->Value), 3);
  s->Event(Wheel(-10));
  EXPECT_EQ(Int(s->Value), 2);
  s->Event(Wheel(120));
  s->Event(Key(Ev::KeyArrowDown));
  EXPECT_EQ(Int(s->Value), 2);
  EXPECT_EQ(Heard.Count, 7);
  EXPECT_EQ(s->GetCursor(V(5, 5), nullptr), ZStdCursor::Link);
  // At the end: no change, nothing heard.
  static_cast<IntValue*>(s->Value)->Storage.Set(5);
  s->OnUpButtonClick(click);
  EXPECT_EQ(Heard.Count, 7);

  auto* empty = Place(new ZSwitcher(Window, ZStringT<60>("E")), R(0, 30, 59, 49));
  empty->OnChange.Add(&Heard, &Changes::OnChange);
  empty->OnUpButtonClick(click);
  empty->OnDownButtonClick(click);
  EXPECT_EQ(empty->Event(Wheel(120)), 0);
  EXPECT_EQ(empty->Event(Key(Ev::KeyReturn)), 0);
  EXPECT_EQ(Window.FocusedControl, nullptr);
  EXPECT_EQ(Heard.Count, 7);
  // A click inside a switcher without arrows asks for the menu, which needs
  // a value.
  auto* bare = Place(new ZSwitcher(Window, ZStringT<60>("B"), nullptr, 0, 0), R(70, 0, 109, 19));
  EXPECT_EQ(bare->Event(Event(Ev::LeftButtonUp, V(80, 5))), 1);
  EXPECT_EQ(bare->ValueSetMenu, nullptr);
  EXPECT_NE(bare->GetCursor(V(5, 5), nullptr), ZStdCursor::Link);
}

TEST_F(ValueControlKinds, KnobAndVerticalTrackerTextAreas) {
  auto* knob = Place(new ZKnob(Window, ZStringT<60>("K"), Ints(0, 10, 0), 1), R(0, 0, 59, 19));
  EXPECT_FALSE(knob->IsTextArea(V(20, 5)));
  EXPECT_TRUE(knob->IsTextArea(V(21, 5)));
  EXPECT_TRUE(knob->IsTextArea(V(59, 19)));
  EXPECT_FALSE(knob->IsTextArea(V(60, 5)));
  auto* vt = Place(new ZVTracker(Window, ZStringT<60>("V")), R(100, 0, 109, 59));
  vt->SetValue(Ints(0, 10, 10), 1);
  // A 10-pixel handle at the top for the maximum.
  EXPECT_TRUE(vt->IsTextArea(V(0, 0)));
  EXPECT_TRUE(vt->IsTextArea(V(9, 9)));
  EXPECT_FALSE(vt->IsTextArea(V(5, 10)));
  static_cast<IntValue*>(vt->Value)->Storage.Set(0);
  EXPECT_TRUE(vt->IsTextArea(V(5, 59)));
}

TEST_F(ValueControlKinds, AKnobIsASquareFollowedByItsValueText) {
  auto* knob = Place(new ZKnob(Window, ZStringT<60>("K"), Ints(0, 1000, 500), 1), R(0, 0, 59, 19));
  int textX = 0, textY = 0;
  knob->ZControlValue::GetMinimalClientAreaSize(textX, textY);
  int x = 0, y = 0;
  knob->GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(x, 24 + textX);
  EXPECT_EQ(y, textY > 24 ? textY : 24);
  knob->KnobFlags = 0;
  knob->GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(V(x, y), V(24, 24));
  Style.ResizeFactor = 2;
  knob->GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(V(x, y), V(48, 48));
  Style.ResizeFactor = 1;
}

TEST_F(ValueControlKinds, HelpNamesEachControl) {
  const struct {
    std::function<ZControl*()> Make;
    const char* Name;
    size_t Lines;
  } cases[] = {
      {[&] { return new ZVTracker(Window, ZStringT<60>("V")); }, "Value button", 7},
      {[&] { return new ZValueButton(Window, ZStringT<60>("B")); }, "Value button", 7},
      {[&] { return new ZKnob(Window, ZStringT<60>("K")); }, "Knob", 7},
      {[&] { return new ZRotator(Window, ZStringT<60>("R")); }, "Knob", 7},
      {[&] { return new ZSwitcher(Window, ZStringT<60>("S")); }, "Switcher", 3},
      {[&] { return new ZTracker(Window, ZStringT<60>("T")); }, "Tracker", 7},
      {[&] {
         auto* t = new ZTracker(Window, ZStringT<60>("T"));
         t->ValueFlags &= uint16(~ZControlValue::EditAsText);
         return t;
       },
       "Tracker", 6},
      {[&] { return new ZTracker(Window, ZStringT<60>("I"), Ints(0, 9, 0), 1, Ints(0, 9, 9), 1); },
       "Interval tracker", 8},
  };
  for (const auto& c : cases) {
    ZControl* control = c.Make();
    ZXmlItem help(ZStringT<60>("help"));
    control->GetHelpInfo(help);
    SCOPED_TRACE(Narrow(control->ID));
    EXPECT_EQ(Narrow(help.GetAttribute(ZControl::HelpInfoControlName, "")), c.Name);
    EXPECT_FALSE(help.GetAttribute(ZControl::HelpInfoControlAttribute, "").IsEmpty());
    EXPECT_EQ(size_t(help.GetChildren().GetCount()), c.Lines);
    delete control;
  }
}

// The editor opens over a shown window.
class TrackerEditing : public ZShownWindowTest {
protected:
  void SetUp() override {
    ZEditTextDialog::InstallHooks();
    ZShownWindowTest::SetUp();
    Main->Show();
  }
};

TEST_F(TrackerEditing, AShiftLeftPressMovesNothingAndItsReleaseOpensTheEditor) {
  auto* t = new ZTracker(*Main, ZStringT<60>("T"), Ints(0, 900, 300), 1);
  t->Pos = V(0, 0);
  t->Size = V(100, 10);
  ZPlaceTestTree(*t);
  const V at = t->TotalPos + V(80, 5);
  Ev press;
  press.type = Ev::LeftButtonDown;
  press.position = at;
  press.flags = Ev::ModifierShift;
  t->Event(press);
  EXPECT_EQ(static_cast<IntValue*>(t->Value)->GetValue(), 300);
  EXPECT_EQ(t->EditDialog, nullptr);
  Ev release = press;
  release.type = Ev::LeftButtonUp;
  t->LeftPressed = true;
  t->Event(release);
  ASSERT_NE(t->EditDialog, nullptr);
  EXPECT_TRUE(t->EditDialog->Visible);
}

}  // namespace
}  // namespace ZValueControlsTests
