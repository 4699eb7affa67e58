/*
 * Checks buttons, interval controls and knobs that display a value, using a stub value that logs
 * the steps and times it is handed. The fixture opens a window under the module's root control
 * with a flat style; a test puts a control on it, sends hand-made events or direct calls, and
 * compares the stub's ratio and logs with a table of cases. One shared counter listens for
 * changes, so tests that count them set it to zero first. The style is installed before any
 * control is built, and the right-click setting, which outlives a test, is put back by the test
 * that changes it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gui/ZControlValue.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutGrid.h"
#include "gui/views/ZMenu.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZMenuTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZTestClock.h"

namespace ZControlValueTests {
namespace {

using Ev = ZSystemEventParams;
using V = ZVector2DT<int>;

// A value that records what the controls ask of it.
class StepValue : public ZValue {
public:
  // A count of 0 stands for a continuous value; a positive count makes the value discrete with
  // that many settings.
  explicit StepValue(int available = 0, double ratio = 0.5) : Available(available), Ratio(ratio) {
    SetDiscrete(available > 0);
  }
  // Shows the ratio as a whole percentage. It rounds because a product can fall just short: 0.29 *
  // 100 lies slightly below 29, and truncation would show 28.
  ZStringT<60> GetText_() const override { return ZStringT<60>(std::to_string(int(std::lround(Ratio * 100))).c_str()); }
  bool SetText_(const ZStringT<60>&) override { return false; }
  void EnsureRange() override {}
  bool UpDown(int, int) override { return false; }
  // Logs the request and leaves the ratio alone, so a test sees the number of steps the control
  // worked out and not their effect.
  bool Increase(int steps) override {
    Steps.push_back(steps);
    return Changes;
  }
  bool SetTime(double seconds) override {
    Times.push_back(seconds);
    return true;
  }
  double GetRatio() const override { return Ratio; }
  // Stores the ratio without limiting it, so a stored ratio between 0 and 1 shows that the control
  // itself did the limiting.
  bool SetRatio(double ratio) override {
    const bool changed = ratio != Ratio;
    Ratio = ratio;
    return changed;
  }
  ZStringT<60> GetRatioText(double) const override { return ZStringT<60>(); }
  double ParseRatioText(const ZStringT<60>&) const override { return 0; }
  int GetAvailableValueCount() const override { return Available; }
  // 0.25 differs from the ratios the tests start with, so ending there means a reset really took
  // place.
  bool SetDefault() override {
    const bool changed = Ratio != 0.25;
    Ratio = 0.25;
    return changed;
  }

  int Available;
  double Ratio;
  // The answer Increase gives. The step is logged either way, so a test can play a value that
  // refuses to move.
  bool Changes = true;
  std::vector<int> Steps;
  std::vector<double> Times;
};

struct ChangeCounter : ZEventTarget {
  int Count = 0;
  void OnChanged(ZOnNotifyParams&) { ++Count; }
};

class ValueControls : public ::testing::Test {
protected:
  ZWindowsModule Module;
  ZFlatTestStyle Style;
  ZControl* Window = nullptr;
  ChangeCounter Changes;

  void SetUp() override {
    Module.DefaultStyle = &Style;
    Window = new ZControl(Module.GetRootControl(), ZStringT<60>("W"));
  }
  // The window is deleted while its style is still installed. The pointer is then cleared because
  // members are destroyed in reverse order: Style goes before Module, which would otherwise be
  // left pointing at it.
  void TearDown() override {
    delete Window;
    Module.DefaultStyle = nullptr;
  }
  // The counter is attached after construction, so nothing the constructor might announce is
  // counted. Buttons made in the same test share the one counter.
  ZValueButton* Button(StepValue* value) {
    auto* button = new ZValueButton(*Window, ZStringT<60>("B"), value, 1);
    button->OnChange.Add(&Changes, &ChangeCounter::OnChanged);
    return button;
  }
  static Ev Mouse(int32 type, int x, int y, uint8 flags = 0) {
    Ev e;
    e.type = type;
    e.position = V(x, y);
    e.flags = flags;
    return e;
  }
  static Ev Key(int32 key) {
    Ev e;
    e.type = Ev::KeyDown;
    e.key = key;
    return e;
  }
};

TEST_F(ValueControls, ValueButtonsTakeTheirLookAndStepSizeFromTheValue) {
  struct Case {
    int available;
    int unitsPerStep;
  };
  // The expected sizes follow 1000 / available in whole numbers, with 1 as the least: 1000 / 4 =
  // 250, 1000 / 500 = 2, and 1000 / 600 is cut to 1. A continuous value, with a count of 0, also
  // gets 1.
  for (const Case c : {Case{0, 1}, Case{4, 250}, Case{10, 100}, Case{500, 2}, Case{600, 1}}) {
    ZValueButton* button = Button(new StepValue(c.available));
    EXPECT_EQ(button->UnitsPerStep, c.unitsPerStep) << c.available;
    EXPECT_EQ(button->ControlType, ZControlType::Value);
    // The cast turns the expected value into -1; the bare literal would be 65535.
    EXPECT_EQ(button->ShowValueBar, int16(0xFFFF));
    EXPECT_EQ(button->LayoutRatio.y, 0);
    EXPECT_EQ(button->ContentAlpha, 180);
    EXPECT_TRUE(button->ValueFlags & ZControlValue::HorizontalBar);
    EXPECT_EQ(button->UnitAlphaMetric, 43);
    EXPECT_EQ(button->UnitColorizeMetric, 47);
    delete button;
  }
  // Without a value: an empty text, centred vertically on one line.
  ZValueButton empty(*Window, ZStringT<60>("E"));
  empty.ActualiseContent();
  EXPECT_EQ(empty.Content.GetData().TextFlags, 24);
  EXPECT_TRUE(empty.Content.GetText().IsEmpty());
}

// Counts its formatting; its text carries a suffix the ratio does not show.
class CountedValue : public StepValue {
public:
  // Formats is mutable because this override is const, yet has to count its calls.
  ZStringT<60> GetText_() const override {
    ++Formats;
    ZStringT<60> text = StepValue::GetText_();
    text << Suffix;
    return text;
  }
  mutable int Formats = 0;
  ZStringT<60> Suffix;
};

// Runs a hook whenever the style sets a control up.
class HookedStyle : public ZFlatTestStyle {
public:
  // The hook runs after the ordinary set-up, so whatever it changes is not overwritten by the base
  // style in the same call.
  void InitControl(ZControl& control) override {
    ZFlatTestStyle::InitControl(control);
    if (Hook) Hook(control);
  }
  std::function<void(ZControl&)> Hook;
};

// Measuring the size already formats the text, and the pass may reuse that result. The table
// changes something between measuring and showing: when the value or the content no longer
// matches, a second formatting is expected, otherwise one is enough.
TEST_F(ValueControls, AnInitialisationPassFormatsAnUnchangedValueOnce) {
  HookedStyle style;
  Module.DefaultStyle = &style;
  struct Case {
    const char* Name;
    // Runs when the style sets the button up for the initialisation, after
    // its size was measured.
    std::function<void(ZValueButton&, CountedValue&)> Between;
    int Formats;
    const char16_t* Shown;
  } cases[] = {
      {"unchanged", nullptr, 1, u"50"},
      {"value moved", [](ZValueButton&, CountedValue& v) { v.Ratio = 0.75; }, 2, u"75"},
      {"content replaced", [](ZValueButton& b, CountedValue&) { b.SetContentUnsafe(ZContent("other")); }, 2,
       u"50"},
      {"content changed", [](ZValueButton& b, CountedValue&) { b.Content.GetData().Text = ZStringT<60>("x"); }, 2,
       u"50"},
  };
  for (const Case& c : cases) {
    auto* value = new CountedValue;
    ZValueButton* button = Button(value);
    int setUps = 0;
    // The style calls this for other controls too, hence the comparison with the button. The
    // change is made at the button's second set-up, and the count keeps it from being made again.
    style.Hook = [&](ZControl& control) {
      if (&control == button && ++setUps == 2 && c.Between) c.Between(*button, *value);
    };
    value->Formats = 0;
    // Clearing the flag makes the size count as not yet measured, so that measuring falls inside
    // the counted pass.
    Window->MinSizeDetected = false;
    Window->FirstInitialize();
    // The hook refers to locals of this loop round, so it is dropped before they go out of scope.
    style.Hook = nullptr;
    EXPECT_EQ(value->Formats, c.Formats) << c.Name;
    EXPECT_EQ(U16(button->Content.GetText()), c.Shown) << c.Name;
    // What the measuring and a fresh formatting give is what is shown.
    EXPECT_EQ(button->Content.GetData().TextFlags, 25) << c.Name;
    EXPECT_EQ(button->Content.GetData().TextColor, ZStdColor::Enum(-1)) << c.Name;

    // The next pass formats again: texts may change without the value.
    value->Suffix = ZStringT<60>(" %");
    value->Formats = 0;
    Window->FirstInitialize();
    EXPECT_EQ(value->Formats, 1) << c.Name;
    EXPECT_EQ(U16(button->Content.GetText()), std::u16string(c.Shown) + u" %") << c.Name;
    delete button;
  }
  // The hooked style is a local that is gone by the time TearDown deletes the window, so the
  // fixture's own style has to be back in place.
  Module.DefaultStyle = &Style;
}

TEST_F(ValueControls, RatiosAreLimitedAndEveryChangeIsHeardAtOnce) {
  auto* value = new StepValue;
  ZValueButton* button = Button(value);
  struct Case {
    double ratio, expected;
  };
  // The ratio moves in each case: 0.5 to 1, to 0, to 0.3, and back to 0. Not-a-number fails
  // ordinary range comparisons, so it needs handling of its own and is expected to end at 0.
  const Case cases[] = {{1.7, 1}, {-0.2, 0}, {0.3, 0.3}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case c : cases) {
    Changes.Count = 0;
    button->SetRatio(c.ratio, 0);
    EXPECT_EQ(value->Ratio, c.expected);
    EXPECT_EQ(Changes.Count, 1);
  }
  // No second value: nothing at all.
  Changes.Count = 0;
  button->SetRatio(0.5, 1);
  button->Increase(3, 1);
  EXPECT_EQ(Changes.Count, 0);
  // 0 steps do nothing; steps that change nothing are still heard.
  button->Increase(0, 0);
  EXPECT_EQ(Changes.Count, 0);
  EXPECT_TRUE(value->Steps.empty());
  value->Changes = false;
  button->Increase(2, 0);
  EXPECT_EQ(value->Steps, std::vector<int>{2});
  EXPECT_EQ(Changes.Count, 1);
}

TEST_F(ValueControls, DraggingStepsByQuarterPixelsCoarseUnlessFine) {
  struct Case {
    const char* name;
    int available;
    int pixels;
    uint8 flags;
    bool middle;
    std::vector<int> steps;
  };
  // A pixel is worth 4 units, and a continuous value has 1 unit per step. Coarse dragging
  // multiplies by 4, so 1 pixel gives 16 steps, while Command or the middle button leaves 4. Ten
  // values need 100 units per step, so 25 pixels make exactly one step and 24 make none; the
  // coarse factor does not apply to them, since Command changes nothing there.
  const Case cases[] = {
      {"continuous", 0, 1, 0, false, {16}},
      {"continuous with Command", 0, 1, Ev::ModifierCommand, false, {4}},
      {"continuous with the middle button", 0, 1, 0, true, {4}},
      {"continuous down", 0, -2, 0, false, {-32}},
      {"ten values, 25 pixels", 10, 25, 0, false, {1}},
      {"ten values with Command", 10, 25, Ev::ModifierCommand, false, {1}},
      {"ten values, 24 pixels", 10, 24, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* value = new StepValue(c.available);
    ZValueButton* button = Button(value);
    if (c.middle) {
      // The event type does not say which button went down, and the event goes straight to the
      // control, so the pressed state is set by hand first.
      button->MiddlePressed = true;
      button->Event(Mouse(Ev::OtherButtonDown, 10, 50));
    } else {
      button->Event(Mouse(Ev::LeftButtonDown, 10, 50, c.flags));
    }
    EXPECT_TRUE(button->DragFlags & ZControlValueVerticalDragging::Dragging);
    // y grows downwards, so subtracting the pixels makes a positive count an upward drag, which
    // raises the value.
    button->Event(Mouse(Ev::MouseMove, 10, 50 - c.pixels, c.flags));
    EXPECT_EQ(value->Steps, c.steps);
    delete button;
  }
  // Partial moves add up: 24 pixels, then one more.
  auto* value = new StepValue(10);
  ZValueButton* button = Button(value);
  button->Event(Mouse(Ev::LeftButtonDown, 0, 100));
  button->Event(Mouse(Ev::MouseMove, 0, 76));
  // 24 pixels * 4 = 96 units, short of the 100 a step takes. They are kept, so the next pixel
  // brings the sum to 100, which gives one step and leaves nothing over.
  EXPECT_EQ(button->DragRemainder, 96);
  button->Event(Mouse(Ev::MouseMove, 0, 75));
  EXPECT_EQ(value->Steps, std::vector<int>{1});
  EXPECT_EQ(button->DragRemainder, 0);
  delete button;
}

TEST_F(ValueControls, TheWheelStepsFourPerNotchAndModifiersPassItOn) {
  struct Case {
    int delta;
    uint8 flags;
    std::vector<int> steps;
  };
  // A notch is 120, so 360 is three notches and 12 steps. A smaller turn still counts as a whole
  // notch in its direction: 40 gives 4 and -1 gives -4. A delta of 0 gives no step, and with Shift
  // the value is not touched.
  const Case cases[] = {{40, 0, {4}}, {360, 0, {12}}, {-120, 0, {-4}}, {-1, 0, {-4}}, {0, 0, {}},
                        {120, Ev::ModifierShift, {}}};
  for (const Case& c : cases) {
    auto* value = new StepValue;
    ZValueButton* button = Button(value);
    Ev wheel = Mouse(Ev::MouseWheel, 0, 0, c.flags);
    wheel.wheelDelta = c.delta;
    button->Event(wheel);
    EXPECT_EQ(value->Steps, c.steps) << c.delta;
    delete button;
  }
}

TEST_F(ValueControls, KeysSetEndsAndStepAndEscapeRestoresTheStartOfADrag) {
  auto* value = new StepValue(0, 0.4);
  ZValueButton* button = Button(value);
  button->Event(Key(Ev::KeyEnd));
  EXPECT_EQ(value->Ratio, 1);
  button->Event(Key(Ev::KeyHome));
  EXPECT_EQ(value->Ratio, 0);
  button->Event(Key(Ev::KeyArrowUp));
  Ev fine = Key(Ev::KeyArrowLeft);
  fine.flags = Ev::ModifierCommand;
  button->Event(fine);
  // An arrow key moves 10 steps, or 1 with Command; up counts as positive and left as negative.
  EXPECT_EQ(value->Steps, (std::vector<int>{10, -1}));

  value->Ratio = 0.4;
  // The press records the ratio that Escape goes back to, so 0.4 has to be set before it.
  button->Event(Mouse(Ev::LeftButtonDown, 0, 100));
  value->Ratio = 0.9;  // as a drag would
  Changes.Count = 0;
  EXPECT_EQ(button->Event(Key(Ev::KeyEscape)), 1);
  EXPECT_EQ(value->Ratio, 0.4);
  EXPECT_EQ(Changes.Count, 1);
  // Escape restores the ratio without ending the drag; the button is still held.
  EXPECT_TRUE(button->DragFlags & ZControlValueVerticalDragging::Dragging);
  // Without a drag Escape is the window's.
  button->FinishDragging();
  value->Ratio = 0.9;
  button->Event(Key(Ev::KeyEscape));
  EXPECT_EQ(value->Ratio, 0.9);
}

TEST_F(ValueControls, IntervalsShowBothTextsAndKeepTheirOrder) {
  for (const bool independent : {false, true}) {
    auto* low = new StepValue(0, 0.3);
    auto* high = new StepValue(0, 0.8);
    ZControlValue control(*Window, ZStringT<60>("I"), low, 1, high, 1);
    control.OnChange.Add(&Changes, &ChangeCounter::OnChanged);
    if (independent) control.ValueFlags |= ZControlValue::IndependentValues;
    // Writing the ratios directly puts the pair out of order without the control noticing.
    // ActualiseContent finds this and, unless the values are independent, swaps them and announces
    // one change.
    low->Ratio = 0.8;
    high->Ratio = 0.3;
    Changes.Count = 0;
    control.ActualiseContent();
    if (independent) {
      EXPECT_EQ(Narrow(control.Content.GetText()), "80 .. 30");
      EXPECT_EQ(Changes.Count, 0);
    } else {
      EXPECT_EQ(Narrow(control.Content.GetText()), "30 .. 80");
      EXPECT_EQ(low->Ratio, 0.3);
      EXPECT_EQ(high->Ratio, 0.8);
      EXPECT_EQ(Changes.Count, 1);
    }
    EXPECT_EQ(control.Content.GetData().TextFlags, 25);
  }
}

TEST_F(ValueControls, ATempoTapHandsTheTimeBetweenPressAndReleaseToTheValue) {
  ZTestClock clock;
  auto* value = new StepValue;
  ZValueButton* button = Button(value);
  // This is a static shared by the controls, and 0 means that no tap is under way. It is reset
  // here so that a tap begun elsewhere cannot count as the first press.
  ZControlValue::TempoTapLast = 0;
  button->ProcessTempoTap(0, 0);
  EXPECT_TRUE(value->Times.empty());
  // Option + left press, then Option + left release 500 ms later.
  button->Event(Mouse(Ev::LeftButtonDown, 0, 0, Ev::ModifierOption));
  clock.AdvanceMilliseconds(500);
  // The release is sent directly to the button, so the pressed state is set by hand for it to
  // count as the end of a press.
  button->LeftPressed = true;
  button->Event(Mouse(Ev::LeftButtonUp, 0, 0, Ev::ModifierOption));
  ASSERT_EQ(value->Times.size(), 1u);
  EXPECT_NEAR(value->Times[0], 0.5, 1e-9);
  EXPECT_EQ(ZControlValue::TempoTapLast, 0);
  delete button;
}

TEST_F(ValueControls, RightClicksResetOrShowTheDefaultMenuByTheSetting) {
  // Being static, the list can be written by the lambda below without a capture; it also survives
  // the test, so it is cleared before use.
  static std::vector<std::string> shown;
  shown.clear();
  ZRecordingWindowSystem system;
  // Plays the user while the menu is open: it notes the texts shown and clicks the row with id 1.
  system.ModalTurn = [](ZControl& w) {
    auto& menu = dynamic_cast<ZMenu&>(w);
    shown = ZMenuTexts(menu);
    ZMenuClickRow(menu, ZMenuRowOfId(menu, 1));
  };
  struct Case {
    bool setting;
    uint8 flags;
    bool menu;
  };
  // With the setting off, a plain click opens the menu and Command resets at once; with it on, the
  // two are exchanged. Adding Shift to Command brings the menu back when the setting is off.
  const Case cases[] = {{false, 0, true},
                        {false, Ev::ModifierCommand, false},
                        {false, Ev::ModifierCommand | Ev::ModifierShift, true},
                        {true, Ev::ModifierCommand, true},
                        {true, 0, false}};
  for (const Case& c : cases) {
    ZWindows::RightClickDefault = c.setting;
    shown.clear();
    auto* value = new StepValue(0, 0.6);
    ZValueButton* button = Button(value);
    Ev click = Mouse(Ev::RightButtonUp, 0, 0, c.flags);
    EXPECT_TRUE(button->Default(&click));
    // Either way the value ends at its default (the menu's first entry).
    EXPECT_EQ(value->Ratio, 0.25);
    EXPECT_EQ(shown, c.menu ? std::vector<std::string>{"Default value"} : std::vector<std::string>{});
    delete button;
  }
  ZWindows::RightClickDefault = false;
}

TEST_F(ValueControls, CyclingWrapsAroundTheAvailableValues) {
  struct Case {
    double ratio;
    int direction;
    double expected;
  };
  // Five values lie 1 / (5 - 1) = 0.25 apart, so a step up from 0.5 gives 0.75. A step past either
  // end comes out at the other.
  for (const Case c : {Case{1.0, 1, 0.0}, Case{0.0, -1, 1.0}, Case{0.5, 1, 0.75}}) {
    auto* value = new StepValue(5, c.ratio);
    ZValueButton* button = Button(value);
    button->CycleValue(c.direction);
    EXPECT_DOUBLE_EQ(value->Ratio, c.expected);
    delete button;
  }
}

TEST_F(ValueControls, LabelledKnobsTakeWholeRowsOfOneTwoColumnGrid) {
  ZKnob& first = Window->CreateLabelKnob(ZContent(ZStringT<60>("Gain")), ZStringT<60>("K1"), new StepValue, 1);
  ZKnob& second = Window->CreateLabelKnob(ZContent(ZStringT<60>("Pan")), ZStringT<60>("K2"), new StepValue, 1);
  // The first call makes the grid and the second finds it and adds to it, so there is one layout
  // holding both knobs.
  ASSERT_EQ(Window->Layouts.GetCount(), 1);
  auto* grid = dynamic_cast<ZLayoutGrid*>(Window->Layouts[0]);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Controls.GetCount(), 2);
  EXPECT_EQ(ZLayoutGrid::GetHSpan(first), 2);
  EXPECT_EQ(ZLayoutGrid::GetHSpan(second), 2);
  EXPECT_EQ(Narrow(second.GetLabelContent().GetText()), "Pan");

  // A side layout takes the knob as it is.
  ZControl panel(*Window, ZStringT<60>("P"));
  // The constructor enters the layout in the panel's list, so CreateLabelKnob finds it there and
  // does not make a grid.
  new ZLayoutTop(panel);
  ZKnob& side = panel.CreateLabelKnob(ZContent(ZStringT<60>("Mix")), ZStringT<60>("K3"), nullptr, 0);
  EXPECT_EQ(panel.Layouts.GetCount(), 1);
  EXPECT_EQ(panel.Layouts[0]->Controls.IndexOf(&side), 0);

  // A plain knob: a one-line label, placed nowhere; a shared label is
  // copied before its flags change.
  ZContent shared(ZStringT<60>("Shared"), 8);
  ZKnob& plain = Window->CreateKnob(ZStringT<60>("K4"), ZStringT<60>("Drive"), nullptr, 0);
  EXPECT_EQ(plain.GetLabelContent().GetData().TextFlags, 25);
  EXPECT_EQ(plain.PlacingLayout, nullptr);
  plain.SetLabelContent(shared);
  EXPECT_EQ(plain.GetLabelContent().GetData().TextFlags, 25);
  EXPECT_EQ(shared.GetData().TextFlags, 8);
  EXPECT_EQ(plain.ControlType, ZControlType::Knob);
}

}  // namespace
}  // namespace ZControlValueTests
