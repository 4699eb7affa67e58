/*
 * Tests a menu bar's layout, painting, selection, mouse and key handling, menu ownership and
 * loading from XML. The main fixture swaps in a style with fixed metrics and a synthetic font, so
 * positions can be checked as exact pixels, and puts each bar in a window at a known offset. Input
 * enters as system events through the window, the bar or an open menu; results are read from the
 * bar's fields, the test system's visibility and call log, and a listener. Selection and
 * visibility are checked at once, but listener results are read after ZTestDrainUi, because menu
 * events are queued. A second fixture paints with the default skin and compares pixels.
 */
#include "gui/views/ZMenuBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "gui/views/ZMenu.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZFontTest.h"
#include "support/ZMenuTest.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZStreamTest.h"
#include "support/ZUiTick.h"

namespace ZMenuBarTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;

// Row paddings L = R = 4 and an overlap of 2; a synthetic font (5 pixels a
// letter, lines 10 high); records the rows the bar paints.
class BarStyle : public ZFlatTestStyle {
public:
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return &Font.Font; }
  // A row is its content plus 8 pixels of padding, and the next row starts 2 pixels before the
  // previous one ends. Contents of 30 and 40 give widths of 38 and 48, so the rows cover columns 0
  // to 37 and 36 to 83. Most of the x values in the tests below follow from these numbers.
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    if (metric == ZStyleMetrics::MenuBarLeftSize || metric == ZStyleMetrics::MenuBarRightSize) return 4;
    if (metric == ZStyleMetrics::MenuBarOverlapSize) return 2;
    return ZFlatTestStyle::GetMetrics(metric);
  }
  void PaintMenuBarItem(ZControl&, ZDrawer&, R rect, bool selected, bool enabled) override {
    Rows.push_back({rect, selected, enabled});
  }
  // One recorded call. Edges are inclusive, so a row 38 wide in a bar 20 high is R(0, 0, 37, 19).
  // The defaulted comparison lets a test compare the whole list, and with it the paint order, in
  // one check.
  struct Painted {
    R Rect;
    bool Selected, Enabled;
    bool operator==(const Painted&) const = default;
  };
  ZSyntheticFont Font;
  std::vector<Painted> Rows;
};

// What the bar and its rows report.
struct Listener : ZEventTarget {
  std::vector<ZOnMenuParams> Menus;
  // Holds the Data of each click, which for a bar row is the address of the row itself.
  std::vector<intptr_t> Clicks;
  int Changes = 0;
  void OnMenu(ZOnMenuParams& p) { Menus.push_back(p); }
  void OnClick(ZOnNotifyParams& p) { Clicks.push_back(p.Data); }
  void OnChange(ZOnNotifyParams&) { ++Changes; }
};

// The one place that builds a bar row's menu with rows made in code.
ZMenu* NewMenu(ZControl& parent, const char* id, std::vector<ZMenuItem*>* rows = nullptr) {
  auto* menu = new ZMenu(parent, ZStringT<60>(id));
  for (long long value : {1, 2}) {
    auto* row = new ZMenuItem(ZStringT<60>("Row"), ZStdIcon::Enum(0), value, 0);
    menu->AddItem(row);
    if (rows) rows->push_back(row);
  }
  return menu;
}

class MenuBars : public ZControlPixelsTest {
protected:
  BarStyle Bars;
  Listener Heard;

  void SetUp() override {
    ZControlPixelsTest::SetUp();
    // The base set-up runs first and the style is replaced after it, so that controls made by a
    // test are measured and painted with the fixed metrics. The window offset is not zero, so a
    // menu placed in window instead of screen coordinates would be noticed.
    Module.DefaultStyle = &Bars;
    Window.Style = &Bars;
    Window.Pos = V(200, 100);
  }
  void TearDown() override {
    // The controls go while Bars and Heard, which they may point to, still exist. Both are members
    // of this fixture and are destroyed before the base class's members, so the window must also
    // be given back the base style here.
    Window.DestroyControls(0);
    Window.Style = &Style;
    ZControlPixelsTest::TearDown();
  }
  // A bar at (10, 5), 100 x 20, with rows of contents that many pixels wide
  // (letters of 5); with menus, each row gets a menu named "M<index>".
  ZMenuBar* Make(std::vector<int> widths, bool menus = true) {
    auto* bar = new ZMenuBar(Window, ZStringT<60>("Bar"));
    for (size_t i = 0; i < widths.size(); ++i) {
      // Turns the pixel width into a number of letters: 30 gives 6. Use multiples of 5, since the
      // division rounds down and 12 would give a content only 10 wide.
      ZContent content(ZStringT<60>(std::string(size_t(widths[i] / 5), 'x').c_str()));
      bar->AddItem(content, menus ? NewMenu(*bar, ("M" + std::to_string(i)).c_str()) : nullptr);
    }
    Place(bar, R(10, 5, 109, 24));
    int w = 0, h = 0;
    bar->GetMinimalClientAreaSize(w, h);
    bar->OnMenu.Add(&Heard, &Listener::OnMenu);
    bar->OnChange.Add(&Heard, &Listener::OnChange);
    return bar;
  }
  // Dereferences without a check, so the row must exist and still have its menu.
  ZMenu& MenuOf(ZMenuBar& bar, int row) { return *bar.Rows[row]->Menu; }
  bool Shown(ZMenu& menu) { return System.IsVisible(menu); }
  // A press and release at bar coordinates.
  void Click(ZMenuBar& bar, int x) {
    // Events carry window coordinates, so the bar's position is added. The y of 10 is the middle
    // of a bar 20 high and hits a row whenever x does.
    Send(Event(Ev::LeftButtonDown, V(bar.TotalPos.x + x, bar.TotalPos.y + 10)));
    Send(Event(Ev::LeftButtonUp, V(bar.TotalPos.x + x, bar.TotalPos.y + 10)));
  }
  void Move(ZMenuBar& bar, int x) { Send(Event(Ev::MouseMove, V(bar.TotalPos.x + x, bar.TotalPos.y + 10))); }
  // Goes straight to the bar's dispatcher with the bar named as the target, so the key does not
  // depend on which control the window has focused.
  void Key(ZMenuBar& bar, int32 key) {
    Ev e = Event(Ev::KeyDown, V(), 0, key);
    e.control = &bar;
    bar.EventDispatcher(e);
  }
  void Send(Ev e) { Window.EventDispatcher(e); }
  // Matches a whole logged line, position numbers included, anywhere in the log; it says nothing
  // about order.
  bool Logged(const std::string& call) const {
    return std::find(System.Calls.begin(), System.Calls.end(), call) != System.Calls.end();
  }
};

TEST_F(MenuBars, RowsOverlapByTheStyleOverlapAndTheEarlierRowWinsTheHitTest) {
  ZMenuBar* bar = Make({30, 40});
  int w = 0, h = 0;
  bar->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 84);
  EXPECT_EQ(h, 10);
  int left = 0, right = 0;
  bar->GetItemSpan(0, left, right);
  EXPECT_EQ(V(left, right), V(0, 37));
  bar->GetItemSpan(1, left, right);
  EXPECT_EQ(V(left, right), V(36, 83));

  // Columns 36 and 37 belong to both rows and go to row 0; row 1 gets its first hit at 38. Rows
  // answer over the full height of the bar, 0 to 19, though the text is only 10 high. Column 84 is
  // still inside the bar, which is 100 wide, but past the last row, so it gives -1.
  struct Case {
    int X, Y, Row;
  } cases[] = {{0, 0, 0}, {35, 19, 0}, {36, 5, 0}, {37, 5, 0}, {38, 5, 1}, {83, 5, 1}, {84, 5, -1},
               {-1, 5, -1}, {10, -1, -1}, {10, 20, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    EXPECT_EQ(bar->GetItemAtPos(c.X, c.Y), c.Row);
  }
  // A hand over enabled rows only.
  bar->Rows[1]->Flags = ZMenuBar::Item::OwnsMenu;
  ZCursor* own = nullptr;
  EXPECT_EQ(bar->GetCursor(V(10, 5), &own), ZStdCursor::Link);
  EXPECT_NE(bar->GetCursor(V(50, 5), &own), ZStdCursor::Link);
}

TEST_F(MenuBars, AnEmptyBarHasNoSizePaintsNothingAndIgnoresInput) {
  ZMenuBar* bar = Make({});
  // Starts from 7 so that the zeros must have been written by the call and are not left over.
  int w = 7, h = 7;
  bar->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(V(w, h), V(0, 0));
  bar->Paint(Drawer);
  EXPECT_TRUE(Bars.Rows.empty());
  Click(*bar, 5);
  Key(*bar, Ev::KeyArrowRight);
  Key(*bar, Ev::KeyArrowLeft);
  Key(*bar, Ev::KeyReturn);
  EXPECT_EQ(bar->GetItemAtPos(0, 0), -1);
  // Selecting a row that does not exist must leave the bar paintable, even with no rows at all.
  bar->SetSelected(3);
  bar->Paint(Drawer);
  EXPECT_TRUE(Bars.Rows.empty());
}

TEST_F(MenuBars, TheSelectedRowIsPaintedLastOverItsNeighboursAndHiddenRowsAreSkipped) {
  ZMenuBar* bar = Make({30, 40, 10});
  bar->Rows[2]->Flags = ZMenuBar::Item::OwnsMenu;  // disabled
  bar->SelectedRow = 1;
  Bars.Rows.clear();
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  // Paint order is 0, 2, 1: the selected row comes last so that it covers the shared columns on
  // both sides, 36 to 37 and 82 to 83. In plain index order row 2 would paint over its right edge.
  const std::vector<BarStyle::Painted> all = {
      {R(0, 0, 37, 19), false, true}, {R(82, 0, 99, 19), false, false}, {R(36, 0, 83, 19), true, true}};
  EXPECT_EQ(Bars.Rows, all);
  WriteSnapshot("menubar-selected", R(10, 5, 109, 24));

  // A selection that is no row paints every row unselected.
  bar->SelectedRow = 9;
  Bars.Rows.clear();
  bar->Paint(Drawer);
  ASSERT_EQ(Bars.Rows.size(), 3u);
  for (const BarStyle::Painted& p : Bars.Rows) EXPECT_FALSE(p.Selected);

  // Rows outside the clip are not painted.
  Bars.Rows.clear();
  {
    // Row 0 ends at 37 and row 2 starts at 82, so only row 1 touches columns 40 to 60. The style
    // still receives the row's full rectangle, not the part inside the clip.
    ZClipRect clip(Drawer, R(40, 0, 60, 19), 0);
    bar->Paint(Drawer);
  }
  ASSERT_EQ(Bars.Rows.size(), 1u);
  EXPECT_EQ(Bars.Rows[0].Rect, R(36, 0, 83, 19));
}

TEST_F(MenuBars, APressOpensTheMenuBelowItsRowAndASecondPressClosesIt) {
  ZMenuBar* bar = Make({30, 40});
  System.Take();
  Click(*bar, 40);
  // The press focused the bar (selecting the first row) and then selected
  // the pressed one.
  ZTestDrainUi();
  EXPECT_EQ(Heard.Changes, 2);
  EXPECT_TRUE(bar->OpenMode);
  EXPECT_EQ(bar->SelectedRow, 1);
  EXPECT_TRUE(Shown(MenuOf(*bar, 1)));
  EXPECT_FALSE(Shown(MenuOf(*bar, 0)));
  // Window at (200, 100), bar at (10, 5) and 20 high, row from 36.
  EXPECT_TRUE(Logged("SetPosition M1 246,125"));
  EXPECT_EQ(MenuOf(*bar, 1).Owner, bar);

  Click(*bar, 40);
  EXPECT_FALSE(bar->OpenMode);
  // The closing press keeps the row selected, which is why the change count below stays at 2.
  EXPECT_EQ(bar->SelectedRow, 1);
  EXPECT_FALSE(Shown(MenuOf(*bar, 1)));
  ZTestDrainUi();
  EXPECT_EQ(Heard.Changes, 2);
  EXPECT_TRUE(Heard.Menus.empty());
}

TEST_F(MenuBars, MovingAlongTheOpenBarSwitchesMenusAndPressingTheNeighbourOnlyHighlightsIt) {
  ZMenuBar* bar = Make({30, 40});
  Click(*bar, 5);
  ASSERT_TRUE(Shown(MenuOf(*bar, 0)));
  Move(*bar, 50);
  EXPECT_EQ(bar->SelectedRow, 1);
  EXPECT_FALSE(Shown(MenuOf(*bar, 0)));
  EXPECT_TRUE(Shown(MenuOf(*bar, 1)));
  // Off every row: no selection, no menu, open mode kept.
  Move(*bar, 95);
  EXPECT_EQ(bar->SelectedRow, -1);
  EXPECT_FALSE(Shown(MenuOf(*bar, 1)));
  EXPECT_TRUE(bar->OpenMode);
  Move(*bar, 50);
  ASSERT_TRUE(Shown(MenuOf(*bar, 1)));

  // Menu 1 is open and the press lands on row 0. It ends open mode and moves the selection, so
  // afterwards neither menu is shown.
  Click(*bar, 5);
  EXPECT_FALSE(bar->OpenMode);
  EXPECT_EQ(bar->SelectedRow, 0);
  EXPECT_FALSE(Shown(MenuOf(*bar, 0)));
  EXPECT_FALSE(Shown(MenuOf(*bar, 1)));

  // Without open mode moving only highlights.
  Move(*bar, 50);
  EXPECT_EQ(bar->SelectedRow, 1);
  EXPECT_FALSE(Shown(MenuOf(*bar, 1)));
}

TEST_F(MenuBars, LeftAndRightMoveAlongTheBarWithoutWrapping) {
  ZMenuBar* bar = Make({30, 40, 10});
  // Steps are clamped to the first and last row. Left from -1 gives 0, and Right from the largest
  // int gives 2, so the step must not overflow. With Open set, the target's menu has to appear
  // even when the selection stays put, as for Right on row 2.
  struct Case {
    int From;
    bool Open;
    int32 Key;
    int To;
  } cases[] = {{2, false, Ev::KeyArrowRight, 2}, {0, false, Ev::KeyArrowLeft, 0}, {0, false, Ev::KeyArrowRight, 1},
               {-1, false, Ev::KeyArrowLeft, 0},  {2, true, Ev::KeyArrowRight, 2},  {1, true, Ev::KeyArrowLeft, 0},
               {2147483647, false, Ev::KeyArrowRight, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << (c.Open ? " open " : " ") << c.Key);
    bar->OpenMode = false;
    // Clears what the previous case left selected or open. SelectedRow is then written directly,
    // which opens no menu and allows a start value that is no row; open mode is set last, so the
    // key press alone has to open the menu.
    bar->SetSelected(-1);
    bar->SelectedRow = c.From;
    bar->OpenMode = c.Open;
    Key(*bar, c.Key);
    EXPECT_EQ(bar->SelectedRow, c.To);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Shown(MenuOf(*bar, i)), c.Open && i == c.To) << i;
  }
  // Enter opens the selected row's menu.
  bar->OpenMode = false;
  bar->SetSelected(1);
  Key(*bar, Ev::KeyReturn);
  EXPECT_TRUE(bar->OpenMode);
  EXPECT_TRUE(Shown(MenuOf(*bar, 1)));

}

// The bar with its rows' real menus, driven by keys and clicks injected
// into the menu windows.
TEST_F(MenuBars, EscapeInAnOpenMenuOrItsSubMenuLeavesTheRowSelectedWithOpenModeOff) {
  ZMenuBar* bar = Make({30, 40});
  ZMenu& menu = MenuOf(*bar, 1);
  auto* sub = NewMenu(menu, "Sub");
  // Hangs a sub-menu on the first row, which then owns it, so the test does not delete it.
  menu.GetItem(0).SubMenu = sub;
  menu.GetItem(0).OwnsSubMenu = true;
  struct Case {
    const char* Name;
    bool IntoSubMenu;
  } cases[] = {{"in the menu", false}, {"in its sub-menu", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    bar->SetSelected(-1);
    bar->OpenMode = false;
    Click(*bar, 40);
    ASSERT_TRUE(Shown(menu));
    ZMenu* target = &menu;
    if (c.IntoSubMenu) {
      // Hovering the row opens its sub-menu, Right moves the keys into it.
      menu.Actualise();
      ZMenuMouse(menu, Ev::MouseMove, ZMenuRowPoint(menu, 0));
      ZTestDrainUi();
      ZMenuKey(menu, Ev::KeyArrowRight);
      ASSERT_TRUE(Shown(*sub));
      target = sub;
    }
    System.Take();
    // Escape ends the whole chain, not just one level: from the sub-menu, too, both menus close
    // and the bar leaves open mode, while the row stays selected.
    ZMenuKey(*target, Ev::KeyEscape);
    EXPECT_FALSE(bar->OpenMode);
    EXPECT_EQ(bar->SelectedRow, 1);
    EXPECT_FALSE(Shown(menu));
    EXPECT_FALSE(Shown(*sub));
    EXPECT_EQ(menu.OpenSubMenu, nullptr);
    // Activation goes back to the window that holds the bar.
    EXPECT_TRUE(Logged("Activate W"));
    // Hovering the bar afterwards only highlights.
    Move(*bar, 5);
    EXPECT_EQ(bar->SelectedRow, 0);
    EXPECT_FALSE(Shown(MenuOf(*bar, 0)));
  }
  ZTestDrainUi();
  EXPECT_TRUE(Heard.Menus.empty());
}

TEST_F(MenuBars, LeftAndRightInAnOpenMenuMoveAlongTheBar) {
  ZMenuBar* bar = Make({30, 40, 10});
  Click(*bar, 5);
  ASSERT_TRUE(Shown(MenuOf(*bar, 0)));
  // The cases are one sequence, not independent: each starts where the last one ended, giving rows
  // 1, 2, 2, 1, 0, 0. The repeated values are the two ends, where the menu stays open and nothing
  // wraps.
  struct Case {
    int32 Key;
    int To;
  } cases[] = {{Ev::KeyArrowRight, 1}, {Ev::KeyArrowRight, 2}, {Ev::KeyArrowRight, 2},
               {Ev::KeyArrowLeft, 1},  {Ev::KeyArrowLeft, 0},  {Ev::KeyArrowLeft, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Key << " to " << c.To);
    // Fetched anew on each turn, because the previous key closed one menu and opened another, and
    // the key must go to the one now showing.
    ZMenu& open = MenuOf(*bar, bar->SelectedRow);
    ZMenuKey(open, c.Key);
    EXPECT_EQ(bar->SelectedRow, c.To);
    EXPECT_TRUE(bar->OpenMode);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Shown(MenuOf(*bar, i)), i == c.To) << i;
    EXPECT_EQ(MenuOf(*bar, c.To).Owner, bar);
  }
}

TEST_F(MenuBars, ClickingAMenuRowQueuesItsExecutionAndTheBarsMenuEventThenClearsTheSelection) {
  std::vector<ZMenuItem*> rows;
  ZMenuBar* bar = Make({30});
  // Four letters make the row 28 wide, columns 36 to 63, so the click at 40 below lands on it.
  bar->AddItem(ZContent("xxxx"), NewMenu(*bar, "File", &rows));
  Place(bar, R(10, 5, 109, 24));
  ZMenu& file = MenuOf(*bar, 1);
  // Both events land in one log, in the order they run.
  struct Order : ZEventTarget {
    std::vector<std::string> Log;
    void OnExecute(ZOnNotifyParams&) { Log.push_back("execute"); }
    void OnMenu(ZOnMenuParams&) { Log.push_back("menu"); }
  } order;
  rows[1]->OnExecute.Add(&order, &Order::OnExecute);
  bar->OnMenu.Add(&order, &Order::OnMenu);

  Click(*bar, 40);
  ASSERT_TRUE(Shown(file));
  file.Actualise();
  // The press activates the menu's window, which keeps the menu open.
  ZMenuMouse(file, Ev::LeftButtonDown, ZMenuRowPoint(file, 1));
  EXPECT_TRUE(Logged("Activate File"));
  EXPECT_TRUE(Shown(file));
  EXPECT_EQ(bar->SelectedRow, 1);
  ZMenuMouse(file, Ev::LeftButtonUp, ZMenuRowPoint(file, 1));
  // Closing the menu, clearing the selection and setting Result happen during the release itself.
  // The handlers have not run yet, which the empty log proves; they run in the drain, the row's
  // own event before the bar's.
  EXPECT_FALSE(Shown(file));
  EXPECT_FALSE(bar->OpenMode);
  EXPECT_EQ(bar->SelectedRow, -1);
  EXPECT_EQ(file.Result, 2);
  EXPECT_TRUE(order.Log.empty());
  ZTestDrainUi();
  EXPECT_EQ(order.Log, (std::vector<std::string>{"execute", "menu"}));
  ASSERT_EQ(Heard.Menus.size(), 1u);
  EXPECT_EQ(Heard.Menus[0].Menu, &file);
  EXPECT_EQ(Heard.Menus[0].Item, rows[1]);
  EXPECT_EQ(Heard.Menus[0].Control, bar);

  // A closing that names no menu of the bar changes nothing (keys do not
  // move the activation).
  bar->SetSelected(0);
  bar->OpenMode = true;
  // This menu belongs to no bar row but is shown with the bar as its owner, so the bar hears of
  // its closing. It has to ignore that both after Escape and after Return, which picks the first
  // row and so gives Result 1.
  ZMenu* other = NewMenu(Window, "Other");
  other->ShowMenu(0, 0, bar);
  ZMenuKey(*other, Ev::KeyEscape);
  other->ShowMenu(0, 0, bar);
  ZMenuKey(*other, Ev::KeyReturn);
  EXPECT_EQ(other->Result, 1);
  delete other;
  EXPECT_TRUE(bar->OpenMode);
  EXPECT_EQ(bar->SelectedRow, 0);
  ZTestDrainUi();
  EXPECT_EQ(Heard.Menus.size(), 1u);
}

TEST_F(MenuBars, AClickOutsideTheOpenMenuClosesIt) {
  ZMenuBar* bar = Make({30, 40});
  auto* other = Place(new ZControl(Window, ZStringT<60>("Other")), R(10, 50, 109, 89));
  other->TabStop = true;
  other->TakesInput = true;
  // Takes window coordinates, unlike Click. The point (100, 15) is column 90 of the bar, past the
  // last row at 83, and (50, 70) lies inside the other control.
  auto press = [&](V at) {
    Send(Event(Ev::LeftButtonDown, at));
    Send(Event(Ev::LeftButtonUp, at));
  };
  struct Case {
    const char* Name;
    std::function<void()> Outside;
  } cases[] = {{"on the bar beside the rows", [&] { press(V(100, 15)); }},
               {"on another control", [&] { press(V(50, 70)); }},
               {"in another window", [&] {
                  Ev lost = Event(Ev::Activation);
                  lost.SetActive(0);
                  Send(lost);
                }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Click(*bar, 40);
    ASSERT_TRUE(Shown(MenuOf(*bar, 1)));
    c.Outside();
    EXPECT_FALSE(Shown(MenuOf(*bar, 1)));
    EXPECT_EQ(bar->SelectedRow, -1);
    // Hovering the bar afterwards does not open a menu.
    Move(*bar, 40);
    EXPECT_FALSE(Shown(MenuOf(*bar, 1)));
    // The hover above selected row 1 again, so the state is reset before the next case starts.
    bar->SetSelected(-1);
    bar->OpenMode = false;
  }
  ZTestDrainUi();
  EXPECT_TRUE(Heard.Menus.empty());
}

TEST_F(MenuBars, APressOnARowWithoutMenuActsAsAButtonEvenWhenDisabled) {
  ZMenuBar* bar = Make({30, 40}, false);
  // Leaves the row with neither flag: it is disabled and has no menu to own. The press must still
  // be reported.
  bar->Rows[1]->Flags = 0;  // disabled
  for (int i = 0; i < 2; ++i) bar->Rows[i]->OnClick.Add(&Heard, &Listener::OnClick);
  bar->SetSelected(0);
  Click(*bar, 50);
  EXPECT_FALSE(bar->OpenMode);
  EXPECT_EQ(bar->SelectedRow, -1);
  ZTestDrainUi();
  // Only the pressed row reports. The same press also raises the bar's menu event, with a null
  // Menu and the bar row as Item, so a handler of OnMenu must expect a null Menu.
  ASSERT_EQ(Heard.Clicks.size(), 1u);
  EXPECT_EQ(Heard.Clicks[0], reinterpret_cast<intptr_t>(bar->Rows[1]));
  ASSERT_EQ(Heard.Menus.size(), 1u);
  EXPECT_EQ(Heard.Menus[0].Menu, nullptr);
  EXPECT_EQ(Heard.Menus[0].Item, bar->Rows[1]);
}

TEST_F(MenuBars, FocusSelectsTheFirstRowAndLeavingClearsTheSelection) {
  ZMenuBar* bar = Make({30, 40});
  Ev gained = Event(Ev::FocusGained);
  gained.control = bar;
  bar->EventDispatcher(gained);
  EXPECT_EQ(bar->SelectedRow, 0);
  EXPECT_FALSE(Shown(MenuOf(*bar, 0)));

  // The mouse leaving keeps the selection of a focused bar.
  Window.FocusedControl = bar;
  Ev leave = Event(Ev::MouseLeave);
  bar->Event(leave);
  EXPECT_EQ(bar->SelectedRow, 0);
  Window.FocusedControl = nullptr;
  bar->Event(leave);
  EXPECT_EQ(bar->SelectedRow, -1);

  // Losing the focus closes the open menu and clears the selection.
  bar->OpenMode = true;
  bar->SetSelected(1);
  ASSERT_TRUE(Shown(MenuOf(*bar, 1)));
  Ev lost = Event(Ev::FocusLost);
  bar->Event(lost);
  EXPECT_EQ(bar->SelectedRow, -1);
  EXPECT_FALSE(Shown(MenuOf(*bar, 1)));
  ZTestDrainUi();
  // The four changes are to 0 on focus, to -1 on the second leave, to 1 by SetSelected and to -1
  // on losing the focus. The first leave changed nothing and is not counted.
  EXPECT_EQ(Heard.Changes, 4);
}

TEST_F(MenuBars, AMenuDestroyedFirstUnlinksItsRowAndAnUnownedMenuOutlivesItsRow) {
  ZMenuBar* bar = Make({30, 40});
  // The row watches its menu through a tag on the menu, so deleting the menu first sets the row's
  // pointer to null and does not leave it dangling.
  delete bar->Rows[0]->Menu;
  EXPECT_EQ(bar->Rows[0]->Menu, nullptr);
  // The row without its menu now acts as a button.
  Click(*bar, 5);
  ZTestDrainUi();
  ASSERT_EQ(Heard.Menus.size(), 1u);
  EXPECT_EQ(Heard.Menus[0].Item, bar->Rows[0]);

  ZMenu* kept = NewMenu(Window, "Kept");
  {
    // The last two arguments are owning and enabled. This row does not own the menu, so its end
    // only removes the tag, and the menu lives on.
    ZMenuBar::Item row(ZContent("x"), kept, 0, 1);
    EXPECT_NE(kept->Tags.Get(ZMenuBar::CorrectorTag), nullptr);
  }
  EXPECT_EQ(kept->Tags.Get(ZMenuBar::CorrectorTag), nullptr);

  // A menu that cannot be watched is not kept: another row's, or one whose
  // tag set is full (an owned one is deleted, which the leak check sees).
  {
    ZMenuBar::Item first(ZContent("x"), kept, 0, 1);
    // The menu has one place for the tag, and the first row holds it. The second row therefore
    // gives up the menu, since it could not learn of its deletion.
    ZMenuBar::Item second(ZContent("x"), kept, 0, 1);
    EXPECT_EQ(first.Menu, kept);
    EXPECT_EQ(second.Menu, nullptr);
  }
  // Adds tags until the set takes no more, so that the next row finds no room for its own.
  for (int32 tag = 1; kept->Tags.CanPut(tag + 1000); ++tag) kept->Tags.SetReference(tag + 1000, nullptr);
  ZMenuBar::Item unwatched(ZContent("x"), kept, 0, 1);
  EXPECT_EQ(unwatched.Menu, nullptr);
  // The row above is still alive here, but it holds no pointer to this menu, so deleting the menu
  // by hand cannot upset it.
  delete kept;
  ZMenu* full = NewMenu(Window, "Full");
  for (int32 tag = 1; full->Tags.CanPut(tag + 1000); ++tag) full->Tags.SetReference(tag + 1000, nullptr);
  // An owning row that cannot watch the menu deletes it at once, so full must not be used or
  // deleted after this line.
  ZMenuBar::Item owner(ZContent("x"), full, 1, 1);
  EXPECT_EQ(owner.Menu, nullptr);
}

TEST_F(MenuBars, WrappingContentsTakeTheAvailableHeight) {
  ZMenuBar* bar = Make({}, false);
  bar->AddItem(ZContent("xx xx"), nullptr);
  bar->AddItem(ZContent("xx xx", ZContentData::DefaultTextFlags | ZContentData::OneLine), nullptr);
  // Both rows are offered a height of 30. The wrapping one takes all of it, while the OneLine one
  // keeps the 10 of a single line.
  bar->ComputeItemSizes(30);
  EXPECT_EQ(bar->Rows[0]->Height, 30);
  EXPECT_EQ(bar->Rows[1]->Height, 10);
  EXPECT_EQ(bar->Rows[1]->Width, 23);
  EXPECT_GE(bar->Rows[0]->Width, 23);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(bar->Rows[i]->Content.GetData().Alignment, ZAlignment::Center);
}

TEST_F(MenuBars, TheDefinitionMakesARowPerItemAndMenusForItemsWithItems) {
  ZXmlItem root(ZStringT<60>("menubar"));
  const char* texts[] = {"File", "Help", ""};
  ZXmlItem* file = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto* child = new ZXmlItem(ZStringT<60>("item"));
    if (*texts[i]) ZSetTextAttributes(*child, {{"text", texts[i]}});
    root.AddChild(child);
    if (i == 0) file = child;
  }
  // Rows: an unknown icon name, a known one, none; "Recent" with rows of
  // its own.
  const std::vector<std::vector<std::pair<const char*, const char*>>> rows = {
      {{"text", "Open"}, {"icon", "nosuchicon"}, {"id", "1"}},
      {{"text", "Save"}, {"icon", "SAVE"}, {"id", "2"}},
      {{"text", "Recent"}},
      {{"text", "Quit"}, {"id", "9"}}};
  ZXmlItem* recent = nullptr;
  for (const auto& attributes : rows) {
    auto* row = new ZXmlItem(ZStringT<60>("item"));
    for (const auto& [name, value] : attributes)
      row->SetAttribute(ZStringAndHashT<24>(name), ZVariant(ZStringT<60>(value)));
    file->AddChild(row);
    // Looks at the first attribute only, so text has to stay first in each list above.
    if (std::string(attributes[0].second) == "Recent") recent = row;
  }
  for (const char* text : {"a.wav", "b.wav"}) {
    auto* row = new ZXmlItem(ZStringT<60>("item"));
    ZSetTextAttributes(*row, {{"text", text}});
    recent->AddChild(row);
  }
  // A child that is not an item must be skipped: the count below is 3, not 4.
  root.AddChild(new ZXmlItem(ZStringT<60>("other")));
  auto* bar = new ZMenuBar(Window, ZStringT<60>());
  bar->LoadDefinition(root);
  ASSERT_EQ(bar->GetCount(), 3);
  EXPECT_EQ(Narrow(bar->Rows[0]->Content.GetText()), "File");
  EXPECT_EQ(Narrow(bar->Rows[1]->Content.GetText()), "Help");
  EXPECT_NE(bar->Rows[0]->Menu, nullptr);
  EXPECT_EQ(bar->Rows[1]->Menu, nullptr);
  EXPECT_EQ(bar->Rows[2]->Menu, nullptr);
  // The flags are the same for rows without a menu, so OwnsMenu does not tell that a menu exists.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bar->Rows[i]->Flags, ZMenuBar::Item::OwnsMenu | ZMenuBar::Item::Enabled);

  ZMenu& menu = *bar->Rows[0]->Menu;
  EXPECT_EQ(ZMenuTexts(menu), (std::vector<std::string>{"Open", "Save", "Recent", "Quit"}));
  // An unknown icon name falls back to the left icon, SAVE finds the save icon whatever its case,
  // and a row that names no icon gets no picture at all. A row without an id gets 0.
  const struct {
    int Row;
    const char* Icon;  // null: no picture
    long long Id;
  } expected[] = {{0, "icon=left ", 1}, {1, "icon=save ", 2}, {2, nullptr, 0}, {3, nullptr, 9}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.Row);
    const std::string markup = ZMenuRowMarkup(menu.GetItem(e.Row));
    if (e.Icon)
      EXPECT_NE(markup.find(e.Icon), std::string::npos) << markup;
    else
      EXPECT_EQ(markup.find("<img"), std::string::npos) << markup;
    EXPECT_EQ(menu.GetItem(e.Row).Id, e.Id);
  }
  for (int i : {0, 1, 3}) EXPECT_EQ(menu.GetItem(i).SubMenu, nullptr);
  // The cast gives null both for no sub-menu and for another type, and the assertion stops the
  // test before sub is used.
  auto* sub = dynamic_cast<ZMenu*>(menu.GetItem(2).SubMenu);
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(menu.GetItem(2).OwnsSubMenu);
  EXPECT_EQ(ZMenuTexts(*sub), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST_F(MenuBars, ADefinitionNestedTooDeeplyThrowsAndLeavesNothingBehind) {
  ZXmlItem root(ZStringT<60>("menubar"));
  ZXmlItem* at = &root;
  // Each new item is put inside the one before, which makes a single chain 400 levels deep.
  for (int depth = 0; depth < 400; ++depth) {
    auto* child = new ZXmlItem(ZStringT<60>("item"));
    at->AddChild(child);
    at = child;
  }
  auto* bar = new ZMenuBar(Window, ZStringT<60>());
  // Caught by hand so that the message can be checked as well as the throw. The bar stays in the
  // window and is destroyed with it, after the failed load.
  try {
    bar->LoadDefinition(root);
    ADD_FAILURE() << "no exception";
  } catch (const ZException& e) {
    EXPECT_EQ(Narrow(e.GetMessage()), "The definition is nested too deeply.");
  }
}

// The default skin: a selected row, whichever it is, changes pixels only
// within its own span.
class SkinnedMenuBars : public ZSkinnedStyleTest {
protected:
  // Free pixels around the bar, so that painting beyond its edges would be seen and counted.
  static constexpr int Margin = 6;
  ZMenuBar* Bar = nullptr;

  void MakeBar() {
    Bar = new ZMenuBar(*Window, ZStringT<60>("Bar"));
    for (const char* text : {"File", "Edit", "Help"}) Bar->AddItem(ZContent(text), NewMenu(*Bar, text));
    int w = 0, h = 0;
    Bar->GetMinimalClientAreaSize(w, h);
    // The bar gets exactly its minimal size. Edges are inclusive, hence the - 1, and the height is
    // kept at 1 or more so that the rectangle is never turned inside out.
    Place(Bar, R(Margin, Margin, Margin + w - 1, Margin + std::max(h, 1) - 1));
    Bar->ComputeItemSizes(h);
  }
  R BarRect() const { return R(Margin, Margin, Margin + Bar->Size.x - 1, Margin + Bar->Size.y - 1); }
  // Pixels that differ from before, outside r and in all.
  std::pair<int, int> Changed(const std::vector<ZColor>& before, R r) const {
    const std::vector<ZColor> after = Pixels();
    int outside = 0, all = 0;
    // Pixels are stored row by row, so index i is column i % Width of line i / Width. before must
    // come from the same drawing surface, because it is read at the same indices. The comparison
    // yields 0 or 1, which is added to the count.
    for (int i = 0; i < int(after.size()); ++i) {
      if (before[i] == after[i]) continue;
      ++all;
      const int x = i % Width, y = i / Width;
      outside += x < r.left || x > r.right || y < r.top || y > r.bottom;
    }
    return {outside, all};
  }
};

TEST_F(SkinnedMenuBars, SelectingARowRepaintsOnlyThatRow) {
  // The skin has to be in use before the bar is made, because MakeBar measures the rows with it.
  UseDefaultSkin();
  MakeBar();
  ASSERT_GT(Bar->Size.x, 0);
  PaintWhole();
  Snapshot("menubar-rest");
  // The reference is taken with no row selected; each case is compared with it and not with the
  // case before.
  const std::vector<ZColor> rest = Pixels();
  struct Case {
    const char* Name;
    int Row;
    std::function<void()> Apply;
  } cases[] = {{"menubar-selected-first", 0, [&] { Bar->SelectedRow = 0; }},
               {"menubar-selected", 1, [&] { Bar->SelectedRow = 1; }},
               {"menubar-selected-last", 2, [&] { Bar->SelectedRow = 2; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Apply();
    PaintWhole();
    Snapshot(c.Name);
    int left = 0, right = 0;
    Bar->GetItemSpan(c.Row, left, right);
    // The span is relative to the bar, so the margin is added to reach window pixels. It includes
    // the columns shared with the neighbours, where a selected row may show.
    const auto [outside, all] = Changed(rest, R(Margin + left, Margin, Margin + right, BarRect().bottom));
    // Some pixel must change, otherwise a selection that paints nothing would also pass the check
    // below.
    EXPECT_GT(all, 0);
    EXPECT_EQ(outside, 0);
    Bar->SelectedRow = -1;
  }
}

}  // namespace
}  // namespace ZMenuBarTests
