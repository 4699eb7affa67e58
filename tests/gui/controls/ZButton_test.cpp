#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/controls/ZButton.h"
#include "gui/ZControl.h"
#include "gui/ZLayout.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZUiTick.h"

namespace ZButtonTests {
namespace {

using V = ZVector2DT<int>;
using Ev = ZSystemEventParams;

struct Clicks : ZEventTarget {
  std::vector<std::string> Heard;
  void OnClick(ZOnClickParams& p) { Heard.push_back("click " + Narrow(p.Control->ID)); }
  void OnChanged(ZOnNotifyParams& p) { Heard.push_back("change " + Narrow(p.Control->ID)); }
  void OnPrepare(ZOnNotifyParams& p) {
    Heard.push_back(std::string("prepare ") + (p.Control->IsCollapsed() ? "collapsed" : "expanded") +
                    (p.Control->Enabled ? " enabled" : " disabled"));
  }
  void OnForwardA(ZOnItemParams<ZDocumentationContext*>&) { Heard.push_back("forward a"); }
  void OnForwardB(ZOnItemParams<ZDocumentationContext*>&) { Heard.push_back("forward b"); }
};

class Buttons : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  Clicks Heard;

  void SetUp() override { Module.DefaultStyle = &Style; }
  void TearDown() override { Module.DefaultStyle = nullptr; }
  ZControl* NewWindow(const char* id) {
    auto* w = new ZControl(Module.GetRootControl(), ZStringT<60>(id));
    w->MakeWindow(nullptr, ZStringT<60>(id), 1, V(0, 0), V(200, 100), 0);
    return w;
  }
  static Ev Key(int32 type, int32 key) {
    Ev e;
    e.type = type;
    e.key = key;
    return e;
  }
};

TEST_F(Buttons, ANewButtonCentresACopyOfTheCallersContentAndHasTheDefaults) {
  ZControl window(Module.GetRootControl(), ZStringT<60>("W"));
  ZContent text(ZStringT<60>("Go"));
  const int before = text.GetReferenceCount();
  auto* button = new ZButton(window, ZStringT<60>("B"), text);
  // Centred on a record of its own: the caller's content keeps its look.
  EXPECT_EQ(text.GetReferenceCount(), before);
  EXPECT_NE(&std::as_const(button->Content).GetData(), &std::as_const(text).GetData());
  EXPECT_EQ(Narrow(button->Content.GetText()), "Go");
  EXPECT_EQ(button->Content.GetData().Alignment, ZAlignment::Center);
  EXPECT_EQ(std::as_const(text).GetData().Alignment, 5);
  EXPECT_EQ(button->ControlType, ZControlType::Button);
  EXPECT_TRUE(button->ShowHoverState);
  EXPECT_EQ(button->ButtonFlags, ZButton::ClickSwitches);
  EXPECT_FALSE(button->IsSwitched());
  EXPECT_EQ(button->ClickModalValue, ZModalNone);
  EXPECT_EQ(button->UnswitchedValue, -1);
  EXPECT_EQ(button->SwitchedContent.GetReferenceCount(), 1);
  EXPECT_NE(&button->SwitchedContent.GetData(), &button->SecondaryContent.GetData());
  delete button;
  EXPECT_EQ(text.GetReferenceCount(), before);
}

TEST_F(Buttons, ClicksQueueTheHandlerAndOnChangeAndReturnOnTheFocusedButtonClicks) {
  ZControl* window = NewWindow("W");
  new ZLayoutTop(*window);
  auto* bound = new ZButton(*window, ZStringT<60>("Bound"), ZContent(ZStringT<60>("A")),
                            ZEvent<ZOnClickParams>::Handler::Make(&Heard, &Clicks::OnClick, {}));
  auto* unbound = new ZButton(*window, ZStringT<60>("Unbound"));
  window->Layouts[0]->Add(*bound);
  window->Layouts[0]->Add(*unbound);
  bound->OnChange.Add(&Heard, &Clicks::OnChanged);
  unbound->OnChange.Add(&Heard, &Clicks::OnChanged);
  window->Show();

  unbound->Click(V(1, 1));
  EXPECT_TRUE(Heard.Heard.empty());
  ZTestDrainUi();
  EXPECT_EQ(Heard.Heard, (std::vector<std::string>{"change Unbound"}));
  Heard.Heard.clear();

  // Return goes down and comes up on the focused button: one click.
  bound->SetFocus();
  Ev down = Key(Ev::KeyDown, Ev::KeyReturn);
  EXPECT_NE(window->EventDispatcher(down), 0);
  EXPECT_TRUE(bound->GetControlState().Contains(ZControlState::Pushed));
  ZTestDrainUi();
  EXPECT_TRUE(Heard.Heard.empty());
  Ev up = Key(Ev::KeyUp, Ev::KeyReturn);
  EXPECT_NE(window->EventDispatcher(up), 0);
  EXPECT_FALSE(bound->GetControlState().Contains(ZControlState::Pushed));
  ZTestDrainUi();
  EXPECT_EQ(Heard.Heard, (std::vector<std::string>{"change Bound", "click Bound"}));
  // A key up on the focused button clicks even without its press.
  Heard.Heard.clear();
  window->EventDispatcher(up);
  ZTestDrainUi();
  EXPECT_EQ(Heard.Heard, (std::vector<std::string>{"change Bound", "click Bound"}));
  delete window;
}

// The refresh after a press or release lays out again what every state
// change of a control does: the button's part of an initialised window, or
// the whole window when the button is the window. The layout keeps the
// press it follows: Return down shows the button pushed until Return up,
// which clicks once.
struct CountingButton : ZButton {
  using ZButton::ZButton;
  int Initializations = 0;
  void InitializeControl() override {
    ++Initializations;
    ZButton::InitializeControl();
  }
};

TEST_F(Buttons, ReturnOnAFocusedButtonInsideAWindowLaysItOutOnPressAndReleaseAndClicksOnce) {
  ZControl* window = NewWindow("W");
  new ZLayoutTop(*window);
  auto* button = new CountingButton(*window, ZStringT<60>("B"), ZContent(ZStringT<60>("A")),
                                    ZEvent<ZOnClickParams>::Handler::Make(&Heard, &Clicks::OnClick, {}));
  window->Layouts[0]->Add(*button);
  window->Show();
  button->SetFocus();
  Ev down = Key(Ev::KeyDown, Ev::KeyReturn), up = Key(Ev::KeyUp, Ev::KeyReturn);
  const int before = button->Initializations;
  const uint32 pass = ZControl::InitializationPass;
  EXPECT_NE(window->EventDispatcher(down), 0);
  EXPECT_EQ(button->Initializations, before + 1);
  EXPECT_TRUE(button->GetControlState().Contains(ZControlState::Pushed));
  EXPECT_NE(button->ButtonFlags & ZButton::PushedByKey, 0);
  ZTestDrainUi();
  EXPECT_TRUE(Heard.Heard.empty());
  EXPECT_NE(window->EventDispatcher(up), 0);
  EXPECT_EQ(button->Initializations, before + 2);
  EXPECT_FALSE(button->GetControlState().Contains(ZControlState::Pushed));
  // Only the button's part: the window is not initialised afresh.
  EXPECT_EQ(ZControl::InitializationPass, pass);
  ZTestDrainUi();
  EXPECT_EQ(Heard.Heard, (std::vector<std::string>{"click B"}));

  // Other layouts still take a press back; a hidden button lays nothing out.
  button->Event(down);
  button->InitializeAllControls();
  EXPECT_FALSE(button->GetControlState().Contains(ZControlState::Pushed));
  button->Visible = false;
  const int hidden = button->Initializations;
  button->Event(down);
  EXPECT_EQ(button->Initializations, hidden);
  delete window;
}

TEST_F(Buttons, ReturnOnAFocusedButtonThatIsItsOwnWindowInitialisesTheWindowOnPressAndReleaseAndClicksOnce) {
  auto* alone = new CountingButton(Module.GetRootControl(), ZStringT<60>("Alone"), ZContent(ZStringT<60>("A")),
                                   ZEvent<ZOnClickParams>::Handler::Make(&Heard, &Clicks::OnClick, {}));
  alone->MakeWindow(nullptr, ZStringT<60>("Alone"), 1, V(0, 0), V(80, 30), 0);
  alone->Show();
  ASSERT_EQ(alone->Window, alone);
  alone->SetFocus();
  Ev down = Key(Ev::KeyDown, Ev::KeyReturn), up = Key(Ev::KeyUp, Ev::KeyReturn);
  const uint32 shown = ZControl::InitializationPass;
  EXPECT_NE(alone->EventDispatcher(down), 0);
  EXPECT_GT(ZControl::InitializationPass, shown);
  EXPECT_TRUE(alone->Initialized);
  EXPECT_TRUE(alone->GetControlState().Contains(ZControlState::Pushed));
  ZTestDrainUi();
  EXPECT_TRUE(Heard.Heard.empty());
  const uint32 pressed = ZControl::InitializationPass;
  EXPECT_NE(alone->EventDispatcher(up), 0);
  EXPECT_GT(ZControl::InitializationPass, pressed);
  EXPECT_FALSE(alone->GetControlState().Contains(ZControlState::Pushed));
  ZTestDrainUi();
  EXPECT_EQ(Heard.Heard, (std::vector<std::string>{"click Alone"}));
  delete alone;
}

TEST_F(Buttons, OkAndCancelTakeTheBottomRowFirstAndTheDefaultEndsTheRunOnReturn) {
  struct Case {
    int choice;
    bool okDefault, cancelDefault;
  };
  for (const Case c : {Case{0, true, false}, Case{1, false, true}, Case{2, false, false}}) {
    SCOPED_TRACE(c.choice);
    ZControl* dialog = NewWindow("Dialog");
    new ZLayoutTop(*dialog);
    ZButton* ok = nullptr;
    ZButton* cancel = dialog->CreateOkCancelButtons(c.choice, &ok, ZContent(), ZContent(ZStringT<60>("Stop")));
    ASSERT_NE(ok, nullptr);
    ASSERT_EQ(dialog->Layouts.GetCount(), 2);
    EXPECT_NE(dynamic_cast<ZLayoutBottom*>(dialog->Layouts[0]), nullptr);
    EXPECT_EQ(dialog->Layouts[0]->Controls.GetCount(), 2);
    EXPECT_EQ(Narrow(ok->Content.GetText()), "Ok");
    EXPECT_EQ(Narrow(cancel->Content.GetText()), "Stop");
    EXPECT_EQ(ok->ClickModalValue, ZModalOk);
    EXPECT_EQ(cancel->ClickModalValue, ZModalCancel);
    EXPECT_EQ(ok->MinClientSize.y, 24);
    EXPECT_EQ(ok->Font == ZStdFont::Bold, c.okDefault);
    EXPECT_EQ(cancel->Font == ZStdFont::Bold, c.cancelDefault);
    EXPECT_EQ(dialog->DefaultButtons.IndexOf(ok) >= 0, c.okDefault);
    EXPECT_EQ(dialog->DefaultButtons.IndexOf(cancel) >= 0, c.cancelDefault);

    // Return that no control takes goes to the default button (neither
    // button takes the focus here).
    ok->TabStop = cancel->TabStop = false;
    System.ModalTurn = [&](ZControl& w) {
      Ev down = Key(Ev::KeyDown, Ev::KeyReturn), up = Key(Ev::KeyUp, Ev::KeyReturn);
      w.EventDispatcher(down);
      w.EventDispatcher(up);
      if (w.ModalValue == ZModalNone) w.EndModal(ZModalNo);
    };
    const ZModalValue expected = c.okDefault ? ZModalOk : c.cancelDefault ? ZModalCancel : ZModalNo;
    EXPECT_EQ(dialog->DoModal(), expected);
    System.ModalTurn = nullptr;
    delete dialog;
  }
  ZControl* closing = NewWindow("Closing");
  ZButton* close = closing->CreateCloseButton(ZContent());
  EXPECT_EQ(Narrow(close->Content.GetText()), "Close");
  EXPECT_EQ(close->ClickModalValue, ZModalOk);
  EXPECT_EQ(closing->DefaultButtons.IndexOf(close), 0);
  delete closing;
}

TEST_F(Buttons, DocumentationStepsRunTheirHandlersInOrder) {
  ZControl window(Module.GetRootControl(), ZStringT<60>("W"));
  auto* button = new ZButton(window, ZStringT<60>("B"));
  // The context is opaque here: the handlers only pass it on.
  int context = 0;
  auto& page = *reinterpret_cast<ZDocumentationContext*>(&context);
  button->ForwardGenerateDoc(page);
  EXPECT_TRUE(Heard.Heard.empty());
  button->OnForwardGenerateDoc.Add(&Heard, &Clicks::OnForwardA);
  button->OnForwardGenerateDoc.Add(&Heard, &Clicks::OnForwardB);
  button->OnPrepareGenerateDoc.Add(&Heard, &Clicks::OnPrepare);
  button->ForwardGenerateDoc(page);
  // A collapsed, disabled button with a disabled child: both are prepared
  // before the handler runs.
  auto* inner = new ZControl(*button, ZStringT<60>("Inner"));
  inner->SetEnabled(false);
  button->Collapsable = true;
  button->SetCollapsed(ZTypeStorage<char, char>(1, 1));
  button->SetEnabled(false);
  button->EnabledSubControls = false;
  ASSERT_TRUE(button->IsCollapsed());
  button->PrepareGenerateDoc();
  EXPECT_EQ(Heard.Heard, (std::vector<std::string>{"forward a", "forward b", "prepare expanded enabled"}));
  EXPECT_TRUE(button->EnabledSubControls);
  EXPECT_TRUE(inner->Enabled);
  // Documenting never writes state files.
  EXPECT_FALSE(button->AutoSaveState);
  EXPECT_FALSE(inner->AutoSaveState);
}

}  // namespace
}  // namespace ZButtonTests
