// Invalidation and the paint pass of the control tree.
#include "core/ZException.h"
#include "core/ZLock.h"
#include "gui/ZControl.h"

#include "gui/ZMeasuringDrawer.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZWindowsModule.h"

namespace {
// Takes the larger left and top and the smaller right and bottom, so (0,0,9,9) and (5,5,20,20)
// give (5,5,9,9); rectangles that do not overlap give a left past the right or a top past the
// bottom.
ZRectT<int> ZPaintIntersect(const ZRectT<int>& a, const ZRectT<int>& b) {
  return ZRectT<int>(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                     a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom);
}
// Gives the bounding box of both rectangles, gaps included: (0,0,9,9) and (20,5,30,15) give
// (0,0,30,15).
ZRectT<int> ZPaintUnion(const ZRectT<int>& a, const ZRectT<int>& b) {
  return ZRectT<int>(a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                     a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom);
}
// A control of zero or negative width or height is never invalidated or painted.
bool ZPaintHasArea(const ZControl& c) {
  const ZVector2DT<int> s = c.GetEffectiveSize();
  return s.x > 0 && s.y > 0;
}
}  // namespace

// One function-local lock shared by every control; it guards the pending repaint flags and
// rectangles that invalidation writes and the paint pass reads.
ZLock& ZControl::ZPaintingInfo::GetLock() {
  static ZLock lock;
  return lock;
}

// Walks from this control through every parent until there is none; one hidden ancestor is enough
// to return false.
bool ZControl::IsShownUpToWindow() const {
  for (const ZControl* c = this; c; c = c->Parent)
    if (!c->Visible) return false;
  return true;
}

ZRectT<int> ZControl::GetRect() const {
  // Positions from definitions and state files may sit near the int range.
  int64 x = Pos.x, y = Pos.y;
  // Overlay and client-layout controls are placed from the parent's origin; all others are offset
  // by the parent's client area.
  if (Parent && !OverlayControl && !IsClientLayoutControl) {
    x += Parent->ClientRect.left;
    y += Parent->ClientRect.top;
  }
  const ZVector2DT<int> s = GetEffectiveSize();
  // Right and bottom are inclusive: x 10 with width 5 gives left 10 and right 14.
  return ZRectT<int>(ZClampToInt(x), ZClampToInt(y), ZClampToInt(x + s.x - 1), ZClampToInt(y + s.y - 1));
}

ZControlState::Set ZControl::GetControlState() const {
  uint8 bits = 0;
  if (IsEnabled()) bits |= ZControlState::Enabled;
  if (Window && Window->FocusedControl == this) bits |= ZControlState::Focused;
  // Hot and Pushed are reported only when the control opts into showing them.
  if (MouseInside && ShowHoverState) bits |= ZControlState::Hot;
  if (LeftPressed && ShowPushedState) bits |= ZControlState::Pushed;
  return ZControlState::Set(bits);
}

bool ZControl::PaintBackground(ZDrawer& drawer) {
  ZStyle* style = GetWindowStyle();
  // Without a style, true is returned and nothing is drawn.
  return style ? style->PaintBackground(*this, drawer) : true;
}

void ZControl::Invalidate() { Invalidate(VisibleRect); }

void ZControl::Invalidate(ZRectT<int> rect) {
  ZControl* w = Window;
  // Nothing is recorded before the window has a system window and is initialized, or while this
  // control or any ancestor is hidden or has no area.
  if (!w || !w->HasSystemWindow || !w->Initialized || !ZPaintHasArea(*this) || !IsShownUpToWindow()) return;
  ZLockerT<1> guard(ZPaintingInfo::GetLock(), true, 1);
  // In whole-frame mode no rectangle is kept; PerformInvalidate then invalidates the window's full
  // size.
  if (w->WholeFramePainting) {
    w->WindowRepaintPending = true;
    return;
  }
  // The rectangle is in this control's coordinates and is cut to its visible part before the
  // renderer and the window see it.
  const ZRectT<int> clipped = ZPaintIntersect(rect, VisibleRect);
  InvalidateControl(clipped);
  // Window coordinates, right and bottom one past the last pixel.
  const ZRectT<int> moved(TotalPos.x + clipped.left, TotalPos.y + clipped.top, TotalPos.x + clipped.right + 1,
                          TotalPos.y + clipped.bottom + 1);
  // Rectangles pile up until PerformInvalidate: a pending (10,10,20,20) and a new (30,5,40,15)
  // become (10,5,40,20).
  if (!w->WindowRepaintPending) {
    w->WindowRepaintPending = true;
    w->WindowRepaintRect = moved;
  } else if (w->WindowRepaintRect.IsEmpty()) {
    w->WindowRepaintRect = moved;
  } else if (!moved.IsEmpty()) {
    w->WindowRepaintRect = ZPaintUnion(w->WindowRepaintRect, moved);
  }
}

bool ZControl::InvalidateControl(ZRectT<int> rect) {
  // Returns false without a window, renderer or non-empty rectangle, and in whole-frame mode,
  // where the whole window is redrawn anyway.
  if (rect.IsEmpty() || !Window || Window->WholeFramePainting || !Window->Renderer) return false;
  ZLockerT<1> guard(ZPaintingInfo::GetLock(), true, 1);
  return Window->Renderer->InvalidateControl(*this, rect);
}

bool ZControl::InvalidateControl() {
  const ZVector2DT<int> s = GetEffectiveSize();
  // Widened to 64 bits before subtracting one; a zero size gives (0,0,-1,-1).
  return InvalidateControl(ZRectT<int>(0, 0, ZClampToInt(int64(s.x) - 1), ZClampToInt(int64(s.y) - 1)));
}

// Called on the window: it hands the gathered rectangle to the window system once and clears it,
// so each change reaches the system one time.
void ZControl::PerformInvalidate() {
  ZLockerT<1> guard(ZPaintingInfo::GetLock(), true, 1);
  if (!WindowRepaintPending) return;
  WindowRepaintPending = false;
  ZWindowSystem* system = GetWindowSystem();
  if (WholeFramePainting) {
    const ZVector2DT<int> s = GetEffectiveSize();
    if (system) system->Invalidate(*this, ZRectT<int>(0, 0, ZClampToInt(int64(s.x) - 1), ZClampToInt(int64(s.y) - 1)));
  } else {
    if (system) system->Invalidate(*this, WindowRepaintRect);
    WindowRepaintRect = EmptyRect();
  }
}

// Flushes the window's pending rectangle first so that the system update has something to draw.
void ZControl::Update() {
  ZControl* w = Window;
  if (!w || !w->Initialized || !w->HasSystemWindow) return;
  w->PerformInvalidate();
  if (ZWindowSystem* system = GetWindowSystem()) system->Update(*w);
}

void ZControl::PerformPaintDispatch() {
  ZGuard("ZControl::PerformPaintDispatch", [&] {
    // Outside whole-frame mode the repaint rectangles must be pulled down the tree before
    // painting, since PaintDispatch reads only PaintPending and PaintRect.
    if (!WholeFramePainting) AcquireRepaintRectangle(nullptr);
    PaintDispatch();
  });
}

// Copies the control's own repaint request into PaintPending and PaintRect, widens it by area from
// the parent, passes each child its overlap in the child's coordinates, then clears the request.
// Child at (10,20,49,39) with PaintRect (0,0,29,29) overlaps at (10,20,29,29) and receives
// (0,0,19,9).
void ZControl::AcquireRepaintRectangle(const ZRectT<int>* area) {
  if (!Window || Window->WholeFramePainting) return;
  ZLockerT<1> guard(ZPaintingInfo::GetLock(), true, 1);
  PaintPending = RepaintPending;
  PaintRect = RepaintRect;
  if (area) {
    PaintPending = true;
    PaintRect = PaintRect.IsEmpty() ? *area : ZPaintUnion(PaintRect, *area);
  }
  for (int i = 0; i < Children.GetCount(); ++i) {
    ZControl& child = *Children[i];
    // A hidden child or one without area loses its request and is not descended into.
    if (!ZPaintHasArea(child) || !child.IsShownUpToWindow()) {
      child.RepaintPending = child.PaintPending = false;
      child.RepaintRect = EmptyRect();
      continue;
    }
    const ZRectT<int> r = child.GetRect();
    const ZRectT<int> overlap = ZPaintIntersect(r, PaintRect);
    if (overlap.IsEmpty()) {
      child.AcquireRepaintRectangle(nullptr);
    } else {
      const ZRectT<int> own(overlap.left - r.left, overlap.top - r.top, overlap.right - r.left,
                            overlap.bottom - r.top);
      child.AcquireRepaintRectangle(&own);
    }
  }
  // Cleared only after the children are visited, so the next invalidation starts from nothing.
  RepaintPending = false;
  RepaintRect = EmptyRect();
}

void ZControl::PaintDispatch() {
  if (!ZPaintHasArea(*this) || !IsShownUpToWindow() || !Window) return;
  if (ZStyle* style = GetWindowStyle()) style->PreparePainting(*this);
  // Inverted is put back after the renderer runs, so painting cannot leave it changed.
  InvertedSaved = Inverted;
  if (ZRenderer* renderer = Window->Renderer) {
    if (Window->WholeFramePainting) {
      // Whole-frame mode paints the full visible rectangle whatever PaintPending says.
      if (!VisibleRect.IsEmpty()) renderer->PaintControl(*this, VisibleRect);
    } else if (PaintPending) {
      const ZRectT<int> r = ZPaintIntersect(VisibleRect, PaintRect);
      if (!r.IsEmpty()) renderer->PaintControl(*this, r);
    }
  }
  Inverted = InvertedSaved;
  // Every child is visited; each decides for itself whether it has something to paint.
  for (int i = 0; i < Children.GetCount(); ++i) Children[i]->PaintDispatch();
}

void ZControl::InitializeOpenGL(ZDrawerOpenGL& drawer) {
  // A borrowed renderer is not deleted here, only the control's own.
  if (Renderer != BorrowedRenderer) delete Renderer;
  BorrowedRenderer = nullptr;
  Renderer = new ZRenderer_ToWindow;
  if (ZWindowSystem* system = GetWindowSystem()) system->PrepareOpenGL(*this, drawer);
  // Set last: from here on Invalidate only marks the window pending.
  WholeFramePainting = true;
}

ZColor ZControl::GetColor(ZStdColor::Enum colour) {
  ZStyle* style = GetWindowStyle();
  // Opaque black when the window has no style.
  return style ? style->GetColor(colour, this, GetControlState()) : ZColor(0, 0, 0, 255);
}

ZFont* ZControl::GetFontObject() {
  ZStyle* style = GetWindowStyle();
  return style ? style->GetFont(Font, this, GetControlState()) : nullptr;
}

void ZControl::Measure(const std::function<void(ZDrawer&)>& body) { ZWithControlMeasuringDrawer(*this, body); }

ZColor ZControl::GetColorizeValue() const {
  ZColor c = ColorizeValue;
  // Types up to Editor follow the panel switch, the rest the general one; a switched-off colorize
  // keeps the colour with alpha 0.
  const bool on = ControlType <= ZControlType::Editor ? ZWindows::EnableColorizePanels : ZWindows::EnableColorize;
  if (!on) c.A = 0;
  return c;
}

// Starts at the parent, not this control; the nearest ancestor of a container type wins, and
// Window is returned when none is found.
ZControlType::Enum ZControl::GetContainerType() const {
  for (const ZControl* c = Parent; c; c = c->Parent) {
    switch (c->ControlType) {
      case ZControlType::Window:
      case ZControlType::Panel:
      case ZControlType::Control:
      case ZControlType::Display:
      case ZControlType::Edit:
      case ZControlType::Menu:
        return c->ControlType;
      default:
        break;
    }
  }
  return ZControlType::Window;
}
