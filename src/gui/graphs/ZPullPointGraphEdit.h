/*
 * Turns pointer events into edits of the points in List. A press tests the points first, then the
 * width bars, then the height bars, and keeps what it hit in the Contact of that pointer device.
 * Later moves apply the distance from LastPos to that target and to the other selected points.
 * Changes to position, width, height and Enabled are made inside Lock, and their reports go out
 * after it is released. Depending on Options a change is reported at once or marked in the Contact
 * until the left button goes up. The hit tests depend on PointRadius, which Paint sets.
 */
#pragma once
// The editing side of ZPullPointGraph: hit tests, the gestures of Event,
// change reports and cursors. Included by the source that instantiates a
// graph (see ZPullPointGraph.h for threads and errors).
#include <cmath>
#include <cstdlib>

#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/graphs/ZPullPointGraph.h"
#include "gui/style/ZStyle.h"

namespace ZPullPointGraphDetail {
constexpr int Ctrl = ZSystemEventParams::ModifierCommand;
constexpr int Alt = ZSystemEventParams::ModifierOption;
constexpr int Shift = ZSystemEventParams::ModifierShift;
// The width drag's steps per pixel: fine with Ctrl.
constexpr double FineStep = 0.0005;
// At 0.005 a drag covers the full range of 0 to 1 in 200 pixels, while FineStep needs 2000.
// FineStep also serves the Ctrl drag of positions, there as a share of the axis range.
constexpr double CoarseStep = 0.005;
// What a point reset by a right click or a double click gets.
constexpr double DefaultWidth = 0.8746168546108438;

// Owner values map to any pixel: NaN and far-off positions are held to the
// int range before the conversion.
inline int Truncated(double v) {
  // Only NaN differs from itself. It has to be caught here, since fmin and fmax return their other
  // argument and would put the point at a limit.
  if (!(v == v)) return 0;
  // The conversion cuts towards zero: 10.9 gives 10 and -0.9 gives 0. The bound of 2e9 lies just
  // inside a 32-bit int.
  return int(std::fmax(-2e9, std::fmin(2e9, v)));
}
inline int Rounded(double v) {
  if (!(v == v)) return 0;
  // Halves go up, below zero as well: 2.5 gives 3 and -2.5 gives -2.
  return int(std::floor(std::fmax(-2e9, std::fmin(2e9, v)) + 0.5));
}
inline double Limited(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }
inline double Limited01(double v) { return Limited(v, 0.0, 1.0); }
}  // namespace ZPullPointGraphDetail

// Converts a standard size through the window's style. Without a style n comes back unchanged, so
// callers need no check.
template <class L>
int ZPullPointGraph<L>::Scaled(ZGraphEditor& editor, int n) {
  ZStyle* style = editor.GetWindowStyle();
  return style ? style->ConvertStandardX(n) : n;
}

// The hit tests use this position while Paint draws at PixelRounded, so the two can lie a pixel
// apart: 10.6 gives 10 here and 11 there.
template <class L>
ZVector2DT<int> ZPullPointGraph<L>::PixelTruncated(const Point& point) const {
  return ZVector2DT<int>(ZPullPointGraphDetail::Truncated(this->XToPixel(point.X)),
                         ZPullPointGraphDetail::Truncated(this->YToPixel(point.Y)));
}

template <class L>
ZVector2DT<int> ZPullPointGraph<L>::PixelRounded(const Point& point) const {
  return ZVector2DT<int>(ZPullPointGraphDetail::Rounded(this->XToPixel(point.X)),
                         ZPullPointGraphDetail::Rounded(this->YToPixel(point.Y)));
}

// Returns the first enabled point near the position, or else the last disabled one, or -1. An
// enabled point thus stays reachable when a disabled one lies over it. Among enabled points the
// lowest index wins, which agrees with Paint, where lower indexes are drawn later and so on top.
template <class L>
int ZPullPointGraph<L>::PointAtPos(ZGraphEditor&, int x, int y) {
  // The hit area is a square half as large again as the point: a radius of 7 gives 10 pixels to
  // each side.
  const int tolerance = (3 * PointRadius) / 2;
  int disabled = -1;
  for (int i = 0; i < this->List.GetCount(); ++i) {
    const Point& point = this->List[i];
    const ZVector2DT<int> at = PixelTruncated(point);
    // Positions can be as far off as 2e9, so the difference is taken in 64 bits; in int it could
    // overflow.
    if (std::llabs(int64(at.x) - x) > tolerance || std::llabs(int64(at.y) - y) > tolerance) continue;
    if (point.Enabled) return i;
    disabled = i;
  }
  return disabled;
}

// Finds the first enabled point whose width bar is under the position, testing the full length of
// a long bar to both sides and not just the part drawn for the current q. With a valid contact it
// also stores the side on which the bar was taken, which Move needs for the sign of the drag. Pass
// -1 as contact for a plain query that leaves a running gesture alone.
template <class L>
int ZPullPointGraph<L>::PointWidthAtPos(ZGraphEditor& editor, int contact, int x, int y, char setSide) {
  const int l = LongBar(editor);
  for (int i = 0; i < this->List.GetCount(); ++i) {
    const Point& point = this->List[i];
    if (!point.Enabled || !point.HasWidth()) continue;
    const ZVector2DT<int> at = PixelTruncated(point);
    if (std::llabs(int64(at.y) - y) > PointRadius || std::llabs(int64(at.x) - x) > l) continue;
    // Side is true when the pointer is left of the point. A one-sided bar sets it wherever it is
    // taken, and Move counts on that.
    if (contact >= 0 && contact < ContactCount)
      Contacts[contact].Side = !setSide || (Options & WidthOneSided) || at.x > x;
    return i;
  }
  return -1;
}

// The vertical counterpart of PointWidthAtPos, with the same use of contact. HeightAbove and
// HeightBelow decide which halves can be hit, so with neither of them set nothing is found.
template <class L>
int ZPullPointGraph<L>::PointHeightAtPos(ZGraphEditor& editor, int contact, int x, int y, char setSide) {
  if (!(Options & HeightHandles)) return -1;
  const int l = LongBar(editor);
  for (int i = 0; i < this->List.GetCount(); ++i) {
    const Point& point = this->List[i];
    if (!point.Enabled || !point.HasHeight()) continue;
    const ZVector2DT<int> at = PixelTruncated(point);
    if (std::llabs(int64(at.x) - x) > PointRadius) continue;
    const int64 below = int64(at.y) - y;  // the point lies below the pointer
    // Pixel y grows downwards, so a positive difference means that the pointer is above the point.
    // At a difference of 0 either half matches.
    const bool above = (Options & HeightAbove) && below >= 0 && below <= l;
    const bool under = (Options & HeightBelow) && below <= 0 && -below <= l;
    if (!above && !under) continue;
    if (contact >= 0 && contact < ContactCount)
      Contacts[contact].Side = !setSide || (Options & HeightOneSided) || below > 0;
    return i;
  }
  return -1;
}

template <class L>
void ZPullPointGraph<L>::Send(ZEvent<ZOnItemParams<int>, ZHandlerNoAdditionals>& event, ZGraphEditor* editor,
                              int index) {
  event.ExecuteImmediately(ZOnItemParams<int>(index, editor, reinterpret_cast<intptr_t>(this)));
}

// Routes one change. With NotifyAtOnce it is sent here and leaves no mark, so LeftUp does not
// repeat it for that reason; otherwise only the bit is set, and many moves of one drag end in a
// single report.
template <class L>
void ZPullPointGraph<L>::SetChanged(Contact& contact, char now, int index) {
  if (Options & NotifyAtOnce) {
    if (now) Send(OnPointChange, this->Editor, index);
    return;
  }
  if (index >= 0 && index < ChangedMaskBits) contact.Mark(index);
}

// Reports the leading point first and then the other selected ones. Call it after the Lock guard
// has ended, because with NotifyAtOnce the handlers run inside this call.
template <class L>
void ZPullPointGraph<L>::ReportGroup(Contact& contact, int index, int selected) {
  SetChanged(contact, 1, index);
  if (selected < 2) return;
  for (int j = 0; j < this->List.GetCount(); ++j)
    if (j != index && this->List[j].Selected) SetChanged(contact, 1, j);
}

// Asks for the pointer to go back to LastPos and takes the position returned as the new LastPos,
// so the next move is measured from where the pointer really is. Without a movement there is
// nothing to put back.
template <class L>
void ZPullPointGraph<L>::HoldPointer(ZGraphEditor& editor, const ZSystemEventParams& params, Contact& contact,
                                     ZVector2DT<int> p) {
  if (p == contact.LastPos) return;
  contact.LastPos = editor.SetCursorPos(contact.LastPos, p, char(params.pointerDevice > 0));
}

// Entry point for all input; the result is 1 when the graph made use of the event. The selection
// is counted once, before the gesture changes anything, and the handlers take that count as the
// group size: from 2 on, the other selected points follow.
template <class L>
int ZPullPointGraph<L>::Event(ZGraphEditor& editor, const ZSystemEventParams& params) {
  if (params.type > ZSystemEventParams::FocusLost || params.type < 0) return 0;
  if (params.type == ZSystemEventParams::FocusLost) {
    // Losing the focus ends the gestures of every pointer, so this comes before the check of the
    // device number.
    for (Contact& c : Contacts) c.Reset();
    return 0;
  }
  if (params.pointerDevice < 0 || params.pointerDevice >= ContactCount) return 0;
  Contact& contact = Contacts[params.pointerDevice];
  const ZVector2DT<int> p = params.position - editor.TotalPos;
  int selected = 0;
  for (int i = 0; i < this->List.GetCount(); ++i) selected += this->List[i].Selected ? 1 : 0;
  const ZRectT<int>& client = editor.ClientRect;
  // Both edges are included. Only presses, double clicks, the wheel and the right release ask for
  // this; left releases and moves do not, so a drag goes on outside the client area.
  const bool inside = client.left <= p.x && p.x <= client.right && client.top <= p.y && p.y <= client.bottom;
  switch (params.type) {
    case ZSystemEventParams::LeftButtonDown:
      contact.Reset();
      if (!inside) return 0;
      return LeftDown(editor, params, contact, p);
    case ZSystemEventParams::RightButtonDown:
      contact.Reset();
      // The target of the press is kept for RightUp, which acts only when the release finds the
      // same index. Clearing it first keeps a press outside from leaving an old target behind.
      RightPressIndex = -1;
      if (!inside) return 0;
      RightPressIndex = PointAtPos(editor, p.x, p.y);
      if (RightPressIndex < 0) RightPressIndex = PointWidthAtPos(editor, params.pointerDevice, p.x, p.y, 1);
      if (RightPressIndex < 0) RightPressIndex = PointHeightAtPos(editor, params.pointerDevice, p.x, p.y, 1);
      return RightPressIndex >= 0 ? 1 : 0;
    case ZSystemEventParams::LeftButtonUp: return LeftUp(editor, contact);
    case ZSystemEventParams::RightButtonUp:
      if (!inside || RightPressIndex < 0) return 0;
      return RightUp(editor, p, selected);
    case ZSystemEventParams::LeftDoubleClick:
      contact.Reset();
      if (!inside) return 0;
      return DoubleClick(editor, contact, p, selected);
    case ZSystemEventParams::MouseMove: return Move(editor, params, contact, p, selected);
    case ZSystemEventParams::MouseWheel:
      if ((params.flags & ZPullPointGraphDetail::Alt) || !inside || this->List.GetCount() == 0) return 0;
      return Wheel(editor, params, contact, p, selected);
    default: return 0;
  }
}

// Starts a gesture by filling one of Point, WidthPoint, HeightPoint or RubberBand in a contact
// that Event has just reset. A point is tested before the bars because their hit areas cover its
// centre as well.
template <class L>
int ZPullPointGraph<L>::LeftDown(ZGraphEditor& editor, const ZSystemEventParams& params, Contact& contact,
                                 ZVector2DT<int> p) {
  using namespace ZPullPointGraphDetail;
  contact.LastPos = p;
  ZSystemEventParams copy = params;
  const int index = PointAtPos(editor, p.x, p.y);
  if (index >= 0) {
    contact.Point = index;
    SetActive(index);
    Point& point = this->List[index];
    const bool was = point.Selected;
    // Shift toggles this point alone. A plain press on an unselected point makes it the whole
    // selection, but on a selected one it changes nothing, so that a group can be picked up and
    // dragged.
    if (params.flags & Shift) {
      point.Selected = !point.Selected;
    } else if (!point.Selected) {
      Deselect();
      point.Selected = true;
    }
    OnPointClick.Execute(ZEventProcessor::Global, ZOnItemParams<int>(index, &editor, reinterpret_cast<intptr_t>(this)));
    Send(OnPointChange, &editor, index);
    OnPointMouseDown.ExecuteImmediately(ZOnSystemEventParams(&editor, &copy, index));
    if (!was && point.Selected) Send(OnPointSelect, &editor, index);
    editor.Invalidate();
    return 1;
  }
  // Shared by both kinds of bar; slot says which drag Move will run. Shift has no effect here: an
  // unselected point becomes the only selection.
  const auto handle = [&](int found, int32& slot, ZEvent<ZOnSystemEventParams, ZHandlerNoAdditionals>& event) {
    slot = found;
    SetActive(found);
    if (!this->List[found].Selected) {
      Deselect();
      this->List[found].Selected = true;
      editor.Invalidate();
    }
    event.ExecuteImmediately(ZOnSystemEventParams(&editor, &copy, found));
    return 1;
  };
  const int width = PointWidthAtPos(editor, params.pointerDevice, p.x, p.y, 1);
  if (width >= 0) return handle(width, contact.WidthPoint, OnWidthMouseDown);
  const int height = PointHeightAtPos(editor, params.pointerDevice, p.x, p.y, 1);
  if (height >= 0) return handle(height, contact.HeightPoint, OnHeightMouseDown);
  Deselect();
  // A band can select enabled points only, so it does not start when there are none. Its corners
  // are kept in graph units, not pixels.
  if ((Options & RubberBand) && !(params.flags & (Ctrl | Alt | Shift))) {
    bool any = false;
    for (int i = 0; i < this->List.GetCount(); ++i) any = any || this->List[i].Enabled;
    contact.RubberBand = any;
    RubberBandStart = RubberBandEnd = ToGraph(p);
  }
  editor.Invalidate();
  return 0;
}

// Ends the gesture and sends the reports saved up in the contact. The active point is reported
// even without a mark, so a press and release without movement still gives an OnPointChange. The
// contact is reset last because the loop reads its marks.
template <class L>
int ZPullPointGraph<L>::LeftUp(ZGraphEditor& editor, Contact& contact) {
  int result = 0;
  if (contact.Drags()) {
    editor.Invalidate();
    result = 1;
  }
  // The owner's variables are cleared before the reports go out: a handler
  // that rebuilds from them then sees the gesture over.
  const int active = ActiveIndex ? ActiveIndex->load(std::memory_order_acquire) : -1;
  SetActive(-1);
  SetWidthEdit(0);
  const int count = std::min(this->List.GetCount(), int(ChangedMaskBits));
  for (int i = 0; i < count; ++i) {
    if (!contact.Marked(i) && i != active) continue;
    Send(OnPointChange, &editor, i);
    result = 1;
  }
  contact.Reset();
  return result;
}

// Completes a right click that began on RightPressIndex. Over the point it only raises
// OnPointRightClick; over the bar it resets the width to DefaultWidth or the height to 0, for the
// whole group if there is one. Released elsewhere, the press is used up without a change.
template <class L>
int ZPullPointGraph<L>::RightUp(ZGraphEditor& editor, ZVector2DT<int> p, int selected) {
  using namespace ZPullPointGraphDetail;
  const int index = RightPressIndex;
  if (PointAtPos(editor, p.x, p.y) == index) {
    OnPointRightClick.Execute(ZEventProcessor::Global,
                              ZOnItemParams<int>(index, &editor, reinterpret_cast<intptr_t>(this)));
    return 1;
  }
  const bool width = PointWidthAtPos(editor, -1, p.x, p.y, 1) == index;
  const bool height = !width && PointHeightAtPos(editor, -1, p.x, p.y, 1) == index;
  if (!width && !height) return 1;
  {
    ZLockerT<1> guard(Lock, true, 1);
    for (int j = 0; j < this->List.GetCount(); ++j) {
      if (j != index && !(selected >= 2 && this->List[j].Selected)) continue;
      if (width)
        this->List[j].q = DefaultWidth;
      else
        this->List[j].HeightRange() = 0.0;
    }
    if (height) this->List.Repair();
  }
  // The guard's scope has ended, so the handlers do not run while this guard holds Lock.
  for (int j = 0; j < this->List.GetCount(); ++j)
    if (j == index || (selected >= 2 && this->List[j].Selected)) Send(OnPointChange, &editor, j);
  editor.Invalidate();
  return 1;
}

// Tries three things in order: switch the point under the pointer on or off, reset the bar under
// it, or bring back the nearest disabled point. Unlike RightUp, the bar reset changes only the one
// point.
template <class L>
int ZPullPointGraph<L>::DoubleClick(ZGraphEditor& editor, Contact& contact, ZVector2DT<int> p, int selected) {
  using namespace ZPullPointGraphDetail;
  const int index = PointAtPos(editor, p.x, p.y);
  if (index >= 0) {
    {
      ZLockerT<1> guard(Lock, true, 1);
      // The group takes the new state of the clicked point instead of toggling one by one, so a
      // mixed selection ends up uniform.
      const bool enabled = !this->List[index].Enabled;
      this->List[index].Enabled = enabled;
      if (selected >= 2)
        for (int j = 0; j < this->List.GetCount(); ++j)
          if (this->List[j].Selected) this->List[j].Enabled = enabled;
    }
    Send(OnPointEnable, &editor, index);
    if (selected >= 2)
      for (int j = 0; j < this->List.GetCount(); ++j)
        if (j != index && this->List[j].Selected) SetChanged(contact, 1, j);
    editor.Invalidate();
    return 1;
  }
  // The resets below change values the audio side reads: they are made
  // inside the lock as well.
  const int width = PointWidthAtPos(editor, -1, p.x, p.y, 1);
  const int height = width < 0 ? PointHeightAtPos(editor, -1, p.x, p.y, 1) : -1;
  if (width >= 0 || height >= 0) {
    {
      ZLockerT<1> guard(Lock, true, 1);
      if (width >= 0)
        this->List[width].q = DefaultWidth;
      else
        this->List[height].HeightRange() = 0.0;
    }
    Send(OnPointChange, &editor, width >= 0 ? width : height);
    editor.Invalidate();
    return 1;
  }
  // Empty field: the nearest disabled point comes back here.
  const ZVector2DT<double> at = ToGraph(p);
  int nearest = -1;
  double best = 0;
  for (int j = 0; j < this->List.GetCount(); ++j) {
    const Point& point = this->List[j];
    if (point.Enabled) continue;
    const double dx = point.X - at.x, dy = point.Y - at.y;
    // The squared distance is enough to compare. With the strict test below, the lower index wins
    // a tie.
    const double d = dx * dx + dy * dy;
    if (nearest < 0 || d < best) {
      nearest = j;
      best = d;
    }
  }
  if (nearest < 0) return 0;
  {
    ZLockerT<1> guard(Lock, true, 1);
    Point& point = this->List[nearest];
    // Clear comes before the assignments so that it cannot undo them.
    point.Clear();
    point.Enabled = true;
    point.X = Limited(at.x, LowX(), HighX());
    point.Y = Limited(at.y, LowY(), HighY());
  }
  // The button is still down after a double click, so the point becomes the drag target and
  // further moves carry it along.
  contact.Point = nearest;
  contact.LastPos = p;
  SetActive(nearest);
  Send(OnPointEnable, &editor, nearest);
  editor.Invalidate();
  return 1;
}

// Continues whatever the press started: a point, a bar or the rubber band, in that order. Stored
// indexes are checked against the present count, as the list may have become shorter since the
// press. With no gesture it only keeps LastPos up to date.
template <class L>
int ZPullPointGraph<L>::Move(ZGraphEditor& editor, const ZSystemEventParams& params, Contact& contact,
                             ZVector2DT<int> p, int selected) {
  using namespace ZPullPointGraphDetail;
  const bool ctrl = (params.flags & Ctrl) != 0, alt = (params.flags & Alt) != 0, shift = (params.flags & Shift) != 0;
  const double step = ctrl ? FineStep : CoarseStep;
  const int count = this->List.GetCount();
  // The same change for every other selected point of a group.
  const auto group = [&](int index, double dx, double dy, double dq) {
    if (selected < 2) return;
    for (int j = 0; j < count; ++j) {
      Point& other = this->List[j];
      if (j == index || !other.Selected) continue;
      other.X = Limited(other.X + dx, LowX(), HighX());
      other.Y = Limited(other.Y + dy, LowY(), HighY());
      other.q = Limited01(other.q + dq);
    }
  };
  if (contact.Point >= 0 && contact.Point < count) {
    const int index = contact.Point;
    {
      ZLockerT<1> guard(Lock, true, 1);
      Point& point = this->List[index];
      const double x0 = point.X, y0 = point.Y, q0 = point.q;
      const int dx = p.x - contact.LastPos.x, dy = p.y - contact.LastPos.y;
      // With Alt and Shift, X follows the pointer directly, Y stays, and vertical movement changes
      // the width: 10 pixels make 0.05, or 0.005 with Ctrl. A point without a width stays put,
      // since below Shift blocks X and Alt blocks Y.
      if (alt && shift && point.HasWidth()) {
        point.X = Limited(this->PixelToX(p.x), LowX(), HighX());
        int d = contact.LastPos.y - p.y;
        if (contact.Side) d = -d;
        point.q = Limited01(point.q - d * step);
        SetWidthEdit(1);
      } else {
        SetWidthEdit(0);
        if (!ctrl) {
          if (!shift) point.X = Limited(point.X + dx * this->InverseScaleX, LowX(), HighX());
          if (!alt) point.Y = Limited(point.Y + dy * this->InverseScaleY, LowY(), HighY());
        } else {
          const bool zoomX = (this->GraphFlags & ZGraph::FollowZoomX) != 0;
          const bool zoomY = (this->GraphFlags & ZGraph::FollowZoomY) != 0;
          const double fx = zoomX ? editor.MaxX.Get() - editor.MinX.Get() : 1.0;
          const double fy = zoomY ? editor.MaxY.Get() - editor.MinY.Get() : 1.0;
          const double rx = this->List.MaxX - this->List.MinX, ry = this->List.MaxY - this->List.MinY;
          // Each pixel moves the point by 0.0005 of the range, times the visible span if the graph
          // follows the zoom. A range of 100 gives 0.05 per pixel, and 0.0125 at a span of 0.25.
          // The Y line negates dy because pixels count downwards.
          if (!shift) point.X = Limited(point.X + rx * FineStep * fx * dx, LowX(), HighX());
          if (!alt) point.Y = Limited(point.Y + ry * FineStep * fy * -dy, LowY(), HighY());
        }
      }
      group(index, point.X - x0, point.Y - y0, point.q - q0);
      // Repair runs once the whole group has moved and under the same guard, so other holders of
      // Lock do not see the list in between.
      this->List.Repair();
    }
    ReportGroup(contact, index, selected);
    editor.Invalidate();
    if (ctrl)
      HoldPointer(editor, params, contact, p);
    else
      contact.LastPos = p;
    return 1;
  }
  if ((contact.WidthPoint >= 0 && contact.WidthPoint < count) ||
      (contact.HeightPoint >= 0 && contact.HeightPoint < count)) {
    const bool width = contact.WidthPoint >= 0;
    const int index = width ? contact.WidthPoint : contact.HeightPoint;
    {
      ZLockerT<1> guard(Lock, true, 1);
      Point& point = this->List[index];
      if (width) {
        // Pulling away from the point widens on either side. Right of it, 10 pixels to the right
        // give d = -10 and q grows by 0.05; left of it, Side turns the sign for a pull to the
        // left. A one-sided bar has Side set and is turned twice, so moving right raises q
        // throughout.
        int d = contact.LastPos.x - p.x;
        if (contact.Side) d = -d;
        if (Options & WidthOneSided) d = -d;
        const double q0 = point.q;
        point.q = Limited01(point.q - d * step);
        group(index, 0, 0, point.q - q0);
      } else {
        int d = contact.LastPos.y - p.y;
        if (contact.Side) d = -d;
        // The height range of -24 to 24 is mapped to 0 to 1 so that it shares the step of the
        // width. A height of 12 is 0.75; 10 pixels outwards make it 0.8, which is 14.4.
        const double u0 = point.HeightRange() / 48.0 + 0.5;
        const double u = Limited01(u0 - d * step);
        point.HeightRange() = u * 48.0 - 24.0;
        if (selected >= 2)
          for (int j = 0; j < count; ++j) {
            Point& other = this->List[j];
            if (j == index || !other.Selected) continue;
            other.HeightRange() = Limited01(other.HeightRange() / 48.0 + 0.5 + (u - u0)) * 48.0 - 24.0;
          }
      }
      this->List.Repair();
    }
    ReportGroup(contact, index, selected);
    editor.Invalidate();
    HoldPointer(editor, params, contact, p);
    return 1;
  }
  if (contact.RubberBand) {
    RubberBandEnd = ToGraph(p);
    // The small margin keeps points on the very edge inside despite rounding, and leaves a band
    // without width or height able to select.
    const double x1 = std::min(RubberBandStart.x, RubberBandEnd.x) - 1e-10;
    const double x2 = std::max(RubberBandStart.x, RubberBandEnd.x) + 1e-10;
    const double y1 = std::min(RubberBandStart.y, RubberBandEnd.y) - 1e-10;
    const double y2 = std::max(RubberBandStart.y, RubberBandEnd.y) + 1e-10;
    for (int j = 0; j < count; ++j) {
      Point& point = this->List[j];
      // The selection is set anew on each move, so a point the band has left is deselected again.
      point.Selected = point.Enabled && point.X >= x1 && point.X <= x2 && point.Y >= y1 && point.Y <= y2;
    }
    editor.Invalidate();
    contact.LastPos = p;
    return 1;
  }
  contact.LastPos = p;
  return 0;
}

// Changes the width of the point under the pointer, and of its group by the same applied amount.
// Positions without a point, or with one that has no width, leave the event unused.
template <class L>
int ZPullPointGraph<L>::Wheel(ZGraphEditor& editor, const ZSystemEventParams& params, Contact& contact,
                              ZVector2DT<int> p, int selected) {
  using namespace ZPullPointGraphDetail;
  const int index = PointAtPos(editor, p.x, p.y);
  if (index < 0 || !this->List[index].HasWidth()) return 0;
  {
    ZLockerT<1> guard(Lock, true, 1);
    const int steps = ZSystemEventParams::WheelSteps(params.wheelDelta);
    const int span = LongBar(editor) - ShortBar(editor);
    // One wheel step lengthens a two-sided bar by about a pixel at each end: bars of 10 to 50
    // pixels give 1/40, or 0.025. Equal lengths would divide by zero and use CoarseStep.
    const double step = (params.flags & Ctrl) ? FineStep : (span != 0 ? 1.0 / span : CoarseStep);
    Point& point = this->List[index];
    const double q0 = point.q;
    point.q = Limited01(point.q + steps * step);
    const double dq = point.q - q0;
    if (selected >= 2)
      for (int j = 0; j < this->List.GetCount(); ++j)
        if (j != index && this->List[j].Selected) this->List[j].q = Limited01(this->List[j].q + dq);
    this->List.Repair();
  }
  ReportGroup(contact, index, selected);
  editor.Invalidate();
  return 1;
}

// Tests in the same order as LeftDown, so the cursor shows what a press would take. It passes -1
// as contact and so leaves the stored side alone. A result of -1 means that the graph has no
// cursor to offer here.
template <class L>
int ZPullPointGraph<L>::GetCursor(ZGraphEditor& editor, ZVector2DT<int> point, ZCursor**) {
  if (Contacts[0].Drags()) return ZStdCursor::Hollow;
  if (PointAtPos(editor, point.x, point.y) >= 0) return ZStdCursor::Move;
  if (PointWidthAtPos(editor, -1, point.x, point.y, 0) >= 0) return ZStdCursor::ArrowLR;
  if (PointHeightAtPos(editor, -1, point.x, point.y, 0) >= 0) return ZStdCursor::ArrowUD;
  return -1;
}
