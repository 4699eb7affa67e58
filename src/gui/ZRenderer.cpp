/*
 * Implements the renderer of a system window. InvalidateControl grows the control's pending
 * repaint rectangle. When Forward is set, it also grows the window's rectangle, after moving the
 * control's rectangle by TotalPos and clipping it to the window's visible area. PaintControl clips
 * the window system's drawer to the requested rectangle, then paints background and content
 * through a style drawer, or a plain one when there is no style. GetControlDrawer and
 * ReleaseControlDrawer lend one style drawer built in kept storage, and hand out heap drawers
 * while it is out, so each Get must be paired with a Release of the same pointer.
 */
#include "gui/ZRenderer.h"

#include <new>

#include "graphics/ZDrawerUsingStyle.h"
#include "gui/ZControl.h"

namespace {
// Edges compare inclusively, so a rectangle equal to outer counts as contained.
bool ZRendererContains(const ZRectT<int>& outer, const ZRectT<int>& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}
// Merges r into target the way every repaint rectangle grows: an empty
// target takes r, an empty r changes nothing, else the union.
void ZRendererMerge(ZRectT<int>& target, const ZRectT<int>& r) {
  if (target.IsEmpty()) {
    target = r;
  } else if (!r.IsEmpty()) {
    target = ZRectT<int>(r.left < target.left ? r.left : target.left, r.top < target.top ? r.top : target.top,
                         r.right > target.right ? r.right : target.right,
                         r.bottom > target.bottom ? r.bottom : target.bottom);
  }
}
// Takes the larger left and top and the smaller right and bottom; rectangles with no overlap give
// right below left or bottom above top.
ZRectT<int> ZRendererIntersect(const ZRectT<int>& a, const ZRectT<int>& b) {
  return ZRectT<int>(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                     a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom);
}
// Without TextShadow on the control, or without a style, the alpha is zero.
uint8 ZRendererShadow(ZControl& control, ZStyle* style) {
  return control.TextShadow && style ? style->GetTextShadowAlpha(control) : uint8(0);
}
}  // namespace

bool ZRenderer_ToWindow::InvalidateControl(ZControl& control, const ZRectT<int>& rect) {
  // Returns false and marks nothing when the pending rectangle already covers rect; for example,
  // pending (0,0,10,10) and rect (2,2,5,5) give false.
  if (!control.RepaintRect.IsEmpty() && ZRendererContains(control.RepaintRect, rect)) return false;
  ZRendererMerge(control.RepaintRect, rect);
  control.RepaintPending = true;
  if (!Forward) return true;
  ZControl* window = control.Window;
  if (!window || window == &control) return true;
  // Moves into window coordinates; rect (0,0,9,9) at TotalPos (20,30) becomes (20,30,29,39).
  const ZRectT<int> moved(rect.left + control.TotalPos.x, rect.top + control.TotalPos.y,
                          rect.right + control.TotalPos.x, rect.bottom + control.TotalPos.y);
  const ZRectT<int> clipped = ZRendererIntersect(moved, window->VisibleRect);
  // Returns true even when the window already covers it, because the control's own rectangle did
  // change above.
  if (!window->RepaintRect.IsEmpty() && ZRendererContains(window->RepaintRect, clipped)) return true;
  ZRendererMerge(window->RepaintRect, clipped);
  window->RepaintPending = true;
  return true;
}

void ZRenderer_ToWindow::PaintControl(ZControl& control, const ZRectT<int>& rect) {
  if (control.ControlType == ZControlType::Empty || !control.Window) return;
  ZWindowSystem* system = ZControl::GetWindowSystem();
  ZDrawer* target = system ? system->GetDrawer(*control.Window) : nullptr;
  if (!target) return;
  ZStyle* style = control.GetWindowStyle();
  const ZVector2DT<int> size = control.GetEffectiveSize();
  // The clip is in window coordinates, while rect arrives in control coordinates.
  target->SetClipRect(ZRectT<int>(rect.left + control.TotalPos.x, rect.top + control.TotalPos.y,
                                  rect.right + control.TotalPos.x, rect.bottom + control.TotalPos.y));
  // Shared by both drawer kinds: the drawer paints into target, with its origin at the control's
  // position and the control's effective size.
  auto paint = [&](ZDrawer& drawer) {
    drawer.Parent = target;
    drawer.Origin = control.TotalPos;
    drawer.Width = size.x;
    drawer.Height = size.y;
    drawer.TextShadowAlpha = ZRendererShadow(control, style);
    // Content is painted only when PaintBackground returns true and the control is not collapsed.
    if (control.PaintBackground(drawer) && control.Collapsed.Get() == 0) control.Paint(drawer);
  };
  if (style) {
    ZDrawerUsingStyle<ZDrawer> drawer(&control, control.GetControlState(), style);
    paint(drawer);
  } else {
    ZDrawer drawer;
    paint(drawer);
  }
}

using ZMeasuringDrawer = ZDrawerUsingStyle<ZDrawer>;

// The kept storage came from raw operator new, so it is freed with the matching raw delete.
ZRenderer_ToWindow::~ZRenderer_ToWindow() { ::operator delete(Spare); }

ZDrawer* ZRenderer_ToWindow::GetControlDrawer(ZControl& control) {
  ZStyle* style = control.GetWindowStyle();
  ZDrawer* drawer;
  if (!style) {
    drawer = new ZDrawer;
  } else if (SpareLent) {
    drawer = new ZMeasuringDrawer(&control, control.GetControlState(), style);
  } else {
    // The storage is allocated on first need and kept; placement new builds a fresh drawer in it
    // for each lending.
    if (!Spare) Spare = ::operator new(sizeof(ZMeasuringDrawer));
    drawer = new (Spare) ZMeasuringDrawer(&control, control.GetControlState(), style);
    SpareLent = true;
  }
  drawer->TextShadowAlpha = ZRendererShadow(control, style);
  return drawer;
}

void ZRenderer_ToWindow::ReleaseControlDrawer(ZControl&, ZDrawer& drawer) {
  // The kept drawer is recognised by address and destroyed in place, not deleted; any other drawer
  // came from new and is deleted.
  if (SpareLent && static_cast<void*>(&drawer) == Spare) {
    static_cast<ZMeasuringDrawer&>(drawer).~ZMeasuringDrawer();
    SpareLent = false;
    return;
  }
  delete &drawer;
}
