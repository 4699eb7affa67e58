/*
 * Tests how controls run modally against a recording window system: DoModal loops, ShowModal
 * without a loop, EndModal, GetTopLevelModalChild blocking, and a window menu's ExecuteModal. The
 * Modal fixture sets its flat style as the module default for each test. It builds windows that
 * own one another and reads the recorded system calls back, optionally filtered by prefix. Each
 * modal loop turn calls System.ModalTurn, which a test fills with a UI tick or with a made-up loss
 * of activation. Windows made through the fixture are deleted newest first, so owned windows go
 * before their owners.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZStringList.h"
#include "gui/ZControl.h"
#include "gui/ZLayout.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZUiTick.h"

namespace ZControlModalTests {
namespace {

using Log = std::vector<std::string>;
using V = ZVector2DT<int>;

class Box : public ZControl {
public:
  // Least is what this control reports as its minimal client size to layout; 40x20 unless a test
  // asks for more.
  Box(ZControl& parent, const char* id, V least = V(40, 20)) : ZControl(parent, ZStringT<60>(id)), Least(least) {}
  void GetMinimalClientAreaSize(int& x, int& y) override {
    x = Least.x;
    y = Least.y;
  }
  V Least;
};

// Runs a handler given by the test when a control's OnChange runs.
struct Reaction : ZEventTarget {
  std::function<void()> Run;
  void OnChanged(ZOnNotifyParams&) { Run(); }
};

class Modal : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZControl& Root() { return Module.GetRootControl(); }

  // Style is declared after Module, so it is destroyed first; clearing DefaultStyle in TearDown
  // keeps the module from holding a pointer to it past that point.
  void SetUp() override { Module.DefaultStyle = &Style; }
  void TearDown() override { Module.DefaultStyle = nullptr; }

  // A window with a system window, owned by owner's window.
  Box* MakeWindow(const char* id, ZControl* owner) {
    auto* w = new Box(Root(), id);
    w->MakeWindow(owner, ZStringT<60>(id), 1, V(10, 10), V(100, 80), 0);
    Made.push_back(w);
    return w;
  }
  // Owned windows go before their owners.
  ~Modal() override {
    // Reverse creation order; the menu in the last test is pushed after main, so it is deleted
    // before its owner.
    for (auto it = Made.rbegin(); it != Made.rend(); ++it) delete *it;
  }
  Log Calls(const std::string& prefix) {
    Log out;
    // Take drains the whole log, so calls without the prefix are dropped, not kept; rfind at
    // position 0 is a starts-with test.
    for (const std::string& c : System.Take())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  std::vector<ZControl*> Made;
};

TEST_F(Modal, AControlWithoutSystemWindowCancelsAtOnceAndShowsNothing) {
  Box plain(Root(), "Plain");
  // Drains calls recorded while building the control, so the empty check below sees only what
  // DoModal did.
  System.Take();
  EXPECT_EQ(plain.DoModal(), ZModalCancel);
  EXPECT_TRUE(System.Take().empty());
  // EndModal on a control that never ran modally leaves its value at ZModalNone.
  plain.EndModal(ZModalOk);
  EXPECT_EQ(plain.ModalValue, ZModalNone);
}

TEST_F(Modal, ANestedRunEndsWithTheFirstValueWhileTheTickGoesOn) {
  Box* main = MakeWindow("Main", nullptr);
  main->Show();
  Box* dialog = MakeWindow("Dialog", main);
  dialog->CloseOnDeactivation = true;
  main->ModalValue = ZModalYes;
  // The run is expected to clear this while the dialog is modal, as the reaction checks, and to
  // restore it afterwards.
  Module.ExclusiveControl = main;

  // A queued event, run only by the loop's ticks, ends the run twice.
  Reaction reaction;
  int turns = 0;
  reaction.Run = [&] {
    EXPECT_TRUE(dialog->Modal);
    EXPECT_EQ(Module.ExclusiveControl, nullptr);
    dialog->EndModal(ZModalOk);
    // The second EndModal is still recorded as a call, but the run keeps the first value, Ok.
    dialog->EndModal(ZModalCancel);
  };
  dialog->OnChange.Add(&reaction, &Reaction::OnChanged);
  // Each loop turn runs queued UI work; turns staying at 1 shows the loop stops after the turn
  // that ended the run.
  System.ModalTurn = [&](ZControl&) {
    ++turns;
    ZTestUiTick();
  };
  // The change event is only queued here, so the reaction first runs inside the modal loop's first
  // turn.
  dialog->ExecuteOnChange();
  System.Take();
  EXPECT_EQ(dialog->DoModal(), ZModalOk);
  EXPECT_EQ(turns, 1);
  EXPECT_EQ(dialog->ModalValue, ZModalOk);
  EXPECT_FALSE(dialog->Modal);
  EXPECT_FALSE(dialog->Open);
  EXPECT_FALSE(dialog->Visible);
  EXPECT_TRUE(dialog->CloseOnDeactivation);
  EXPECT_EQ(Module.ExclusiveControl, main);
  Module.ExclusiveControl = nullptr;
  // The owner is active again with no result of its own.
  EXPECT_EQ(main->ModalValue, ZModalNone);
  EXPECT_EQ(System.Active, main);
  const Log calls = System.Take();
  const Log expectedOrder = {"Show Dialog", "DoModal Dialog", "EndModal Dialog 1", "EndModal Dialog 2",
                             "Hide Dialog", "Activate Main"};
  // Subsequence check: other calls may come in between, only the relative order of the expected
  // ones is required.
  size_t at = 0;
  for (const std::string& c : calls)
    if (at < expectedOrder.size() && c == expectedOrder[at]) ++at;
  EXPECT_EQ(at, expectedOrder.size()) << "calls out of order";
}

TEST_F(Modal, AWindowShownModallyTakesItsValueAndClosesWithoutALoop) {
  Box* main = MakeWindow("Main", nullptr);
  main->Show();
  Box* dialog = MakeWindow("Dialog", main);
  // ShowModal marks the dialog modal without entering a loop, so EndModal later just stores the
  // value and hides it.
  dialog->ShowModal();
  EXPECT_TRUE(dialog->Modal);
  EXPECT_TRUE(dialog->ModalWithoutLoop);
  System.Take();
  dialog->EndModal(ZModalYes);
  EXPECT_EQ(dialog->ModalValue, ZModalYes);
  EXPECT_FALSE(dialog->Visible);
  const Log calls = System.Take();
  // Without a loop, neither DoModal nor EndModal reaches the window system.
  for (const std::string& c : calls) EXPECT_EQ(c.find("Modal"), std::string::npos) << c;
}

TEST_F(Modal, TheInnermostModalWindowBlocksActivationAndDroppedFiles) {
  Box* main = MakeWindow("Main", nullptr);
  main->Show();
  Box* dialog = MakeWindow("Dialog", main);
  dialog->ShowModal();
  Box* message = MakeWindow("Message", dialog);
  // The message box is not modal yet, so the dialog is still the innermost modal window.
  EXPECT_EQ(main->GetTopLevelModalChild(), dialog);
  message->ShowModal();
  EXPECT_EQ(main->GetTopLevelModalChild(), message);
  EXPECT_EQ(dialog->GetTopLevelModalChild(), message);
  EXPECT_EQ(message->GetTopLevelModalChild(), nullptr);

  // Bringing the main window forward brings the message box instead.
  System.Take();
  main->Activate();
  EXPECT_EQ(Calls("Activate"), Log{"Activate Message"});
  main->AcceptsFiles = true;
  ZStringList files;
  files.Add(ZStringT<60>("/tmp/a.wav"));
  // Dropped files are refused while a modal window is above main, even though main accepts files.
  EXPECT_FALSE(main->PerformAcceptFiles(files));

  // An exclusive control wins over every modal window.
  Module.ExclusiveControl = main;
  EXPECT_EQ(dialog->GetTopLevelModalChild(), main);
  Module.ExclusiveControl = nullptr;
  // A hidden or empty modal window blocks nothing.
  message->Size = V(0, 0);
  EXPECT_EQ(main->GetTopLevelModalChild(), dialog);
}

TEST_F(Modal, AWindowMenuNearTheCornerEndsOnTheScreensLastPixelAndCancelsWhenLeft) {
  Box* main = MakeWindow("Main", nullptr);
  main->Show();
  // Pushed to Made after main, so it is deleted first.
  auto* menu = new ZWindowMenu(*main, ZStringT<60>("Menu"));
  Made.push_back(menu);
  EXPECT_EQ(menu->ControlType, ZControlType::Menu);
  EXPECT_EQ(menu->OwnerWindow, main);
  EXPECT_TRUE(menu->CloseOnDeactivation);
  new ZLayoutTop(*menu);
  auto* choice = new Box(*menu, "Choice", V(60, 30));
  menu->Layouts[0]->Add(*choice);

  // Inclusive rectangle, 1280x800 pixels; the pointer sits near the bottom-right corner, so a menu
  // opened there would run off screen. With a 60x30 menu it is expected at 1220,770, with its last
  // pixel at 1279,799.
  System.Screen = ZRectT<int>(0, 0, 1279, 799);
  System.Pointer = V(1275, 790);
  // Leaving the menu (another window becomes active) ends it with cancel.
  System.ModalTurn = [&](ZControl& w) {
    ZSystemEventParams lost;
    lost.control = &w;
    lost.type = ZSystemEventParams::Activation;
    // Reports this window as no longer active, which a menu that closes on deactivation answers
    // with cancel.
    lost.SetActive(0);
    w.EventDispatcher(lost);
  };
  System.Take();
  EXPECT_EQ(menu->ExecuteModal(), ZModalCancel);
  const V size = menu->GetEffectiveSize();
  ASSERT_GT(size.x, 1);
  ASSERT_GT(size.y, 1);
  const Log placed = Calls("SetPosition Menu");
  ASSERT_FALSE(placed.empty());
  EXPECT_EQ(placed.front(),
            "SetPosition Menu " + std::to_string(1280 - size.x) + "," + std::to_string(800 - size.y));
}

}  // namespace
}  // namespace ZControlModalTests
