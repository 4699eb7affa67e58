/*
 * Tests ZScrollBar: how SetAll and LoadState hold page and position to the range, position changes
 * and their notifications, wheel and key scrolling, locator geometry, mouse handling of arrows,
 * track and dragged locator, definition and state XML, and that input states repaint only the bar.
 * Each bar is placed in the fixture's window with its OnChange hooked to a counter, so tests can
 * check that calls with a last argument of 1 notify only when the position changes and calls with
 * 0 never do.
 */
#include "gui/controls/ZScrollBar.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "support/ZControlPixelsTest.h"

namespace ZScrollBarTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;

// Counts OnChange notifications across a test.
struct Changes : ZEventTarget {
  int Count = 0;
  void OnChange(ZOnNotifyParams&) { ++Count; }
};

class ScrollBars : public ZControlPixelsTest {
protected:
  Changes Heard;
  // A vertical bar 10 wide and 100 long at (100, 0): arrows of 10 pixels.
  ZScrollBar* NewBar(int minimum = 0, int maximum = 99, int position = 0, int page = 10, int step = 1,
                     ZOrientation::Enum orientation = ZOrientation::Vertical) {
    // Vertical bars are 10 by 100 at (100, 0); horizontal ones are 100 by 10 at (0, 50).
    auto* bar = new ZScrollBar(Window, ZStringT<60>("S"), orientation, minimum, maximum, position, page, step);
    Place(bar, orientation == ZOrientation::Vertical ? R(100, 0, 109, 99) : R(0, 50, 99, 59));
    bar->OnChange.Add(&Heard, &Changes::OnChange);
    return bar;
  }
  // A point c pixels along the bar.
  static V Along(const ZScrollBar& bar, int c) {
    // One pixel in across the bar, so a point hits the bar for any c along it.
    return bar.IsHorizontal() ? V(bar.TotalPos.x + c, bar.TotalPos.y + 1) : V(bar.TotalPos.x + 1, bar.TotalPos.y + c);
  }
  static Ev Wheel(int delta) {
    Ev e = Event(Ev::MouseWheel);
    e.wheelDelta = delta;
    return e;
  }
};

TEST_F(ScrollBars, SetAllHoldsPageAndPositionToTheRange) {
  ZScrollBar* bar = NewBar();
  const struct {
    int Min, Max, Pos, Page;
    int WantPos, WantPage;
    bool Enabled;
  } cases[] = {
      {0, 9, 5, 20, 0, 10, false},  {0, 99, 95, 10, 90, 10, true},   {0, 99, -5, 10, 0, 10, true},
      {0, 99, 5, 0, 5, 1, true},    {0, 99, 5, -7, 5, 1, true},      {10, 5, 3, 4, 10, 1, false},
      // Ranges that overflow 32 bits stay sound.
      {INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX - (INT_MAX - 1), INT_MAX, true},
      {INT_MIN, INT_MAX, 0, 10, 0, 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Min << " " << c.Max << " " << c.Pos << " " << c.Page);
    bar->SetAll(c.Min, c.Max, c.Pos, c.Page, 0);
    EXPECT_EQ(bar->PageSize, c.WantPage);
    EXPECT_EQ(bar->Position, c.WantPos);
    EXPECT_EQ(bar->Enabled, c.Enabled);
  }
  // SetAll with a last argument of 0 never notified.
  EXPECT_EQ(Heard.Count, 0);
  bar->Options = ZScrollBar::HideWhenFits;
  bar->Enabled = true;
  // A page covering the whole range hides the bar under HideWhenFits; the notifying call counts
  // once.
  bar->SetAll(0, 9, 0, 20, 1);
  EXPECT_FALSE(bar->Visible);
  EXPECT_EQ(Heard.Count, 1);
  bar->SetAll(0, 99, 0, 20, 0);
  EXPECT_TRUE(bar->Visible);
}

TEST_F(ScrollBars, PositionChangesClampAndNotifyOnlyOnChange) {
  ZScrollBar* bar = NewBar(0, 99, 150, 10);
  // 150 is held to 99 - 10 + 1 = 90.
  EXPECT_EQ(bar->Position, 90);  // the constructor clamps
  bar->SetPosition(90, 1);
  EXPECT_EQ(Heard.Count, 0);
  bar->PageUp(1);
  EXPECT_EQ(bar->Position, 80);
  bar->ScrollHome(1);
  EXPECT_EQ(bar->Position, 0);
  bar->PageUp(1);
  bar->ScrollEnd(0);
  EXPECT_EQ(bar->Position, 90);
  bar->PageDown(1);
  // Two notifications: 90 to 80 and 80 to 0; PageUp at 0 and PageDown at 90 change nothing, and
  // ScrollEnd(0) is silent.
  EXPECT_EQ(Heard.Count, 2);
}

TEST_F(ScrollBars, TheWheelStepsByNotchesAndKeysByStepOrPage) {
  for (ZOrientation::Enum o : {ZOrientation::Vertical, ZOrientation::Horizontal}) {
    SCOPED_TRACE(int(o));
    ZScrollBar* bar = NewBar(0, 999, 500, 10, 4, o);
    const int sign = o == ZOrientation::Horizontal ? 1 : -1;
    const struct {
      int Delta, Moved;
    } cases[] = {{60, 4}, {120, 4}, {240, 8}, {180, 6}, {-60, -4}, {-240, -8}, {30, 4}};
    for (const auto& c : cases) {
      const int before = bar->Position;
      EXPECT_EQ(bar->Event(Wheel(c.Delta)), 1);
      EXPECT_EQ(bar->Position - before, sign * c.Moved) << c.Delta;
    }
    const struct {
      int Key, Moved;
    } keys[] = {{Ev::KeyArrowLeft, 4}, {Ev::KeyArrowDown, 4}, {Ev::KeyArrowRight, -4},
                {Ev::KeyArrowUp, -4},  {Ev::KeyPageDown, 10}, {Ev::KeyPageUp, -10}};
    for (const auto& k : keys) {
      const int before = bar->Position;
      EXPECT_EQ(bar->Event(Event(Ev::KeyDown, V(), 0, k.Key)), 1);
      EXPECT_EQ(bar->Position - before, k.Moved) << k.Key;
      EXPECT_EQ(bar->Event(Event(Ev::KeyUp, V(), 0, k.Key)), 1);
    }
    bar->Event(Event(Ev::KeyDown, V(), 0, Ev::KeyEnd));
    // The last position, 999 - 10 + 1 = 990.
    EXPECT_EQ(bar->Position, 990);
    bar->Event(Event(Ev::KeyDown, V(), 0, Ev::KeyHome));
    EXPECT_EQ(bar->Position, 0);
    // Each orientation places its own bar.
    delete bar;
  }
}

TEST_F(ScrollBars, TheLocatorCoversThePageAndKeepsItsLeastLength) {
  ZScrollBar* bar = NewBar(0, 99, 0, 10);
  // Track T = 100 - 20 - 1 = 79 pixels.
  bar->CalculateLocatorPosition(10, 0);
  // With 10-pixel arrows the locator starts at 10; a page of 10 over 100 values covers 7.9 of the
  // 79 track pixels.
  EXPECT_EQ(V(bar->LocatorStart, bar->LocatorEnd), V(10, 18));  // 7.9 rounds to 8
  bar->SetPosition(90, 0);
  bar->CalculateLocatorPosition(10, 0);
  EXPECT_EQ(V(bar->LocatorStart, bar->LocatorEnd), V(81, 89));
  // Too short: grown on both sides, pushed back in at the ends.
  bar->SetAll(0, 999, 500, 1, 0);
  // The last argument is the least locator length, here 20 pixels.
  bar->CalculateLocatorPosition(10, 20);
  EXPECT_EQ(bar->LocatorEnd - bar->LocatorStart, 19);  // 20 pixels, both ends counted
  bar->SetPosition(0, 0);
  bar->CalculateLocatorPosition(10, 20);
  EXPECT_EQ(V(bar->LocatorStart, bar->LocatorEnd), V(10, 29));
  bar->ScrollEnd(0);
  bar->CalculateLocatorPosition(10, 20);
  // At the end the grown locator is pushed back in to end at 89, the track's last pixel.
  EXPECT_EQ(V(bar->LocatorStart, bar->LocatorEnd), V(70, 89));
  // Maximum below minimum: the whole track.
  bar->Minimum = 5;
  bar->Maximum = 0;
  bar->CalculateLocatorPosition(10, 0);
  EXPECT_EQ(V(bar->LocatorStart, bar->LocatorEnd), V(10, 89));
}

TEST_F(ScrollBars, ArrowsTrackAndLocatorTakeTheMouse) {
  // Step 3 from position 50, page 10.
  ZScrollBar* bar = NewBar(0, 99, 50, 10, 3);
  const auto press = [&](int c) {
    // LeftPressed is set by hand, as the events alone do not set it here.
    bar->LeftPressed = true;
    bar->Event(Event(Ev::LeftButtonDown, Along(*bar, c)));
  };
  const auto release = [&](int c) {
    bar->Event(Event(Ev::LeftButtonUp, Along(*bar, c)));
    bar->LeftPressed = false;
  };
  press(5);  // first arrow
  release(5);
  // The first arrow steps back 3, the second on 3.
  EXPECT_EQ(bar->Position, 47);
  press(95);  // second arrow
  release(95);
  EXPECT_EQ(bar->Position, 50);
  press(90);  // c = L - a: track, after the locator: a page on
  release(90);
  EXPECT_EQ(bar->Position, 60);
  press(20);  // track before the locator: a page back
  release(20);
  EXPECT_EQ(bar->Position, 50);
  EXPECT_EQ(Heard.Count, 4);
  EXPECT_EQ(bar->GetCursor(V(1, 5), nullptr), ZStdCursor::Link);
  EXPECT_EQ(bar->GetCursor(V(1, 20), nullptr), ZStdCursor::Arrow);
  // Grab the locator (49..58 for position 50: grown to the arrow's length)
  // and drag it.
  EXPECT_EQ(bar->GetCursor(V(1, 52), nullptr), ZStdCursor::Move);
  press(52);
  EXPECT_EQ(bar->Dragging, 1);
  // The grab offset is the press point less the locator's start, 52 - 49.
  EXPECT_EQ(bar->GrabOffset, 3);
  EXPECT_EQ(bar->GetCursor(V(1, 20), nullptr), ZStdCursor::Move);
  bar->Event(Event(Ev::MouseMove, Along(*bar, 72)));
  // Worked: (72 - 3 - 10) * 100 / 80 = 73.75, truncated to 73.
  EXPECT_EQ(bar->Position, 73);  // (72 - 3 - 10) * 100 / 80, truncated
  bar->Event(Event(Ev::MouseMove, Along(*bar, 500)));
  // Far past the end the position is held at 90.
  EXPECT_EQ(bar->Position, 90);
  release(500);
  EXPECT_EQ(bar->Dragging, 0);
  // Releasing ends the drag and resets the grab offset to -1.
  EXPECT_EQ(bar->GrabOffset, -1);
  // Moves without a held button are not the bar's.
  bar->Event(Event(Ev::MouseMove, Along(*bar, 20)));
  EXPECT_EQ(bar->Position, 90);
}

TEST_F(ScrollBars, DraggingOverTheWholeTrackSpansTheRange) {
  // Range 10..109 with a page of 10: the last position is 109 - 10 + 1 = 100.
  ZScrollBar* bar = NewBar(10, 109, 10, 10);
  bar->LeftPressed = true;
  bar->Event(Event(Ev::LeftButtonDown, Along(*bar, 10)));
  ASSERT_EQ(bar->Dragging, 1);
  std::vector<int> seen;
  // Moves at 0, 11, ..., 99 cover the whole bar, so the positions must run from the first to the
  // last, never falling.
  for (int c = 0; c <= 99; c += 11) {
    bar->Event(Event(Ev::MouseMove, Along(*bar, c)));
    seen.push_back(bar->Position);
  }
  EXPECT_EQ(seen.front(), 10);
  EXPECT_EQ(seen.back(), 100);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
}

TEST_F(ScrollBars, ABarNoLongerThanItsArrowsIgnoresDragMoves) {
  ZScrollBar* bar = NewBar(0, 99, 40, 10);
  bar->Dragging = 1;
  bar->GrabOffset = 0;
  // Lengths of 20 pixels and less leave no track beyond the two 10-pixel arrows; the move is
  // reported handled yet the position stays.
  for (int length : {20, 15, 0}) {
    bar->Size.y = length;
    EXPECT_EQ(bar->DefaultProcessScrollBarMouseEvent(10, Event(Ev::MouseMove, Along(*bar, 12))), 1);
    EXPECT_EQ(bar->Position, 40) << length;
  }
}

TEST_F(ScrollBars, DefinitionsAndStateRoundTrip) {
  ZScrollBar* bar = NewBar();
  ZXmlItem item;
  // vertical=0 makes a horizontal bar; a position of 900 is kept as read, without clamping to the
  // range.
  ZSetTextAttributes(item, {{"vertical", "0"}, {"mmin", "5"}, {"mmax", "500"}, {"pagesize", "50"},
                            {"increase", "7"}, {"position", "900"}});
  bar->LoadDefinition(item);
  EXPECT_EQ(bar->ControlType, ZControlType::HScrollBar);
  EXPECT_EQ(bar->LayoutRatio, V(100, 0));
  EXPECT_EQ(bar->Minimum, 5);
  EXPECT_EQ(bar->Maximum, 500);
  EXPECT_EQ(bar->PageSize, 50);
  EXPECT_EQ(bar->Step, 7);
  EXPECT_EQ(bar->Position, 900);  // as read
  ZXmlItem vertical;
  // An item without attributes gives a vertical bar.
  bar->LoadDefinition(vertical);
  EXPECT_EQ(bar->ControlType, ZControlType::VScrollBar);
  EXPECT_EQ(bar->LayoutRatio, V(0, 100));

  bar->SetAll(0, 200, 60, 20, 0);
  ZXmlItem state;
  EXPECT_TRUE(bar->SaveState(state));
  bar->SetAll(0, 10, 0, 1, 0);
  bar->LoadState(state);
  EXPECT_EQ(V(bar->Minimum, bar->Maximum), V(0, 200));
  EXPECT_EQ(V(bar->Position, bar->PageSize), V(60, 20));
  // Damaged saved values are held as SetAll holds them.
  ZXmlItem damaged;
  damaged.SetAttribute("mmin", ZVariant(int32(INT_MIN)));
  damaged.SetAttribute("mmax", ZVariant(int32(INT_MAX)));
  damaged.SetAttribute("pos", ZVariant(int32(INT_MAX)));
  damaged.SetAttribute("pagesize", ZVariant(int32(-3)));
  // The page of -3 becomes 1; the span exceeds INT_MAX, so the last position is INT_MAX - 1 + 1
  // and INT_MAX stands; no notification follows.
  bar->LoadState(damaged);
  EXPECT_EQ(bar->PageSize, 1);
  EXPECT_EQ(bar->Position, INT_MAX);
  EXPECT_EQ(Heard.Count, 0);
}

TEST_F(ScrollBars, EveryStateChangesPixelsOnlyInsideTheBar) {
  ZScrollBar* bar = NewBar();
  for (const StateCase& state : InputStates())
    ExpectStateChangesOnlyInside(*bar, state, [&] {
      bar->MouseInside = bar->LeftPressed = false;
      bar->Enabled = true;
      Window.FocusedControl = nullptr;
    });
  EXPECT_EQ(bar->TabStop, false);
  EXPECT_TRUE(bar->UseParentHelp);
  EXPECT_EQ(bar->LayoutPlacement, ZAlignment::Center);
}

}  // namespace
}  // namespace ZScrollBarTests
