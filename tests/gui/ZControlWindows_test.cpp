/*
 * Checks controls that act as top-level windows, against a window system that records calls
 * instead of opening real windows. A test makes a control into a window, calls it or changes its
 * fields, and compares the recorded calls and the control's state with what it expects. Take
 * returns the calls recorded since it was last used, so tests empty the record just before the
 * step they examine. The recorder's window registry holds settings that tests change, such as size
 * granularity and whether closing ends the loop, and these are set back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/ZControl.h"
#include "gui/ZLayout.h"
#include "gui/ZShowControlAsWindow.h"
#include "gui/ZWaitCursor.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStringTest.h"
#include "support/ZUiTick.h"

namespace ZControlWindowsTests {
namespace {

using Log = std::vector<std::string>;
using V = ZVector2DT<int>;

// A control of a fixed least size.
class Box : public ZControl {
public:
  // The least size is what the control reports for its client area, which gives tests a known
  // number where a window is sized from its content.
  Box(ZControl& parent, const char* id, V least = V(10, 10)) : ZControl(parent, ZStringT<60>(id)), Least(least) {}
  void GetMinimalClientAreaSize(int& x, int& y) override {
    x = Least.x;
    y = Least.y;
  }
  V Least;
};

class Windows : public ::testing::Test {
protected:
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZControl& Root() { return Module.GetRootControl(); }

  void SetUp() override { Module.DefaultStyle = &Style; }
  // The last granularity case leaves the setting at 3, hence the reset. The style pointer is
  // cleared because Style, declared last, is destroyed before Module.
  void TearDown() override {
    System.Windows->SizeGranularity = 1;
    Module.DefaultStyle = nullptr;
  }
};

TEST_F(Windows, SystemWindowsAreAtLeast16PixelsAndFollowTheSizeGranularity) {
  struct Case {
    int granularity;
    V size;
    std::string created;
  };
  // Sizes are raised to 16, then rounded up to a multiple of the granularity: 301 becomes 302 and
  // 20 becomes 21. Near the top of the int range rounding up would overflow, since the next
  // multiple of 3 after 2147483647 does not fit, so 2147483646 below it is used.
  const Case cases[] = {{1, V(10, 300), "Create W 3,4 16x300"},
                        {2, V(301, 300), "Create W 3,4 302x300"},
                        {2, V(1, 17), "Create W 3,4 16x18"},
                        {3, V(20, 2147483647), "Create W 3,4 21x2147483646"}};
  for (const Case& c : cases) {
    System.Windows->SizeGranularity = c.granularity;
    Box w(Root(), "W");
    w.ControlType = ZControlType::Panel;
    System.Take();
    w.CreateSystemWindow(ZStringT<60>("Title"), 1, V(3, 4), c.size, nullptr, 0);
    EXPECT_EQ(System.Take(), (Log{c.created}));
    EXPECT_EQ(w.Size, V(0, 0));  // the control's own size is left alone
    EXPECT_TRUE(w.HasSystemWindow && w.WholeFramePainting && w.Renderer);
    EXPECT_FALSE(w.Visible);
    const ZPointerList<ZControl, 0>& all = System.Windows->SystemWindows;
    // A new system window is added at the end of the registry's list.
    EXPECT_EQ(all[all.GetCount() - 1], &w);
    w.DestroySystemWindow();
  }
}

TEST_F(Windows, MakingAWindowTakesPositionAndOwner) {
  Box owner(Root(), "Owner");
  owner.MakeWindow(nullptr, ZStringT<60>("Owner"), 1, V(), V(), 0);
  Box w(Root(), "W");
  w.Pos = V(7, 8);
  w.Size = V(50, 40);
  // A position of 0,0 means that the control keeps its own place, and the 90x90 passed along is
  // then ignored too. The second call below passes 0,5, which is enough for both position and size
  // to be taken over.
  w.MakeWindow(&owner, ZStringT<60>("Tool"), 1, V(0, 0), V(90, 90), 0);
  EXPECT_EQ(w.Pos, V(7, 8));
  EXPECT_EQ(w.Size, V(50, 40));
  EXPECT_EQ(w.ControlType, ZControlType::Window);
  EXPECT_EQ(w.CaptionType, ZCaptionType::Large);
  EXPECT_FALSE(w.TabStop);
  EXPECT_EQ(w.OwnerWindow, &owner);
  EXPECT_EQ(owner.OwnedWindows.IndexOf(&w), 0);
  w.DestroySystemWindow();
  // Destroying the system window also takes the control off its owner's list, which lets it be
  // made a window again.
  EXPECT_EQ(owner.OwnedWindows.GetCount(), 0);
  w.MakeWindow(&owner, ZStringT<60>("Tool"), 1, V(0, 5), V(90, 60), 0);
  EXPECT_EQ(w.Pos, V(0, 5));
  EXPECT_EQ(w.Size, V(90, 60));
}

TEST_F(Windows, WindowsAreKeptOnTheirScreen) {
  // The corners are inclusive, so this screen is 1024 by 768 pixels.
  System.Screen = ZRectT<int>(0, 0, 1023, 767);
  struct Case {
    V pos, size;
    std::string placed;
    V after;
  };
  // What counts is whether the size fits, not whether the window sticks out: 600 + 800 passes the
  // right edge and is left alone. A width of 1200 is cut to 1024 and moved to x 0, ending at 1023;
  // a height of 900 is treated likewise.
  const Case cases[] = {
      {V(600, 10), V(800, 300), "SetPositionAndSize W 600,10,1399,309", V(800, 300)},  // fits: left alone
      {V(600, 10), V(1200, 300), "SetPositionAndSize W 0,10,1023,309", V(1024, 300)},
      {V(10, 700), V(300, 900), "SetPositionAndSize W 10,0,309,767", V(300, 768)},
  };
  for (const Case& c : cases) {
    Box w(Root(), "W");
    w.MakeWindow(nullptr, ZStringT<60>("W"), 1, V(), V(), 0);
    w.Pos = c.pos;
    w.Size = c.size;
    System.Take();
    w.UpdateSystemWindowPositionAndSize();
    EXPECT_EQ(System.Take(), (Log{c.placed}));
    EXPECT_EQ(w.Size, c.after);
    // The control keeps the position it asked for even where the system window was placed
    // elsewhere, for instance at 0 instead of 600.
    EXPECT_EQ(w.Pos, c.pos);
  }
}

TEST_F(Windows, ShowingOpensTheWindowWithItsOwnedWindowsAndFocus) {
  Box main(Root(), "Main");
  auto* field = new Box(main, "Field");
  // The window itself must not take the focus, so that it goes to the field inside.
  main.TabStop = false;
  main.AutoResizability = false;
  main.MakeWindow(nullptr, ZStringT<60>("Main"), 1, V(), V(), 0);
  Box tool(Root(), "Tool");
  tool.AutoResizability = false;
  tool.MakeWindow(&main, ZStringT<60>("Tool"), 1, V(), V(), 0);
  // Marked as open but not shown, the tool window is one that showing its owner has to bring up.
  tool.Open = true;
  main.Size = V(300, 200);
  System.Take();
  main.Show();
  EXPECT_TRUE(main.Visible && main.Open && main.Initialized);
  // The numbers fit (1279 - 300) / 2 = 489 and (799 - 200) / 2 = 299, both rounded down.
  EXPECT_EQ(main.Pos, V(489, 299));  // centred at the first initialisation
  EXPECT_EQ(main.FocusedControl, field);
  Log shown;
  // Keeps the calls that begin with Show or Activate; others made along the way do not matter
  // here. The main window is activated last, so it ends up in front of its tool window for input.
  for (const std::string& call : System.Take())
    if (call.rfind("Show", 0) == 0 || call.rfind("Activate", 0) == 0) shown.push_back(call);
  EXPECT_EQ(shown, (Log{"Show Main", "Show Tool", "Activate Tool", "Activate Main"}));
  EXPECT_TRUE(System.IsVisible(tool));

  // Hiding hides the owned windows too; closing queues the notification.
  int closed = 0;
  struct Counter : ZEventTarget {
    int* n;
    void OnClosed(ZOnNotifyParams&) { ++*n; }
  } counter;
  counter.n = &closed;
  main.OnClose.Add(&counter, &Counter::OnClosed);
  main.Close();
  EXPECT_FALSE(System.IsVisible(tool) || System.IsVisible(main));
  EXPECT_FALSE(main.Open);
  EXPECT_EQ(closed, 0);
  ZTestDrainUi();
  EXPECT_EQ(closed, 1);
}

TEST_F(Windows, TheRegisteredWindowsAnswerValidityAndVisibility) {
  ZWindows& windows = *System.Windows;
  EXPECT_FALSE(windows.IsThereVisibleWindow());
  Box a(Root(), "A");
  Box b(Root(), "B");
  Box child(a, "Child");
  EXPECT_FALSE(windows.IsValidWindow(&a));
  a.MakeWindow(nullptr, ZStringT<60>("A"), 1, V(), V(), 0);
  b.MakeWindow(nullptr, ZStringT<60>("B"), 1, V(), V(), 0);
  EXPECT_TRUE(windows.IsValidWindow(&a) && windows.IsValidWindow(&b));
  // A control inside a window is not itself a registered window, and a null pointer is answered
  // with false.
  EXPECT_FALSE(windows.IsValidWindow(&child) || windows.IsValidWindow(nullptr));
  EXPECT_FALSE(windows.IsThereVisibleWindow());  // made hidden
  System.Show(b);
  EXPECT_TRUE(windows.IsThereVisibleWindow());
  // Destroying a window that is still shown must clear both answers. The other window remains
  // registered, but it is hidden and so does not count as visible.
  b.DestroySystemWindow();
  EXPECT_FALSE(windows.IsValidWindow(&b));
  EXPECT_FALSE(windows.IsThereVisibleWindow());
}

TEST_F(Windows, ClosingTheLastVisibleWindowEndsTheLoopOnlyWhenAsked) {
  struct Case {
    bool endsLoop;
    bool otherShown;
    bool ended;
  };
  for (const Case c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
    System.Windows->CloseEndsLoop = c.endsLoop;
    Box main(Root(), "Main");
    main.MakeWindow(nullptr, ZStringT<60>("Main"), 1, V(), V(), 0);
    Box other(Root(), "Other");
    other.MakeWindow(nullptr, ZStringT<60>("Other"), 1, V(), V(), 0);
    System.Show(main);
    // Showing through the recorder does not go through the control, so its own flag is set by hand
    // to match.
    main.Visible = true;
    if (c.otherShown) System.Show(other);
    System.Take();
    main.CloseWindow();
    // The calls are kept in a variable because counting needs both ends of one list, and a second
    // Take would return a different one.
    const Log calls = System.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "EndZWindows"), c.ended ? 1 : 0);
    main.DestroySystemWindow();
    other.DestroySystemWindow();
  }
  // TearDown does not reset this setting, so the test does it.
  System.Windows->CloseEndsLoop = false;
}

TEST_F(Windows, TheWaitCursorMakesTheActiveWindowChooseItsCursorAgain) {
  // Records the cursor override each time it is asked to choose.
  class Chooser : public Box {
  public:
    using Box::Box;
    // Notes the override instead of choosing a cursor, so the list shows both how often the window
    // was asked and what applied at that moment.
    void UpdateCursor() override { Seen.push_back(ZWindows::GetCursor()); }
    std::vector<int> Seen;
  };
  Chooser window(Root(), "Window");
  window.MakeWindow(nullptr, ZStringT<60>("Window"), 1, V(), V(), 0);
  {
    ZWaitCursor wait;  // no active window: only the override
    EXPECT_EQ(ZWindows::GetCursor(), int(ZStdCursor::Wait));
  }
  EXPECT_EQ(ZWindows::GetCursor(), -1);
  EXPECT_TRUE(window.Seen.empty());

  System.Activate(window);
  {
    ZWaitCursor wait;
    {
      ZNormalCursor normal(window);  // a question asked during the wait
    }
    wait.SetNormal();
    wait.SetWait();
  }
  // In order: the wait begins (1), the normal cursor interrupts it (-1) and ends (1), SetNormal
  // (-1), SetWait (1), and the wait ends (-1), which leaves no override.
  EXPECT_EQ(window.Seen, (std::vector<int>{1, -1, 1, -1, 1, -1}));
  window.DestroySystemWindow();
}

TEST_F(Windows, MenuPositionsAndPlacingOverAControl) {
  Box menu(Root(), "Menu");
  menu.MakeWindow(nullptr, ZStringT<60>("Menu"), 0, V(), V(), 0);
  menu.Size = V(100, 50);
  System.Take();
  // The menu is asked for at the last pixel of the screen and moved back until it fits: 1279 - 100
  // + 1 = 1180 and 799 - 50 + 1 = 750.
  menu.SetMenuPosition(V(1279, 799));
  EXPECT_EQ(System.Take(), (Log{"SetPosition Menu 1180,750"}));

  Box main(Root(), "Main");
  main.MakeWindow(nullptr, ZStringT<60>("Main"), 1, V(), V(), 0);
  main.Pos = V(200, 100);
  auto* button = new Box(main, "Button");
  // No layout has run here, so the button's place within the window is given directly.
  button->TotalPos = V(40, 30);
  button->Size = V(60, 20);
  System.Pointer = V(250, 150);  // 50, 50 inside Main
  Box popup(Root(), "Popup", V(20, 70));
  popup.AutoResizability = false;
  popup.MakeWindow(nullptr, ZStringT<60>("Popup"), 0, V(), V(), 0);
  popup.PlaceWindowOverControl(*button, 1);
  // The popup is centred under the button: window 200 + button 40 + half its width 30 - half the
  // popup's width 10 = 260. Vertically it starts at the button's lower edge, 100 + 30 + 20 = 150.
  EXPECT_EQ(popup.Pos, V(200 + 40 + 30 - 10, 100 + 30 + 20));
  EXPECT_EQ(popup.Size, V(20, 70));
  // A chosen place has to switch off the centring, or the first showing could move the popup away
  // again.
  EXPECT_FALSE(popup.MoveToScreenCenter);
}

TEST_F(Windows, MinimisingFollowsModalOwnersAndStopsAtAnEmbeddedOne) {
  Box editor(Root(), "Editor");
  editor.MakeWindow(nullptr, ZStringT<60>("Editor"), 1, V(), V(), 0);
  Box dialog(Root(), "Dialog");
  dialog.MakeWindow(&editor, ZStringT<60>("Dialog"), 1, V(), V(), 0);
  dialog.Modal = true;
  ZOnNotifyParams p;
  System.Take();
  dialog.OnMinimizeHandler(p);
  // A modal dialog takes its owner down with it, dialog first, and each window gives up the mouse
  // capture before it is minimised.
  EXPECT_EQ(System.Take(), (Log{"Capture Dialog 0", "Minimize Dialog", "Capture Editor 0", "Minimize Editor"}));
  EXPECT_TRUE(dialog.IsMinimizable());
  // An embedded owner cannot be minimised, so the request is dropped as a whole: the dialog stays
  // up as well and no call is recorded.
  editor.Embedded = true;
  dialog.OnMinimizeHandler(p);
  EXPECT_TRUE(System.Take().empty());
  EXPECT_FALSE(dialog.IsMinimizable());
  editor.Embedded = false;
  // Maximising toggles through the window system.
  editor.OnMaximizeHandler(p);
  editor.OnMaximizeHandler(p);
  EXPECT_EQ(System.Take(), (Log{"Capture Editor 0", "Maximize Editor", "Capture Editor 0", "UnMaximize Editor"}));
}

TEST_F(Windows, AControlShownAsAWindowComesBackToItsLayoutPlace) {
  Box main(Root(), "Main");
  main.AutoResizability = false;
  main.MakeWindow(nullptr, ZStringT<60>("Main"), 1, V(), V(), 0);
  auto* layout = new ZLayoutTop(main);
  Box* boxes[3];
  const char* names[3] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    boxes[i] = new Box(main, names[i]);
    layout->Add(*boxes[i]);
  }
  main.Size = V(200, 100);
  main.Show();
  ZControl& b = *boxes[1];
  b.Caption = "Bee";

  ZShowControlAsWindow shower;
  // With an empty title the control's own caption is used; the later call passes a title, which
  // replaces it.
  shower.Show(b, main, ZStringT<60>());
  EXPECT_EQ(shower.GetShownControl(), &b);
  EXPECT_TRUE(b.IsTopLevel() && b.HasSystemWindow && b.Visible);
  EXPECT_EQ(b.OwnerWindow, &main);
  EXPECT_EQ(U16(b.Caption), u"Bee");
  EXPECT_EQ(main.GetChildCount(), 2);
  EXPECT_EQ(layout->Controls.IndexOf(&b), -1);
  // Stands for the user moving and resizing the window. Hide remembers both, apart from the place
  // the layout gives the control afterwards.
  b.Pos = V(300, 310);
  b.Size = V(120, 80);

  shower.Hide();
  EXPECT_EQ(shower.GetShownControl(), nullptr);
  EXPECT_EQ(b.Parent, &main);
  EXPECT_FALSE(b.HasSystemWindow);
  // The control returns to index 1, between A and C, and not to the end of the layout where a
  // plain Add would put it.
  EXPECT_EQ(layout->Controls.IndexOf(&b), 1);
  EXPECT_EQ(b.ControlType, ZControlType::Control);
  EXPECT_EQ(b.CaptionType, ZCaptionType::None);

  // Shown again, it opens where it was hidden.
  System.Take();
  shower.Show(b, main, ZStringT<60>("Again"));
  EXPECT_EQ(b.Pos, V(300, 310));
  EXPECT_EQ(b.Size, V(120, 80));
  EXPECT_EQ(U16(b.Caption), u"Again");
  shower.Hide();
  EXPECT_EQ(layout->Controls.IndexOf(&b), 1);
}

}  // namespace
}  // namespace ZControlWindowsTests
