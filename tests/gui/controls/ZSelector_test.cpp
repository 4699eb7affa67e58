// The selector: items from values and definitions, the selected index and
// its value, layout with and without groups, input, state and painting.
#include "gui/controls/ZSelector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "gui/values/ZValueList.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZStreamTest.h"

namespace ZSelectorTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;

// Item texts for the helpers; NewSelector reads one per item, so its count can be at most eight.
const char* const kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h"};

// A list value of the first count names, at index.
struct Choice : ZValueStaticStringList {
  // The value is handed the address of this object's own Table member, so the names it reads are
  // tied to this Choice.
  const char* const* Table = kNames;
  // count is the number of choices, index the current one, and byDefault the index a reset returns
  // to, as the right-release test relies on.
  Choice(int count, int index, int byDefault = 0) {
    SetNamesReference(&Table);
    Count = count;
    Default = byDefault;
    Storage.Set(index);
  }
};

// The flat style with a selector colour and gradient of the test's choice.
struct SelectorStyle : ZFlatTestStyle {
  // An orange whose red and green channels differ, so painting tests can read the selector fill
  // and its scaled shades channel by channel.
  ZColor Selector = ZColor(200, 100, 0, 255);
  // Zero asks for a flat fill; the painting test raises it to get a gradient.
  int Gradient = 0;
  ZColor GetSelectorColor(ZSelector&) override { return Selector; }
  // Only the gradient metric is overridden; every other metric falls through to the flat style.
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    return metric == ZStyleMetrics::SelectorGradient ? Gradient : ZFlatTestStyle::GetMetrics(metric);
  }
};

// Records whether the selector painting the content was marked inverted.
ZControl* gPainting = nullptr;
std::vector<bool> gInvertedSeen;
// Installed as each item's custom paint, so it runs once per painted item, in item order, and
// captures PaintInverted at that moment.
void RecordInversion(const ZContent&, ZDrawer&, ZRectT<int>, uint8) {
  gInvertedSeen.push_back(gPainting && gPainting->PaintInverted);
}

// Counts OnChange notifications; Drained reads and clears it.
struct Changes : ZEventTarget {
  int Count = 0;
  void OnChange(ZOnNotifyParams&) { ++Count; }
};

// Item rectangles in item order; items of closed groups show up as empty rectangles.
std::vector<R> Rects(const ZSelector& s) {
  std::vector<R> rects;
  for (const ZSelector::Item* item : s.Items) rects.push_back(item->Rect);
  return rects;
}

// Rectangles become "left,top,right,bottom" strings so that failed comparisons print readably;
// right and bottom are inclusive, so R(0, 0, 89, 19) is 90 by 20 pixels.
std::string Str(const R& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
std::vector<std::string> Strs(const std::vector<R>& rects) {
  std::vector<std::string> out;
  for (const R& r : rects) out.push_back(Str(r));
  return out;
}

class Selectors : public ZControlPixelsTest {
protected:
  Changes Heard;
  SelectorStyle Look;

  // Setting both the window's and the module's style makes controls built after SetUp measure and
  // paint with Look.
  void SetUp() override {
    ZControlPixelsTest::SetUp();
    Window.Style = &Look;
    Module.DefaultStyle = &Look;
  }
  // Look goes before the window does.
  void TearDown() override {
    ZControlPixelsTest::TearDown();
    Window.Style = &Style;
  }

  // A selector of count text items at rect, laid out.
  ZSelector* NewSelector(int count, R rect, uint8 flags = 0, int columns = 1) {
    // Built without a value; items come from AddItem with text flags 24, the same flags that
    // definition items get.
    auto* s = new ZSelector(Window, ZStringT<60>("S"), nullptr, 0, 1);
    for (int i = 0; i < count; ++i) s->AddItem(ZContent(kNames[i], 24));
    // Flags and columns are set before placing and initialising, because InitializeControl lays
    // out the items with them.
    s->SelectorFlags = flags;
    s->ColumnCount = columns;
    // Hooking OnChange here lets Drained count this selector's change notifications.
    s->OnChange.Add(&Heard, &Changes::OnChange);
    Place(s, rect);
    s->InitializeControl();
    return s;
  }
  // Groups starting at the given items, with headers "G0", "G1", ...
  static void AddGroups(ZSelector& s, std::initializer_list<int> firsts) {
    // g counts headers, so each group's header text is G followed by its position in firsts.
    int g = 0;
    for (int first : firsts) {
      auto* group = new ZSelector::Group;
      group->Header = ZContent(ZStringT<60>("G") << ZStringT<60>(std::to_string(g++).c_str()), 24);
      // A group runs from FirstItem up to the next group's first item, so firsts {0, 2, 4} over
      // six items make pairs.
      group->FirstItem = first;
      s.Groups.Add(group);
    }
  }
  int Send(ZSelector& s, int32 type, V at = V(), int32 key = 0) {
    // Positions are given relative to the selector and moved by TotalPos into window coordinates;
    // the result is 1 when the selector consumed the event and 0 when it passed it on.
    return s.Event(Event(type, at + s.TotalPos, 0, key));
  }
  // The queued change notifications heard after draining the tick.
  int Drained() {
    // Notifications are only counted once the UI queue is drained; the count is cleared so each
    // call reports just what happened since the last one.
    ZTestDrainUi();
    const int n = Heard.Count;
    Heard.Count = 0;
    return n;
  }
};

TEST_F(Selectors, ValuesGiveTheirItemsAndTheIndexOfTheirRatio) {
  const struct {
    int Count, Index, Want;
  } cases[] = {{5, 2, 2}, {5, 4, 4}, {1, 0, 0}, {8, 7, 7}, {0, 0, 0}};
  for (const auto& c : cases) {
    Choice value(c.Count, c.Index);
    ZSelector s(Window, ZStringT<60>("S"), &value, 0, 1);
    EXPECT_EQ(s.Items.GetCount(), c.Count);
    EXPECT_EQ(s.GetSelected(), c.Want) << c.Count << " " << c.Index;
    // Building from a value marks the selected index as changed.
    EXPECT_TRUE(s.SelectedIndex.IsChanged());
    if (c.Count > 0) {
      EXPECT_EQ(Narrow(s.Items[0]->Content.GetText()), "a");
      EXPECT_EQ(s.Items[0]->Content.GetData().Alignment, ZAlignment::Center);
    }
    // The Choice lives on the stack, so the selector is detached from it before both go out of
    // scope.
    s.Value = nullptr;
  }
  // Without addItems the value is bound but gives no items.
  Choice value(5, 3);
  ZSelector bare(Window, ZStringT<60>("S"), &value, 0, 0);
  EXPECT_EQ(bare.Items.GetCount(), 0);
  EXPECT_EQ(bare.ControlType, ZControlType::Selector);
  EXPECT_EQ(bare.OwnAlpha, -1);
  EXPECT_EQ(bare.ColorizeStrength, -1);
  EXPECT_EQ(bare.GetCursor(V(), nullptr), ZStdCursor::Link);
  bare.Value = nullptr;
}


TEST_F(Selectors, SelectingHoldsTheIndexToTheItemsAndWritesTheValue) {
  ZSelector* s = NewSelector(3, R(0, 0, 89, 19));
  const struct {
    int Given, Stored;
  } cases[] = {{2, 2}, {7, 2}, {-4, 0}, {1, 1}};
  for (const auto& c : cases) {
    // A second argument of 0 selects without notifying, as a program would.
    s->Select(c.Given, 0);
    EXPECT_EQ(s->GetSelected(), c.Stored) << c.Given;
  }
  EXPECT_EQ(Drained(), 0);  // not the user's choice
  s->SelectedIndex.ClearChanged();
  s->Select(1, 1);  // the selected one: only the changed mark
  EXPECT_TRUE(s->SelectedIndex.IsChanged());
  EXPECT_EQ(Drained(), 0);
  s->Select(0, 1);
  EXPECT_EQ(Drained(), 1);

  // With Unclamped the index may go past the items.
  s->SelectorFlags = ZSelector::Unclamped;
  s->Select(7, 0);
  EXPECT_EQ(s->GetSelected(), 7);

  // A bound value follows the selection and is followed by it.
  Choice value(3, 0);
  s->SelectorFlags = 0;
  // The final 0 keeps the three existing items rather than rebuilding them from the value.
  s->SetValue(&value, 0, 0);
  s->Select(2, 1);
  EXPECT_EQ(value.GetIndex(), 2);
  value.SetAvailableValue(1);
  // Actualise reads the value's index back into the selection without notifying, so the one change
  // heard comes from Select(2, 1).
  s->Actualise();
  EXPECT_EQ(s->GetSelected(), 1);
  EXPECT_EQ(Drained(), 1);  // only the user's choice
  // A value with more choices than items is brought to the last item.
  Choice wider(5, 4);
  s->SetValue(&wider, 0, 0);
  // The value's index 4 is clamped to the last item, 2, and written back into the value.
  EXPECT_EQ(s->GetSelected(), 2);
  EXPECT_EQ(wider.GetIndex(), 2);
  s->Value = nullptr;

  // Bound to an outside int.
  int outside = 0;
  // SelectedIndex can be bound to an int outside the selector; selecting writes through to it.
  s->SelectedIndex = ZTypeStorage<int, int>::Bind(outside, 0);
  s->Select(2, 0);
  EXPECT_EQ(outside, 2);
}

TEST_F(Selectors, SetValueRebuildsTheItemsAndLetsAnOwnedValueGo) {
  auto* first = new Choice(5, 4);
  ZSelector* s = NewSelector(2, R(0, 0, 89, 19));
  // The second argument 1 gives the selector the value to own; the default third argument rebuilds
  // the items, here five.
  s->SetValue(first, 1);
  EXPECT_EQ(s->Items.GetCount(), 5);
  EXPECT_EQ(s->GetSelected(), 4);
  EXPECT_EQ(s->Value, first);
  // The same owned value again stays alive; keeping the items keeps them.
  s->SetValue(first, 1, 0);
  EXPECT_EQ(s->Items.GetCount(), 5);
  Choice second(2, 1);
  s->SetValue(&second, 0, 1);  // deletes first (ASan would see it leak)
  EXPECT_EQ(s->Items.GetCount(), 2);
  EXPECT_EQ(s->GetSelected(), 1);
  // A null value with rebuilding leaves no items.
  s->SetValue(nullptr, 0, 1);
  EXPECT_EQ(s->Items.GetCount(), 0);
  EXPECT_EQ(s->Value, nullptr);
}

TEST_F(Selectors, AnEmptySelectorMeasuresSixteenUnitsAndStoresZero) {
  // A resize factor of 2 makes the converted size differ from the raw 16.
  Look.ResizeFactor = 2.0;
  ZSelector* s = NewSelector(0, R(0, 0, 59, 19));
  int x = -1, y = -1;
  // Both directions use ConvertStandardX of 16, y included.
  s->GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(x, Look.ConvertStandardX(16));
  EXPECT_EQ(y, Look.ConvertStandardX(16));
  EXPECT_GT(x, 16);
  s->Select(3, 0);
  EXPECT_EQ(s->GetSelected(), 0);
  // Keys and clicks are still consumed, but there is no item to move to.
  EXPECT_EQ(Send(*s, Ev::KeyDown, V(), Ev::KeyArrowRight), 1);
  EXPECT_EQ(Send(*s, Ev::LeftButtonDown, V(5, 5)), 1);
  EXPECT_EQ(s->GetSelected(), 0);
  s->SelectorFlags = ZSelector::Unclamped;
  s->Select(3, 0);
  EXPECT_EQ(s->GetSelected(), 3);
}

TEST_F(Selectors, ItemsSplitTheAreaIntoTouchingCells) {
  // Each cell starts at its index times the width divided by the count, rounded down: for 100
  // pixels and 3 items the starts are 0, 33 and 66, so the last cell takes the leftover pixel.
  // Columns only matter with Vertical; there the rows share the height, and a short last row keeps
  // the column width.
  const struct {
    const char* Name;
    int Count;
    uint8 Flags;
    int Columns;
    R Area;
    std::vector<std::string> Want;
  } cases[] = {
      {"one row", 3, 0, 1, R(0, 0, 89, 19), {"0,0,29,19", "30,0,59,19", "60,0,89,19"}},
      {"uneven row", 3, 0, 4, R(0, 0, 99, 9), {"0,0,32,9", "33,0,65,9", "66,0,99,9"}},
      {"six in four columns", 6, ZSelector::Vertical, 4, R(0, 0, 99, 39),
       {"0,0,24,19", "25,0,49,19", "50,0,74,19", "75,0,99,19", "0,20,24,39", "25,20,49,39"}},
      {"one column", 2, ZSelector::Vertical, 1, R(0, 0, 49, 39), {"0,0,49,19", "0,20,49,39"}},
      {"no columns count as one", 2, ZSelector::Vertical, 0, R(0, 0, 49, 39), {"0,0,49,19", "0,20,49,39"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZSelector* s = NewSelector(c.Count, c.Area, c.Flags, c.Columns);
    EXPECT_EQ(Strs(Rects(*s)), c.Want);
    // Clearing the window between cases leaves one selector in it for each layout.
    Window.DestroyControls(0);
  }
}

TEST_F(Selectors, MinimalSizesComeFromTheLargestItem) {
  // The larger bitmap, 10 by 8, sets every cell: its size plus 2 each way gives cells of 12 by 10,
  // times the columns and rows used, counting columns even where no item falls.
  ZBitmap small, large;
  small.Create(V(6, 4));
  large.Create(V(10, 8));
  const struct {
    uint8 Flags;
    int Columns;
    int W, H;
  } cases[] = {
      {0, 1, 3 * (10 + 2), 8 + 2},                   // one row of three cells
      {ZSelector::Vertical, 2, 2 * (10 + 2), 2 * 10},  // two columns, two rows
      {ZSelector::Vertical, 4, 4 * (10 + 2), 10},      // one row, a column left over
  };
  for (const auto& c : cases) {
    auto* s = new ZSelector(Window, ZStringT<60>("S"), nullptr, 0, 1);
    s->AddItem(ZContent(small));
    s->AddItem(ZContent(large));
    s->AddItem(ZContent(small));
    s->SelectorFlags = c.Flags;
    s->ColumnCount = c.Columns;
    int x = 0, y = 0;
    s->GetMinimalClientAreaSize(x, y);
    EXPECT_EQ(x, c.W) << int(c.Flags) << " " << c.Columns;
    EXPECT_EQ(y, c.H) << int(c.Flags) << " " << c.Columns;
    // Vertical selectors report resizability bits 3; horizontal ones report the same bits as a
    // plain control.
    EXPECT_EQ(s->DetectResizability().GetBits(), (c.Flags & ZSelector::Vertical) ? 3 : ZControl(Window, ZStringT<60>()).DetectResizability().GetBits());
    Window.DestroyControls(0);
  }
}

TEST_F(Selectors, GroupsShowTheOpenGroupsItemsBetweenTheHeaders) {
  // Six items in three groups of two; headers without text are as wide as
  // the group spacing.
  ZSelector* s = NewSelector(6, R(0, 0, 119, 19));
  AddGroups(*s, {0, 2, 4});
  s->Select(3, 0);
  s->InitializeControl();
  // With group 1 open, the headers of groups 0 and 1 sit at the left in order, group 2's header
  // sits at the right edge, and only group 1's items share the space between.
  const int spacing = Look.ConvertStandardX(10);
  EXPECT_EQ(s->CurrentGroup, 1);
  EXPECT_EQ(Str(s->Groups[0]->HeaderRect), Str(R(0, 0, spacing - 1, 19)));
  EXPECT_EQ(Str(s->Groups[1]->HeaderRect), Str(R(spacing, 0, 2 * spacing - 1, 19)));
  EXPECT_EQ(Str(s->Groups[2]->HeaderRect), Str(R(120 - spacing, 0, 119, 19)));
  // The open group's two items split width = 120 - 3 * spacing, the first running from left to
  // left + width / 2 - 1.
  const int left = 2 * spacing, width = 120 - 3 * spacing;
  const std::vector<R> want = {R::Empty(), R::Empty(), R(left, 0, left + width / 2 - 1, 19),
                               R(left + width / 2, 0, left + width - 1, 19), R::Empty(), R::Empty()};
  EXPECT_EQ(Strs(Rects(*s)), Strs(want));

  // A click on the last header opens its group; the selection stays.
  EXPECT_EQ(Send(*s, Ev::LeftButtonDown, V(115, 5)), 1);
  EXPECT_EQ(s->CurrentGroup, 2);
  EXPECT_EQ(s->GetSelected(), 3);
  // Opening group 2 moves its header to follow group 1's header, and its items start right after
  // it at 3 * spacing and reach the right edge.
  EXPECT_EQ(Str(s->Groups[2]->HeaderRect), Str(R(2 * spacing, 0, 3 * spacing - 1, 19)));
  EXPECT_TRUE(s->Items[3]->Rect.IsEmpty());
  EXPECT_EQ(s->Items[4]->Rect.left, 3 * spacing);
  EXPECT_EQ(s->Items[5]->Rect.right, 119);
  EXPECT_EQ(Drained(), 0);
  // Selecting into another group opens it.
  s->Select(0, 0);
  EXPECT_EQ(s->CurrentGroup, 0);
  EXPECT_EQ(Str(s->Groups[2]->HeaderRect), Str(R(120 - spacing, 0, 119, 19)));

  // In vertical layout the headers are rows.
  s->SelectorFlags = ZSelector::Vertical;
  s->ColumnCount = 2;
  s->InitializeControl();
  // Vertical headers are spacing tall and span the width; group 0's header is on top and the later
  // ones at the bottom, so the last ends at row 19.
  EXPECT_EQ(Str(s->Groups[0]->HeaderRect), Str(R(0, 0, 119, spacing - 1)));
  EXPECT_EQ(Str(s->Groups[2]->HeaderRect), Str(R(0, 20 - spacing, 119, 19)));
  // With two columns, item 1 takes the right half from x = 60, between the top header and the two
  // headers at the bottom.
  EXPECT_EQ(Str(s->Items[1]->Rect), Str(R(60, spacing, 119, 19 - 2 * spacing)));

  // The minimal size adds the headers to the largest group.
  s->SelectorFlags = 0;
  int x = 0, y = 0;
  s->GetMinimalClientAreaSize(x, y);
  // Horizontally the width is three header widths plus two items of 2 pixels from the largest
  // group, and the height is the taller of a header and an item.
  EXPECT_EQ(x, 3 * spacing + 2 * 2);
  EXPECT_EQ(y, std::max(spacing, 2));
  s->SelectorFlags = ZSelector::Vertical;
  s->GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(x, std::max(2 * 2, spacing));
  // Vertically the width is the wider of two columns of 2 and a header, and the height is three
  // header rows plus one item row.
  EXPECT_EQ(y, 3 * spacing + 2);
}

TEST_F(Selectors, OneGroupIsIgnored) {
  ZSelector* plain = NewSelector(3, R(0, 0, 89, 19));
  PaintWhole();
  const std::vector<ZColor> without = Pixels();
  const std::vector<R> rects = Rects(*plain);
  AddGroups(*plain, {0});
  plain->InitializeControl();
  EXPECT_EQ(Strs(Rects(*plain)), Strs(rects));
  // A single group gets no header, so layout, pixels and minimal size match the selector without
  // groups.
  EXPECT_TRUE(plain->Groups[0]->HeaderRect.IsEmpty());
  PaintWhole();
  EXPECT_EQ(Pixels(), without);
  int x = 0, y = 0, gx = 0, gy = 0;
  plain->GetMinimalItemsSize(0, 2, x, y);
  plain->GetMinimalClientAreaSize(gx, gy);
  EXPECT_EQ(gx, x);
  EXPECT_EQ(gy, y);
}

TEST_F(Selectors, ClicksSelectAndTheMouseMarksTheItemUnderIt) {
  ZSelector* s = NewSelector(3, R(0, 0, 89, 19));
  // x = 45 lies in the second of three 30-pixel cells, 30 to 59; the click also sets the hover.
  EXPECT_EQ(Send(*s, Ev::LeftButtonDown, V(45, 5)), 1);
  EXPECT_EQ(s->GetSelected(), 1);
  EXPECT_EQ(s->HoverIndex, 1);
  EXPECT_EQ(Drained(), 1);
  EXPECT_EQ(Send(*s, Ev::LeftButtonDown, V(50, 10)), 1);  // already selected
  EXPECT_EQ(Drained(), 0);
  EXPECT_EQ(Send(*s, Ev::MouseMove, V(80, 10)), 1);
  EXPECT_EQ(s->HoverIndex, 2);
  EXPECT_EQ(s->GetSelected(), 1);
  // x = 95 is past the right edge at 89, so no item is hovered.
  EXPECT_EQ(Send(*s, Ev::MouseMove, V(95, 10)), 1);  // beyond the items
  EXPECT_EQ(s->HoverIndex, -1);
  // Hover is set again first, so the leave has something to clear.
  Send(*s, Ev::MouseMove, V(5, 5));
  EXPECT_EQ(Send(*s, Ev::MouseLeave), 1);
  EXPECT_EQ(s->HoverIndex, -1);
  EXPECT_EQ(Drained(), 0);
}

TEST_F(Selectors, ArrowKeysStepAndStopAtTheEnds) {
  ZSelector* s = NewSelector(3, R(0, 0, 89, 19));
  const struct {
    int32 Type, Key;
    int From, Want, Consumed, Notified;
  } cases[] = {
      {Ev::KeyDown, Ev::KeyArrowRight, 0, 1, 1, 1},
      {Ev::KeyDown, Ev::KeyArrowRight, 2, 2, 1, 0},  // the last one
      {Ev::KeyDown, Ev::KeyArrowLeft, 2, 1, 1, 1},
      {Ev::KeyDown, Ev::KeyArrowLeft, 0, 0, 1, 0},  // the first one
      {Ev::KeyUp, Ev::KeyArrowLeft, 1, 1, 1, 0},
      {Ev::KeyUp, Ev::KeyArrowRight, 1, 1, 1, 0},
      {Ev::KeyDown, 'Q', 1, 1, 0, 0},  // passed on
  };
  for (const auto& c : cases) {
    // Each case starts from From, selected without notifying, so only the key's own change is
    // counted.
    s->Select(c.From, 0);
    EXPECT_EQ(Send(*s, c.Type, V(), c.Key), c.Consumed) << c.Type << " " << c.Key << " " << c.From;
    EXPECT_EQ(s->GetSelected(), c.Want) << c.Type << " " << c.Key << " " << c.From;
    EXPECT_EQ(Drained(), c.Notified) << c.Type << " " << c.Key << " " << c.From;
  }
}

TEST_F(Selectors, TheRightReleaseResetsTheValueAndSelectsItsIndex) {
  Choice value(4, 3, 1);
  ZSelector* s = NewSelector(0, R(0, 0, 89, 19));
  s->SetValue(&value, 0, 1);
  EXPECT_EQ(s->GetSelected(), 3);
  // RightClickDefault is a global switch; it is turned off again right away so later tests see it
  // off.
  ZWindows::RightClickDefault = true;
  // Releasing the right button resets the value to its default index 1 and selects that index.
  EXPECT_EQ(Send(*s, Ev::RightButtonUp, V(5, 5)), 1);
  ZWindows::RightClickDefault = false;
  EXPECT_EQ(value.GetIndex(), 1);
  EXPECT_EQ(s->GetSelected(), 1);
  s->Value = nullptr;
}

TEST_F(Selectors, StateKeepsTheSelectedIndexHeldToTheItems) {
  ZSelector* s = NewSelector(3, R(0, 0, 89, 19));
  s->Select(1, 0);
  ZXmlItem saved(ZStringT<60>("S"));
  EXPECT_TRUE(s->SaveState(saved));
  // The index is saved under the attribute selected.
  EXPECT_EQ(saved.GetExistingAttribute(ZStringAndHashT<24>("selected")).GetInt32(), 1);

  const struct {
    int Stored, Want;
    uint8 Flags;
  } cases[] = {{99, 2, 0}, {-5, 0, 0}, {0, 0, 0}, {99, 2, ZSelector::Unclamped}};
  for (const auto& c : cases) {
    ZXmlItem state(ZStringT<60>("S"));
    state.SetAttribute(ZStringAndHashT<24>("selected"), ZVariant(c.Stored));
    s->SelectorFlags = c.Flags;
    // Selecting 1 before each load makes a load that changed nothing show up as 1.
    s->Select(1, 0);
    s->LoadState(state);
    EXPECT_EQ(s->GetSelected(), c.Want) << c.Stored;
  }
  // None of the loads notified.
  EXPECT_EQ(Drained(), 0);

  // Without "selected" the value's own state is restored.
  Choice value(3, 0);
  s->SelectorFlags = 0;
  s->SetValue(&value, 0, 0);
  value.SetAvailableValue(2);
  ZXmlItem valueState(ZStringT<60>("S"));
  // The base class's SaveState stores the value's own state without a selected attribute.
  s->ZControlValue::SaveState(valueState);
  ASSERT_FALSE(valueState.HasAttribute(ZStringAndHashT<24>("selected")));
  value.SetAvailableValue(0);
  s->Actualise();
  ASSERT_EQ(s->GetSelected(), 0);
  // With no selected attribute, LoadState falls back to the value's state, restoring index 2 to
  // both the value and the selection.
  s->LoadState(valueState);
  EXPECT_EQ(value.GetIndex(), 2);
  EXPECT_EQ(s->GetSelected(), 2);
  s->Value = nullptr;
}

TEST_F(Selectors, DefinitionItemsBecomeCentredTextItems) {
  ZXmlItem definition(ZStringT<60>("selector"));
  ZSetTextAttributes(definition, {{"id", "Mode"}});
  for (const char* text : {"Low", "Mid", "High"}) {
    auto* item = new ZXmlItem(ZStringT<60>("item"));
    item->Value = ZVariant(ZStringT<60>(text));
    definition.AddChild(item);
  }
  // An element other than item adds nothing.
  definition.AddChild(new ZXmlItem(ZStringT<60>("other")));
  ZSelector s(Window, ZStringT<60>(), nullptr, 0, 1);
  s.LoadDefinition(definition);
  EXPECT_EQ(Narrow(s.ID), "Mode");
  ASSERT_EQ(s.Items.GetCount(), 3);
  EXPECT_EQ(Narrow(s.Items[2]->Content.GetText()), "High");
  // Definition items get text flags 24 and centred alignment.
  EXPECT_EQ(s.Items[2]->Content.GetData().TextFlags, 24);
  EXPECT_EQ(s.Items[2]->Content.GetData().Alignment, ZAlignment::Center);
  EXPECT_EQ(s.Value, nullptr);
}

TEST_F(Selectors, PaintsTheSelectedItemTheHoveredOneAndTheHeaders) {
  ZSelector* s = NewSelector(3, R(0, 0, 89, 19));
  s->Select(0, 0);
  // Clearing the frame first means every pixel read comes from this paint.
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  const ZColor background = Pixel(45, 1);
  EXPECT_EQ(Pixel(1, 1), Look.Selector);
  // The selected first cell, x 0 to 29, is filled in the selector colour; x = 30 begins the next
  // cell.
  EXPECT_EQ(Pixel(29, 10), Look.Selector);
  EXPECT_NE(Pixel(30, 10), Look.Selector);

  // The hovered item: the selector colour at about an eighth.
  Send(*s, Ev::MouseMove, V(45, 5));
  PaintWhole();
  const ZColor hover = Pixel(45, 1);
  EXPECT_NE(hover, background);
  // A hovered cell takes a faint share of the selector colour: about 200 / 8 = 25 in red, above an
  // unhovered cell's red and below 80.
  EXPECT_GT(hover.R, Pixel(75, 1).R);
  EXPECT_LT(hover.R, 80);

  // A gradient: the colour at the edges, darker in the middle.
  Look.Gradient = 60;
  PaintWhole();
  EXPECT_EQ(Pixel(10, 0), Look.Selector);
  EXPECT_EQ(Pixel(10, 19), Look.Selector);
  EXPECT_NEAR(Pixel(10, 9).R, 140, 8);
  EXPECT_NEAR(Pixel(10, 9).G, 70, 4);
  // A frame of the frame width in the selector colour.
  s->FrameAlpha = 255;
  PaintWhole();
  EXPECT_EQ(Pixel(2, 9), Look.Selector);
  EXPECT_NE(Pixel(3, 9), Look.Selector);

  // Headers: outlined and filled in the contrast of the shape colour.
  AddGroups(*s, {0, 2});
  s->InitializeControl();
  PaintWhole();
  const ZRectT<int> h = s->Groups[1]->HeaderRect;
  ASSERT_FALSE(h.IsEmpty());
  // The outline lies one pixel inside the header's right edge; the edge column itself shows the
  // background.
  EXPECT_GE(Pixel(h.right - 1, 10).B, 250);  // the white outline over the dark background
  EXPECT_NE(Pixel(h.right - 3, 10), Pixel(h.right - 1, 10));
  EXPECT_EQ(Pixel(h.right, 10), background);
}

TEST_F(Selectors, TheInvertFlagMarksOnlyTheSelectedItemInverted) {
  ZSelector* s = NewSelector(0, R(0, 0, 89, 19));
  // These items have only a custom paint, so RecordInversion runs once for each of the three.
  for (int i = 0; i < 3; ++i) {
    ZContent content;
    ZContentData& data = content.GetData();
    data.Flags |= ZContentData::HasCustom;
    data.CustomPaint = &RecordInversion;
    s->AddItem(content);
  }
  s->InitializeControl();
  s->Select(1, 0);
  gPainting = s;
  for (const uint8 flags : {uint8(0), uint8(ZSelector::InvertSelected)}) {
    s->SelectorFlags = flags;
    gInvertedSeen.clear();
    PaintWhole();
    const bool invert = flags != 0;
    EXPECT_EQ(gInvertedSeen, (std::vector<bool>{false, invert, false}));
    // PaintInverted is set only while the selected item paints and is cleared afterwards.
    EXPECT_FALSE(s->PaintInverted);
  }
  gPainting = nullptr;
}

}  // namespace
}  // namespace ZSelectorTests
