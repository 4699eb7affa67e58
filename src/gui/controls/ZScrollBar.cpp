// The scroll bar: range, clamping, the locator, mouse, wheel, keys,
// definitions and state; the plain style's scroll-bar answers.
#include "gui/controls/ZScrollBar.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "data/ZXmlItem.h"

namespace {

// Saturates a 64-bit result to the int range, so a sum such as Maximum - PageSize + 1 that leaves
// int is stored as INT_MIN or INT_MAX in an int32 field instead of wrapping.
int ZScrollBarNarrow(long long v) {
  return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

}  // namespace

// The limits, page and step are taken as given, unlike SetAll, which holds the page to the range;
// only the position is clamped.
ZScrollBar::ZScrollBar(ZControl& parent, const ZStringT<60>& id, ZOrientation::Enum orientation, int minimum,
                       int maximum, int position, int page, int step)
    : ZControl(parent, id), PageSize(page), Minimum(minimum), Maximum(maximum), Step(step) {
  SetOrientation(orientation == ZOrientation::Horizontal);
  TabStop = false;
  ShowHoverState = true;
  UseParentHelp = true;
  LayoutPlacement = ZAlignment::Center;
  // Clamped last, because Clamp reads Minimum, Maximum and PageSize, which the initialiser list
  // has set by now.
  Position = Clamp(position);
}

void ZScrollBar::SetOrientation(bool horizontal) {
  // The control type is what IsHorizontal reads; the layout ratio lets a horizontal bar stretch in
  // x and a vertical one in y.
  ControlType = horizontal ? ZControlType::HScrollBar : ZControlType::VScrollBar;
  LayoutRatio = horizontal ? ZVector2DT<int>(100, 0) : ZVector2DT<int>(0, 100);
}

int ZScrollBar::Clamp(long long p) const {
  // The lower limit is tested first, so when the page is wider than the range the result is
  // Minimum. Example: Minimum 0, Maximum 100, PageSize 10: 95 gives 95 + 9 = 104 > 100, so 91, the
  // last position whose page still ends at Maximum; -5 gives 0.
  if (p < Minimum) return Minimum;
  if (p + PageSize - 1 > Maximum) return ZScrollBarNarrow(static_cast<long long>(Maximum) - PageSize + 1);
  return ZScrollBarNarrow(p);
}

bool ZScrollBar::MoveTo(long long position, char notify) {
  const int next = Clamp(position);
  // An unchanged position neither repaints nor notifies, so repeated keys at an end raise no
  // OnChange.
  if (next == Position) return false;
  Position = next;
  Invalidate();
  if (notify) ExecuteOnChangeImmediately();
  return true;
}

// In 64 bits: a range from a document may span all of int.
void ZScrollBar::SetAll(int minimum, int maximum, int position, int page, char notify) {
  Minimum = minimum;
  Maximum = maximum;
  // The count of units from minimum to maximum inclusive; it is 0 or less when maximum < minimum,
  // which then forces the page to 1.
  const long long range = static_cast<long long>(maximum) - minimum + 1;
  PageSize = int(std::max<long long>(std::min<long long>(page, range), 1));
  const long long last = static_cast<long long>(maximum) - PageSize + 1;
  // Minimum wins when last falls below it, so the position never lies below minimum. Example:
  // 0..100, page 10, position 200: last is 91, so the position is 91.
  Position = ZScrollBarNarrow(std::max<long long>(std::min<long long>(position, last), minimum));
  // True only when the range is longer than the page; for 0..9 with page 10, 9 >= 10 fails, so the
  // bar is disabled, or hidden with HideWhenFits.
  const bool scrolls = static_cast<long long>(maximum) >= static_cast<long long>(minimum) + PageSize;
  if (Options & HideWhenFits)
    SetVisible(scrolls);
  else
    SetEnabled(scrolls);
  // Repaints even when the position is unchanged, since new limits alone move the locator.
  Invalidate();
  if (notify) ExecuteOnChangeImmediately();
}

void ZScrollBar::SetPosition(int position, char notify) { MoveTo(position, notify); }
void ZScrollBar::PageUp(char notify) { MoveTo(static_cast<long long>(Position) - PageSize, notify); }
void ZScrollBar::PageDown(char notify) { MoveTo(static_cast<long long>(Position) + PageSize, notify); }
void ZScrollBar::ScrollHome(char notify) { MoveTo(Minimum, notify); }
// Maximum is clamped to the start of the last full page, e.g. 91 for 0..100 with page 10.
void ZScrollBar::ScrollEnd(char notify) { MoveTo(Maximum, notify); }

int ZScrollBar::GetLength() const {
  // A collapsed bar measures its collapsed size, so the locator and the hit zones match what is
  // shown.
  const ZVector2DT<int> s = IsCollapsed() ? CollapsedSize : Size;
  return IsHorizontal() ? s.x : s.y;
}

void ZScrollBar::CalculateLocatorPosition(int arrowSize, int minimalLocator) {
  // Maps NaN (the only value unequal to itself) to 0 and holds every other value to 0..1.
  const auto unit = [](double v) { return !(v == v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
  double s = 0, e = 1;
  // With Maximum below Minimum the defaults 0 and 1 make the locator fill the whole track.
  if (static_cast<long long>(Maximum) - Minimum >= 0) {
    const double r = 1.0 / (double(Maximum) - Minimum + 1);
    s = unit((double(Position) - Minimum) * r);
    e = unit((double(Position) + PageSize - Minimum) * r);
  }
  const double a = arrowSize, m = minimalLocator;
  // t is the track length in pixels between the arrows. Example: length 200, arrows 16 give t 167;
  // range 0..100, page 10 at position 0 give s 0 and e 167 x 10 / 101 ≈ 16.53, so LocatorStart 16
  // and LocatorEnd 33.
  const double t = GetLength() - 2 * a - 1;
  s *= t;
  e *= t;
  // A locator shorter than minimalLocator grows equally both ways, then is pushed back inside
  // 0..t, first off the start, then off the end.
  if (e - s + 1 < m) {
    const double d = (m - (e - s + 1)) * 0.5;
    e += d;
    s -= d;
    if (s < 0) {
      e -= s;
      s = 0;
    }
    if (e > t) {
      s = std::max(0.0, s - (e - t));
      e = t;
    }
  }
  // Offsets by the first arrow and rounds to the nearest pixel.
  LocatorStart = ZScrollBarNarrow(static_cast<long long>(std::nearbyint(a + s)));
  LocatorEnd = ZScrollBarNarrow(static_cast<long long>(std::nearbyint(a + e)));
}

int ZScrollBar::DefaultProcessScrollBarMouseEvent(int a, const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  const int length = GetLength();
  // The pointer relative to the bar; c is its coordinate along the bar, held to 0..length-1.
  const ZVector2DT<int> local = event.position - TotalPos;
  const int c = std::clamp(IsHorizontal() ? local.x : local.y, 0, std::max(length - 1, 0));
  const int before = Position;
  if (Dragging) {
    // GrabOffset keeps the pixel distance between the pointer and the locator start, so the
    // locator follows the pointer without jumping.
    if (event.type == Ev::MouseMove && GrabOffset >= 0) {
      // A bar no longer than its arrows has no track to drag along.
      const int track = length - 2 * a;
      if (track > 0) {
        const double units = double(Maximum) - Minimum + 1;
        // Pixels from the track start are scaled to range units and truncated. Example: a 16,
        // length 200 (track 168), range 0..100 (101 units), GrabOffset 5, c 100: (100 - 5 - 16) x
        // 101 / 168 ≈ 47.5, so 47 before clamping.
        const double wanted = std::trunc((double(c) - GrabOffset - a) * units / track) + Minimum;
        // Held to ±4e18 first so the cast to long long cannot overflow on a huge range or a very
        // short track.
        Position = Clamp(static_cast<long long>(std::clamp(wanted, -4e18, 4e18)));
      }
    } else if (event.type == Ev::LeftButtonUp) {
      GrabOffset = -1;
      Dragging = 0;
    } else if (event.type == Ev::LeftButtonDown) {
      // A press during a drag re-grabs at the new point.
      GrabOffset = c - LocatorStart;
    }
  } else if (c < a) {
    if (event.type == Ev::LeftButtonDown) Position = Clamp(static_cast<long long>(Position) - Step);
  } else if (c > length - a) {
    if (event.type == Ev::LeftButtonDown) Position = Clamp(static_cast<long long>(Position) + Step);
  } else if (c >= LocatorStart && c <= LocatorEnd) {
    if (event.type == Ev::LeftButtonDown) {
      GrabOffset = c - LocatorStart;
      Dragging = 1;
    } else if (event.type == Ev::LeftButtonUp) {
      GrabOffset = -1;
      Dragging = 0;
    }
  } else {
    // A press on the track outside the locator pages towards the pointer: back when before
    // LocatorStart, forward otherwise.
    GrabOffset = -1;
    if (event.type == Ev::LeftButtonDown)
      Position = Clamp(static_cast<long long>(Position) + (c < LocatorStart ? -PageSize : PageSize));
  }
  // Any change from a drag, an arrow or the track repaints and runs OnChange at once; the style
  // gets 1 in every case.
  if (Position != before) {
    Invalidate();
    ExecuteOnChangeImmediately();
  }
  return 1;
}

int ZScrollBar::DefaultGetScrollBarCursor(int a, const ZVector2DT<int>& pos, ZCursor**) {
  // Move while dragging or over the locator, Link over the arrows, Arrow on the track; pos is not
  // clamped here, unlike on the mouse path.
  if (Dragging) return ZStdCursor::Move;
  const int c = IsHorizontal() ? pos.x : pos.y;
  if (c < a || c > GetLength() - a) return ZStdCursor::Link;
  if (c >= LocatorStart && c <= LocatorEnd) return ZStdCursor::Move;
  return ZStdCursor::Arrow;
}

int ZScrollBar::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  ZStyle* style = GetWindowStyle();
  // Without a window style the base class's cursor is used.
  return style ? style->GetScrollBarCursor(*this, pos, cursor) : ZControl::GetCursor(pos, cursor);
}

int ZScrollBar::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  switch (event.type) {
    case Ev::MouseMove:
      // Moves without a pressed button go to the base class; with one they continue a drag.
      if (!LeftPressed && !MiddlePressed && !RightPressed) break;
      [[fallthrough]];
    case Ev::LeftButtonDown:
    case Ev::LeftButtonUp:
      // Without a style the event is still consumed and the bar does not move.
      if (ZStyle* style = GetWindowStyle()) style->ProcessScrollBarMouseEvent(*this, event);
      return 1;
    case Ev::MouseWheel: {
      const int d = event.wheelDelta;
      // A delta of 120 or more in size counts as delta / 120 notches, fractions included; smaller
      // non-zero deltas count as one notch in their sign. Example: Step 3, delta 240 moves 6
      // units; delta 30 moves 3.
      const double notches = std::abs(d) > 119 ? d / 120.0 : (d > 0 ? 1 : d < 0 ? -1 : 0);
      const long long x = static_cast<long long>(std::nearbyint(notches * Step));
      // A vertical bar subtracts, so a positive delta moves it towards Minimum; a horizontal one
      // adds.
      MoveTo(IsHorizontal() ? static_cast<long long>(Position) + x : static_cast<long long>(Position) - x, 1);
      return 1;
    }
    case Ev::KeyDown:
      switch (event.key) {
        case Ev::KeyHome: ScrollHome(1); return 1;
        case Ev::KeyEnd: ScrollEnd(1); return 1;
        case Ev::KeyPageUp: PageUp(1); return 1;
        case Ev::KeyPageDown: PageDown(1); return 1;
        case Ev::KeyArrowLeft:
        // Left and Down add a Step; Right and Up take one off.
        case Ev::KeyArrowDown: MoveTo(static_cast<long long>(Position) + Step, 1); return 1;
        case Ev::KeyArrowRight:
        case Ev::KeyArrowUp: MoveTo(static_cast<long long>(Position) - Step, 1); return 1;
        default: break;
      }
      break;
    // Releases of the handled keys are consumed so the base class does not act on them alone.
    case Ev::KeyUp:
      switch (event.key) {
        case Ev::KeyHome:
        case Ev::KeyEnd:
        case Ev::KeyPageUp:
        case Ev::KeyPageDown:
        case Ev::KeyArrowLeft:
        case Ev::KeyArrowRight:
        case Ev::KeyArrowUp:
        case Ev::KeyArrowDown: return 1;
        default: break;
      }
      break;
    default: break;
  }
  return ZControl::Event(event);
}

void ZScrollBar::LoadDefinition(ZXmlItem& item) {
  ZControl::LoadDefinition(item);
  // Vertical unless a "vertical" attribute is present and zero.
  const bool vertical = !item.HasAttribute("vertical") || item.GetAttribute().GetInt8() != 0;
  SetOrientation(!vertical);
  // Read as stored, without clamping or notification; only the attributes present replace the
  // current values.
  if (item.HasAttribute("mmin")) Minimum = item.GetAttribute().GetInt32();
  if (item.HasAttribute("mmax")) Maximum = item.GetAttribute().GetInt32();
  if (item.HasAttribute("pagesize")) PageSize = item.GetAttribute().GetInt32();
  if (item.HasAttribute("increase")) Step = item.GetAttribute().GetInt32();
  if (item.HasAttribute("position")) Position = item.GetAttribute().GetInt32();
}

bool ZScrollBar::SaveState(ZXmlItem& item) {
  ZControl::SaveState(item);
  item.SetAttribute("mmin", ZVariant(int32(Minimum)));
  item.SetAttribute("mmax", ZVariant(int32(Maximum)));
  // The state stores the position under "pos", which LoadState reads; definitions use "position".
  item.SetAttribute("pos", ZVariant(int32(Position)));
  item.SetAttribute("pagesize", ZVariant(int32(PageSize)));
  return true;
}

void ZScrollBar::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  // Starts from the current values so an absent attribute keeps its value; SetAll then holds the
  // page and position to the range without notifying.
  int32 minimum = Minimum, maximum = Maximum, position = Position, page = PageSize;
  if (item.HasAttribute("mmin")) minimum = item.GetAttribute().GetInt32();
  if (item.HasAttribute("mmax")) maximum = item.GetAttribute().GetInt32();
  if (item.HasAttribute("pos")) position = item.GetAttribute().GetInt32();
  if (item.HasAttribute("pagesize")) page = item.GetAttribute().GetInt32();
  SetAll(minimum, maximum, position, page, 0);
}

// --- The plain style's answers

int ZStyle::GetScrollBarArrowSize(ZScrollBar& bar) {
  // The arrow length is the bar's thickness, so each arrow is square.
  const ZVector2DT<int> s = bar.IsCollapsed() ? bar.CollapsedSize : bar.Size;
  return bar.IsHorizontal() ? s.y : s.x;
}

int ZStyle::ProcessScrollBarMouseEvent(ZScrollBar& bar, const ZSystemEventParams& event) {
  const int a = GetScrollBarArrowSize(bar);
  // The locator is recomputed before each hit test so it reflects the current size and range; its
  // least length is the arrow length.
  bar.CalculateLocatorPosition(a, a);
  return bar.DefaultProcessScrollBarMouseEvent(a, event);
}

int ZStyle::GetScrollBarCursor(ZScrollBar& bar, const ZVector2DT<int>& pos, ZCursor** cursor) {
  const int a = GetScrollBarArrowSize(bar);
  // Prepared as for mouse events, so the cursor zones match the zones a press acts on.
  bar.CalculateLocatorPosition(a, a);
  return bar.DefaultGetScrollBarCursor(a, pos, cursor);
}
