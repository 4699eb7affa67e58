/*
 * Builds, tears down and restructures control trees, and places a control in its layout cell. A
 * child joins its parent's Children and shares its parent's Window; all focus, hover, capture,
 * default-button and Tab-ring state sits on that window control. The destructor and SetParent
 * first remove every pointer other objects hold to the control (UnlinkFromNeighbours,
 * ResetInteractionState, LeaveParentLayout), and only then touch children, layouts and system
 * window. A copy's lists point at its source's children and owned windows, so each loop checks
 * Parent or OwnerWindow before deleting or closing an entry. LayoutItself sets Pos and Size from a
 * parent cell, and ZControlTotalPosOf turns Pos into window coordinates.
 */
#include "gui/ZControl.h"

#include <algorithm>

#include "core/ZException.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZLayout.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZWindowsModule.h"

void ZControlList::SetEnabled(bool enabled) {
  for (int i = 0; i < GetCount(); ++i) (*this)[i]->SetEnabled(enabled ? 1 : 0);
}

// --- Construction and destruction

ZControl::ZControl() : Window(this) { CloseOnDeactivation = CloseModalWindowsOnDeactivation; }

// Module comes from the parent in both cases; a control under the module root is not added to the
// root's Children, so the root never deletes it.
ZControl::ZControl(ZControl& parent, const ZStringT<60>& id) : Module(parent.Module), ID(id) {
  CloseOnDeactivation = CloseModalWindowsOnDeactivation;
  if (parent.IsModuleRoot) {
    Window = this;
  } else {
    Parent = &parent;
    Window = parent.Window;
    parent.Children.Add(this);
    ColorizeValue = parent.ColorizeValue;
  }
}

ZControl::~ZControl() {
  // The module root holds no window state and owns no windows through Children, so it has nothing
  // to unlink.
  if (IsModuleRoot) return;
  ZControl* w = Window;
  const bool wasInitialized = w && w->Initialized;
  if (w) w->Initialized = false;
  OnDestroy.ExecuteImmediately(ZOnNotifyParams(this));
  if (ThreadSafeInvalidateQueued.load(std::memory_order_relaxed)) ZWindows::NotifyDestroyControl(*this);
  // BeforeDestruction runs on owned children before anything is unlinked or deleted; entries a
  // copy shares with its source are skipped.
  for (int i = 0; i < Children.GetCount(); ++i)
    if (Children[i]->Parent == this) Children[i]->BeforeDestruction();

  // Nothing may keep pointing here: the window's focus, the parent's paths,
  // the chain neighbours, the default buttons, the owner's list.
  if (w) w->FocusedControl = nullptr;
  UnlinkFromNeighbours();
  NextInChain = PreviousInChain = nullptr;
  ResetInteractionState();

  // Closing first runs the close path (owned windows closed, owner reactivated, OnClose) while the
  // control is still whole.
  if (HasSystemWindow && IsTopLevel() && IsWindowVisible()) CloseWindow();
  LeaveParentLayout();
  ClearLayouts();
  if (ClientLayoutControl) {
    // A copy's client-layout link is its source's child: left alone.
    if (ClientLayoutControl->Parent == this) ClientLayoutControl->IsClientLayoutControl = false;
    ClientLayoutControl = nullptr;
  }
  StyleInitialized = false;
  // The renderer and the style drop whatever per-control data they keep.
  if (w && w->Renderer) w->Renderer->DestroyControl(*this);
  if (ZStyle* style = GetWindowStyle()) style->DestroyControl(*this);
  for (int i = 0; i < CaptionButtons.GetCount(); ++i) delete CaptionButtons[i];
  CaptionButtons.Clear(0, 1);

  // A child deletes itself from this list; a copy only drops the source's.
  while (Children.GetCount() > 0) {
    if (Children[0]->Parent == this)
      delete Children[0];
    else
      Children.Delete(0, 1, 1);
  }
  if (Parent) {
    Parent->Children.Remove(this);
    Parent = nullptr;
  }
  if (IsTopLevel()) {
    DestroySystemWindow();
    AutoSaveState = false;
    while (OwnedWindows.GetCount() > 0) {
      ZControl* owned = OwnedWindows[0];
      OwnedWindows.Delete(0, 1, 1);
      if (owned->OwnerWindow != this) continue;  // a copy's entry: the source's window
      owned->OwnerWindow = nullptr;
      owned->Close();
    }
    if (OwnerWindow) {
      OwnerWindow->OwnedWindows.Remove(this);
      OwnerWindow = nullptr;
    }
  }
  // Only a window other than this one survives to read the restored flag.
  if (w && w != this) w->Initialized = wasInitialized;
  // A copy's Renderer equals its BorrowedRenderer, so only a renderer the control owns is deleted.
  if (Renderer != BorrowedRenderer) delete Renderer;
  Renderer = BorrowedRenderer = nullptr;
}

void ZControl::UnlinkFromNeighbours() {
  if (Parent) {
    if (Parent->HoverChild == this) Parent->HoverChild = nullptr;
    if (Parent->CaptureChild == this) Parent->CaptureChild = nullptr;
    if (Parent->FocusChild == this) Parent->FocusChild = nullptr;
    if (Parent->ClientLayoutControl == this) Parent->ClientLayoutControl = nullptr;
  }
  // Bridge the Tab ring over this control.
  if (NextInChain && PreviousInChain && NextInChain != this) {
    if (NextInChain == PreviousInChain && NextInChain->NextInChain == this && NextInChain->PreviousInChain == this) {
      // Two left: the other one forms a ring of its own.
      NextInChain->NextInChain = NextInChain;
      NextInChain->PreviousInChain = NextInChain;
    } else {
      // A neighbour is rewired only while it still points back here, so a neighbour already
      // relinked elsewhere keeps its links.
      if (PreviousInChain->NextInChain == this) PreviousInChain->NextInChain = NextInChain;
      if (NextInChain->PreviousInChain == this) NextInChain->PreviousInChain = PreviousInChain;
    }
  }
  if (Window && Window != this) {
    if (Window->NextInChain == this || Window->PreviousInChain == this) {
      // Only reachable when the ring was never closed through this control.
      if (Window->NextInChain == this) Window->NextInChain = nullptr;
      if (Window->PreviousInChain == this) Window->PreviousInChain = nullptr;
    }
    // Remove drops one entry per call and returns false once none is left, so duplicate entries
    // all go.
    while (Window->DefaultButtons.Remove(this)) {
    }
    if (Window->FocusedControl == this) Window->FocusedControl = nullptr;
  }
  if (Module && Module->ExclusiveControl == this) Module->ExclusiveControl = nullptr;
  // A dragged item whose source goes is dropped nowhere, silently.
  if (ZWindows* windows = ZWindows::Get(); windows && windows->DragSource == this) windows->DragSource = nullptr;
}

// The Tab ring links stay: a control still in its ring must be able to
// unlink itself when it dies.
void ZControl::ResetInteractionState() {
  // This clears the window's focus whatever it points at, even when this control is only a child.
  if (Window) Window->FocusedControl = nullptr;
  FocusedControl = FocusChild = HoverChild = CaptureChild = nullptr;
  DefaultButtons.Clear(0, 1);
}

void ZControl::LeaveParentLayout() {
  // A layout-placed control is removed from its layout; otherwise it can only be its parent's
  // client-layout child.
  if (PlacingLayout) {
    PlacingLayout->Delete(*this);
    PlacingLayout = nullptr;
    IsClientLayoutControl = false;
  } else if (Parent && Parent->ClientLayoutControl == this) {
    Parent->ClientLayoutControl = nullptr;
    IsClientLayoutControl = false;
  }
}

void ZControl::ClearCapturePathUpward() {
  ZControl* top = this;
  // After the loop, top is the outermost ancestor, the only one that can hold a system window and
  // so the system mouse capture.
  for (ZControl* c = this; c; c = c->Parent) {
    c->CaptureChild = nullptr;
    top = c;
  }
  if (top->HasSystemWindow)
    if (ZWindowSystem* system = GetWindowSystem()) system->SetMouseCapture(*top, 0);
}

// --- Tree

void ZControl::DeInitializeStyleTree() {
  DeInitializeStyle();
  for (int i = 0; i < Children.GetCount(); ++i) Children[i]->DeInitializeStyleTree();
}

// The order matters. Unlinking reads the old Parent and Window, so it must happen before they
// change. Style set-up is undone for the whole subtree because the new window may use another
// style.
void ZControl::SetParent(ZControl* p) {
  if (p == Parent) return;
  LeaveParentLayout();
  DeInitializeStyleTree();
  UnlinkFromNeighbours();
  NextInChain = PreviousInChain = nullptr;
  if (Parent) {
    Parent->Children.Remove(this);
  }
  Parent = p;
  ZControl* w;
  if (p) {
    Window = p->Window;
    p->Children.Add(this);
    w = Window;
    // The new Window is pushed into the whole subtree; a parent whose Window is null (the module
    // root) leaves nothing to reset.
    if (w) w->PropagateWindowToSubControls();
  } else {
    Window = this;
    w = this;
    PropagateWindowToSubControls();
  }
  if (!w) return;
  // The new window's paths and Tab ring start empty; the ring stays open until
  // ActualiseControlChain runs.
  w->FocusedControl = w->FocusChild = w->HoverChild = w->CaptureChild = nullptr;
  w->NextInChain = w->PreviousInChain = nullptr;
  w->DefaultButtons.Clear(0, 1);
  w->DetectAcceptFiles();
}

void ZControl::DestroyControls(int first) {
  if (first < 0) first = 0;
  if (CaptureChild && !IsTopLevel()) ClearCapturePathUpward();
  if (ClientLayoutControl) {
    if (ClientLayoutControl->Parent == this) ClientLayoutControl->IsClientLayoutControl = false;
    ClientLayoutControl = nullptr;
  }
  ClearLayouts();
  // Only a full destruction undoes the control's own style set-up; a partial one keeps it.
  if (first == 0) {
    StyleInitialized = false;
    if (Window && Window->Renderer) Window->Renderer->DestroyControl(*this);
    if (ZStyle* style = GetWindowStyle()) style->DestroyControl(*this);
  }
  // next advances only past kept children; a deleted child removes itself from Children in its
  // destructor, so the same index then names the following entry.
  for (int next = first; Children.GetCount() > next;) {
    ZControl* c = Children[next];
    if (c->Parent != this) {  // a copy's entry: the source's child
      Children.Delete(next, 1, 1);
      continue;
    }
    if (c->KeptOnDestroyControls) {
      ++next;
      continue;
    }
    // The child holds the capture itself (no deeper capture child), so the path above it must be
    // cleared before it goes.
    if (CaptureChild == c && !c->CaptureChild) ClearCapturePathUpward();
    // The grandchildren are destroyed first, with the same capture handling, before the child's
    // own destructor runs.
    c->DestroyControls(0);
    delete c;
  }
  ResetInteractionState();
}

ZStringT<60> ZControl::GetCompoundID(int n) const {
  ZStringT<60> result;
  // The walk goes upward, so each part is put in front. With n = 3, "Gain" under "Mixer" under
  // window "Main" gives "Gai", then "Mix_Gai", then "Mai_Mix_Gai".
  for (const ZControl* c = this; c; c = c->Parent) {
    if (c->ID.IsEmpty()) continue;
    ZStringT<60> part = c->ID.GetLength() > n ? c->ID.GetSubString(0, n < 0 ? 0 : n) : c->ID;
    if (!result.IsEmpty()) part << ZStringT<60>("_") << result;
    result = part;
  }
  return result;
}

void ZControl::SortBySortIndex() {
  // SortIndex is an int8, so the difference stays within -255..255 and cannot overflow.
  auto bySortIndex = [](const ZControl& a, const ZControl& b) { return int(a.SortIndex) - int(b.SortIndex); };
  Children.MergeSort(bySortIndex);
}

// Pre-order linking: each control follows previous, then its subtree follows it, and the last
// control reached is returned.
ZControl* ZControl::ActualiseControlChain(ZControl* previous) {
  PreviousInChain = previous;
  if (previous) previous->NextInChain = this;
  ZControl* last = this;
  for (int i = 0; i < Children.GetCount(); ++i) last = Children[i]->ActualiseControlChain(last);
  return last;
}

void ZControl::ActualiseControlChain() {
  // Trace for window W with children A, B: W links after itself, then A after W and B after A,
  // returning B. B->W then closes the ring W→A→B→W.
  ZControl* last = ActualiseControlChain(this);
  PreviousInChain = last;
  last->NextInChain = this;
}

void ZControl::PropagateWindowToSubControls() {
  for (int i = 0; i < Children.GetCount(); ++i) {
    Children[i]->Window = Window;
    Children[i]->PropagateWindowToSubControls();
  }
}

int ZControl::GetSubControlTotalCount() const {
  int count = Children.GetCount();
  for (int i = 0; i < Children.GetCount(); ++i) count += Children[i]->GetSubControlTotalCount();
  return count;
}

// The search stops at the first accepting descendant, depth first.
bool ZControl::DetectAcceptFiles() {
  for (int i = 0; i < Children.GetCount(); ++i) {
    if (Children[i]->AcceptsFiles || Children[i]->DetectAcceptFiles()) {
      if (Window) Window->AcceptsFiles = true;
      return true;
    }
  }
  return false;
}

bool ZControl::IsWindowVisible() const {
  if (!Window || !Window->HasSystemWindow) return false;
  ZWindowSystem* system = GetWindowSystem();
  return system && system->IsVisible(*Window);
}

void ZControl::CloseWindow() {
  // Owned windows are closed even when this window is already hidden; the early return lets
  // ExecuteOnClose run only once per showing.
  for (int i = 0; i < OwnedWindows.GetCount(); ++i) OwnedWindows[i]->CloseWindow();
  if (!Visible) return;
  Hide();
  Open = false;
  if (OwnerWindow && OwnerWindow->HasSystemWindow)
    if (ZWindowSystem* system = GetWindowSystem()) system->Activate(*OwnerWindow);
  ExecuteOnClose();
  ZWindows* windows = ZWindows::Get();
  if (windows && windows->CloseEndsLoop && !windows->IsThereVisibleWindow())
    if (ZWindowSystem* system = GetWindowSystem()) system->EndZWindows();
}

void ZControl::DestroySystemWindow() {
  if (!HasSystemWindow) return;
  HasSystemWindow = false;
  if (ZWindows* windows = ZWindows::Get()) {
    ZPointerList<ZControl, 0>& list = windows->SystemWindows;
    for (int i = 0; i < list.GetCount(); ++i)
      if (list[i] == this) {
        list.Delete(i, 1, 1);
        break;
      }
  }
  if (OwnerWindow) {
    OwnerWindow->OwnedWindows.Remove(this);
  }
  if (ZWindowSystem* system = GetWindowSystem()) system->DestroyWindowControl(*this);
}

void ZControl::Close() {
  for (int i = 0; i < OwnedWindows.GetCount(); ++i) OwnedWindows[i]->Close();
  // A modal window without a system window is not running, so nothing closes. A loop-less modal
  // takes cancel itself; otherwise the window system ends its loop.
  if (Modal) {
    if (!HasSystemWindow) return;
    if (ModalWithoutLoop) {
      ModalValue = ZModalCancel;
      CloseWindow();
    } else if (ZWindowSystem* system = GetWindowSystem()) {
      system->EndModal(*this, ZModalCancel);
    }
    return;
  }
  CloseWindow();
}

ZWindowSystem* ZControl::GetWindowSystem() {
  ZWindows* windows = ZWindows::Get();
  return windows ? windows->WindowSystem : nullptr;
}

// --- Slot defaults whose subsystems come later keep plain bodies.

int ZControl::GetPlasticClientSize(char, int) {
  throw ZException(ZStringT<60>(), ZStringT<60>("Service \"compute plastic control size\" is not implemented."),
                   ZException::CodeNotSupported);
}

void ZControl::InvalidateThreadSafe() { ZWindows::InvalidateThreadSafe(*this); }


// --- Layouts

void ZControl::LayoutItself(ZRectT<int> cell) {
  // int64 keeps cell edges minus borders from overflowing int; the results are cast back.
  const int64 bx = EffectiveLayoutBorder.x, by = EffectiveLayoutBorder.y;
  const int64 l = cell.left, t = cell.top, r = cell.right, b = cell.bottom;
  const int64 mw = MinSize.x, mh = MinSize.y;
  auto fill = [&] {
    Pos = ZVector2DT<int>(int(l + bx), int(t + by));
    Size = ZVector2DT<int>(int(r - l + 1 - 2 * bx), int(b - t + 1 - 2 * by));
  };
  // With both aspect flags and a non-zero MinSize, the control keeps MinSize's proportions. Any
  // other case with the x flag set fills the cell.
  if (LayoutSaveRatioX) {
    if (LayoutSaveRatioY && mw > 0 && mh > 0) {
      // Keep the aspect of MinSize, as large as the cell allows, centred.
      const int64 aw = r - l + 1 - 2 * bx, ah = b - t + 1 - 2 * by;
      // Example: inner 200x100 and MinSize 40x30 give min(6000, 4000) = 4000, so w = 4000/30 = 133
      // and h = 4000/40 = 100.
      const __int128 p = std::min(__int128(aw) * mh, __int128(ah) * mw);
      const int64 w = int64(p / mh), h = int64(p / mw);
      Size = ZVector2DT<int>(int(w), int(h));
      const int64 x = (l + r) / 2 - (w + 1) / 2, y = (t + b) / 2 - (h + 1) / 2;
      // The centred position never lies before the border-adjusted left or top edge.
      Pos = ZVector2DT<int>(int(x > l + bx ? x : l + bx), int(y > t + by ? y : t + by));
    } else {
      fill();
    }
  } else if (LayoutPlacement == 16 || LayoutSaveRatioY) {
    fill();
  } else {
    const ZVector2DT<int> effective = GetEffectiveSize();
    int64 x, y;
    // A non-zero ratio, or plasticity, stretches the control to the cell width. Otherwise it keeps
    // its width and is aligned: for l=0, r=99, w=40, centring gives x = 30.
    if (LayoutRatio.x != 0 || Plastic) {
      x = l + bx;
      Size.x = int(r - l + 1 - 2 * bx);
    } else {
      const int64 w = effective.x;
      Size.x = int(w);
      x = (LayoutPlacement & ZAlignment::Left) ? l + bx
          : (LayoutPlacement & ZAlignment::Right) ? r + 1 - bx - w
                                                   : l + (r - l + 1 - w) / 2;
    }
    if (LayoutRatio.y != 0 || Plastic) {
      y = t + by;
      // A collapsed control keeps its collapsed height; in the aligned branch below, Size.y is
      // never changed.
      if (Collapsed.Get() == 0) Size.y = int(b - t + 1 - 2 * by);
    } else {
      const int64 h = effective.y;
      y = (LayoutPlacement & ZAlignment::Top) ? t + by
          : (LayoutPlacement & ZAlignment::Bottom) ? b + 1 - by - h
                                                    : t + (b - t + 1 - h) / 2;
    }
    Pos = ZVector2DT<int>(int(x), int(y));
  }
  TotalPos = ZControlTotalPosOf(*this);
}

ZVector2DT<int> ZControlTotalPosOf(const ZControl& c) {
  const ZControl* p = c.Parent;
  if (!p) return ZVector2DT<int>();
  int64 x = int64(p->TotalPos.x) + c.Pos.x, y = int64(p->TotalPos.y) + c.Pos.y;
  // Overlay and client-layout controls sit in the parent's frame rather than its client area.
  if (!c.OverlayControl && !c.IsClientLayoutControl) {
    x += p->ClientRect.left;
    y += p->ClientRect.top;
  }
  return ZVector2DT<int>(ZClampToInt(x), ZClampToInt(y));
}

void ZControl::SetClientLayout(ZControl* control) {
  if (control == ClientLayoutControl) return;
  if (ClientLayoutControl) ClientLayoutControl->IsClientLayoutControl = false;
  ClientLayoutControl = control;
  if (control) control->IsClientLayoutControl = true;
}

void ZControl::ClearLayouts() {
  for (int i = 0; i < Layouts.GetCount(); ++i) {
    ZLayout* layout = Layouts[i];
    // The slot is emptied before the delete, so the list never holds a layout that is being
    // destroyed.
    Layouts[i] = nullptr;
    delete layout;
  }
  Layouts.Clear(0, 1);
}

ZVector2DT<int> ZControl::GetEffectiveSize() const {
  if (Collapsed.Get() == 0) return Size;
  // Example: Size (100, 200) with CollapsedSize (80, 20) gives (100, 20).
  return ZVector2DT<int>(CollapsedSize.x > Size.x ? CollapsedSize.x : Size.x, CollapsedSize.y);
}

void ZStyle::SetupControlClientArea(ZControl& control, ZRectT<int>& outer, ZRectT<int>& inner) {
  const ZVector2DT<int> size = control.GetEffectiveSize();
  // Inclusive corners: a size of 0 gives right = -1, an empty rectangle. The inner rectangle
  // equals the outer one, with no border here.
  outer = ZRectT<int>(0, 0, ZClampToInt(int64(size.x) - 1), ZClampToInt(int64(size.y) - 1));
  inner = outer;
}

void ZStyle::SetupControlClientAreas(ZControl& control) {
  SetupControlClientArea(control, control.ClientRect, control.ContentRect);
}
