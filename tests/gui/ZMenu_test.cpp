// Pop-up menus: rows as buttons, modal and non-waiting runs, columns.
#include "gui/ZMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/controls/ZButton.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZFontTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZUiTick.h"

namespace ZMenuTests {
namespace {

using Ev = ZSystemEventParams;
using V = ZVector2DT<int>;
using Menu = ZMenuT<ZList<ZMenuItem, 0>>;

// The flat style with a synthetic font, so that rows have a size.
class FontStyle : public ZFlatTestStyle {
public:
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return &Font.Font; }
  ZSyntheticFont Font;
};

struct CloseListener : ZEventTarget {
  long long Heard = -2;
  Menu* Source = nullptr;
  int Count = 0;
  void OnClosed(ZOnNotifyParams&) {
    ++Count;
    Heard = Source->Result;
  }
};

class Menus : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  FontStyle Style;
  ZControl* Main = nullptr;

  void SetUp() override {
    Module.DefaultStyle = &Style;
    Main = new ZControl(Module.GetRootControl(), ZStringT<60>("Main"));
    Main->MakeWindow(nullptr, ZStringT<60>("Main"), 1, V(10, 10), V(200, 100), 0);
    Main->Show();
  }
  void TearDown() override {
    delete Main;
    Module.DefaultStyle = nullptr;
  }
  // A click on a row's button.
  static void ClickOn(ZControl& row) { static_cast<ZButton&>(row).Click(V(1, 1)); }
};

TEST_F(Menus, AScriptedRunChoosesARowByAClickAndLeavingChoosesNothing) {
  Menu menu(*Main, ZStringT<60>("Actions"));
  EXPECT_EQ(menu.OwnerWindow, Main);
  EXPECT_EQ(menu.ControlType, ZControlType::Menu);
  menu.Add(new ZMenuItem(ZStringT<60>("Reset"), ZStringT<60>("Resets it."), ZStdIcon::reset, 7));
  menu.AddSeparator();
  menu.Add(new ZMenuItem(ZContent(ZStringT<60>("Big")), 1LL << 40));

  int turns = 0;
  System.ModalTurn = [&](ZControl& w) {
    ++turns;
    ASSERT_EQ(&w, &menu);
    ASSERT_NE(menu.GetRowControl(2), nullptr);
    ClickOn(*menu.GetRowControl(2));
  };
  EXPECT_EQ(menu.DoModalChoice(), 1LL << 40);
  EXPECT_EQ(turns, 1);
  EXPECT_FALSE(menu.Visible);
  // Rows keep their description as help; a separator has no button.
  EXPECT_EQ(Narrow(menu.GetRowControl(0)->HelpMessage), "Resets it.");
  EXPECT_EQ(menu.GetRowControl(1), nullptr);

  // Another window taking the focus closes the menu without a choice.
  System.ModalTurn = [](ZControl& w) {
    Ev lost;
    lost.control = &w;
    lost.type = Ev::Activation;
    lost.SetActive(0);
    w.EventDispatcher(lost);
  };
  EXPECT_EQ(menu.DoModal(), ZModalCancel);
  EXPECT_EQ(menu.Result, ZMenu::NoChoice);
}

TEST_F(Menus, ShownWithoutWaitingItReportsTheChoiceWhenItCloses) {
  Menu menu(*Main, ZStringT<60>());
  for (int i = 0; i < 3; ++i) menu.Add(new ZMenuItem(ZContent(ZStringT<60>(std::to_string(i).c_str())), 10 + i));
  CloseListener listener;
  listener.Source = &menu;
  menu.OnClose.Add(&listener, &CloseListener::OnClosed);
  menu.ShowModal();
  EXPECT_TRUE(menu.Visible);
  EXPECT_TRUE(menu.Modal);
  ClickOn(*menu.GetRowControl(1));
  EXPECT_FALSE(menu.Visible);
  EXPECT_EQ(listener.Count, 0);  // queued for the tick
  ZTestDrainUi();
  EXPECT_EQ(listener.Count, 1);
  EXPECT_EQ(listener.Heard, 11);
}

TEST_F(Menus, ColumnsAreFilledOneAfterTheOther) {
  Menu menu(*Main, ZStringT<60>());
  for (int i = 0; i < 7; ++i) menu.Add(new ZMenuItem(ZContent(ZStringT<60>("Row")), i));
  menu.Columns = 2;
  System.ModalTurn = [&](ZControl& w) { w.EndModal(ZModalCancel); };
  EXPECT_EQ(menu.DoModalChoice(), ZMenu::NoChoice);
  // Four rows in the first column, three in the second.
  auto pos = [&](int i) { return menu.GetRowControl(i)->Pos; };
  EXPECT_EQ(pos(0).x, pos(3).x);
  EXPECT_LT(pos(0).y, pos(1).y);
  EXPECT_LT(pos(0).x, pos(4).x);
  EXPECT_EQ(pos(0).y, pos(4).y);
  EXPECT_EQ(pos(2).y, pos(6).y);
  // Fewer rows than columns, or no columns at all, still make one grid.
  Menu few(*Main, ZStringT<60>());
  few.Add(new ZMenuItem(ZContent(ZStringT<60>("Only")), 3));
  for (int columns : {0, -5, 40}) {
    few.Columns = columns;
    System.ModalTurn = [&](ZControl&) { ClickOn(*few.GetRowControl(0)); };
    EXPECT_EQ(few.DoModalChoice(), 3) << columns;
  }
}

TEST_F(Menus, WithoutAModuleAMenuHasNoWindowAndChoosesNothing) {
  ZControl loose(Module.GetRootControl(), ZStringT<60>("Loose"));
  loose.Module = nullptr;
  Menu menu(loose, ZStringT<60>());
  menu.Add(new ZMenuItem(ZContent(ZStringT<60>("A")), 1));
  EXPECT_FALSE(menu.HasSystemWindow);
  EXPECT_EQ(menu.DoModalChoice(), ZMenu::NoChoice);
  menu.ShowModal();
  EXPECT_EQ(menu.Result, ZMenu::NoChoice);
}

}  // namespace
}  // namespace ZMenuTests
