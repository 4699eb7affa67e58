#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appkit/NSApplication.h"
#include "corefoundation/CFDate.h"
#include "graphics/ZAlphaMask.h"
#include "gui/controls/ZButton.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZStreamTest.h"

namespace ZButtonLookTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;

// Records fills instead of painting them; "shape" is settable.
class FillRecorder : public ZDrawer {
public:
  ZColor GetColor(ZStdColor::Enum) override { return Shape; }
  void FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) override {
    Fills.push_back(colour);
    Rects.push_back(rect);
    Ops.push_back(op);
  }
  ZColor Shape = ZColor(40, 40, 40, 255);
  std::vector<ZColor> Fills;
  std::vector<ZRectT<int>> Rects;
  std::vector<ZColorOp::Enum> Ops;
};

class ButtonLook : public ZControlPixelsTest {
protected:
  ZButton* NewButton(R rect) { return Place(new ZButton(Window, ZStringT<60>("B")), rect); }
};

TEST_F(ButtonLook, GroupButtonsSelectAndOnlyUnswitchableOnesLetGo) {
  int32 group = 0;
  ZButton* first = NewButton(R(0, 0, 19, 9));
  ZButton* second = NewButton(R(20, 0, 39, 9));
  for (ZButton* b : {first, second}) {
    b->ButtonFlags |= ZButton::Switchable;
    b->SetValueStorage(&group);
  }
  second->SetSwitchedValue(1);
  EXPECT_TRUE(first->IsSwitched());
  first->Click(V());
  EXPECT_EQ(group, 0);  // a selected group button stays selected
  second->SetSwitched(0);  // the argument does not matter: it selects
  EXPECT_EQ(group, 1);
  EXPECT_TRUE(second->GetControlState().Contains(ZControlState::Pushed));
  EXPECT_FALSE(first->GetControlState().Contains(ZControlState::Pushed));
  second->ButtonFlags |= ZButton::Unswitchable;
  second->Click(V());
  EXPECT_EQ(group, -1);
  second->SetUnswitchedValue(7);
  second->Click(V());
  EXPECT_EQ(group, 1);
  second->Click(V());
  EXPECT_EQ(group, 7);
}

TEST_F(ButtonLook, StandAloneSwitchesBindOutsideStateAndToggleOnClick) {
  char outside = 0;
  auto* bound = Place(new ZButton(Window, ZStringT<60>("S"), ZContent("s"), &outside), R(0, 0, 9, 9));
  auto* own = Place(new ZButton(Window, ZStringT<60>("O"), ZContent("o"), nullptr), R(10, 0, 19, 9));
  EXPECT_TRUE(bound->Switched.IsChanged());
  EXPECT_TRUE(own->Switched.IsChanged());
  bound->Click(V());
  EXPECT_EQ(outside, 1);
  bound->Click(V());
  EXPECT_EQ(outside, 0);
  own->SetSwitched(1);
  EXPECT_TRUE(own->IsSwitched());
  // Without the switch-on-click flag a click leaves the state.
  own->ButtonFlags &= uint16(~ZButton::ClickSwitches);
  own->Click(V());
  EXPECT_TRUE(own->IsSwitched());
}

TEST_F(ButtonLook, PressesWithCommandAndOptionDoNothingAndReleasesOutsideDoNotClick) {
  ZButton* b = NewButton(R(10, 10, 29, 19));
  b->ButtonFlags |= ZButton::Switchable;
  const uint8 co = Ev::ModifierCommand | Ev::ModifierOption;
  EXPECT_EQ(b->Event(Event(Ev::LeftButtonDown, V(15, 15), co)), 1);
  EXPECT_EQ(b->ButtonFlags & ZButton::PushedByMouse, 0);
  b->Event(Event(Ev::LeftButtonUp, V(15, 15), co));
  EXPECT_FALSE(b->IsSwitched());
  // With Shift as well the press counts.
  b->Event(Event(Ev::LeftButtonDown, V(15, 15), co | Ev::ModifierShift));
  b->Event(Event(Ev::LeftButtonUp, V(15, 15)));
  EXPECT_TRUE(b->IsSwitched());
  // Released outside: no click; the edge itself is inside.
  b->Event(Event(Ev::LeftButtonDown, V(15, 15)));
  b->Event(Event(Ev::LeftButtonUp, V(30, 15)));
  EXPECT_TRUE(b->IsSwitched());
  b->Event(Event(Ev::LeftButtonDown, V(15, 15)));
  b->Event(Event(Ev::LeftButtonUp, V(29, 19)));
  EXPECT_FALSE(b->IsSwitched());
}

TEST_F(ButtonLook, ModalValueNoneWithoutHandlersQueuesNothing) {
  ZButton* b = NewButton(R(0, 0, 9, 9));
  b->Click(V());
  EXPECT_EQ(ZEventProcessor::Global.GetQueueCount(), 0);
}

TEST_F(ButtonLook, TheClickEventRunsEveryHandlerAndContainsTheirExceptions) {
  struct Target : ZEventTarget {
    std::vector<int> Order;
    void Throws(ZOnClickParams&) {
      Order.push_back(1);
      throw ZException("", "handler failed", 1);
    }
    void Returns(ZOnClickParams& p) { Order.push_back(p.Position.x); }
  } target;
  ZEvent<ZOnClickParams> event;
  EXPECT_FALSE(event.ExecuteImmediately(ZOnClickParams(nullptr, V(5, 0))));
  event.Add(&target, &Target::Throws);
  EXPECT_FALSE(event.ExecuteImmediately(ZOnClickParams(nullptr, V(5, 0))));
  event.Add(&target, &Target::Returns);
  EXPECT_TRUE(event.ExecuteImmediately(ZOnClickParams(nullptr, V(5, 0))));
  EXPECT_EQ(target.Order, (std::vector<int>{1, 1, 5}));
}

TEST_F(ButtonLook, PresetsCarryTextModalValueAndAtLeast24UnitsOfHeight) {
  const struct {
    ZButton::Preset::Enum Preset;
    const char* Text;
    ZModalValue Modal;
  } cases[] = {
      {ZButton::Preset::Ok, "Ok", ZModalOk},       {ZButton::Preset::Cancel, "Cancel", ZModalCancel},
      {ZButton::Preset::Close, "Close", ZModalCancel}, {ZButton::Preset::Yes, "Yes", ZModalYes},
      {ZButton::Preset::No, "No", ZModalNo},       {ZButton::Preset::Process, "Process", ZModalNone},
  };
  for (const auto& c : cases) {
    ZButton b(Window, ZStringT<60>("P"), c.Preset);
    EXPECT_EQ(Narrow(b.Content.GetText()), c.Text);
    EXPECT_EQ(b.ClickModalValue, c.Modal);
    EXPECT_EQ(b.MinClientSize.y, 24);
    EXPECT_EQ(b.Content.GetData().Alignment, ZAlignment::Center);
  }
  ZButton process(Window, ZStringT<60>("P"), ZButton::Preset::Process);
  EXPECT_EQ(process.Content.GetData().Image.Icon, ZStdIcon::process);
  EXPECT_EQ(process.Content.GetData().TextSide, ZSide::Right);
  ZButton ok(Window, ZStringT<60>("P"), ZButton::Preset::Ok);
  EXPECT_EQ(ok.Content.GetData().TextFlags, 24);
  // A definition asking for less is raised; more is kept.
  for (const auto& [asked, kept] : {std::pair{"10", 24}, std::pair{"30", 30}}) {
    ZXmlItem item;
    ZSetTextAttributes(item, {{"minclientsizey", asked}});
    ok.LoadDefinition(item);
    EXPECT_EQ(ok.MinClientSize.y, kept) << asked;
  }
}

TEST_F(ButtonLook, ContentFollowsAdaptiveSecondaryAndSwitchedInThatOrder) {
  ZButton* b = NewButton(R(0, 0, 39, 9));
  b->ButtonFlags |= ZButton::Switchable;
  b->SetContent(ZContent("main"));
  b->SetSwitchedContent(ZContent("on"));
  b->SetSecondaryContent(ZContent("second"));
  b->SetAdaptiveContent(ZContent("fit"));
  FillRecorder drawer;
  const auto shown = [&](ZDrawer* d, V size) { return Narrow(b->GetContent(d, size).GetText()); };
  EXPECT_EQ(shown(&drawer, V(40, 10)), "main");
  b->SetSwitched(1);
  EXPECT_EQ(shown(&drawer, V(40, 10)), "on");
  b->DisableSwitchedContent();
  EXPECT_EQ(shown(&drawer, V(40, 10)), "main");
  b->ShowSecondary.Set(1);
  EXPECT_EQ(shown(&drawer, V(40, 10)), "second");
  b->ButtonFlags |= ZButton::UseAdaptiveContent;
  // The measuring drawer has no font: the adaptive text measures 0 x 0.
  EXPECT_EQ(shown(&drawer, V(40, 10)), "fit");
  EXPECT_EQ(shown(&drawer, V(0, 10)), "second");  // width 0: never
  EXPECT_EQ(shown(nullptr, V(40, 10)), "second");
  b->SetSecondaryContentColor(ZStdColor::Red);
  EXPECT_EQ(b->SecondaryContent.GetData().TextColor, ZStdColor::Red);
  EXPECT_EQ(b->SecondaryContent.GetData().ImageColor, ZStdColor::Red);
  EXPECT_EQ(Narrow(b->SecondaryContent.GetText()), "main");
  EXPECT_EQ(b->Content.GetData().TextColor, ZStdColor::Text);
}

TEST_F(ButtonLook, TheSelfPaintedFillFollowsPressHoverAndIdleTint) {
  ZButton* b = NewButton(R(0, 0, 19, 9));
  b->SetShowBackground(0);
  ASSERT_EQ(b->ControlType, ZControlType::NoBackground);
  b->ShowPushedState = false;  // pressed only by the button's own flags
  FillRecorder drawer;
  const auto fill = [&]() -> int {
    drawer.Fills.clear();
    b->PaintBackground(drawer);
    return drawer.Fills.empty() ? -1 : drawer.Fills.back().A;
  };
  b->FillColor = ZColor(255, 0, 0, 200);
  b->ButtonFlags |= ZButton::PushedByMouse;
  EXPECT_EQ(fill(), 180);
  EXPECT_EQ(drawer.Fills.back(), ZColor(255, 0, 0, 180));
  EXPECT_EQ(drawer.Rects.back(), R(0, 0, 19, 9));
  EXPECT_EQ(drawer.Ops.back(), ZColorOp::AlphaBlend);
  EXPECT_TRUE(b->Inverted);  // tied to the pressed state
  b->ButtonFlags &= uint16(~ZButton::PushedByMouse);
  b->MouseInside = true;
  EXPECT_EQ(fill(), 23);
  EXPECT_FALSE(b->Inverted);
  b->ButtonFlags |= ZButton::StrongFill;
  EXPECT_EQ(fill(), (((201 * 100) >> 8) + 1) * 255 >> 8);
  b->MouseInside = false;
  EXPECT_EQ(fill(), 200);  // strong: the colour's own alpha at rest
  b->ButtonFlags &= uint16(~ZButton::StrongFill);
  EXPECT_EQ(fill(), -1);  // idle without tint: nothing
  b->ButtonFlags |= ZButton::IdleTint;
  EXPECT_EQ(fill(), 7);
  b->BackgroundAlpha = 0;
  EXPECT_EQ(fill(), -1);
  b->BackgroundAlpha = 255;

  // The default colour, pressed, is pushed to white or black.
  b->FillColor = ZColor(255, 255, 255, 0);
  b->ButtonFlags |= ZButton::PushedByMouse;
  for (const auto& [shape, shown] : {std::pair{ZColor(0, 0, 0, 255), ZColor(255, 255, 255, 0)},
                                     std::pair{ZColor(200, 10, 10, 255), ZColor(0, 0, 0, 0)},
                                     std::pair{ZColor(100, 50, 0, 255), ZColor(255, 127, 0, 0)}}) {
    drawer.Shape = shape;
    fill();
    ZColor got = drawer.Fills.back();
    EXPECT_EQ(got.A, 230);
    got.A = 0;
    EXPECT_EQ(got, shown);
  }
  b->PushedAlpha = 0;
  EXPECT_EQ(fill(), -1);
  // Inversion mode below 128: bit 0 decides (the style chose no inversion).
  b->PushedAlpha = 100;
  b->InversionMode = 1;
  b->Inverted = false;
  fill();
  EXPECT_TRUE(b->Inverted);
}

TEST_F(ButtonLook, AColouredSwitchTintsItsFrameGreenOnAndRedOff) {
  ZButton* b = NewButton(R(0, 0, 9, 9));
  b->ButtonFlags |= ZButton::Switchable | ZButton::ButtonColored;
  FillRecorder drawer;
  b->PaintBackground(drawer);
  EXPECT_EQ(b->ColorizeValue, ZColor(255, 0, 0, 255));
  b->SetSwitched(1);
  b->PaintBackground(drawer);
  EXPECT_EQ(b->ColorizeValue, ZColor(0, 255, 0, 255));
}

TEST_F(ButtonLook, EveryStateChangesPixelsOnlyInsideTheButton) {
  for (bool background : {true, false}) {
    SCOPED_TRACE(background ? "background" : "no background");
    ZButton* b = NewButton(R(30, 20, 59, 39));
    b->SetShowBackground(char(background));
    // Faintly tinted at rest, so the tint can show the focus.
    if (!background) b->ButtonFlags |= ZButton::IdleTint;
    for (const StateCase& state : InputStates()) {
      // A held mouse button alone is not the button's pressed look.
      if (std::string(state.Name) == "pushed") continue;
      ExpectStateChangesOnlyInside(*b, state, [&] {
        b->MouseInside = b->LeftPressed = false;
        b->Enabled = true;
        Window.FocusedControl = nullptr;
        b->ButtonFlags &= uint16(~ZButton::PushedByMouse);
      });
    }
    // The pressed look of the button comes from its own push.
    const StateCase pressed{"pressed by the mouse",
                            [](ZControl&, ZControl& c) { c.Event(Event(Ev::LeftButtonDown, V(35, 25))); }};
    ExpectStateChangesOnlyInside(*b, pressed, [&] { b->ButtonFlags &= uint16(~ZButton::PushedByMouse); });
    delete b;
  }
}

TEST_F(ButtonLook, DefinitionKeysAndStateRoundTrip) {
  int32 group = 3;
  ZButton* member = NewButton(R(0, 0, 9, 9));
  ZXmlItem item;
  ZSetTextAttributes(item, {{"switchable", "1"}, {"unswitchable", "3"}, {"buttoncolored", "0"},
                            {"switchedvalue", "3"}, {"unswitchedvalue", "-4"}, {"modalvalue", "YES"},
                            {"showbackground", "0"}, {"text", "Go"}});
  member->SetValueStorage(&group);
  member->LoadDefinition(item);
  EXPECT_EQ(member->ButtonFlags, ZButton::ClickSwitches | ZButton::Switchable | ZButton::Unswitchable);
  EXPECT_EQ(member->SwitchedValue, 3);
  EXPECT_EQ(member->UnswitchedValue, -4);
  EXPECT_EQ(member->ClickModalValue, ZModalYes);
  EXPECT_EQ(member->ControlType, ZControlType::NoBackground);
  EXPECT_EQ(Narrow(member->Content.GetText()), "Go");
  ZXmlItem unknown;
  ZSetTextAttributes(unknown, {{"modalvalue", "later"}});
  member->LoadDefinition(unknown);
  EXPECT_EQ(member->ClickModalValue, ZModalNone);

  // Saved selected; loading "switched" 1 on a selected unswitchable member
  // lets it go, as a click would.
  ZXmlItem state;
  EXPECT_TRUE(member->SaveState(state));
  ASSERT_TRUE(state.HasAttribute("switched"));
  EXPECT_EQ(state.GetAttribute().GetInt32(), 1);
  member->LoadState(state);
  EXPECT_EQ(group, -4);
  group = 0;
  member->LoadState(state);
  EXPECT_EQ(group, 3);

  // A stand-alone switch: stored value, or the current state reduced to 0/1.
  auto* alone = Place(new ZButton(Window, ZStringT<60>("A"), ZContent("a"), nullptr), R(10, 0, 19, 9));
  ZXmlItem off;
  alone->SaveState(off);
  alone->SetSwitched(1);
  alone->LoadState(off);
  EXPECT_FALSE(alone->IsSwitched());
  alone->Switched.Set(5);
  ZXmlItem none;
  alone->LoadState(none);
  EXPECT_EQ(alone->Switched.Get(), 1);
  // A plain button saves nothing of its own.
  ZButton* plain = NewButton(R(20, 0, 29, 9));
  ZXmlItem nothing;
  plain->SaveState(nothing);
  EXPECT_FALSE(nothing.HasAttribute("switched"));
  EXPECT_EQ(plain->GetCursor(V(0, 0), nullptr), ZStdCursor::Link);
}

TEST_F(ButtonLook, FaceContentsBorrowTheirMaskAndPlaceTheImageBesideTheText) {
  ZAlphaMask mask;
  const ZContent alone(mask, ZStdColor::Red, 9);
  const ZContentData& a = alone.GetData();
  EXPECT_EQ(a.Flags, ZContentData::HasImage);
  EXPECT_EQ(a.ImageKind, ZContentData::KindAlphaMask);
  EXPECT_EQ(a.Image.Bitmap, static_cast<ZBaseBitmap*>(&mask));
  EXPECT_EQ(a.ImageColor, ZStdColor::Red);
  EXPECT_EQ(a.ImageFlags, 9);
  EXPECT_EQ(a.OwnedImage, nullptr);  // borrowed: the caller keeps it

  const ZContent icon(ZStringT<60>("Go"), ZStdIcon::help, ZSide::Left);
  EXPECT_EQ(Narrow(icon.GetText()), "Go");
  EXPECT_FALSE(icon.GetData().TextCallback);
  EXPECT_EQ(icon.GetData().ImageKind, ZContentData::KindStdIcon);
  EXPECT_EQ(icon.GetData().Image.Icon, ZStdIcon::help);
  EXPECT_EQ(icon.GetData().TextSide, ZSide::Left);

  const ZContent masked("Stop", mask, ZStdColor::Green, ZSide::Bottom);
  EXPECT_EQ(Narrow(masked.GetText()), "Stop");
  EXPECT_EQ(masked.GetData().Image.Bitmap, static_cast<ZBaseBitmap*>(&mask));
  EXPECT_EQ(masked.GetData().ImageColor, ZStdColor::Green);
  EXPECT_EQ(masked.GetData().TextSide, ZSide::Bottom);
}

// --- Repeater

class Repeater : public ZRepeaterButton {
public:
  using ZRepeaterButton::ZRepeaterButton;
  void Click(const ZVector2DT<int>& position) override {
    Times.push_back(std::lround((CFAbsoluteTimeGetCurrent() - 1000.0) * 1000.0));
    ZRepeaterButton::Click(position);
  }
  std::vector<long> Times;
};

TEST_F(ButtonLook, AHeldRepeaterClicksFasterAndFasterDownTo40Milliseconds) {
  NSApplication& app = *NSApplication::sharedApplication();
  app.resetForTesting();
  ZSetAbsoluteTimeForTesting(1000.0);
  auto* r = Place(new Repeater(Window, ZStringT<60>("R")), R(0, 0, 9, 9));
  r->Event(Event(Ev::LeftButtonDown, V(1, 1)));
  for (int ms = 1; ms <= 6000; ++ms) {
    // A hair past each millisecond, so that a timer due then fires then.
    ZSetAbsoluteTimeForTesting(1000.0 + ms / 1000.0 + 1e-7);
    while (app.runOnce()) {
    }
  }
  ASSERT_GT(r->Times.size(), 30u);
  EXPECT_EQ(std::vector<long>(r->Times.begin(), r->Times.begin() + 6), (std::vector<long>{0, 500, 950, 1355, 1719, 2046}));
  EXPECT_EQ(r->Times[23] - r->Times[22], 45);
  for (size_t i = 24; i < r->Times.size(); ++i) EXPECT_EQ(r->Times[i] - r->Times[i - 1], 40) << i;
  // The release stops it without a click.
  const size_t clicks = r->Times.size();
  r->Event(Event(Ev::LeftButtonUp, V(1, 1)));
  EXPECT_FALSE(r->IsRunning());
  ZSetAbsoluteTimeForTesting(1100.0);
  while (app.runOnce()) {
  }
  EXPECT_EQ(r->Times.size(), clicks);
  // Return repeats as well; initialising stops it.
  r->Event(Event(Ev::KeyDown, V(), 0, Ev::KeyReturn));
  EXPECT_EQ(r->Times.size(), clicks + 1);
  EXPECT_TRUE(r->IsRunning());
  r->InitializeControl();
  EXPECT_FALSE(r->IsRunning());
  // Offered Return as a default button it clicks at once, and the layout
  // its refresh runs next keeps it repeating until Return comes up.
  r->PostEvent(Event(Ev::KeyDown, V(), 0, Ev::KeyReturn));
  EXPECT_EQ(r->Times.size(), clicks + 2);
  EXPECT_TRUE(r->IsRunning());
  r->PostEvent(Event(Ev::KeyUp, V(), 0, Ev::KeyReturn));
  EXPECT_FALSE(r->IsRunning());
  delete r;
  app.resetForTesting();
  ZReleaseAbsoluteTimeForTesting();
}

}  // namespace
}  // namespace ZButtonLookTests
