/*
 * Lays out list boxes in a test window, drives them with mouse, key and wheel events, definitions
 * and saved states, and compares indexes, checks, painted rows and pixels with worked-out values.
 * The fixture's style gives rows of 10 pixels unless a test changes the metric, and records what
 * it is asked to paint. A log target turns the box's events into text lines. Make fills a box,
 * lays it out and only then connects the log; a test acts on the box and calls Take, which
 * delivers queued notifications before it hands over the lines.
 */
#include "gui/views/ZListBox.h"
#include "gui/views/ZStringListBoxItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ZString.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZFontTest.h"

namespace ZListBoxTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;
constexpr uint8 Cmd = Ev::ModifierCommand, Shift = Ev::ModifierShift;

// The flat style with rows of RowMetric units and check boxes of 6; rows
// paint grey, selected rows white, check boxes by their value. Remembers
// what it was asked to paint.
class RowStyle : public ZFlatTestStyle {
public:
  // Only the two sizes that the expected positions depend on are fixed here; other metrics come
  // from the flat style.
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    if (metric == ZStyleMetrics::DefaultListBoxItemHeight) return RowMetric;
    if (metric == ZStyleMetrics::ListBoxItemCheckBoxSize) return 6;
    return ZFlatTestStyle::GetMetrics(metric);
  }
  void PaintControlItem(ZControl&, ZDrawer& drawer, const R& row, ZListItemState::Set s, bool current) override {
    // Recorded before painting, with the rectangle as the list box passed it, so a test can see a
    // partial row's full height even though its pixels are clipped.
    Rows.push_back({row, s.GetBits(), current});
    const bool selected = (s.GetBits() & ZListItemState::Selected) != 0;
    drawer.FillRectangle(row, selected ? ZColor(250, 250, 250, 255) : ZColor(120, 120, 120, 255), ZColorOp::Copy);
  }
  void PaintControlCheck(ZControl&, ZDrawer& drawer, ZListItemState::Set s, const R& box) override {
    Checks.push_back(box);
    // Either non-zero check value paints green, so pixels tell unchecked from the rest but not
    // checked from undetermined; tests read the state bits of Rows for that.
    const uint8 check = s.GetBits() & ZListItemState::CheckMask;
    drawer.FillRectangle(box, check ? ZColor(0, 200, 0, 255) : ZColor(200, 0, 0, 255), ZColorOp::Copy);
  }
  struct Row {
    R Rect;
    uint8 State;
    bool Current;
  };
  ZFont* GetFont(ZStdFont::Enum font, ZControl* control, ZControlState::Set state) override {
    // Without a TextFont the flat style's font is used. A test that sets a font of its own has to
    // clear the pointer before that font is destroyed, because the style lives longer than the
    // test body.
    return TextFont ? TextFont : ZFlatTestStyle::GetFont(font, control, state);
  }
  int RowMetric = 10;
  ZFont* TextFont = nullptr;
  std::vector<Row> Rows;
  std::vector<R> Checks;
};

// What the list box's events reported, in order.
struct Log : ZEventTarget {
  std::vector<std::string> Lines;
  void Select(ZOnNotifyParams&) { Lines.push_back("select"); }
  void Scroll(ZOnNotifyParams&) { Lines.push_back("scroll"); }
  void Double(ZOnNotifyParams&) { Lines.push_back("double"); }
  void Check(ZOnItemParams<ZListBoxItem*>& p) { Lines.push_back("check " + Narrow(p.Item->Content.GetText())); }
  void Moving(ZOnItemParams<V>& p) { Lines.push_back("moving " + Pair(p.Item)); }
  void Move(ZOnItemParams<V>& p) { Lines.push_back("move " + Pair(p.Item)); }
  // For the move events x is the row where the drag began and y the row it has reached: dragging
  // row 2 over row 3 to row 4 logs "moving 2,3" and then "moving 2,4".
  static std::string Pair(V v) { return std::to_string(v.x) + "," + std::to_string(v.y); }
  static std::string Narrow(const ZStringT<60>& s) {
    std::string out;
    // The cast keeps one byte of each character, so the result is only good for comparing plain
    // ASCII texts.
    for (int i = 0; i < s.GetLength(); ++i) out += char(s[i]);
    return out;
  }
  std::vector<std::string> Take() {
    // Some events are queued, so the queue is drained before the lines are read. Reading Lines
    // directly shows just the events that ran at once.
    ZTestDrainUi();
    std::vector<std::string> out;
    out.swap(Lines);
    return out;
  }
};

class ListBoxes : public ZControlPixelsTest {
protected:
  RowStyle Rows;
  Log Heard;

  void SetUp() override {
    ZControlPixelsTest::SetUp();
    Module.DefaultStyle = &Rows;
    Window.Style = &Rows;
  }
  void TearDown() override {
    ZControlPixelsTest::TearDown();
    Window.Style = &Style;  // the window outlives this fixture's style
  }

  // A list box of count items "i0", "i1", ... at (0, 0), height pixels
  // tall with a client area 100 wide and the scroll bar to its right, laid
  // out.
  ZListBox* Make(int count, int height = 40, int columns = 1, uint16 options = 0) {
    // The tests keep a plain pointer and never delete the box. Those that need several boxes in
    // turn call Window.DestroyControls(0) between them, after which the old pointer must not be
    // used.
    auto* box = new ZListBox(Window, ZStringT<60>("L"));
    for (int i = 0; i < count; ++i) {
      auto* item = new ZListBoxItem;
      item->Content = ZContent(ZStringT<60>(("i" + std::to_string(i)).c_str()));
      box->GetItems().Add(item);
    }
    box->ColumnCount = columns;
    // The options are added to those the constructor set, not put in their place. The cast is
    // needed because the operator widens uint16 to int.
    box->Options = uint16(box->Options | options);
    Layout(*box, height);
    // Connected after the layout, so that nothing the first layout reports gets into the log.
    box->OnSelect.Add(&Heard, &Log::Select);
    box->OnScroll.Add(&Heard, &Log::Scroll);
    box->OnDoubleClick.Add(&Heard, &Log::Double);
    box->OnCheck.Add(&Heard, &Log::Check);
    box->OnMoving.Add(&Heard, &Log::Moving);
    box->OnMove.Add(&Heard, &Log::Move);
    return box;
  }
  void Layout(ZListBox& box, int height) {
    // Rectangle edges are inclusive: 0 to 107 is 108 pixels, 100 for the client area and 8 for the
    // scroll bar.
    Place(&box, R(0, 0, 107, height - 1));
    box.VScrollBar->Pos = V(100, 0);
    box.VScrollBar->Size = V(8, height);
    ZPlaceTestTree(Window);
    // Set by hand once the tree is placed and before InitializeControl, which works out rows and
    // columns from it. The expected column widths, 100 divided by the columns, rest on this width.
    box.ClientRect = R(0, 0, 99, height - 1);
    box.InitializeControl();
    // Drops what the layout queued or logged, so it cannot turn up in a test's first Take.
    Heard.Take();
  }
  static std::vector<int> Selected(ZListBox& box) {
    std::vector<int> out;
    for (int i = 0; i < box.GetCount(); ++i)
      if (box.GetItem(i).Selected) out.push_back(i);
    return out;
  }
  static std::vector<std::string> Texts(ZListBox& box) {
    std::vector<std::string> out;
    for (int i = 0; i < box.GetCount(); ++i) out.push_back(Log::Narrow(box.GetItem(i).Content.GetText()));
    return out;
  }
  // Mouse events take the way through the window's dispatcher, while Key calls the box directly
  // and so does not need it to be focused.
  int Send(Ev e) { return Window.EventDispatcher(e); }
  int Key(ZListBox& box, int32 key, uint8 flags = 0) { return box.Event(Event(Ev::KeyDown, V(), flags, key)); }
  // Window point of row k's middle in column c (rows of 10, columns of
  // 100 / columns).
  static V At(ZListBox& box, int row, int column = 0) {
    // The row is counted from the top of the client area, not from the first item: with
    // FirstVisible 6, row 1 is item 7. The y formula holds only for rows of 10 pixels; row 2 gives
    // 25.
    return V(box.ColumnWidth * column + box.ColumnWidth / 2 + 10, row * 10 + 5);
  }
};

TEST_F(ListBoxes, LayoutCountsRowsAndPartialRows) {
  // Both counts are cells, rows times columns, and are not limited by the 10 items: 45 pixels in 3
  // columns hold 4 whole rows, 12 cells, and a partial fifth row makes 15. At 5 pixels no row is
  // whole, yet one is visible.
  const struct {
    int Height, Columns, Full, Visible;
  } cases[] = {{40, 1, 4, 4}, {41, 1, 4, 5}, {40, 3, 12, 12}, {45, 3, 12, 15}, {5, 1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Height << " px, " << c.Columns << " columns");
    ZListBox* box = Make(10, c.Height, c.Columns);
    EXPECT_EQ(box->RowHeight, 10);
    EXPECT_EQ(box->ColumnWidth, 100 / c.Columns);
    EXPECT_EQ(box->FullyVisibleCount, c.Full);
    EXPECT_EQ(box->VisibleCount, c.Visible);
    Window.DestroyControls(0);
  }
}

// Sizes a filler measured are used by the next layout in place of measuring
// again, with the results of measuring; after it, a changed row counts anew.
TEST_F(ListBoxes, KeptRowSizesGiveTheMeasuredLayout) {
  ZSyntheticFont font;  // letters 5 pixels, blanks 3, lines 10 high
  Rows.TextFont = &font.Font;
  ZListBox* box = Make(0);
  const char* texts[] = {"ab", "a much longer row that wraps at the width of the list", "two\nlines", "x"};
  for (const char* t : texts) {
    auto* item = new ZListBoxItem;
    item->Content = ZContent(ZStringT<60>(t));
    box->GetItems().Add(item);
  }
  box->SetOption(ZListBox::ComputeColumnCount, true);
  // Works out the layout independently of the box: the tallest content wrapped at 100, at least
  // the style's 10, and as many columns as fit the widest unwrapped content plus 20. A widest row
  // of 10 gives 100 / 30 = 3 columns; one of 200 gives 0, which the clamp raises to 1.
  const auto expected = [&](int& rowHeight, int& columns) {
    int h = 0, widest = 0;
    box->Measure([&](ZDrawer& drawer) {
      for (int i = 0; i < box->GetCount(); ++i) {
        h = std::max(h, box->GetItem(i).Content.GetHeight(drawer, 100));
        int w = 0, unused = 0;
        box->GetItem(i).Content.GetSize(drawer, w, unused);
        widest = std::max(widest, w);
      }
    });
    rowHeight = std::max(h, 10);
    columns = std::clamp(100 / (widest + 20), 1, box->GetCount());
  };
  int rowHeight = 0, columns = 0;
  expected(rowHeight, columns);
  // Item 3 is left out on purpose of the measuring, so the layout has to combine three kept sizes
  // with one it measures itself.
  box->Measure([&](ZDrawer& drawer) {
    for (int i : {0, 1, 2}) box->GetItemSize(box->GetItem(i), drawer);
  });
  box->Actualise();
  EXPECT_EQ(box->RowHeight, rowHeight);
  EXPECT_EQ(box->ColumnCount, columns);
  EXPECT_GT(box->RowHeight, 10);  // the long row wraps

  // Changed in place after the layout: measured again, not taken as kept.
  box->GetItem(1).Content.GetData().Set(ZStringT<60>("y"));
  box->GetItem(2).Content.GetData().Set(ZStringT<60>("z"));
  expected(rowHeight, columns);
  box->Actualise();
  EXPECT_EQ(box->RowHeight, rowHeight);
  EXPECT_EQ(box->ColumnCount, columns);
  EXPECT_GT(box->ColumnCount, 1);
  // The box goes first and the font pointer is cleared next, since font is a local and ends with
  // this test while the style does not.
  Window.DestroyControls(0);
  Rows.TextFont = nullptr;
}

TEST_F(ListBoxes, SetFirstVisiblePullsBackSoWholeRowsReachTheLastItem) {
  const struct {
    // With one column, 10 items and 4 whole rows allow at most 10 - 4 = 6. With three columns the
    // items fill 4 rows, of which 2 fit, so the last start is row 2, item 6. An item inside a row
    // is rounded down to the row's start, 4 to 3, and a negative one becomes 0.
    int Height, Columns, Ask, Want;
  } cases[] = {{40, 1, 8, 6}, {20, 3, 8, 6}, {40, 1, 3, 3}, {20, 3, 4, 3}, {40, 1, -4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Columns << " columns, ask " << c.Ask);
    ZListBox* box = Make(10, c.Height, c.Columns);
    box->SetFirstVisible(c.Ask);
    EXPECT_EQ(box->FirstVisible, c.Want);
    // The scroll bar counts rows, not items: item 6 in three columns is position 2.
    EXPECT_EQ(box->VScrollBar->Position, c.Want / c.Columns);
    // Asking for the position the box already has reports nothing, as the case that ends at 0
    // shows.
    EXPECT_EQ(Heard.Take(), c.Want ? std::vector<std::string>{"scroll"} : std::vector<std::string>{});
    Window.DestroyControls(0);
  }
}

TEST_F(ListBoxes, ItemsAndRectanglesByPosition) {
  ZListBox* box = Make(10, 45, 2);
  box->SetFirstVisible(2);
  EXPECT_EQ(box->GetItemAtPos(V(10, 5)), 2);
  // Columns are 50 wide and the view starts at item 2, so (60, 15) is row 1, column 1: 2 + 1 x 2 +
  // 1 = 5.
  EXPECT_EQ(box->GetItemAtPos(V(60, 15)), 5);
  EXPECT_EQ(box->GetItemAtPos(V(500, 15)), 5);  // columns clamp
  EXPECT_EQ(box->GetItemAtPos(V(10, -5)), 2);   // less than a row above counts as the first
  EXPECT_EQ(box->GetItemAtPos(V(10, 45)), -1);  // below the last item
  EXPECT_EQ(box->GetItemRect(5), R(50, 10, 99, 19));
  // Item 1 is scrolled out above the view and gets an empty rectangle, recognisable by its right
  // and bottom edges of -1.
  EXPECT_EQ(box->GetItemRect(1), R(0, 0, -1, -1));
  // Index 10 is one past the last item; it is answered with a plain enabled state instead of
  // reading an item.
  EXPECT_EQ(box->GetItemState(10).GetBits(), ZListItemState::Enabled);
}

TEST_F(ListBoxes, EnsureVisibleBeforeTheFirstLayoutWaitsForIt) {
  auto* box = new ZListBox(Window, ZStringT<60>("L"));
  for (int i = 0; i < 10; ++i) box->GetItems().Add(new ZListBoxItem);
  box->Current = 9;
  // There is no row height yet, so FirstVisible stays at 0. The layout then scrolls just far
  // enough for item 9 to be the last of four whole rows: 9 - 4 + 1 = 6.
  box->EnsureVisible(9);
  EXPECT_EQ(box->FirstVisible, 0);
  Layout(*box, 40);
  EXPECT_EQ(box->FirstVisible, 6);
  box->EnsureVisible(2);
  EXPECT_EQ(box->FirstVisible, 2);
}

// A style may ask for rows of 0 pixels and a definition for 0 or fewer
// columns: both count as 1, so nothing divides by 0.
TEST_F(ListBoxes, RowHeightAndColumnCountBelowOneCountAsOne) {
  // Has to be set before the layout, which reads the metric. Rows then count as 1 pixel, so 40
  // pixels hold 40 of them and y = 2 falls on item 2.
  Rows.RowMetric = 0;
  auto* empty = new ZListBox(Window, ZStringT<60>("E"));
  for (int i = 0; i < 3; ++i) empty->GetItems().Add(new ZListBoxItem);
  Layout(*empty, 40);
  EXPECT_EQ(empty->RowHeight, 1);
  EXPECT_EQ(empty->FullyVisibleCount, 40);
  EXPECT_EQ(empty->GetItemAtPos(V(5, 2)), 2);
  Window.DestroyControls(0);
  Rows.RowMetric = 10;
  for (int columns : {0, -5}) {
    ZListBox* box = Make(10, 40, columns);
    EXPECT_EQ(box->ColumnWidth, 100);
    EXPECT_EQ(box->FullyVisibleCount, 4);
    box->SetFirstVisible(8);
    EXPECT_EQ(box->FirstVisible, 6);
    EXPECT_EQ(box->GetItemAtPos(At(*box, 1)), 7);
    // The down arrow moves by the number of columns. Taken as 1 it reaches item 1; a step of 0
    // would leave the current item where it was.
    Key(*box, Ev::KeyArrowDown);
    EXPECT_EQ(box->Current, 1);
    Window.DestroyControls(0);
  }
}

// A definition may ask for any column count: the products of rows and
// columns stay in the int range.
TEST_F(ListBoxes, AHugeColumnCountStaysSound) {
  ZListBox* box = Make(10, 40, 2147483647);
  EXPECT_EQ(box->ColumnWidth, 0);
  // Four rows times this column count would overflow, so the product stops at the largest int.
  EXPECT_EQ(box->FullyVisibleCount, 2147483647);
  // Columns are 0 pixels wide here, so no point belongs to an item.
  EXPECT_EQ(box->GetItemAtPos(V(5, 5)), -1);
  box->SetFirstVisible(8);
  // All 10 items fit into the first row, which leaves nothing to scroll.
  EXPECT_EQ(box->FirstVisible, 0);
  for (int32 key : {Ev::KeyArrowDown, Ev::KeyPageDown, Ev::KeyArrowRight, Ev::KeyEnd}) Key(*box, key);
  EXPECT_EQ(box->Current, 9);
}

// A definition may ask for any column count, row count or row height: the
// least size stays far from the int range, where a window's coordinates
// would overflow.
TEST_F(ListBoxes, TheLeastSizeStaysFarFromTheIntRange) {
  // A column's check box with its margins is 14 wide, a row 10 high.
  struct Case {
    int Columns, MinRows, ItemHeight;
    // Columns times 14 by rows times 10, each limited to MaxExtent: 2 columns and 3 rows give (28,
    // 30).
    V Least;
  } cases[] = {{2147483647, 2, 0, V(ZListBox::MaxExtent, 20)},
               {1, 2147483647, 0, V(14, ZListBox::MaxExtent)},
               {1, 3, 2147483647, V(14, ZListBox::MaxExtent)},
               {2, 3, 0, V(28, 30)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Columns);
    ZListBox* box = Make(10, 40, c.Columns);
    box->MinVisibleRows = c.MinRows;
    // An ItemHeight of 0 leaves the style's 10 in force. The fields are changed after Make's
    // layout, and the least size follows them without another layout.
    box->ItemHeight = c.ItemHeight;
    box->ListFlags |= ZListBoxBase::PixelItemHeight;
    int x = 0, y = 0;
    box->GetMinimalClientAreaSize(x, y);
    EXPECT_EQ(V(x, y), c.Least);
    Window.DestroyControls(0);
  }
}

TEST_F(ListBoxes, WithoutItemsNothingHappens) {
  auto* bare = new ZListBox(Window, ZStringT<60>("B"));
  Layout(*bare, 40);
  EXPECT_FALSE(bare->VScrollBar->Enabled);
  EXPECT_EQ(bare->VisibleCount, 0);
  // With no items even index 0 is out of range, so these calls have to return without touching an
  // item.
  bare->SetSelected(0, 1);
  bare->ToggleCheck(0, 1);
  bare->SetFirstVisible(3);
  EXPECT_EQ(bare->GetItemAtPos(V(5, 5)), -1);
  // True for an empty list, because no item is left unselected.
  EXPECT_TRUE(bare->IsSelectedAll());
  // Unlike the first box, this one has the log connected, so the press and the key below can be
  // seen to report nothing.
  ZListBox* empty = Make(0);
  EXPECT_EQ(empty->Current, 0);
  EXPECT_EQ(empty->GetItemAtPos(V(5, 5)), -1);
  EXPECT_FALSE(empty->VScrollBar->Enabled);
  Send(Event(Ev::LeftButtonDown, V(5, 5)));
  Key(*empty, Ev::KeyArrowDown);
  EXPECT_TRUE(Heard.Take().empty());
}

TEST_F(ListBoxes, ToggleCheckOfASelectedItemSetsEverySelectedEnabledItemToItsOpposite) {
  ZListBox* box = Make(5, 40, 1, ZListBox::MultiSelect);
  // Item 0 is undetermined, and the opposite of any set check is 0. That value goes to items 0, 1
  // and 2; item 3 is disabled and item 4 is not selected, so it keeps its 1.
  const uint8 checks[] = {2, 0, 1, 0, 1};
  for (int i = 0; i < 5; ++i) {
    box->GetItem(i).Check = checks[i];
    box->GetItem(i).Selected = i != 4;
  }
  box->GetItem(3).Enabled = 0;
  box->ToggleCheck(0, 1);
  EXPECT_EQ((std::vector<int>{box->GetItem(0).Check, box->GetItem(1).Check, box->GetItem(2).Check,
                              box->GetItem(3).Check, box->GetItem(4).Check}),
            (std::vector<int>{0, 0, 0, 0, 1}));
  // Item 1 was 0 already, so only the two items whose check really changed are reported.
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"check i0", "check i2"}));
  // Single selection: one enabled item, a disabled one stays.
  box->SetOption(ZListBox::MultiSelect, false);
  box->ToggleCheck(1, 0);
  box->ToggleCheck(3, 0);
  EXPECT_EQ(box->GetItem(1).Check, 1);
  EXPECT_EQ(box->GetItem(3).Check, 0);
}

TEST_F(ListBoxes, ClicksSelectAndCheckBoxesToggleWithoutSelecting) {
  ZListBox* box = Make(6, 60);
  box->SetChecksShown(true);
  box->Actualise();
  // The check box of row 2: 4 pixels in, centred in the row.
  const V check(4 + 2, 20 + 5);
  EXPECT_EQ(box->GetCursor(check, nullptr), ZStdCursor::Link);
  Send(Event(Ev::LeftButtonDown, check));
  Send(Event(Ev::LeftButtonUp, check));
  EXPECT_EQ(box->GetItem(2).Check, 1);
  // The press on the check box is used up by the toggle: the current item stays 0 and no "select"
  // is logged.
  EXPECT_EQ(box->Current, 0);
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"check i2"}));
  // A double click on the box is a press on the row.
  Send(Event(Ev::LeftDoubleClick, check));
  Send(Event(Ev::LeftButtonUp, check));
  EXPECT_EQ(box->GetItem(2).Check, 1);
  EXPECT_EQ(box->Current, 2);
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"select"}));
  // With SkipDisabled a disabled row ignores the press; its check box
  // shows "no".
  box->GetItem(4).Enabled = 0;
  box->SetOption(ZListBox::SkipDisabled, true);
  EXPECT_EQ(box->GetCursor(V(6, 45), nullptr), ZStdCursor::No);
  Send(Event(Ev::LeftButtonDown, V(60, 45)));
  Send(Event(Ev::LeftButtonUp, V(60, 45)));
  EXPECT_EQ(box->Current, 2);
  // The right button selects as the left does.
  Send(Event(Ev::RightButtonDown, V(60, 15)));
  EXPECT_EQ(box->Current, 1);
}

TEST_F(ListBoxes, KeysMoveTheCurrentItem) {
  ZListBox* box = Make(10, 40, 2);
  // The steps build on one another, so their order matters. A row is 2 items and a page 4 x 2 = 8:
  // page up takes 9 to 1, and page down takes 1 back to 9. A step that would leave the list, such
  // as down from 9 or page up from 1, is not taken.
  const struct {
    int32 Key;
    int Want;
  } steps[] = {{Ev::KeyArrowDown, 2}, {Ev::KeyArrowRight, 3}, {Ev::KeyArrowLeft, 2}, {Ev::KeyEnd, 9},
               {Ev::KeyArrowDown, 9},  {Ev::KeyPageUp, 1},     {Ev::KeyPageUp, 1},    {Ev::KeyPageDown, 9},
               {Ev::KeyHome, 0},       {Ev::KeyArrowUp, 0}};
  for (const auto& s : steps) {
    Key(*box, s.Key);
    EXPECT_EQ(box->Current, s.Want) << "key " << s.Key;
  }
  // Page keys short of a page from the ends leave the current item.
  Key(*box, Ev::KeyArrowDown);
  Key(*box, Ev::KeyPageUp);
  EXPECT_EQ(box->Current, 2);
}

TEST_F(ListBoxes, ReturnChecksOrNotifiesOrGoesOn) {
  ZListBox* box = Make(3);
  EXPECT_EQ(Key(*box, Ev::KeyReturn), 1);
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"double"}));
  // Once check boxes are shown, Return toggles the current item's check, although a double-click
  // handler is still connected.
  box->SetChecksShown(true);
  Key(*box, Ev::KeyReturn);
  EXPECT_EQ(box->GetItem(0).Check, 1);
  auto* plain = new ZListBox(Window, ZStringT<60>("P"));
  plain->GetItems().Add(new ZListBoxItem);
  Layout(*plain, 20);
  // Without check boxes and handlers the key goes on to the control base.
  const Ev enter = Event(Ev::KeyDown, V(), 0, Ev::KeyReturn);
  // The qualified call skips the list box's own handling, so equal results mean that the key was
  // passed on.
  EXPECT_EQ(plain->Event(enter), plain->ZControl::Event(enter));
}

// Space has no case of its own: it goes on to the control base and leaves
// the checks alone.
TEST_F(ListBoxes, SpaceGoesOnToTheControlBase) {
  ZListBox* box = Make(3);
  box->SetChecksShown(true);
  const Ev space = Event(Ev::KeyDown, V(), 0, Ev::KeySpace);
  EXPECT_EQ(box->Event(space), box->ZControl::Event(space));
  EXPECT_EQ(box->GetItem(0).Check, 0);
}

// A copy takes the settings, options and indexes, with an empty item list
// and events of its own.
TEST_F(ListBoxes, ACopyStartsWithItsOwnEmptyItemList) {
  ZListBox* box = Make(6, 40, 2, ZListBox::MultiSelect | ZListBox::SkipDisabled);
  box->SetChecksShown(true);
  box->SetSelected(3, 0);
  auto* copy = new ZListBoxT<ZList<ZListBoxItem, 0>>(Window, ZStringT<60>("C"), *box);
  // The copy has no list until GetItems is first called, which creates one.
  EXPECT_EQ(copy->Items, nullptr);
  EXPECT_EQ(copy->Options, box->Options);
  EXPECT_TRUE(copy->ChecksShown());
  EXPECT_EQ(copy->ColumnCount, 2);
  // The index is copied although the copy has no items yet, so until it is filled Current can
  // point past its end.
  EXPECT_EQ(copy->Current, 3);
  EXPECT_EQ(copy->OnSelect.GetHandlerCount(), 0);
  EXPECT_NE(copy->VScrollBar, box->VScrollBar);
  copy->GetItems().Add(new ZListBoxItem);
  EXPECT_EQ(box->GetCount(), 6);
}

TEST_F(ListBoxes, WheelScrollsWithTheBarAndMovesTheItemWithout) {
  ZListBox* box = Make(10);
  Ev wheel = Event(Ev::MouseWheel, V(50, 15));
  // A delta of -120 moves by one and -360 by three. A smaller turn still counts as a whole step,
  // so the 40 further down takes the current item from 4 back to 3.
  wheel.wheelDelta = -120;
  box->Event(wheel);
  EXPECT_EQ(box->Current, 0);
  EXPECT_EQ(box->FirstVisible, 1);
  // With the bar hidden the same event moves the current item instead of the view: from 0 to 1,
  // then by three to 4.
  box->VScrollBar->Visible = false;
  box->Event(wheel);
  wheel.wheelDelta = -360;
  box->Event(wheel);
  EXPECT_EQ(box->Current, 4);
  wheel.wheelDelta = 40;
  box->Event(wheel);
  EXPECT_EQ(box->Current, 3);
}

TEST_F(ListBoxes, ShiftAndCtrlExtendAndToggleTheSelection) {
  ZListBox* box = Make(6, 60, 1, ZListBox::MultiSelect);
  EXPECT_EQ(Selected(*box), std::vector<int>{0});  // a multi-selection keeps one
  // Shift selects everything from the anchor to the new current item and leaves the anchor at 0.
  Key(*box, Ev::KeyArrowDown, Shift);
  EXPECT_EQ(Selected(*box), (std::vector<int>{0, 1}));
  EXPECT_EQ(box->Current, 1);
  EXPECT_EQ(box->Anchor, 0);
  Key(*box, Ev::KeyArrowDown, Cmd);
  EXPECT_EQ(Selected(*box), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(box->Current, 2);
  // The command key toggles the item it arrives at and keeps the others: item 1 was selected and
  // is now dropped.
  Key(*box, Ev::KeyArrowUp, Cmd);
  EXPECT_EQ(Selected(*box), (std::vector<int>{0, 2}));
  // The range starts at 1 because the command key's last move took the anchor along. Item 0 lies
  // outside the range and loses its selection.
  Send(Event(Ev::LeftButtonDown, At(*box, 4), Shift));
  EXPECT_EQ(Selected(*box), (std::vector<int>{1, 2, 3, 4}));
  Key(*box, 'A', Cmd);
  EXPECT_TRUE(box->IsSelectedAll());
  Key(*box, Ev::KeyEscape);
  EXPECT_TRUE(Selected(*box).empty());
  // Escape may leave nothing selected, but the next layout of a multi-selection selects the
  // current item, 4, again.
  box->Actualise();
  EXPECT_EQ(Selected(*box), std::vector<int>{4});
  std::vector<std::string> heard = Heard.Take();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "select"), 5);
}

TEST_F(ListBoxes, DraggingSelectedItemsMovesThemAsABlockPackedAtTheEnd) {
  ZListBox* box = Make(6, 60, 1, ZListBox::MultiSelect | ZListBox::ItemMovable);
  for (int i : {1, 2, 3}) box->GetItem(i).Selected = 1;
  // The layout in Make selected item 0, since a multi-selection keeps one item selected; it is
  // cleared so that the block is just items 1 to 3.
  box->GetItem(0).Selected = 0;
  Send(Event(Ev::LeftButtonDown, At(*box, 2)));
  EXPECT_EQ(box->Current, 2);
  Heard.Take();
  Send(Event(Ev::MouseMove, At(*box, 3), Ev::ButtonLeft));
  Send(Event(Ev::MouseMove, At(*box, 4), Ev::ButtonLeft));
  EXPECT_EQ(Texts(*box), (std::vector<std::string>{"i0", "i4", "i5", "i1", "i2", "i3"}));
  // The three items moved down by two rows, as the pointer did, which puts them at 3 to 5, the end
  // of the list. Current follows the grabbed i2 from 2 to 4.
  EXPECT_EQ(Selected(*box), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(box->Current, 4);
  // OnMoving ran at once, in each step.
  EXPECT_EQ(Heard.Lines, (std::vector<std::string>{"moving 2,3", "moving 2,4"}));
  Heard.Lines.clear();
  Send(Event(Ev::LeftButtonUp, At(*box, 4)));
  // However many steps a drag takes, OnMove comes once, on release, with the row where it began
  // and the row where it ended.
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"move 2,4", "select"}));
  // A release without a reorder reports nothing of a move.
  Send(Event(Ev::LeftButtonDown, At(*box, 4)));
  Send(Event(Ev::LeftButtonUp, At(*box, 4)));
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"select"}));
}

TEST_F(ListBoxes, SingleItemDragAndDoubleClickDrag) {
  ZListBox* box = Make(4, 40, 1, ZListBox::ItemMovable);
  // A press that arrives as a double click does not start a drag, so the order stays as it was.
  // The Take at the end covers both attempts and holds the moves of the second only.
  Send(Event(Ev::LeftDoubleClick, At(*box, 0)));
  Send(Event(Ev::MouseMove, At(*box, 2), Ev::ButtonLeft));
  Send(Event(Ev::LeftButtonUp, At(*box, 2)));
  EXPECT_EQ(Texts(*box), (std::vector<std::string>{"i0", "i1", "i2", "i3"}));
  Send(Event(Ev::LeftButtonDown, At(*box, 0)));
  Send(Event(Ev::MouseMove, At(*box, 2), Ev::ButtonLeft));
  Send(Event(Ev::LeftButtonUp, At(*box, 2)));
  EXPECT_EQ(Texts(*box), (std::vector<std::string>{"i1", "i2", "i0", "i3"}));
  EXPECT_EQ(box->Current, 2);
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"moving 0,2", "move 0,2", "select"}));
}

TEST_F(ListBoxes, PaintingAsksTheStyleForVisibleRowsAndChecks) {
  ZListBox* box = Make(10, 35);
  box->SetChecksShown(true);
  box->GetItem(1).HasCheckBox = 0;
  box->GetItem(2).Check = 1;
  box->GetItem(3).Enabled = 0;
  box->SetSelected(1, 0);
  // Rows painted earlier are dropped here. Checks is not cleared, so its count below also shows
  // that no check box was painted before this call.
  Rows.Rows.clear();
  PaintWhole();
  ASSERT_EQ(Rows.Rows.size(), 4u);  // three whole rows and a partial one
  EXPECT_EQ(Rows.Rows[1].State, ZListItemState::Enabled | ZListItemState::Selected);
  EXPECT_TRUE(Rows.Rows[1].Current);
  // The check value lies in the low bits of the state, so a checked item adds 1 to its flags.
  EXPECT_EQ(Rows.Rows[2].State, ZListItemState::Enabled | ZListItemState::HasCheckBox | 1);
  EXPECT_EQ(Rows.Rows[3].State, ZListItemState::HasCheckBox);
  // The partial row is handed over at its full height, 30 to 39, although the client area ends at
  // 34; the pixel tests below show the clipping.
  EXPECT_EQ(Rows.Rows[3].Rect, R(0, 30, 99, 39));
  // Rows 0, 2 and 3; item 1 has no check box, while the disabled item 3 still shows its own.
  EXPECT_EQ(Rows.Checks.size(), 3u);
  // 4 pixels from the left and (10 - 6) / 2 = 2 from the row's top; the inclusive edges 4 to 9
  // make 6 pixels.
  EXPECT_EQ(Rows.Checks[0], R(4, 2, 9, 7));
  // Pixels: the selected row white, a checked box green, the partial row
  // clipped to the client area.
  EXPECT_EQ(Pixel(50, 15), ZColor(250, 250, 250, 255));
  EXPECT_EQ(Pixel(6, 25), ZColor(0, 200, 0, 255));
  EXPECT_EQ(Pixel(6, 5), ZColor(200, 0, 0, 255));
  EXPECT_EQ(Pixel(50, 34), ZColor(120, 120, 120, 255));
  EXPECT_NE(Pixel(50, 36), ZColor(120, 120, 120, 255));
}

TEST_F(ListBoxes, HelpListsTheGesturesOfTheKind) {
  const struct {
    // Movable items add one line to the 5 of a plain list box, and multi-selection adds two more:
    // 5 + 1 + 2 = 8.
    uint16 Options;
    const char* Name;
    int Lines;
  } cases[] = {{0, "Listbox", 5},
               {ZListBox::ItemMovable, "Listbox", 6},
               {ZListBox::MultiSelect | ZListBox::ItemMovable, "Multi-selection listbox", 8}};
  for (const auto& c : cases) {
    ZListBox* box = Make(2, 40, 1, c.Options);
    ZXmlItem help;
    box->GetHelpInfo(help);
    EXPECT_EQ(Log::Narrow(help.GetAttribute(ZStringAndHashT<24>(ZControl::HelpInfoControlName), ZStringT<60>())),
              c.Name);
    int lines = 0;
    for (ZXmlItem* child = help.GetChildren().GetFirst(); child; child = child->GetNext()) ++lines;
    EXPECT_EQ(lines, c.Lines);
    Window.DestroyControls(0);
  }
}

// --- Definitions and state

ZXmlItem* Element(const char* name, std::initializer_list<std::pair<const char*, const char*>> attributes) {
  // The caller has to pass the item on: in these tests each result goes straight into AddChild and
  // is not deleted by the test.
  auto* item = new ZXmlItem(ZStringT<60>(name));
  ZSetTextAttributes(*item, attributes);
  return item;
}

TEST_F(ListBoxes, DefinitionsBuildItemsAndTheCurrentOne) {
  ZXmlItem def(ZStringT<60>("listbox"));
  // Switches take any non-zero number as on, so "3" turns multi-selection on and an item's "5" is
  // stored as 1. A check keeps its 2, which means undetermined. The index in "selected" can only
  // be applied once the child items exist.
  ZSetTextAttributes(def, {{"selected", "2"}, {"multiselect", "3"}, {"itemheight", "12"}, {"checkboxes", "1"}});
  def.AddChild(Element("item", {{"text", "Bass"}, {"check", "2"}}));
  def.AddChild(Element("item", {{"text", "Mid"}, {"enabled", "0"}, {"hascheckbox", "0"}}));
  def.AddChild(Element("item", {{"text", "Treble"}, {"selected", "5"}}));
  auto* box = new ZListBox(Window, ZStringT<60>());
  box->LoadDefinition(def);
  ASSERT_EQ(box->GetCount(), 3);
  EXPECT_EQ(box->Current, 2);
  EXPECT_EQ(box->Anchor, 2);
  EXPECT_TRUE(box->Has(ZListBox::MultiSelect));
  EXPECT_TRUE(box->ChecksShown());
  EXPECT_EQ(box->ItemHeight, 12);
  EXPECT_EQ(box->GetItem(0).Check, 2);
  EXPECT_EQ(box->GetItem(1).Enabled, 0);
  EXPECT_EQ(box->GetItem(1).HasCheckBox, 0);
  EXPECT_EQ(box->GetItem(2).Selected, 1);
  EXPECT_EQ(box->GetItem(0).Content.GetData().Alignment, ZAlignment::Left);
  EXPECT_TRUE(Heard.Take().empty());
  // Without items, or out of range, "selected" is ignored.
  for (const char* selected : {"2", "7", "-1"}) {
    ZXmlItem bare(ZStringT<60>("listbox"));
    ZSetTextAttributes(bare, {{"selected", selected}});
    auto* other = new ZListBox(Window, ZStringT<60>());
    other->LoadDefinition(bare);
    EXPECT_EQ(other->Current, 0);
  }
}

TEST_F(ListBoxes, StateRestoresByTextIgnoringCase) {
  ZListBox* box = Make(0, 40, 1, ZListBox::MultiSelect);
  for (const char* text : {"bass", "Mid", "", "treble"}) {
    auto* item = new ZListBoxItem;
    item->Content = ZContent(ZStringT<60>(text));
    box->GetItems().Add(item);
  }
  box->SetChecksShown(true);
  box->Actualise();
  ZXmlItem saved(ZStringT<60>("state"));
  saved.SetAttribute(ZStringAndHashT<24>("selected"), ZVariant(ZStringT<60>("Bass")));
  saved.AddChild(Element("item", {{"id", "TREBLE"}, {"check", "2"}, {"selected", "1"}}));
  saved.AddChild(Element("item", {{"id", "nothing"}, {"check", "1"}}));
  // Current and the check of "Mid" are set to values that the saved state does not hold, so the
  // restore has something to undo.
  box->Current = 3;
  box->GetItem(1).Check = 1;
  box->LoadState(saved);
  EXPECT_EQ(box->Current, 0);
  EXPECT_EQ(box->GetItem(1).Check, 0);  // not mentioned: cleared
  EXPECT_EQ(box->GetItem(3).Check, 2);
  EXPECT_EQ(Selected(*box), std::vector<int>{3});
  // Clearing the check of "Mid" is not reported; only the check that the state sets is. The
  // element with the id "nothing" matches no item and is passed over.
  EXPECT_EQ(Heard.Take(), (std::vector<std::string>{"select", "check treble", "select"}));

  // Saving writes the current id and the items that need an element; an
  // empty text is never saved.
  box->GetItem(2).Check = 1;
  ZXmlItem out(ZStringT<60>("state"));
  EXPECT_TRUE(box->SaveState(out));
  EXPECT_EQ(Log::Narrow(out.GetAttribute(ZStringAndHashT<24>("selected"), ZStringT<60>())), "bass");
  std::vector<std::string> items;
  for (ZXmlItem* child = out.GetChildren().GetFirst(); child; child = child->GetNext())
    if (child->Name.Compare(ZStringT<60>("item")) == 0)
      items.push_back(Log::Narrow(child->GetAttribute(ZStringAndHashT<24>("id"), ZStringT<60>())) + " " +
                    Log::Narrow(child->GetAttribute(ZStringAndHashT<24>("check"), ZStringT<60>("-"))) + " " +
                    Log::Narrow(child->GetAttribute(ZStringAndHashT<24>("selected"), ZStringT<60>("-"))));
  // Only "treble" is both named and checked or selected. "bass" is current but neither of these,
  // so it appears in the "selected" attribute alone.
  EXPECT_EQ(items, (std::vector<std::string>{"treble 2 1"}));

  // Restored into a list box without check boxes: no checks.
  box->SetChecksShown(false);
  // The saved check of 2 is ignored and the one the item still had is cleared, while the selection
  // is restored as before.
  box->LoadState(saved);
  EXPECT_EQ(box->GetItem(3).Check, 0);
  EXPECT_EQ(Selected(*box), std::vector<int>{3});
}

TEST_F(ListBoxes, StringRowsAreFoundByTextAndMirrorTheirChecks) {
  auto* box = new ZStringListBox(Window, ZStringT<60>("S"));
  bool outside = true;
  for (const char* text : {"Bass", "Bäss", "Lead"}) box->GetItems().Add(new ZStringListBoxItem(ZStringT<60>(text)));
  // The outside variable starts as true, so finding it false after LoadState shows that the
  // clearing wrote through the pointer.
  box->GetItem(2).CheckMirror = &outside;
  Place(box, R(0, 0, 107, 39));
  ZPlaceTestTree(Window);
  box->InitializeControl();
  // The first of two texts equal but for accents and case.
  EXPECT_EQ(box->GetItemByID(ZStringT<60>("BASS")), 0);
  EXPECT_EQ(box->GetItemByID(ZStringT<60>("")), -1);
  // Item 0 has no mirror and keeps the check in OwnCheck. Only the item that was set is marked as
  // changed, so its near namesake at 1 stays unmarked.
  box->SetItemCheck(0, 1, 0);
  EXPECT_TRUE(box->GetItem(0).OwnCheck);
  EXPECT_TRUE(box->GetItem(0).CheckChanged);
  EXPECT_FALSE(box->GetItem(1).CheckChanged);
  // Loading a state clears every check, the mirrors with them.
  ZXmlItem state(ZStringT<60>("S"));
  state.SetAttribute(ZStringAndHashT<24>("selected"), ZVariant(ZStringT<60>("lead")));
  box->LoadState(state);
  EXPECT_FALSE(box->GetItem(0).OwnCheck);
  EXPECT_FALSE(outside);
  EXPECT_TRUE(box->GetItem(2).CheckChanged);
  EXPECT_EQ(box->Current, 2);
}

}  // namespace
}  // namespace ZListBoxTests
