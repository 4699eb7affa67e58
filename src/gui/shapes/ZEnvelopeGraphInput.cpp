// The envelope graph's gestures, cursor and help.
#include <cmath>

#include "data/ZXmlItem.h"
#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "gui/shapes/ZEnvelopePixels.h"

namespace {

using ZEv = ZSystemEventParams;

// These bits are tested both against an event's flags and against what editor.GetButtons() returns
// in GetCursor.
constexpr uint8 Ctrl = ZEv::ModifierCommand, Alt = ZEv::ModifierOption, Shift = ZEv::ModifierShift;

// A locked point takes no part in dragging, curvature or smoothing edits; where a gesture changes
// the whole selection, locked members are skipped one by one.
bool IsLocked(const ZEnvelopeItem& p) { return (p.flags & ZEnvelopeItem::Locked) != 0; }
// One fixed axis still leaves the point movable along the other. Only both bits together, or
// Locked, rule out a drag.
bool IsMovable(const ZEnvelopeItem& p) {
  const uint8 both = ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY;
  return (p.flags & both) != both && !IsLocked(p);
}
bool IsSelected(const ZEnvelopeItem& p) { return (p.flags & ZEnvelopeItem::Selected) != 0; }

// NaN goes to the lower end: nothing stored may become NaN.
double ClampTo(double v, double lo, double hi) { return !(v > lo) ? lo : v > hi ? hi : v; }

// All four edges count as inside: with left 10 and right 20, both x = 10 and x = 20 pass. The
// position must already be relative to the editor, as Event computes it.
bool InField(const ZGraphEditor& editor, ZVector2DT<int> p) {
  const ZRectT<int>& f = editor.Field;
  return p.x >= f.left && p.x <= f.right && p.y >= f.top && p.y <= f.bottom;
}

}  // namespace

// Ends all gestures at once. Reset puts Index back to -1, so a later move with the button still
// held finds no grabbed item.
void ZEnvelopeGraph::ResetContacts() {
  for (Contact& c : Contacts) c.Reset();
}

// Ends a gesture for the caller by firing the event that is still owed, if there is one. The
// result tells Event whether the release was used: a gesture that was active counts even when
// nothing changed, while drawing and erasing pass false and count only through Moved.
int ZEnvelopeGraph::ReportRelease(int contact, bool active) {
  Contact& c = Contacts[contact];
  if (c.Moved) {
    // Cleared before firing, so a handler that gets back here does not report the same change
    // twice.
    c.Moved = 0;
    Fire(c.Index);
    return 1;
  }
  return active ? 1 : 0;
}

// A press picks a mode and an item index for the contact, moves carry out that mode, and the
// release ends it. Index at -1 during a move means that no item is grabbed, and the held buttons
// then decide between drawing and erasing. Returns 1 when the event was used and 0 when not.
// Change events fire after the exclusive lock's block has ended, so that handlers do not run
// inside it.
int ZEnvelopeGraph::Event(ZGraphEditor& editor, const ZSystemEventParams& params) {
  const int contact = params.pointerDevice;
  // Only sixteen contacts have a record; others are not ours.
  if (contact < 0 || contact >= ContactCount || !Envelope) return 0;
  // Handled before the range check, so that contacts are reset even while the envelope cannot be
  // mapped.
  if (params.type == ZEv::FocusLost) {
    ResetContacts();
    editor.InvalidateGraphImmediately(*this);
    return 0;
  }
  if (!CanMap()) return 0;
  const ZVector2DT<int> p = params.position - editor.TotalPos;
  const char touch = char(contact > 0);
  const uint8 mods = params.flags;
  ZEnvelope& e = *Envelope;
  Contact& c = Contacts[contact];
  switch (params.type) {
    case ZEv::LeftButtonDown: {
      // A press starts from an idle record. The drawing branch below relies on this: it leaves
      // Index at -1, which sends the following moves to ReplacePoints.
      c.Reset();
      c.Last = p;
      if (!InField(editor, p)) return 0;
      if ((mods & Ctrl) || e.DrawingMode) {
        // Passing x as previousX too makes the first step cover only the pressed position; later
        // moves pass the last x, so the stretch between two events is swept as well.
        ReplacePoints(editor, contact, p.x, p.y, p.x);
        return 1;
      }
      // The rubber band works on no item, but Index must not be negative for the gesture to count
      // as active, hence 0.
      int mode = ModeRubberBand, index = 0;
      bool clearSelection = false;
      {
        // The shared lock spans the tests and the reads of the items they find, so an index cannot
        // go stale in between. The order of the tests sets the priority where targets overlap:
        // point, curvature handle, width handle, line, then empty space. An item that may not be
        // edited falls through to the next test.
        ZLockerT<0> lock(e.Synchronizer, true, 0);
        char left = 0;
        const int point = PointAtPos(editor, touch, p.x, p.y);
        int target;
        if (point >= 0 && IsMovable(e.GetItem(point))) {
          index = point;
          // Grabbing a member of a selection of two or more moves them all. With a single selected
          // point, or an unselected one, only the grabbed point moves and the selection is
          // dropped.
          if (IsSelected(e.GetItem(point)) && e.GetSelectedCount() > 1) {
            mode = ModeMoveSelection;
          } else {
            mode = ModeMovePoint;
            clearSelection = true;
          }
        } else if ((target = PointCurvatureAtPos(editor, touch, p.x, p.y)) >= 0 && !IsLocked(e.GetItem(target))) {
          // Curvature, width and line drags leave the selection alone, because the first two copy
          // their result to the other selected points.
          mode = ModeCurvature;
          index = target;
        } else if ((target = PointWidthAtPos(editor, touch, p.x, p.y, left)) >= 0 && !IsLocked(e.GetItem(target))) {
          mode = left ? ModeWidthLeft : ModeWidthRight;
          index = target;
        } else if ((target = LineAtPos(editor, touch, p.x, p.y)) >= 0 && !IsLocked(e.GetItem(target)) &&
                   !IsLocked(e.GetItem(target + 1))) {
          mode = ModeLine;
          index = target;
        } else {
          // Shift keeps the old selection, so that the rubber band adds to it.
          clearSelection = !(mods & Shift);
        }
      }
      c.Mode = mode;
      c.Index = index;
      if (clearSelection) {
        // Taken only after the block above has given up its shared lock. Changing the selection
        // alone needs no RefreshFastCopy here, unlike changes to positions or curve values.
        ZLockerT<1> lock(e.Synchronizer, true, 1);
        e.ClearSelection();
      }
      if (mode == ModeRubberBand) {
        // The band is kept in envelope units, both corners starting at the unsnapped press
        // position. Moves change only elements 2 and 3.
        RubberBand[0] = RubberBand[2] = PosToX(editor, p.x, 0);
        RubberBand[1] = RubberBand[3] = PosToY(editor, p.y, 0);
        editor.InvalidateGraphImmediately(*this);
      }
      return 1;
    }
    case ZEv::RightButtonDown:
      c.Reset();
      // Without Ctrl the press does nothing yet; the context menu opens on release.
      if (!(mods & Ctrl)) return 0;
      c.Last = p;
      DeletePoints(editor, contact, p.x, p.y, p.x);
      return 1;
    case ZEv::OtherButtonDown:
      c.Last = p;
      ReplacePoints(editor, contact, p.x, p.y, p.x);
      return 1;
    case ZEv::MouseMove:
      editor.InvalidateGraphImmediately(*this);
      // No item is grabbed, so this is freehand drawing, erasing or a plain hover. Last.x gives
      // the start of the sweep and is updated only if a step was made.
      if (c.Index < 0) {
        if (mods & ZEv::ButtonOther) {
          ReplacePoints(editor, contact, p.x, p.y, c.Last.x);
        } else if (mods & ZEv::ButtonLeft) {
          if (!e.DrawingMode && !(mods & Ctrl)) return 0;
          ReplacePoints(editor, contact, p.x, p.y, c.Last.x);
        } else if ((mods & Ctrl) && (mods & ZEv::ButtonRight)) {
          DeletePoints(editor, contact, p.x, p.y, c.Last.x);
        } else {
          return 0;
        }
        c.Last = p;
        return 1;
      }
      // The result is not used: a step that could not be applied still belongs to the gesture and
      // is reported as handled.
      HandleMouseMove(editor, params, contact, p);
      // A fine step measures its change from Last, so Last takes the position SetCursorPos returns
      // and the next difference starts there. Without movement there is nothing to set. Other
      // steps simply continue from p.
      if (c.Fine) {
        if (p == c.Last) return 1;
        c.Last = editor.SetCursorPos(c.Last, p, touch);
      } else {
        c.Last = p;
      }
      return 1;
    case ZEv::LeftButtonUp: {
      const bool active = c.Index >= 0;
      if (active) {
        // Made idle first, whatever the mode, so moves after the release no longer edit the item.
        c.Index = -1;
        if (c.Mode == ModeRubberBand) {
          ZLockerT<1> lock(e.Synchronizer, true, 1);
          if (!(mods & Shift)) e.ClearSelection();
          // The band may have been dragged in any direction, so the corners are sorted here.
          // Corners (0.8, 0.2) and (0.3, 0.6) give x from 0.3 to 0.8 and y from 0.2 to 0.6.
          const double x0 = std::fmin(RubberBand[0], RubberBand[2]), x1 = std::fmax(RubberBand[0], RubberBand[2]);
          const double y0 = std::fmin(RubberBand[1], RubberBand[3]), y1 = std::fmax(RubberBand[1], RubberBand[3]);
          for (int i = 0; i < e.GetCount(); ++i) {
            ZEnvelopeItem& q = e.GetItem(i);
            // The small margin keeps points lying exactly on the edge of the band inside despite
            // rounding.
            if (q.x >= x0 - 1e-10 && q.x <= x1 + 1e-10 && q.y >= y0 - 1e-10 && q.y <= y1 + 1e-10)
              q.flags = uint8(q.flags | ZEnvelopeItem::Selected);
          }
        }
        editor.InvalidateGraphImmediately(*this);
      }
      return ReportRelease(contact, active);
    }
    case ZEv::OtherButtonUp:
      return ReportRelease(contact, false);
    case ZEv::RightButtonUp:
      // Ctrl marks the end of an erasing drag, which must not open the menu; a release with Shift
      // is treated alike.
      if (mods & (Ctrl | Shift)) return ReportRelease(contact, false);
      OpenContextMenu(editor, contact, p);
      return 1;
    case ZEv::LeftDoubleClick: {
      if (!InField(editor, p)) return 0;
      // A double click tries its targets in turn: delete a point, reset a curvature handle, reset
      // a smoothing width, and only if none applies, insert a new point.
      if (DeletePoint(editor, contact, p.x, p.y)) {
        ExecuteOnChangeEvents();
        return 1;
      }
      int changed = -1;
      {
        ZLockerT<1> lock(e.Synchronizer, true, 1);
        char left = 0;
        const int handle = PointCurvatureAtPos(editor, touch, p.x, p.y);
        if (handle >= 0 && !IsLocked(e.GetItem(handle))) {
          // Zero on both axes is the middle of the handle's -1 to 1 range.
          e.GetItem(handle).cx = e.GetItem(handle).c = 0;
          changed = handle;
        } else {
          const int width = PointWidthAtPos(editor, touch, p.x, p.y, left);
          if (width >= 0 && !IsLocked(e.GetItem(width))) {
            e.GetItem(width).SmoothX1 = e.GetItem(width).SmoothX2 = 0;
            changed = width;
          } else {
            e.ClearSelection();
          }
        }
        // Curve values were changed directly, so the fast copy is brought up to date before the
        // lock is released. If only the selection was cleared, this is skipped.
        if (changed >= 0) e.RefreshFastCopy();
      }
      if (changed >= 0) {
        editor.InvalidateGraphImmediately(*this);
        ExecuteOnChangeEvents(changed);
      } else {
        // Called outside the block above, once its exclusive lock has been released.
        PutPoint(editor, contact, p.x, p.y, 0, 1);
      }
      return 1;
    }
    case ZEv::MouseWheel: {
      if ((mods & (Ctrl | Alt | Shift)) || e.DrawingMode) return 0;
      char left = 0;
      const int point = PointWidthAtPos(editor, touch, p.x, p.y, left);
      if (point < 0) return 0;
      const int d = params.wheelDelta;
      // A delta smaller than one WheelStep still counts as a full step in its direction, so finely
      // resolved wheels have an effect. Two whole steps give 0.1, and a zero delta gives 0.
      const double step = (d > -ZEv::WheelStep && d < ZEv::WheelStep ? (d > 0) - (d < 0) : d / ZEv::WheelStep) * 0.05;
      int selected;
      {
        ZLockerT<1> lock(e.Synchronizer, true, 1);
        selected = e.GetSelectedCount();
        // The wheel acts on the whole selection only if the point under the cursor belongs to it;
        // otherwise just that point changes.
        const bool all = IsSelected(e.GetItem(point)) && selected > 0;
        for (int i = 0; i < e.GetCount(); ++i) {
          ZEnvelopeItem& q = e.GetItem(i);
          if (all ? !IsSelected(q) : i != point) continue;
          q.SmoothX1 = ClampTo(q.SmoothX1 + step, 0, 1);
          // With LockSides the right width copies the left one, which is already stepped and
          // clamped, so the sides stay equal even if they differed before.
          q.SmoothX2 = (q.flags & ZEnvelopeItem::LockSides) ? q.SmoothX1 : ClampTo(q.SmoothX2 + step, 0, 1);
        }
        e.RefreshFastCopy();
      }
      // An index is reported only when fewer than two points are selected; otherwise -1 stands for
      // a change not tied to one point.
      ExecuteOnChangeEvents(selected < 2 ? point : -1);
      editor.InvalidateGraphImmediately(*this);
      return 1;
    }
    case ZEv::KeyUp:
      if (params.key == 'A' && (mods & Ctrl)) {
        {
          ZLockerT<1> lock(e.Synchronizer, true, 1);
          e.SelectAll();
        }
        editor.InvalidateGraphImmediately(*this);
        return 1;
      }
      if (params.key == ZEv::KeyDelete) {
        {
          ZLockerT<1> lock(e.Synchronizer, true, 1);
          // Returning here leaves the key unhandled and reports no change; the locker gives up the
          // lock as it goes out of scope.
          if (e.GetSelectedCount() < 1) return 0;
          e.DeleteSelection();
          e.RefreshFastCopy();
        }
        ExecuteOnChangeEvents();
        editor.InvalidateGraphImmediately(*this);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

// Applies one step of the contact's gesture and returns false if it could not be applied. Except
// for the rubber band, a step runs entirely under the exclusive lock, refreshes the fast copy at
// its end, and calls SetChanged once the lock is released.
bool ZEnvelopeGraph::HandleMouseMove(ZGraphEditor& editor, const ZSystemEventParams& params, int contact,
                                     ZVector2DT<int> p) {
  Contact& c = Contacts[contact];
  ZEnvelope& e = *Envelope;
  const uint8 mods = params.flags;
  // Set again by each fine step, so pressing or releasing a modifier in the middle of a drag
  // switches the behaviour at once.
  c.Fine = 0;
  if (c.Mode == ModeRubberBand) {
    RubberBand[2] = PosToX(editor, p.x, 0);
    RubberBand[3] = PosToY(editor, p.y, 0);
    return true;
  }
  {
    ZLockerT<1> lock(e.Synchronizer, true, 1);
    const int k = c.Index;
    // The list may have become shorter since the press, for instance through another contact, so
    // the stored index is checked on every step.
    if (k < 0 || k >= e.GetCount()) return false;
    ZEnvelopeItem& grabbed = e.GetItem(k);
    // Curvature and width edits spread to the selection only when the grabbed point is itself
    // selected along with at least one other.
    const bool several = IsSelected(grabbed) && e.GetSelectedCount() > 1;
    switch (c.Mode) {
      case ModeMovePoint:
      case ModeMoveSelection: {
        if (!IsMovable(grabbed)) return false;
        const bool all = c.Mode == ModeMoveSelection;
        const bool fixedX = (grabbed.flags & ZEnvelopeItem::FixedX) != 0;
        const bool fixedY = (grabbed.flags & ZEnvelopeItem::FixedY) != 0;
        // Adds one offset to the grabbed point or to the selected points, leaving out locked
        // points and fixed axes. The offset must be worked out beforehand, since the grabbed point
        // moves too.
        const auto shift = [&](double dx, double dy) {
          for (int i = 0; i < e.GetCount(); ++i) {
            ZEnvelopeItem& q = e.GetItem(i);
            if (all ? !IsSelected(q) : i != k) continue;
            if (IsLocked(q)) continue;
            if (!(q.flags & ZEnvelopeItem::FixedX)) q.x += dx;
            if (!(q.flags & ZEnvelopeItem::FixedY)) q.y += dy;
          }
        };
        if (mods & (Ctrl | Shift)) {
          c.Fine = 1;
          const ZRectT<double> z = GetZoomRect(editor);
          // One pixel is a ten-thousandth of the visible width: with 0 to 1 in view, 50 pixels
          // move the point by 0.005. Zooming in therefore makes the drag finer. For y the
          // difference is reversed, because pixel rows grow downwards.
          double dx = (z.right - z.left) * (p.x - c.Last.x) * 0.0001;
          double dy = (z.bottom - z.top) * (c.Last.y - p.y) * 0.0001;
          // The offset is cut so that the grabbed point stops at the edge of the range: at x =
          // 0.98 with MaxX = 1, an offset of 0.05 becomes 0.02. The other selected points get the
          // same reduced offset.
          dx = fixedX ? 0 : ClampTo(grabbed.x + dx, e.MinX, e.MaxX) - grabbed.x;
          dy = fixedY ? 0 : ClampTo(grabbed.y + dy, e.MinY, e.MaxY) - grabbed.y;
          shift(dx, dy);
        } else {
          // Alt forces snapping on both axes; without it the envelope's own settings apply.
          const char snapX = (mods & Alt) ? 1 : e.SnapToGridX;
          const char snapY = (mods & Alt) ? 1 : e.SnapToGridY;
          if (!all) {
            if (!fixedX) grabbed.x = PosToX(editor, p.x, snapX);
            if (!fixedY) grabbed.y = PosToY(editor, p.y, snapY);
          } else {
            const double nx = ClampTo(PosToX(editor, p.x, snapX), e.MinX, e.MaxX);
            const double ny = ClampTo(PosToY(editor, p.y, snapY), e.MinY, e.MaxY);
            // Only the grabbed point is snapped and clamped; the others follow by the same offset,
            // which keeps their distances to it.
            shift(fixedX ? 0 : nx - grabbed.x, fixedY ? 0 : ny - grabbed.y);
          }
        }
        // Remembered by address, because the point's index may differ after Repair. If it is no
        // longer in the list, Index stays -1 and the gesture ends.
        const ZEnvelopeItem* moved = &grabbed;
        e.Repair();
        e.RefreshFastCopy();
        c.Index = -1;
        for (int i = 0; i < e.GetCount(); ++i)
          if (&e.GetItem(i) == moved) c.Index = i;
        break;
      }
      case ModeCurvature: {
        // The curvature belongs to the segment from k to k + 1, so the last point has none to
        // edit.
        if (k + 1 >= e.GetCount()) return false;
        ZEnvelopeItem& a = grabbed;
        const ZEnvelopeItem& b = e.GetItem(k + 1);
        const uint8 f = ZEnvelopeItemType::GetFlags(a.type);
        const bool hasCx = (f & ZEnvelopeItemType::AdjustableCx) != 0, hasC = (f & ZEnvelopeItemType::AdjustableC) != 0;
        const double dx = c.Last.x - p.x, dy = c.Last.y - p.y;
        const double s = a.y >= b.y ? 1 : -1;
        const bool fine = (mods & (Ctrl | Shift)) != 0;
        // Fine drags, and segment types with the handle on the curve, change the values by the
        // distance moved instead of taking them from the cursor position. 100 pixels make 0.05
        // when fine and 0.5 otherwise.
        if (fine || (f & ZEnvelopeItemType::HandleOnCurve)) {
          c.Fine = char(fine);
          const double rate = fine ? 0.0005 : 0.005;
          if (hasCx) a.cx += dx * rate;
          if (hasC) a.c += s * dy * rate;
        } else {
          // A segment without width or height keeps that curvature.
          const double x = PosToX(editor, p.x, 0), y = PosToY(editor, p.y, 0);
          // Maps the cursor's place between the two points to -1 to 1. With a.x = 2, b.x = 6 and
          // the cursor at 5, this gives 2 * 3 / 4 - 1 = 0.5; halfway gives 0.
          if (hasCx && b.x != a.x) a.cx = 2 * (x - a.x) / (b.x - a.x) - 1;
          if (hasC && b.y != a.y) a.c = 2 * (y - a.y) / (b.y - a.y) - 1;
        }
        a.cx = ClampTo(a.cx, -1, 1);
        a.c = ClampTo(a.c, -1, 1);
        if (several) {
          for (int i = 0; i < e.GetCount(); ++i) {
            ZEnvelopeItem& q = e.GetItem(i);
            if (i == k || !IsSelected(q) || IsLocked(q)) continue;
            q.cx = a.cx;
            q.c = a.c;
          }
        }
        e.RefreshFastCopy();
        break;
      }
      case ModeLine: {
        if (k + 1 >= e.GetCount()) return false;
        double d;
        if (mods & Ctrl) {
          c.Fine = 1;
          // With FollowZoomY the step is scaled to the zoomed part of the y range, otherwise to
          // the whole range. For a span of 2, 100 pixels shift the line by 0.02.
          const double span = (GraphFlags & FollowZoomY) ? (editor.MaxY.Get() - editor.MinY.Get()) * (e.MaxY - e.MinY)
                                                         : e.MaxY - e.MinY;
          d = (c.Last.y - p.y) * 0.0001 * span;
        } else {
          // Initialized anew on each step, because the previous step changed the points the curve
          // is computed from.
          Computer.Initialize(e, 1, 1);
          // The offset is the gap between the cursor and the curve at the cursor's x. If the curve
          // is at 0.4 there and the cursor at 0.55, both ends go up by 0.15, and the line follows
          // the cursor.
          d = PosToY(editor, p.y, e.SnapToGridY) - Computer.Get(PosToX(editor, p.x, e.SnapToGridX));
        }
        for (int i = k; i <= k + 1; ++i) {
          ZEnvelopeItem& q = e.GetItem(i);
          // An end that is fixed in y or locked stays put, so the segment then tilts instead of
          // shifting.
          if (!(q.flags & ZEnvelopeItem::FixedY) && !IsLocked(q)) q.y += d;
        }
        e.Repair();
        e.RefreshFastCopy();
        break;
      }
      case ModeWidthLeft:
      case ModeWidthRight: {
        if (e.GetCount() < 2) return false;
        double low, high;
        e.GetSmoothWidthExtremes(k, low, high);
        // Beside a neighbour at the same x there is no width to set.
        const double span = (c.Mode == ModeWidthLeft ? low : high) - grabbed.x;
        if (span != 0) {
          // The width is the cursor's share of the way from the point to the limit on that side.
          // With the point at 4, the low limit at 2 and the cursor at 3, it is -1 / -2 = 0.5. A
          // cursor on the other side of the point gives a negative share, which is clamped to 0.
          const double w = ClampTo((PosToX(editor, p.x, 0) - grabbed.x) / span, 0, 1);
          if (c.Mode == ModeWidthLeft)
            grabbed.SmoothX1 = w;
          else
            grabbed.SmoothX2 = w;
          if (grabbed.flags & ZEnvelopeItem::LockSides) grabbed.SmoothX1 = grabbed.SmoothX2 = w;
        }
        if (several) {
          for (int i = 0; i < e.GetCount(); ++i) {
            ZEnvelopeItem& q = e.GetItem(i);
            if (i == k || !IsSelected(q) || IsLocked(q)) continue;
            // Both sides are copied, not just the dragged one, so the selected points end up with
            // the same widths as the grabbed point.
            q.SmoothX1 = grabbed.SmoothX1;
            q.SmoothX2 = grabbed.SmoothX2;
          }
        }
        e.RefreshFastCopy();
        break;
      }
      default:
        return false;
    }
  }
  // Reached only by steps that edited the envelope; the rubber band and the early returns above
  // report no change.
  SetChanged(contact);
  return true;
}

// Collects the points the menu will act on, testing targets in the same order as a left press but
// without leaving out locked ones. The insert flag is 0 only when a point was hit. Drawing mode
// and empty space both use GetSelectedItems.
void ZEnvelopeGraph::OpenContextMenu(ZGraphEditor& editor, int contact, ZVector2DT<int> p) {
  const char touch = char(contact > 0);
  ZPointerList<ZEnvelopeItem, 8> points;
  char insert = 1;
  {
    ZLockerT<0> lock(Envelope->Synchronizer, true, 0);
    ZEnvelope& e = *Envelope;
    char left = 0;
    int target;
    if (e.DrawingMode) {
      GetSelectedItems(points);
    } else if ((target = PointAtPos(editor, touch, p.x, p.y)) >= 0) {
      insert = 0;
      if (IsSelected(e.GetItem(target)) && e.GetSelectedCount() > 1)
        GetSelectedItems(points);
      else
        points.Add(&e.GetItem(target));
    } else if ((target = PointCurvatureAtPos(editor, touch, p.x, p.y)) >= 0) {
      points.Add(&e.GetItem(target));
    } else if ((target = PointWidthAtPos(editor, touch, p.x, p.y, left)) >= 0) {
      points.Add(&e.GetItem(target));
    } else if ((target = LineAtPos(editor, touch, p.x, p.y)) >= 0) {
      // A line stands for both of its end points, as when it is dragged.
      points.Add(&e.GetItem(target));
      points.Add(&e.GetItem(target + 1));
    } else {
      GetSelectedItems(points);
    }
  }
  // Opened after the shared lock is released, so that edits are not held up while the menu is
  // showing.
  ExecuteMenu(editor, p, points, insert);
}

// Follows the mouse only, which is contact 0. During a drag the cursor comes from the mode and no
// hit test is made, so it does not flicker when the pointer leaves the item. Otherwise the tests
// run in the order of a left press, to show what that press would grab.
int ZEnvelopeGraph::GetCursor(ZGraphEditor& editor, ZVector2DT<int> point, ZCursor** cursor) {
  (void)cursor;
  const Contact& c = Contacts[0];
  if (c.Index >= 0) {
    if (c.Fine) return ZStdCursor::Hollow;
    switch (c.Mode) {
      case ModeRubberBand:
        return ZStdCursor::Arrow;
      case ModeMovePoint:
      case ModeMoveSelection:
        return ZStdCursor::Move;
      case ModeCurvature:
        return ZStdCursor::Link;
      case ModeLine:
        return ZStdCursor::ArrowUD;
      default:
        return ZStdCursor::ArrowLR;
    }
  }
  const int held = editor.GetButtons();
  if (held & Alt) return -1;
  if (!Envelope || Envelope->DrawingMode) return ZStdCursor::Pen;
  // Checked before the hit tests, since positions cannot be mapped with unusable ranges.
  if (!CanMap()) return ZStdCursor::Arrow;
  ZEnvelope& e = *Envelope;
  ZLockerT<0> lock(e.Synchronizer, true, 0);
  char left = 0;
  int target;
  if ((target = PointAtPos(editor, 0, point.x, point.y)) >= 0 && IsMovable(e.GetItem(target)))
    return ZStdCursor::Move;
  if ((target = PointCurvatureAtPos(editor, 0, point.x, point.y)) >= 0 && !IsLocked(e.GetItem(target)))
    return ZStdCursor::Link;
  if (PointWidthAtPos(editor, 0, point.x, point.y, left) >= 0) return ZStdCursor::ArrowLR;
  if ((target = LineAtPos(editor, 0, point.x, point.y)) >= 0 && !IsLocked(e.GetItem(target)) &&
      !IsLocked(e.GetItem(target + 1)))
    return ZStdCursor::ArrowUD;
  return (held & Ctrl) ? ZStdCursor::Pen : ZStdCursor::Arrow;
}

// Writes help only for a graph that takes input: a name and a description as attributes of item,
// then one "controlitem" child per gesture. The texts describe what Event does, so a change to a
// gesture there needs a matching change here.
void ZEnvelopeGraph::GetHelpInfo(ZXmlItem& item) {
  if (!(GraphFlags & Interactive)) return;
  item.SetAttribute("controlname", ZVariant(ZStringT<60>("Envelope graph")));
  item.SetAttribute(
      "control",
      ZVariant(ZStringT<60>(
          "Envelope graph provides an extremely advanced way to edit any kind of shape that you can imagine. An "
          "envelope has a potentially unlimited number of points, connected by several types of curves with "
          "adjustable curvature (drag the dot in the middle of each arc) and the surroundings of each point can "
          "also be automatically smoothed using the smoothness (horizontal pull rod) control. You can also "
          "literally draw the shape in drawing mode (available via the main context menu).")));
  static const char* const Items[] = {
      "<control>Left mouse button</control> can be used to select points. If there is a <i>point</i>, you can "
      "move it (or the entire selection) by dragging it. If there is a <i>curvature circle</i>, you can set up "
      "its tension by dragging it. If there is a <i>line</i>, you can drag both edge points of it. If there is a "
      "<i>smoothing controller</i>, you can drag its size. Hold <control>Shift</control> to drag more precisely. "
      "Hold <control>Ctrl</control> to create a new point and to remove any points above or below.",
      "<control>Left mouse button double click</control> can be used to create a new point. If there is a "
      "<i>point</i>, it will be removed instead. If there is a <i>curvature circle</i>, zero tension will be set. "
      "If there is a <i>smoothing controller</i>, zero size will be set.",
      "<control>Right mouse button</control> shows a context menu relevant to the object under the cursor or to "
      "the entire selection. Hold <control>Ctrl</control> to create or remove any points above or below.",
      "<control>Middle mouse button</control> drag creates a new point and removes any points above or below. It "
      "is the same as holding Ctrl and dragging using left mouse button.",
      "<control>Mouse wheel</control> over a point modifies its smoothing controller. If no point is selected, "
      "then all points are modified.",
      "<control>Ctrl+A</control> selects all points. <control>Delete</control> deletes all selected points."};
  for (const char* text : Items) {
    auto* child = new ZXmlItem(ZStringT<60>("controlitem"));
    child->Value = ZVariant(ZStringT<60>(text));
    item.AddChild(child);
  }
}
