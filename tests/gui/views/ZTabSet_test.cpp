/*
 * Checks a row of tabs: its selection, geometry, scrolling, mouse and key gestures, painting,
 * pop-up pages, reordering and the passing of keyboard shortcuts to pages. The TabSets fixture
 * turns Window's own layout off and lets Make place and measure the row, so rectangles can be
 * worked out from 5 pixels a letter and 8 of padding a tab. Change notifications are queued, so
 * the tests drain the UI queue before they read the counts in Heard. A second fixture,
 * TabSetShortcuts, sends keys through the window to a focused control inside the tab set and
 * records which shortcuts fire.
 */
#include "gui/views/ZTabSet.h"

#include <gtest/gtest.h>
#include "gui/style/ZWindowsModule.h"
#include "support/ZUiTick.h"
#include "support/ZRecordingWindowSystem.h"

#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/ZLayout.h"
#include "gui/views/ZMenu.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZPanel.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZMenuTest.h"
#include "support/ZFontTest.h"
#include "support/ZStreamTest.h"

namespace ZTabSetTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;

// Tab paddings of 4 (left and right), no overlap, a synthetic font (5
// pixels a letter, lines 10 high); records the tab buttons painted.
class TabStyle : public ZFlatTestStyle {
public:
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return &Font.Font; }
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    // A tab is therefore 8 pixels longer than its text: two letters, 10 pixels, make a tab of 18.
    if (metric == ZStyleMetrics::TabSetLeftSize || metric == ZStyleMetrics::TabSetRightSize) return 4;
    if (metric == ZStyleMetrics::TabSetOverlapSize) return Overlap;
    return ZFlatTestStyle::GetMetrics(metric);
  }
  void PaintTabSetButton(ZControl&, ZDrawer&, R rect, bool selected) override {
    // Entries are kept in the order of painting, which is what shows that the selected tab comes
    // last.
    Buttons.push_back({rect, selected});
  }
  struct Painted {
    R Rect;
    bool Selected;
    bool operator==(const Painted&) const = default;
  };
  ZSyntheticFont Font;
  int Overlap = 0;
  std::vector<Painted> Buttons;
};

// Counts what a tab set reports. It is registered by pointer and lives in the fixture, so it is
// still there when TearDown destroys the tab sets.
struct Listener : ZEventTarget {
  int Changes = 0, TabEnable = 0, OwnEnable = 0;
  std::vector<int> EnabledPositions;
  std::vector<V> Moves;
  void OnChange(ZOnNotifyParams&) { ++Changes; }
  void OnTabEnable(ZOnItemParams<int>& p) {
    ++TabEnable;
    EnabledPositions.push_back(p.Item);
  }
  void OnOwnEnable(ZOnNotifyParams&) { ++OwnEnable; }
  void OnMoved(ZOnItemParams<ZVector2DT<int>>& p) { Moves.push_back(p.Item); }
};

// Records the alpha of each text painted.
class TextRecorder : public ZDrawerUsingStyle<ZDrawer> {
public:
  TextRecorder(ZControl& control, ZStyle* style) : ZDrawerUsingStyle<ZDrawer>(&control, ZControlState::Set(), style) {}
  void AlignedTextOutCore(ZFont&, R, const ZStringT<60>&, ZSet<char>, ZColor colour, ZColorOp::Enum) override {
    // The alpha is what tells dimmed text from plain text, so position and wording are dropped.
    Alphas.push_back(colour.A);
  }
  R GetClipRect() const override { return Clip; }
  // The clip is only stored, so that code which sets and later restores it reads back its own
  // value.
  void SetClipRect(const R& rect) override { Clip = rect; }
  R Clip = R(0, 0, 119, 59);
  std::vector<int> Alphas;
};

class TabSets : public ZControlPixelsTest {
protected:
  TabStyle Tabs;
  Listener Heard;

  void SetUp() override {
    // The base runs first so that the settings below have the last word.
    ZControlPixelsTest::SetUp();
    Module.DefaultStyle = &Tabs;
    Window.Style = &Tabs;
    // Laid out by hand: the window keeps the sizes the tests give.
    Window.Initialized = false;
  }
  // The window outlives this fixture's style: it goes back to the base's.
  void TearDown() override {
    // The tab sets go while Tabs and Heard, which they refer to, still exist.
    Window.DestroyControls(0);
    Window.Style = &Style;
    ZControlPixelsTest::TearDown();
  }
  // A tab set over the top of the window with tabs of the given natural
  // lengths (contents of that many pixels: letters of 5).
  ZTabSet* Make(std::vector<int> lengths, int fitAll = 0, V size = V(120, 20)) {
    auto* t = new ZTabSet(Window, ZStringT<60>("T"), fitAll);
    // Lengths are multiples of 5, since the division drops any remainder: 10 gives "xx". The null
    // means that the tab has no page.
    for (int length : lengths) t->AddButton(ZContent(ZStringT<60>(std::string(size_t(length / 5), 'x').c_str())), nullptr);
    Place(t, R(0, 0, size.x - 1, size.y - 1));
    int w = 0, h = 0;
    // Called for its side effect: it measures the NaturalLength of each tab, which the rectangles
    // are built from. The size itself is not used here.
    t->GetMinimalClientAreaSize(w, h);
    // The scroll buttons are laid out by hand too: out of the way.
    t->ClientRect = R(0, 0, size.x - 1, size.y - 1);
    // Connected last, so the counts start only after the tabs have been added.
    t->OnChange.Add(&Heard, &Listener::OnChange);
    return t;
  }
  void Send(Ev e) { Window.EventDispatcher(e); }
};

TEST_F(TabSets, TheSelectionIsClampedToTheTabsAndSaved) {
  ZTabSet* t = Make({10, 10, 10});
  struct Case {
    // With three tabs the positions are 0..2: 5 is cut to 2 and -2 is raised to 0.
    int Value, Selected;
  } cases[] = {{5, 2}, {-2, 0}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    // A last argument of 0 selects silently, 1 queues OnChange. The three calls here leave the
    // count at 0, the two further down bring it to 2.
    t->SetSelected(ZTypeStorage<int, int>(c.Value, 1), 0);
    EXPECT_EQ(t->GetSelected(), c.Selected);
    ZXmlItem state(ZStringT<60>("state"));
    t->SaveState(state);
    ASSERT_TRUE(state.HasAttribute("selected"));
    EXPECT_EQ(state.GetAttribute().GetInt32(), c.Selected);
  }
  // Without the drain a count of 0 would prove nothing, as a notification could still be waiting.
  ZTestDrainUi();
  EXPECT_EQ(Heard.Changes, 0);
  // Binding follows an outside value; unbinding goes back to the own one.
  int outside = 7;
  // The clamped value is written through to the bound variable, so 7 becomes 2 in outside itself.
  t->SetSelected(ZTypeStorage<int, int>::Bind(outside, 1), 1);
  EXPECT_EQ(outside, 2);
  EXPECT_EQ(t->Selected.GetTarget(), &outside);
  t->SetSelected(ZTypeStorage<int, int>(0, 0), 1);
  EXPECT_FALSE(t->Selected.IsBound());
  EXPECT_EQ(t->GetSelected(), 0);
  ZTestDrainUi();
  EXPECT_EQ(Heard.Changes, 2);

  // Loading: a saved selection is taken without notifying; none keeps it.
  ZXmlItem saved(ZStringT<60>("state"));
  saved.SetAttribute("selected", ZVariant(int32(9)));
  // The stored 9 goes through the same clamping and ends as 2.
  t->LoadState(saved);
  EXPECT_EQ(t->GetSelected(), 2);
  ZXmlItem none(ZStringT<60>("state"));
  t->LoadState(none);
  EXPECT_EQ(t->GetSelected(), 2);
  ZTestDrainUi();
  EXPECT_EQ(Heard.Changes, 2);
}

TEST_F(TabSets, OnlyTheSelectedTabsPageIsShown) {
  ZTabSet* t = Make({});
  std::vector<ZControl*> pages;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(new ZControl(Window, ZStringT<60>("Page")));
    t->AddButton(ZContent("xx"), pages.back());
  }
  // AddButton already sets the visibility: the first tab is the selected one, and the pages added
  // after it are hidden at once.
  EXPECT_TRUE(pages[0]->Visible);
  EXPECT_FALSE(pages[1]->Visible);
  EXPECT_FALSE(pages[2]->Visible);
  t->SetSelected(ZTypeStorage<int, int>(2, 1), 1);
  EXPECT_FALSE(pages[0]->Visible);
  EXPECT_FALSE(pages[1]->Visible);
  EXPECT_TRUE(pages[2]->Visible);
  ZTestDrainUi();
  EXPECT_EQ(Heard.Changes, 1);
}

TEST_F(TabSets, InALaidOutWindowTheRowMeasuresItsTabsAndKeepsTheSelectionInView) {
  auto* t = new ZTabSet(Window, ZStringT<60>("T"), 0);
  for (int i = 0; i < 6; ++i) t->AddButton(ZContent("xxxx"), nullptr);
  (new ZLayoutTop(Window))->Add(*t);
  // SetUp switched this off for placing by hand. Here the window does the layout itself, so no
  // size is given and the tabs must be measured on the way.
  Window.Initialized = true;
  Window.FirstInitialize();
  EXPECT_EQ(t->Tabs[0]->NaturalLength, 20);
  EXPECT_EQ(t->Size.y, 10);
  // Six tabs of 20 + 8 pixels need 168, more than the row has, so the scroll button appears.
  EXPECT_TRUE(t->RightButton->Visible);
  t->SetSelected(ZTypeStorage<int, int>(5, 1), 1);
  EXPECT_EQ(t->GetSelected(), 5);
  const R last = t->GetButtonRect(5);
  // The selection alone has to scroll the row; EnsureVisible is not called by the test.
  EXPECT_LE(last.right, t->ClientRect.right);
  EXPECT_GE(last.left, t->ClientRect.left);
  EXPECT_GT(t->ScrollOffset, 0);
}

TEST_F(TabSets, AnEmptyTabSetHasNoSizeIgnoresSelectionAndPaintsNothing) {
  ZTabSet* t = Make({});
  // Values other than 0, so that an empty set has to write both outputs.
  int w = 5, h = 5;
  t->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  t->SetSelected(ZTypeStorage<int, int>(3, 1), 1);
  EXPECT_EQ(t->GetSelected(), 0);
  // With no tab to measure, the whole client area is returned instead of an empty rectangle.
  EXPECT_EQ(t->GetButtonRect(0), t->ClientRect);
  ZDrawer drawer;
  t->Paint(drawer);
  EXPECT_TRUE(Tabs.Buttons.empty());
  ZTestDrainUi();
  EXPECT_EQ(Heard.Changes, 0);
}

TEST_F(TabSets, TabRectanglesInEachMode) {
  struct Case {
    const char* Name;
    uint8 Options;
    std::vector<int> Lengths;
    // Rectangles include their last pixel. In the scrolling row the next tab starts one pixel
    // later, 17 then 18, while in the fitted modes neighbours share the edge, as with 54. Equal
    // tabs get 119 / 2 = 59 whatever their text, and vertical ones are a line of 10 high and use
    // the full width.
    std::vector<R> Rects;
  } cases[] = {
      // Scrolling: each tab TL + length + TR, the next one pixel after.
      {"scrolling", 0, {10, 20, 5}, {R(0, 0, 17, 19), R(18, 0, 45, 19), R(46, 0, 58, 19)}},
      // Fit all: 120 - 1 - (8 + 10 + 8 + 20) = 73 shared out 36, 37.
      {"fit all", ZTabSet::FitAllButtons, {10, 20}, {R(0, 0, 54, 19), R(54, 0, 119, 19)}},
      // Shrinking below the natural lengths: -17 is -8 then -9.
      {"fit all, too narrow", ZTabSet::FitAllButtons, {60, 60}, {R(0, 0, 60, 19), R(60, 0, 119, 19)}},
      {"equal", ZTabSet::FitAllButtons | ZTabSet::EqualButtons, {10, 30}, {R(0, 0, 59, 19), R(59, 0, 119, 19)}},
      {"vertical", ZTabSet::FitAllButtons | ZTabSet::VerticalTabs, {10, 30}, {R(0, 0, 119, 10), R(0, 10, 119, 20)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ZTabSet* t = Make(c.Lengths, c.Options & 1);
    // The options are added after Make has measured the row, so the rectangles must follow from
    // the natural lengths already stored.
    t->Options = uint8(t->Options | c.Options);
    for (size_t p = 0; p < c.Rects.size(); ++p) EXPECT_EQ(t->GetButtonRect(int(p)), c.Rects[p]) << p;
    Window.DestroyControls(0);
  }
}

TEST_F(TabSets, ScrollingBringsTheTabIntoViewAndTheScrollButtonsFollow) {
  // Tabs of 48 pixels: 0..47, 48..95, 96..143, 144..191 in a row of 120.
  ZTabSet* t = Make({40, 40, 40, 40});
  t->ActualiseSubControls();
  EXPECT_TRUE(t->LeftButton->Visible);
  EXPECT_FALSE(t->LeftButton->Enabled);
  EXPECT_TRUE(t->RightButton->Enabled);
  // A narrower tab sticking out on the right is aligned on its right edge.
  t->EnsureVisible(2);
  // Tab 2 ends at 143 and the client area at 119, which makes 24.
  EXPECT_EQ(t->ScrollOffset, 24);
  EXPECT_FALSE(t->LeftButton->Enabled);  // TR inside the left edge: still tab 0
  // The left edge of an earlier tab comes to the client's left edge.
  t->EnsureVisible(1);
  // Tab 1 now covers 24..71 and is wholly in view, so the offset stays.
  EXPECT_EQ(t->ScrollOffset, 24);
  t->EnsureVisible(0);
  EXPECT_EQ(t->ScrollOffset, 0);
  ZOnClickParams click;
  t->OnRightButtonClick(click);  // tab 2 holds the right edge: to 3
  // At offset 0 the right edge, pixel 119, lies in tab 2. Tab 3 ends at 191, and 191 - 119 = 72.
  EXPECT_EQ(t->ScrollOffset, 72);
  EXPECT_TRUE(t->LeftButton->Enabled);
  EXPECT_FALSE(t->RightButton->Enabled);
  t->OnLeftButtonClick(click);  // tab 1 holds the left edge: to 0
  // At offset 72 the left edge lies in tab 1, which covers 48..95, so the row moves to tab 0.
  EXPECT_EQ(t->ScrollOffset, 0);
  // Widening leaves no empty space after the last tab.
  t->ScrollOffset = 72;
  t->ClientRect = R(0, 0, 169, 19);
  t->EnsureVisible(3);
  // The tabs take 192 pixels and the area now 170, so 22 is the largest offset that leaves no gap.
  EXPECT_EQ(t->ScrollOffset, 22);
  // A tab wider than the client area is aligned on its left edge.
  t->ClientRect = R(0, 0, 29, 19);
  t->EnsureVisible(1);
  // The tab of 48 does not fit into 30 pixels; its left edge is at 48.
  EXPECT_EQ(t->ScrollOffset, 48);

  ZTabSet* one = Make({40});
  // An offset the row does not need: one tab of 48 fits into 120, so it must return to 0.
  one->ScrollOffset = 9;
  one->EnsureVisible(0);
  EXPECT_EQ(one->ScrollOffset, 0);
  ZTabSet* fit = Make({40, 40}, 1);
  fit->ActualiseSubControls();
  // Fitted tabs fill the row exactly, so there is nothing to scroll and both buttons stay hidden.
  EXPECT_FALSE(fit->LeftButton->Visible);
  EXPECT_FALSE(fit->RightButton->Visible);
}

TEST_F(TabSets, MinimalSizeInEachMode) {
  struct Case {
    const char* Name;
    uint8 Options;
    // A scrolling row needs room for its widest tab only, 8 + 20. Fit all adds up every tab, equal
    // takes three times the widest, and vertical takes the widest by three lines of 10.
    V Size;
  } cases[] = {
      {"scrolling", 0, V(8 + 20, 10)},
      {"fit all", ZTabSet::FitAllButtons, V(3 * 8 + 10 + 20 + 5, 10)},
      {"equal", ZTabSet::FitAllButtons | ZTabSet::EqualButtons, V(3 * (8 + 20), 10)},
      {"vertical", ZTabSet::FitAllButtons | ZTabSet::VerticalTabs, V(8 + 20, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ZTabSet* t = Make({10, 20, 5});
    t->Options = uint8(t->Options | c.Options);
    int w = 0, h = 0;
    t->GetMinimalClientAreaSize(w, h);
    EXPECT_EQ(V(w, h), c.Size);
    // The call above measures again for the new options: in vertical mode the length of a tab is
    // its line height of 10, not the width of its text.
    EXPECT_EQ(t->Tabs[1]->NaturalLength, (c.Options & ZTabSet::VerticalTabs) ? 10 : 20);
    Window.DestroyControls(0);
  }
}

TEST_F(TabSets, ThePressedTabIsSelectedAndTheArrowsMoveWithinTheRow) {
  ZTabSet* t = Make({10, 10, 10});
  // Tabs are 18 pixels long here, so x 20 falls into tab 1, which covers 18..35.
  Send(Event(Ev::LeftButtonDown, V(20, 5), Ev::ButtonLeft));
  EXPECT_EQ(t->GetSelected(), 1);
  EXPECT_EQ(t->PressedPosition, 1);
  EXPECT_EQ(t->HoverPosition, 1);
  Send(Event(Ev::LeftButtonUp, V(20, 5)));
  EXPECT_EQ(t->PressedPosition, -1);
  struct Case {
    int From, Key, To;
  } cases[] = {{0, Ev::KeyArrowRight, 1}, {2, Ev::KeyArrowRight, 2}, {2, Ev::KeyArrowLeft, 1}, {0, Ev::KeyArrowLeft, 0}};
  for (const Case& c : cases) {
    t->SetSelected(ZTypeStorage<int, int>(c.From, 1), 0);
    // The arrow is answered with 1 even at either end of the row, where the selection stays put
    // and does not wrap around.
    EXPECT_EQ(t->Event(Event(Ev::KeyDown, V(), 0, c.Key)), 1);
    EXPECT_EQ(t->Event(Event(Ev::KeyUp, V(), 0, c.Key)), 1);
    EXPECT_EQ(t->GetSelected(), c.To) << c.From << " " << c.Key;
  }
  ZTestDrainUi();
  EXPECT_EQ(Heard.Changes, 1 + 2);  // the press and the two moving arrows
  // The last case left tab 0 selected, so x 20 is over a tab that can still be chosen and x 2 over
  // one that cannot.
  EXPECT_EQ(t->GetCursor(V(20, 5), nullptr), ZStdCursor::Link);
  EXPECT_EQ(t->GetCursor(V(2, 5), nullptr), t->Parent->GetCursor(V(2, 5), nullptr));  // selected, no order
}

TEST_F(TabSets, ARightClickListsEveryTabAndAChoiceChangesOnce) {
  ZTabSet* t = Make({10, 10, 10});
  // Both halves of the right click are consumed. It falls on tab 0, yet the menu lists all the
  // tabs.
  EXPECT_EQ(t->Event(Event(Ev::RightButtonDown, V(5, 5))), 1);
  EXPECT_EQ(t->Event(Event(Ev::RightButtonUp, V(5, 5))), 1);
  ZMenu* menu = t->Menu;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Narrow(menu->ID), "ZTabSetContextMenu");
  ASSERT_EQ(menu->GetCount(), 3);
  for (int p = 0; p < 3; ++p) {
    // The id of an item is the tab's position, which is how the chosen row becomes the new
    // selection.
    EXPECT_EQ(menu->GetItem(p).Id, p);
    EXPECT_EQ(Narrow(menu->GetItem(p).Content.GetText()), "xx");
  }
  ZMenuClickRow(*menu, 2);
  ZTestDrainUi();
  EXPECT_EQ(t->GetSelected(), 2);
  EXPECT_EQ(Heard.Changes, 1);

  // Closing without a choice changes nothing; a new menu replaces the old.
  t->ContextMenu();
  // Cancelling ends the menu without an id to select, so neither the selection nor the count may
  // move.
  t->Menu->EndModal(ZModalCancel);
  ZTestDrainUi();
  EXPECT_EQ(t->GetSelected(), 2);
  EXPECT_EQ(Heard.Changes, 1);
}

TEST_F(TabSets, ADoubleClickFlipsTheEnableFlagAndQueuesBothEvents) {
  ZTabSet* t = Make({10, 10});
  char flag = 1;
  // The tab holds a pointer to the caller's flag, not a copy, so the double click shows directly
  // in the variable.
  t->Tabs[1]->EnableFlag = &flag;
  t->OnTabEnableChanged.Add(&Heard, &Listener::OnTabEnable);
  t->Tabs[1]->OnEnableChanged.Add(&Heard, &Listener::OnOwnEnable);
  Send(Event(Ev::LeftDoubleClick, V(20, 5), Ev::ButtonLeft));
  // The flag has flipped at once, before the two notifications are delivered.
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Heard.TabEnable, 0);  // queued
  ZTestDrainUi();
  EXPECT_EQ(Heard.TabEnable, 1);
  EXPECT_EQ(Heard.OwnEnable, 1);
  EXPECT_EQ(Heard.EnabledPositions, std::vector<int>{1});
  EXPECT_EQ(t->GetSelected(), 0);  // the double click selected nothing
  // A tab without a flag takes the double click as a press.
  Send(Event(Ev::LeftDoubleClick, V(2, 5), Ev::ButtonLeft));
  // The press lands on tab 0, which is selected already; the count below staying at 1 shows that
  // no enable event was sent.
  EXPECT_EQ(t->GetSelected(), 0);
  Send(Event(Ev::LeftDoubleClick, V(2, 5), Ev::ButtonLeft));
  EXPECT_EQ(Heard.TabEnable, 1);

  // The flag's button sits in the tab's container, bound to the flag.
  t->ActualiseSubControls();
  ASSERT_NE(t->Tabs[1]->EnableButton, nullptr);
  EXPECT_EQ(t->Tabs[1]->EnableButton->Switched.GetTarget(), &flag);
  EXPECT_EQ(t->Tabs[1]->EnableButton->Parent, t->Tabs[1]->Container);
  // A tab without a flag gets no button.
  EXPECT_EQ(t->Tabs[0]->EnableButton, nullptr);
}

TEST_F(TabSets, PaintingDrawsTheSelectedTabLastAndDimsADisabledTab) {
  ZTabSet* t = Make({10, 10, 10});
  t->SetSelected(ZTypeStorage<int, int>(1, 1), 0);
  Tabs.Buttons.clear();
  PaintWhole();
  // The selected tab is the middle one, so the painting order 0, 2, 1 differs from the order in
  // the row.
  const std::vector<TabStyle::Painted> expected = {
      {R(0, 0, 17, 19), false}, {R(36, 0, 53, 19), false}, {R(18, 0, 35, 19), true}};
  EXPECT_EQ(Tabs.Buttons, expected);

  // The dimmed content is a private copy at alpha 80, shown while the
  // flag is off.
  char flag = 0;
  t->Tabs[0]->EnableFlag = &flag;
  // Setting the flag is enough for the tab to offer its dimmed content, and the normal content
  // must keep its full alpha beside it.
  EXPECT_EQ(t->Tabs[0]->DimmedContent.GetData().Alpha, 80);
  EXPECT_EQ(t->Tabs[0]->Content.GetData().Alpha, 255);
  TextRecorder recorder(*t, &Tabs);
  for (char value : {0, 1}) {
    flag = value;
    // The state passed is Enabled both times, so the difference in alpha can come only from the
    // flag. The rectangle is tab 0, 0..17, without its paddings of 4.
    t->PaintItemContent(recorder, 0, R(4, 0, 13, 19), ZControlState::Set(uint8(ZControlState::Enabled)));
  }
  ASSERT_EQ(recorder.Alphas.size(), 2u);
  EXPECT_LT(recorder.Alphas[0], recorder.Alphas[1]);
}

TEST_F(TabSets, ACtrlClickWithoutPopupsIsConsumedAndWithThemMovesThePageOutAndBack) {
  ZTabSet* t = Make({10, 10});
  auto* page = new ZControl(Window, ZStringT<60>("Page"));
  t->Tabs[1]->Page = page;
  // The click is consumed even though pop-ups are off, so it does not fall through to an ordinary
  // selection of tab 1.
  EXPECT_EQ(t->Event(Event(Ev::LeftButtonDown, V(20, 5), Ev::ModifierCommand)), 1);
  EXPECT_EQ(t->GetSelected(), 0);
  EXPECT_FALSE(t->Tabs[1]->IsPoppedOut());
  EXPECT_FALSE(t->ShowTabPopup(1));

  // With pop-ups the page moves into a window of its own and back.
  t->Options |= ZTabSet::PopupTabs;
  EXPECT_EQ(t->Event(Event(Ev::LeftButtonDown, V(20, 5), Ev::ModifierCommand)), 1);
  ASSERT_TRUE(t->Tabs[1]->IsPoppedOut());
  // A popped-out page has no parent; it is a top-level window until it is put back.
  EXPECT_EQ(page->Parent, nullptr);
  EXPECT_TRUE(page->IsTopLevel());
  // Selecting a popped-out tab only brings its window forward.
  t->SetSelected(ZTypeStorage<int, int>(1, 1), 1);
  // The page is not in the main window at that moment, so the selection stays on tab 0 and no
  // change is reported.
  EXPECT_EQ(t->GetSelected(), 0);
  // Closing the window puts the page back.
  page->CloseWindow();
  ZTestDrainUi();
  EXPECT_FALSE(t->Tabs[1]->IsPoppedOut());
  EXPECT_EQ(page->Parent, &Window);
  EXPECT_EQ(Heard.Changes, 0);
  // So does a second Ctrl + click.
  t->Event(Event(Ev::LeftButtonDown, V(20, 5), Ev::ModifierCommand));
  ASSERT_TRUE(t->Tabs[1]->IsPoppedOut());
  t->Event(Event(Ev::LeftButtonDown, V(20, 5), Ev::ModifierCommand));
  EXPECT_FALSE(t->Tabs[1]->IsPoppedOut());
  // The page ends up under Window again, so DestroyControls in TearDown reaches it.
  EXPECT_EQ(page->Parent, &Window);
}

TEST_F(TabSets, DraggingATabReordersTheDisplayOrder) {
  ZTabSet* t = Make({10, 10, 10});
  t->OnTabMoved.Add(&Heard, &Listener::OnMoved);
  ZStaticList<int32, 0> order;
  for (int i = 0; i < 3; ++i) order.Add(i);
  // DisplayOrder maps a position in the row to an index in Tabs. The list starts as 0, 1, 2, and
  // the tab set changes it in place.
  t->DisplayOrder = &order;
  // With an order to change, even the selected tab shows the move cursor.
  EXPECT_EQ(t->GetCursor(V(2, 5), nullptr), ZStdCursor::Move);
  t->Event(Event(Ev::LeftButtonDown, V(2, 5), Ev::ButtonLeft));
  // x 40 lies in the third tab, 36..53, so tab 0 is taken out of place 0 and put in at place 2,
  // and the others move up.
  t->Event(Event(Ev::MouseMove, V(40, 5), Ev::ButtonLeft));
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(order[2], 0);
  // The move is reported as its old and new position, and without a drain.
  EXPECT_EQ(Heard.Moves, std::vector<V>{V(0, 2)});  // at once
  // The pressed and the selected position follow the dragged tab to its new place, so a further
  // move would go on from there.
  EXPECT_EQ(t->PressedPosition, 2);
  EXPECT_EQ(t->GetSelected(), 2);
  // Tabs itself keeps its order; only the lookup by position goes through DisplayOrder.
  EXPECT_EQ(&t->GetTab(2), t->Tabs[0]);
}

TEST_F(TabSets, DefinitionsAddTheirItemsAndHelpListsTheGestures) {
  ZXmlItem item(ZStringT<60>("tabset"));
  // The constructor below is given 1 for fitting all buttons, and the definition has to override
  // it. The check on Options compares the whole value, so no other option may remain set.
  item.SetAttribute("fitallbuttons", ZVariant(ZStringT<60>("0")));
  ZXmlItem& items = item.GetSubItem(ZStringT<60>("items"));
  for (const char* text : {"One", "Two"}) {
    auto* tab = new ZXmlItem(ZStringT<60>("item"));
    tab->SetAttribute("text", ZVariant(ZStringT<60>(text)));
    items.AddChild(tab);
  }
  auto* t = new ZTabSet(Window, ZStringT<60>("T"), 1);
  t->LoadDefinition(item);
  EXPECT_EQ(t->Options, ZTabSet::EnableButtons);
  ASSERT_EQ(t->GetCount(), 2);
  EXPECT_EQ(Narrow(t->Tabs[1]->Content.GetText()), "Two");
  // A ratio of 0 keeps the row from taking a share of spare height.
  EXPECT_EQ(t->LayoutRatio.y, 0);

  ZXmlItem help(ZStringT<60>("help"));
  t->GetHelpInfo(help);
  ASSERT_TRUE(help.HasAttribute(ZControl::HelpInfoControlName));
  EXPECT_EQ(Narrow(help.GetAttribute().GetString()), "Tab-set");
  // The count is recursive because the gestures may be nested below the top element of the help.
  EXPECT_EQ(help.GetSubItemCountRecursive(ZStringT<60>(ZControl::HelpInfoControlItemElement)), 4);
}

}  // namespace
}  // namespace ZTabSetTests

namespace ZTabSetShortcutTests {
namespace {

using ZEv = ZSystemEventParams;

// Notes each shortcut as sender, key code and phase, so "Tabs 71 post" means that the tab set sent
// 'G' after the control's own handling.
struct Shortcuts : ZEventTarget {
  std::vector<std::string> Calls;
  void Note(ZOnKeyboardShortcutParams& p) {
    Calls.push_back(ZRecordingWindowSystem::Name(*p.Control) + " " + std::to_string(p.KeyCode) +
                    (p.Pre ? " pre" : " post"));
  }
};

// A focused control inside the tab set, the pages beside it: keys to the
// focused control pass down through the tab set.
class TabSetShortcuts : public ::testing::Test {
protected:
  // The queue scope, module and window system are declared before Window, so they exist while it
  // is built and are destroyed only after it.
  ZTestUiQueueScope QueueScope;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};
  ZTabSet* Tabs = new ZTabSet(Window, ZStringT<60>("Tabs"), 1);
  ZControl* Focused = new ZControl(*Tabs, ZStringT<60>("F"));
  // The pages are children of Window, not of the tab set, so a key on its way to Focused does not
  // pass through them by itself.
  ZControl* First = new ZControl(Window, ZStringT<60>("P"));
  ZControl* Second = new ZControl(Window, ZStringT<60>("Q"));
  Shortcuts Seen;

  void SetUp() override {
    Window.HasSystemWindow = true;
    Window.ActualiseControlChain();
    Focused->SetFocus();
    Tabs->AddButton(ZContent("one"), First, 0);
    Tabs->AddButton(ZContent("two"), Second, 0);
  }
  void TearDown() override { Window.DestroyControls(0); }

  int Send(int type, int key, int flags) {
    ZSystemEventParams e;
    e.type = type;
    e.key = key;
    e.flags = uint8(flags);
    e.control = &Window;
    // The answer is taken before the queue is drained; draining then lets anything still waiting
    // run before the test reads Seen.
    const int answer = Window.EventDispatcher(e);
    ZTestDrainUi();
    return answer;
  }
};

TEST_F(TabSetShortcuts, KeysReachTheSelectedPagesAfterShortcutsWithTheTabSetAsSender) {
  First->OnKeyboardShortcut.Add(&Seen, &Shortcuts::Note, ZKeyboardShortcut{'G', ZEv::ModifierCommand, 0, 0});
  // The last field marks a before-shortcut, the kind noted as "pre"; with 0 the shortcut is asked
  // afterwards.
  First->OnKeyboardShortcut.Add(&Seen, &Shortcuts::Note, ZKeyboardShortcut{'B', 0, 0, 1});
  Second->OnKeyboardShortcut.Add(&Seen, &Shortcuts::Note, ZKeyboardShortcut{'H', 0, 0, 0});
  struct Case {
    const char* Name;
    int Selected;
    int Type;
    int Key;
    int Flags;
    // 1 means that the key was consumed. The key up of 'G' is consumed too although it calls
    // nothing, and a held mouse button does not spoil the match, whereas Shift in place of the
    // command modifier does.
    int Answer;
    std::vector<std::string> Calls;
  };
  const Case cases[] = {
      {"an after-shortcut of the selected page", 0, ZEv::KeyDown, 'G', ZEv::ModifierCommand, 1, {"Tabs 71 post"}},
      {"with a button held", 0, ZEv::KeyDown, 'G', ZEv::ModifierCommand | ZEv::ButtonLeft, 1, {"Tabs 71 post"}},
      {"its key up, without firing", 0, ZEv::KeyUp, 'G', ZEv::ModifierCommand, 1, {}},
      {"the page's before-shortcuts are not asked", 0, ZEv::KeyDown, 'B', 0, 0, {}},
      {"another modifier passes", 0, ZEv::KeyDown, 'G', ZEv::ModifierShift, 0, {}},
      {"a page not selected is not asked", 0, ZEv::KeyDown, 'H', 0, 0, {}},
      {"until its tab is selected", 1, ZEv::KeyDown, 'H', 0, 1, {"Tabs 72 post"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Selected silently, so that only the shortcuts can have an effect on the recorder.
    Tabs->SetSelected(ZTypeStorage<int, int>(c.Selected, 1), 0);
    EXPECT_EQ(Send(c.Type, c.Key, c.Flags), c.Answer);
    EXPECT_EQ(Seen.Calls, c.Calls);
    // Emptied for each case, since the expected list covers one key only.
    Seen.Calls.clear();
  }
}

TEST_F(TabSetShortcuts, TheirOwnBeforeShortcutsComeFirst) {
  Tabs->OnKeyboardShortcut.Add(&Seen, &Shortcuts::Note, ZKeyboardShortcut{'G', 0, 0, 1});
  First->OnKeyboardShortcut.Add(&Seen, &Shortcuts::Note, ZKeyboardShortcut{'G', 0, 0, 0});
  EXPECT_EQ(Send(ZEv::KeyDown, 'G', 0), 1);
  // Both shortcuts match 'G', but the tab set's own one consumes the key first, so the page's is
  // never called.
  EXPECT_EQ(Seen.Calls, std::vector<std::string>{"Tabs 71 pre"});
}

}  // namespace
}  // namespace ZTabSetShortcutTests
