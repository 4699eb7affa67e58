// The input road of the control tree: dispatch with hover and capture,
// queued clicks and shortcuts, focus and Tab, cursors, border resizing and
// moving, in-window drag and drop and dropped files.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/ZException.h"
#include "core/ZStringList.h"
#include "gui/ZControl.h"
#include "gui/views/ZMenu.h"
#include "gui/ZStdIcon.h"
#include "gui/style/ZWindowsModule.h"

namespace {
using ZEv = ZSystemEventParams;

bool ZInputInRect(const ZRectT<int>& r, ZVector2DT<int> p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

ZControl& ZInputRoot(ZControl& c) {
  ZControl* top = &c;
  while (top->Parent) top = top->Parent;
  return *top;
}

// Clears the capture links of every ancestor and switches the platform
// capture off on the root (a root without system window has none).
void ZInputClearCaptureAbove(ZControl& c) {
  for (ZControl* p = c.Parent; p; p = p->Parent) p->CaptureChild = nullptr;
  ZControl& root = ZInputRoot(c);
  if (root.HasSystemWindow)
    if (ZWindowSystem* system = ZControl::GetWindowSystem()) system->SetMouseCapture(root, 0);
}

int ZInputCapabilities() {
  ZWindowSystem* system = ZControl::GetWindowSystem();
  return system ? system->GetCapabilities() : 0;
}

// The window system, when the window of c has a system window.
ZWindowSystem* ZInputSystemOf(const ZControl& c) {
  // The window's flag first: it is at hand, the window system is not.
  return c.Window && c.Window->HasSystemWindow ? ZControl::GetWindowSystem() : nullptr;
}

// The resize cursor of a set of sides.
int ZInputSidesCursor(uint8 sides) {
  const bool h = (sides & 3) != 0, v = (sides & 12) != 0;
  if (h && v) return ZStdCursor::Size;
  if (v) return ZStdCursor::ArrowUD;
  if (h) return ZStdCursor::ArrowLR;
  return ZStdCursor::Arrow;
}

int ZInputClampInt(int64 v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int(v);
}

// The rectangle is tested first: most children miss it, and their flags
// (on another cache line) are then never read.
bool ZInputQualifies(const ZControl& child, ZVector2DT<int> pos, char inputOnly) {
  if (!ZInputInRect(child.VisibleRect, pos - child.TotalPos)) return false;
  if (!child.Visible || child.IgnoresMouse) return false;
  return !inputOnly || (child.TakesInput && child.IsEnabled());
}

// The window a modal window blocking w would be based on: w when modal,
// else the first modal window up the owner chain, else the last of it.
ZControl* ZInputModalBase(ZControl* w) {
  if (w->Modal) return w;
  ZControl* last = w;
  // The chain is short; the bound only guards against a cycle.
  for (int steps = 0; last->OwnerWindow && steps < 1024; ++steps) {
    last = last->OwnerWindow;
    if (last->Modal) return last;
  }
  return last;
}

// The deepest visible modal window below base; null when none.
ZControl* ZInputDeepestModal(ZControl* base) {
  ZControl* m = base->GetModalChild();
  if (!m) return nullptr;
  for (int steps = 0; steps < 1024; ++steps) {
    ZControl* inner = m->GetModalChild();
    if (!inner || inner == m) break;
    m = inner;
  }
  return m;
}

void ZInputTrackHover(ZControl& c, const ZVector2DT<int>& pos, ZControl* hit);

// The enter or leave record being told to the control it names: its
// dispatch hands it to no child, since the hover machinery tells each control
// of the path itself (a hand-down would tell the control under the pointer
// twice, or tell a control never entered that it was left), and so it needs
// no hit test of its own. Keyed by the record's address: other records
// dispatched meanwhile are hit tested as usual.
thread_local const ZSystemEventParams* ZInputHoverRecord = nullptr;

// Dispatches an enter or leave record to c alone, through the (virtual)
// dispatcher.
void ZInputTellHover(ZControl& c, ZSystemEventParams& record) {
  struct Restore {
    const ZSystemEventParams* Outer = ZInputHoverRecord;
    ~Restore() { ZInputHoverRecord = Outer; }
  } restore;
  ZInputHoverRecord = &record;
  c.EventDispatcher(record);
}

ZSystemEventParams ZInputRecord(ZControl* control, int32 type) {
  ZSystemEventParams r;
  r.control = control;
  r.type = type;
  return r;
}
}  // namespace

// --- Dispatch

int ZControl::SendEvent(const ZSystemEventParams& event) {
  ZSystemEventParams copy = event;
  return EventDispatcher(copy);
}

int ZControl::ResendEvent(ZControl& target, ZSystemEventParams event) {
  if (ZEv::IsMouseKind(event.type)) {
    const ZVector2DT<int> from = Window ? Window->Pos : ZVector2DT<int>();
    const ZVector2DT<int> to = target.Window ? target.Window->Pos : ZVector2DT<int>();
    event.position = event.position + TotalPos + from - target.TotalPos - to;
  }
  return target.EventDispatcher(event);
}

int ZControl::EventDispatcher(ZSystemEventParams& event) {
  const int32 type = event.type;
  ZStyle* style = GetWindowStyle();

  if (!ZEv::IsMouseKind(type)) {
    if (style)
      if (const int taken = style->Event(*this, event)) return taken;
    int result;
    if (type >= ZEv::KeyDown && type <= ZEv::Character) {
      if (const int pre = PreEvent(FocusChild, event)) return pre;
      if (Window && Window->FocusedControl && FocusChild) {
        result = FocusChild->EventDispatcher(event);
      } else {
        BasicEventProcessing(event);
        result = Event(event);
        BasicEventPostProcessing(event, result);
      }
    } else {
      BasicEventProcessing(event);
      result = Event(event);
      BasicEventPostProcessing(event, result);
    }
    return DispatchTail(event, result);
  }

  // Mouse kinds: the child under the pointer first.
  ZControl* hit = &event == ZInputHoverRecord ? nullptr : ControlAtPos(event.position, 1);
  if (type <= ZEv::MouseWheel && event.pointerDevice <= 0) ZInputTrackHover(*this, event.position, hit);
  if (style)
    if (const int taken = style->Event(*this, event)) return taken;
  if (type != ZEv::LeftButtonUp && RunSystemEventObservers(event)) return 1;

  int result = 0;
  if (PreEvent(hit, event)) {
    result = 0;
  } else if (CaptureChild) {
    result = CaptureChild->EventDispatcher(event);
  } else {
    bool handed = false;
    const bool endOfCapture = Parent && Parent->CaptureChild == this && !CaptureChild;
    if (hit && hit->IsVisible() && !endOfCapture) {
      handed = true;
      result = hit->EventDispatcher(event);
    }
    if (!result) {
      ZWindows* windows = ZWindows::Get();
      ZControl* dragSource = windows ? windows->DragSource : nullptr;
      bool perform = true;
      switch (type) {
        case ZEv::LeftButtonUp:
          if (dragSource) {
            FinishDragDrop(event);
            perform = false;
          } else {
            perform = LeftPressed;
          }
          break;
        case ZEv::RightButtonUp: perform = RightPressed; break;
        case ZEv::OtherButtonUp: perform = MiddlePressed; break;
        case ZEv::MouseMove:
          // Asked for the cursor's sake; the answer is not used here.
          if (dragSource) CanDrop(*dragSource, windows->DragName, event.position - TotalPos);
          break;
        default: break;
      }
      result = 0;
      if (perform && !IgnoresMouse) {
        if (LeftPressed) event.flags |= ZEv::ButtonLeft;
        if (RightPressed) event.flags |= ZEv::ButtonRight;
        if (MiddlePressed) event.flags |= ZEv::ButtonOther;
        result = PerformEvent(event, 0);
      }
      if (!handed && !IgnoresMouse) UpdateCursor(event.position - TotalPos);
    }
  }
  if (type == ZEv::LeftButtonUp && RunSystemEventObservers(event)) result = 1;
  return DispatchTail(event, result);
}

bool ZControl::RunSystemEventObservers(const ZSystemEventParams& event) {
  // Without observers the execution returns at once, taking no lock.
  ZSystemEventParams copy = event;
  OnSystemEvent.ExecuteImmediately(ZOnSystemEventParams(this, &copy));
  return copy.type == ZEv::Consumed;
}

int ZControl::RaiseKeyboardShortcut(ZEvent<ZOnKeyboardShortcutParams, ZKeyboardShortcut>& shortcuts,
                                    const ZSystemEventParams& event, char pre) {
  // The record drops the button bits on the way down and up alike: a key
  // taken with a button held must take its release too.
  ZOnKeyboardShortcutParams params(this, event.key, event.flags, event.position, pre);
  if (event.type == ZEv::KeyDown) return shortcuts.ExecuteIfAccepted(ZEventProcessor::Global, params) ? 1 : 0;
  // A key up is consumed when its key down would have been a shortcut.
  return shortcuts.HasAcceptingHandler(params) ? 1 : 0;
}

int ZControl::DispatchTail(const ZSystemEventParams& event, int result) {
  if (result) return result;
  const int32 type = event.type;
  if (type == ZEv::KeyDown || type == ZEv::KeyUp) result = RaiseKeyboardShortcut(OnKeyboardShortcut, event, 0);
  const bool window = IsTopLevel();
  if (window && !result) {
    for (int i = 0; i < DefaultButtons.GetCount() && !result; ++i) result = DefaultButtons[i]->PostEvent(event);
    if (!result) result = PostEvent(event);
  }
  if (window && HelpKey && type == ZEv::KeyDown &&
      (event.key == ZEv::KeyF1 || (event.key == 'H' && (event.flags & ZEv::ModifierCommand)))) {
    // Help on the deepest visible control under the pointer.
    ZControl* target = this;
    for (;;) {
      ZControl* next = target->ControlAtPos(event.position, 0);
      if (!next) break;
      target = next;
    }
    if (target->Module) target->Module->DoHelp(ZHelpOnControl, target);
  }
  if (!KeepsEnabled) {
    if (type == ZEv::RightButtonDown || type == ZEv::OtherButtonDown) return 1;
    if (type == ZEv::LeftButtonDown && Window && Window->MoveByCaptionOnly) return 1;
  }
  return result;
}

int ZControl::PerformEvent(const ZSystemEventParams& event, char resendToWindow) {
  BasicEventProcessing(event);
  const int result = Event(event);
  BasicEventPostProcessing(event, result);
  if (resendToWindow && !result && Window) {
    ZSystemEventParams copy = event;
    return Window->EventDispatcher(copy);
  }
  return result;
}

void ZControl::InvalidateForHover() {
  if (ShowHoverState && !DefersToParent) Invalidate();
}

void ZControl::BasicEventProcessing(const ZSystemEventParams& event) {
  switch (event.type) {
    case ZEv::LeftButtonDown:
      if (event.pointerDevice == 0) SetFocus();
      if (ClickOnPress && ZInputInRect(ContentRect, event.position - TotalPos))
        OnPress.Execute(ZEventProcessor::Global, ZOnClickParams(this, event.position));
      if (event.pointerDevice == 0 && !NoCaptureOnPress) SetCapture();
      LeftPressed = true;
      InvalidateForHover();
      break;
    case ZEv::RightButtonDown:
    case ZEv::OtherButtonDown:
      SetFocus();
      SetCapture();
      if (event.type == ZEv::RightButtonDown)
        RightPressed = true;
      else
        MiddlePressed = true;
      InvalidateForHover();
      break;
    case ZEv::LeftDoubleClick:
      if (event.pointerDevice == 0) SetCapture();
      LeftPressed = true;
      InvalidateForHover();
      break;
    case ZEv::RightDoubleClick:
    case ZEv::OtherDoubleClick:
      SetCapture();
      if (event.type == ZEv::RightDoubleClick)
        RightPressed = true;
      else
        MiddlePressed = true;
      InvalidateForHover();
      break;
    case ZEv::MouseEnter: InvalidateForHover(); break;
    case ZEv::FocusGained:
    case ZEv::FocusLost:
      if (!DefersToParent) Invalidate();
      break;
    case ZEv::Activation:
      if (event.GetActive()) {
        WindowActive = true;
        UpdateCursor();
      } else {
        // The focused control paints without focus; it keeps the focus.
        if (FocusedControl) FocusedControl->Event(ZInputRecord(this, ZEv::FocusLost));
        WindowActive = false;
      }
      Invalidate();
      break;
    default: break;
  }
}

int ZControl::BasicEventPostProcessing(const ZSystemEventParams& event, int result) {
  // Only releases and double clicks read the content rectangle.
  const auto inContent = [&] { return ZInputInRect(ContentRect, event.position - TotalPos); };
  const auto click = [&] { return ZOnClickParams(this, event.position); };
  switch (event.type) {
    case ZEv::LeftButtonUp:
    case ZEv::RightButtonUp:
    case ZEv::OtherButtonUp: {
      if (event.type == ZEv::LeftButtonUp)
        LeftPressed = false;
      else if (event.type == ZEv::RightButtonUp)
        RightPressed = false;
      else
        MiddlePressed = false;
      ZInputClearCaptureAbove(*this);
      InvalidateForHover();
      if (!inContent()) break;
      ZEvent<ZOnClickParams>& clicked = event.type == ZEv::LeftButtonUp    ? OnClick
                                        : event.type == ZEv::RightButtonUp ? OnRightClick
                                                                           : OnMiddleClick;
      clicked.Execute(ZEventProcessor::Global, click());
      break;
    }
    case ZEv::LeftDoubleClick:
      if (inContent()) OnDoubleClick.Execute(ZEventProcessor::Global, click());
      break;
    case ZEv::RightDoubleClick:
      if (inContent()) OnRightDoubleClick.Execute(ZEventProcessor::Global, click());
      break;
    case ZEv::OtherDoubleClick:
      if (inContent()) OnMiddleDoubleClick.Execute(ZEventProcessor::Global, click());
      break;
    case ZEv::MouseLeave:
      LeftPressed = MiddlePressed = RightPressed = false;
      InvalidateForHover();
      break;
    default: break;
  }
  return result;
}

// --- Hit testing

ZControl* ZControl::ControlAtPos(const ZVector2DT<int>& pos, char inputOnly) const {
  const ZVector2DT<int> at = pos;
  for (ZControl* child : Children)
    if (ZInputQualifies(*child, at, inputOnly)) return child;
  return nullptr;
}

ZControl* ZControl::ControlDirectlyAtPos(const ZVector2DT<int>& pos, char inputOnly) {
  ZControl* c = this;
  while (ZControl* next = c->ControlAtPos(pos, inputOnly)) c = next;
  return c;
}

ZControl* ZControl::NextControlAtPos(const ZVector2DT<int>& pos, char inputOnly) const {
  if (!Parent) return nullptr;
  const ZControlList& siblings = Parent->Children;
  int i = siblings.IndexOf(this);
  if (i < 0) return nullptr;
  for (++i; i < siblings.GetCount(); ++i)
    if (ZInputQualifies(*siblings[i], pos, inputOnly)) return siblings[i];
  return nullptr;
}

// --- Hover and capture

namespace {
// Hover tracking with the child under the pointer already known (null: no
// child there), so the dispatcher's hit test serves both.
void ZInputTrackHover(ZControl& c, const ZVector2DT<int>& pos, ZControl* hit) {
  if (c.NoHoverTracking || c.CaptureChild || (c.Parent && c.Parent->CaptureChild == &c)) return;
  if (hit != c.HoverChild) {
    if (ZControl* old = c.HoverChild) old->LetMouseLeave();
    c.HoverChild = hit;
  }
  // The rectangle first: the pointer is mostly inside, and then the window
  // system need not be asked.
  const bool inside = ZInputInRect(c.VisibleRect, pos - c.TotalPos) || (ZInputCapabilities() & 1) != 0;
  if (inside && !c.MouseInside)
    c.LetMouseEnter();
  else if (!inside && c.MouseInside)
    c.LetMouseLeave();
}
}  // namespace

void ZControl::ActualiseCapture(const ZVector2DT<int>& pos, ZControl* hit) {
  if (NoHoverTracking || CaptureChild || (Parent && Parent->CaptureChild == this)) return;
  ZInputTrackHover(*this, pos, hit ? hit : ControlAtPos(pos, 1));
}

ZSystemEventParams ZControl::MakeEnterLeaveRecord(int32 type) const {
  ZSystemEventParams record = ZInputRecord(Window, type);
  if (ZWindowSystem* system = ZInputSystemOf(*this)) {
    record.position = system->GetWindowMouseCursorPos(*Window);
    record.flags = uint8(system->GetButtons());
  }
  return record;
}

void ZControl::LetMouseEnter() {
  MouseInside = true;
  if (Parent) Parent->HoverChild = this;
  ZSystemEventParams record = MakeEnterLeaveRecord(ZEv::MouseEnter);
  ZInputTellHover(*this, record);
  if (IsTopLevel() && HasSystemWindow)
    if (ZWindowSystem* system = GetWindowSystem()) system->ProcessMouseEnterLeave(*this, 1);
}

void ZControl::LetMouseLeave() {
  if (IsTopLevel() && HasSystemWindow)
    if (ZWindowSystem* system = GetWindowSystem()) system->ProcessMouseEnterLeave(*this, 0);
  if (ZControl* hover = HoverChild) {
    HoverChild = nullptr;
    hover->LetMouseLeave();
  }
  MouseInside = false;
  CaptureChild = nullptr;
  if (Parent && Parent->HoverChild == this) Parent->HoverChild = nullptr;
  ZSystemEventParams record = MakeEnterLeaveRecord(ZEv::MouseLeave);
  ZInputTellHover(*this, record);
}

void ZControl::SetCapture() {
  CaptureChild = nullptr;
  ZControl* child = this;
  for (ZControl* p = Parent; p; child = p, p = p->Parent) {
    p->CaptureChild = child;
    if (p->HoverChild != child) {
      if (ZControl* old = p->HoverChild) old->LetMouseLeave();
      p->HoverChild = child;
    }
  }
  if (child->HasSystemWindow)
    if (ZWindowSystem* system = GetWindowSystem()) system->SetMouseCapture(*child, 1);
}

// --- The slot defaults of input

int ZControl::PreEvent(ZControl*, const ZSystemEventParams& event) {
  switch (event.type) {
    case ZEv::LeftButtonDown:
    case ZEv::RightButtonDown:
    case ZEv::OtherButtonDown:
      // A press ends a drag that no release finished, telling nobody.
      if (ZWindows* windows = ZWindows::Get()) windows->DragSource = nullptr;
      return 0;
    case ZEv::LeftButtonUp:
      if (IsTopLevel() && FinishResizeMove(event.position)) {
        ZControl::Event(event);
        return 1;
      }
      return 0;
    case ZEv::MouseMove:
      if (IsTopLevel() && ProcessMouseMoveForResizeMove(event.position)) {
        ZControl::Event(event);
        return 1;
      }
      return 0;
    case ZEv::KeyDown:
    case ZEv::KeyUp:
      UpdateCursor();
      return RaiseKeyboardShortcut(OnKeyboardShortcut, event, 1);
    default: return 0;
  }
}

int ZControl::Event(const ZSystemEventParams& event) {
  switch (event.type) {
    case ZEv::RightButtonUp: {
      if (IsTopLevel() || HelpMessage.IsEmpty() || OnRightClick.GetHandlerCount() != 0) return 0;
      ZMenu menu(*this, ZStringT<60>());
      menu.AddItem(new ZMenuItem(ZStringT<60>("Help"), ZStringT<60>("Displays information about the control."),
                             ZStdIcon::help, 2));
      if (menu.DoModal() == ZModalOk && menu.Result == 2 && Module) Module->DoHelp(ZHelpOnControl, this);
      return 1;
    }
    case ZEv::KeyDown:
      switch (event.key) {
        case ZEv::KeyTab:
          if (event.flags & ZEv::ModifierShift)
            FocusLastControl();
          else
            FocusNextControl();
          return 1;
        case ZEv::KeyArrowLeft:
        case ZEv::KeyArrowUp: FocusLastControl(); return 1;
        case ZEv::KeyArrowRight:
        case ZEv::KeyArrowDown: FocusNextControl(); return 1;
        case ZEv::KeyEscape: {
          ZWindows* windows = ZWindows::Get();
          if (windows && windows->DragSource) {
            const ZStringT<60> item = windows->DragName;
            windows->DragSource = nullptr;
            AfterDragDrop(*this, item, ZVector2DT<int>(0, 0), 0);
            return 1;
          }
          if (!Window || !Window->CloseOnEscape) return 0;
          if (Window->CanClose()) Window->Close();
          return 1;
        }
        default: return 0;
      }
    case ZEv::KeyUp:
      switch (event.key) {
        case ZEv::KeyTab:
        case ZEv::KeyArrowLeft:
        case ZEv::KeyArrowUp:
        case ZEv::KeyArrowRight:
        case ZEv::KeyArrowDown: return 1;
        case ZEv::KeyEscape: return Window && Window->CloseOnEscape ? 1 : 0;
        default: return 0;
      }
    case ZEv::Activation:
      if (!event.GetActive() && IsTopLevel() && CloseOnDeactivation && Modal && !GetModalChild())
        EndModal(ZModalCancel);
      for (int i = 0; i < Children.GetCount(); ++i) Children[i]->Event(event);
      return 0;
    default: return 0;
  }
}

int ZControl::PostEvent(const ZSystemEventParams& event) {
  if (!IsTopLevel() || event.type != ZEv::LeftButtonDown) return 0;
  if (!Collapsed.Get() && (ResizableX || ResizableY))
    if (const uint8 sides = IsResizePoint(event.position)) {
      StartResize(event.position, ZSet<char>(char(sides)));
      return 1;
    }
  if (!IsMovable()) return 0;
  if (MoveByCaptionOnly) {
    ZStyle* style = GetWindowStyle();
    if (!style || !style->IsInsideControlCaption(*this, event.position)) return 0;
  }
  ClearCapturePathUpward();
  ZWindowSystem* system = ZInputSystemOf(*this);
  if (system && system->IsMaximized(*this)) return 1;
  if (system) {
    const ZRectT<int> r = system->GetPositionAndSize(*this);
    Pos = ZVector2DT<int>(r.left, r.top);
    if (system->StartWindowMoving(*this)) return 1;
  }
  ResizingPos = event.position;
  Moving = true;
  NoHoverTracking = true;
  SetCapture();
  return 1;
}

// --- Focus

bool ZControl::IsFocusable() const {
  if (!TabStop || !Enabled || !IsEnabled() || !TakesInput) return false;
  const ZVector2DT<int> s = GetEffectiveSize();
  if (s.x > 0 && s.y > 0 && IsShownUpToWindow()) return true;
  // Before the window is on screen every enabled tab stop counts.
  ZWindowSystem* system = ZInputSystemOf(*this);
  return !system || !system->IsVisible(*Window);
}

void ZControl::SetFocus() {
  if (IsTopLevel()) Activate();
  ZControl* w = Window;
  if (!w || w->FocusedControl == this || !IsFocusable()) return;
  ZControl* old = w->FocusedControl;
  w->FocusedControl = this;
  FocusChild = nullptr;
  for (ZControl* c = this; c->Parent; c = c->Parent) c->Parent->FocusChild = c;
  if (old) {
    ZSystemEventParams lost = ZInputRecord(old, ZEv::FocusLost);
    old->EventDispatcher(lost);
  }
  ZSystemEventParams gained = ZInputRecord(this, ZEv::FocusGained);
  EventDispatcher(gained);
}

void ZControl::MoveFocusAlongChain(bool forwards) {
  // The ring holds the window's tree once; the bound guards a broken ring.
  const int limit = (Window ? Window->GetSubControlTotalCount() : GetSubControlTotalCount()) + 2;
  ZControl* c = forwards ? NextInChain : PreviousInChain;
  for (int steps = 0; c && c != this; ++steps) {
    if (steps > limit) return;
    if (c->IsFocusable()) {
      c->SetFocus();
      return;
    }
    c = forwards ? c->NextInChain : c->PreviousInChain;
  }
  if (c) SetFocus();
}

void ZControl::FocusNextControl() { MoveFocusAlongChain(true); }
void ZControl::FocusLastControl() { MoveFocusAlongChain(false); }

void ZControl::Activate() {
  ZWindowSystem* system = ZInputSystemOf(*this);
  if (!system) return;
  if (ZControl* owner = OwnerWindow) {
    ZSystemEventParams lost = ZInputRecord(owner, ZEv::Activation);
    lost.SetActive(0);
    lost.value = int64(reinterpret_cast<intptr_t>(this));
    owner->EventDispatcher(lost);
    owner->LetMouseLeave();
  }
  LetMouseLeave();
  if (ZControl* exclusive = Module ? Module->ExclusiveControl : nullptr) {
    if (!(exclusive == this && IsTopLevel())) {
      if (exclusive->Window && exclusive->Window->HasSystemWindow) system->Activate(*exclusive->Window);
      return;
    }
  } else if (ZControl* modal = ZInputDeepestModal(ZInputModalBase(Window))) {
    if (modal != this) {
      if (modal->Window && modal->Window->HasSystemWindow) system->Activate(*modal->Window);
      return;
    }
  }
  system->Activate(*Window);
  ZSystemEventParams closed = ZInputRecord(Window, ZEv::PopupClosed);
  closed.value = 1;
  Event(closed);
  WindowActive = true;
}

// --- Cursor

int ZControl::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  if (cursor) *cursor = nullptr;
  if (IsTopLevel()) return ZInputSidesCursor(IsResizePoint(pos));
  if (ClickOnPress) return ZStdCursor::Link;
  if (DefersToParent && Parent) return Parent->GetCursor(pos + TotalPos - Parent->TotalPos, cursor);
  return ZStdCursor::Arrow;
}

void ZControl::ShowCursor(int cursor, ZCursor* own) {
  ZWindowSystem* system = ZInputSystemOf(*this);
  if (!system) return;
  if (!own) {
    ZStyle* style = GetWindowStyle();
    static ZCursor plain;
    own = style ? style->GetCursor(ZStdCursor::Enum(cursor), this, GetControlState()) : &plain;
  }
  system->SetMouseCursor(*Window, *own, ZStdCursor::Enum(cursor));
}

void ZControl::UpdateCursor(const ZVector2DT<int>& pos) {
  if (!ZInputSystemOf(*this)) return;
  ZWindows* windows = ZWindows::Get();
  ZCursor* own = nullptr;
  int cursor;
  if (windows && windows->DragSource) {
    cursor = CanDrop(*windows->DragSource, windows->DragName, pos) ? ZStdCursor::DropAllowed : ZStdCursor::DropRefused;
  } else if (ZWindows::GetCursor() != -1) {
    cursor = ZWindows::GetCursor();
  } else if (Window->WindowActive || (!ZWindows::EnablePluginKeyboardInput && Window->ChildView)) {
    // Controls without an opinion (-1) pass the question to the next
    // control under the pointer.
    const ZVector2DT<int> at = pos + TotalPos;
    ZControl* asked = this;
    cursor = asked->GetCursor(pos, &own);
    while (cursor == -1 && !own) {
      ZControl* next = asked->NextControlAtPos(at, 1);
      if (!next) break;
      asked = next;
      cursor = asked->GetCursor(at - asked->TotalPos, &own);
    }
    if (cursor == -1) cursor = ZStdCursor::Arrow;
  } else {
    cursor = ZStdCursor::Arrow;
  }
  ShowCursor(cursor, own);
}

void ZControl::UpdateCursor() {
  // Without a system window there is no cursor to set.
  ZWindowSystem* system = ZInputSystemOf(*this);
  if (!system) return;
  const ZVector2DT<int> pos = system->GetWindowMouseCursorPos(*Window);
  if (ZInputInRect(VisibleRect, pos - TotalPos)) {
    ZControl* target = ControlDirectlyAtPos(pos, 1);
    target->UpdateCursor(pos - target->TotalPos);
  } else if (ResizeSides) {
    ShowCursor(ZInputSidesCursor(ResizeSides), nullptr);
  } else {
    system->SetDefaultMouseCursor(*Window);
  }
}

// --- Resizing and moving

bool ZControl::IsResizable(char all) const {
  if (Collapsed.Get()) return false;
  return all ? ResizableX && ResizableY : ResizableX || ResizableY;
}

uint8 ZControl::IsResizePoint(const ZVector2DT<int>& pos) {
  if (Collapsed.Get() || (!ResizableX && !ResizableY)) return 0;
  ZWindowSystem* system = ZInputSystemOf(*this);
  if (system && system->IsMaximized(*this)) return 0;
  ZStyle* style = GetWindowStyle();
  const int border = GetCurrentResizingBorderSize();
  int b = style ? style->ConvertStandardX(border) : border;
  const int64 w = Size.x, h = Size.y;
  const int64 nearX = pos.x < w - pos.x ? pos.x : w - pos.x;
  const int64 nearY = pos.y < h - pos.y ? pos.y : h - pos.y;
  // Full width in the corners, a quarter along the edges.
  if (nearX > b || nearY > b) b /= 4;
  uint8 sides = 0;
  if (ResizableX) {
    if (pos.x > w - b)
      sides |= 2;
    else if (pos.x < b && !Embedded)
      sides |= 1;
  }
  if (ResizableY) {
    if (pos.y > h - b)
      sides |= 8;
    else if (pos.y < b && !Embedded)
      sides |= 4;
  }
  if (sides && ControlAtPos(pos, 1)) return 0;
  return sides;
}

void ZControl::ActualiseResizingPos(ZVector2DT<int> pos) {
  auto axis = [](int64 origin, int64 size, int64 minSize, int64 maxSize, bool resizable, bool low, bool high,
                 int64 p, int64 add, int64& newOrigin) {
    newOrigin = origin;
    int64 extent;
    if (low) {
      newOrigin = origin + p;
      extent = size - p;
      if (extent < minSize) {
        extent = minSize;
        newOrigin = origin + size - minSize;
      }
    } else if (high) {
      extent = p + add;
    } else {
      extent = size;
    }
    const int64 upper = resizable ? maxSize : minSize;
    if (extent > upper) extent = upper;
    if (extent < minSize) extent = minSize;
    return extent;
  };
  int64 x, y;
  const int64 w = axis(Pos.x, Size.x, MinSize.x, MaxSize.x, ResizableX, ResizeSides & 1, ResizeSides & 2, pos.x,
                       ZControlResizeAdd.x, x);
  const int64 h = axis(Pos.y, Size.y, MinSize.y, MaxSize.y, ResizableY, ResizeSides & 4, ResizeSides & 8, pos.y,
                       ZControlResizeAdd.y, y);
  ResizingPos = ZVector2DT<int>(ZInputClampInt(x), ZInputClampInt(y));
  ResizingSize = ZVector2DT<int>(ZInputClampInt(w), ZInputClampInt(h));
}

void ZControl::StartResize(ZVector2DT<int> pos, ZSet<char> sides) {
  const uint8 s = uint8(sides.GetBits());
  ClearCapturePathUpward();
  if (ZControl* hover = HoverChild) {
    HoverChild = nullptr;
    hover->LetMouseLeave();
  }
  const ZVector2DT<int> effective = GetEffectiveSize();
  ZControlResizeAdd = ZVector2DT<int>((s & 3) ? ZInputClampInt(int64(effective.x) - pos.x) : 0,
                                      (s & 12) ? ZInputClampInt(int64(effective.y) - pos.y) : 0);
  ZWindowSystem* system = ZInputSystemOf(*this);
  if (system && system->IsMaximized(*this)) return;
  if (system) {
    const ZRectT<int> r = system->GetPositionAndSize(*this);
    Pos = ZVector2DT<int>(r.left, r.top);
  }
  ResizeSides = s;
  ActualiseResizingPos(pos);
  if (system && !(system->GetCapabilities() & 2)) {
    ResizingSize = ModifyResize(ResizingSize);
    system->DrawResizeRect(*this, ResizingPos.x, ResizingPos.y, ResizingSize.x, ResizingSize.y, 1);
  }
  NoHoverTracking = true;
  SetCapture();
}

void ZControl::ApplyResizingSize() {
  if (Embedded) {
    SetSize(ResizingSize.x, ResizingSize.y);
    return;
  }
  Pos = ResizingPos;
  AcceptResize(ResizingSize);
  // The system window follows, kept on its screen.
  UpdateSystemWindowPositionAndSize();
}

bool ZControl::ProcessMouseMoveForResizeMove(ZVector2DT<int> pos) {
  ZWindowSystem* system = ZInputSystemOf(*this);
  if (Moving) {
    // The press point and the cursor are the platform's, any two ints: the
    // window is held within 2^24 pixels of the origin, so that its edges and
    // its controls' positions stay far from the int range.
    const ZVector2DT<int> cursor = GetGlobalCursorPos();
    static constexpr int64 reach = int64(1) << 24;
    const auto place = [](int64 v) { return int(std::clamp<int64>(v, -reach, reach)); };
    const ZVector2DT<int> target(place(int64(cursor.x) - ResizingPos.x), place(int64(cursor.y) - ResizingPos.y));
    Pos = target;
    if (system) system->SetPosition(*this, target);
    return true;
  }
  if (!ResizeSides) return false;
  if (ZInputCapabilities() & 2) {
    ActualiseResizingPos(pos);
    ResizingSize = ModifyResize(ResizingSize);
    ApplyResizingSize();
    return true;
  }
  if (system) {
    const ZVector2DT<int> s = ModifyResize(ResizingSize);
    system->DrawResizeRect(*this, ResizingPos.x, ResizingPos.y, s.x, s.y, 0);
  }
  ActualiseResizingPos(pos);
  if (system) {
    const ZVector2DT<int> s = ModifyResize(ResizingSize);
    system->DrawResizeRect(*this, ResizingPos.x, ResizingPos.y, s.x, s.y, 1);
  }
  return true;
}

bool ZControl::FinishResizeMove(ZVector2DT<int> pos) {
  if (Moving) {
    Moving = false;
    NoHoverTracking = false;
    ZInputClearCaptureAbove(*this);
    if (!ResizeSides) return true;
  }
  if (!ResizeSides) return false;
  ZWindowSystem* system = ZInputSystemOf(*this);
  if (system && !(system->GetCapabilities() & 2)) {
    const ZVector2DT<int> s = ModifyResize(ResizingSize);
    system->DrawResizeRect(*this, ResizingPos.x, ResizingPos.y, s.x, s.y, 0);
  }
  ActualiseResizingPos(pos);
  ResizingSize = ModifyResize(ResizingSize);
  ApplyResizingSize();
  Invalidate();
  if (system && Window->Initialized) {
    Window->PerformInvalidate();
    system->Update(*Window);
  }
  ResizeSides = 0;
  NoHoverTracking = false;
  ZInputClearCaptureAbove(*this);
  return true;
}

void ZControl::AcceptResize(ZVector2DT<int> size) {
  if (size.x <= 0 || size.y <= 0) size = MinSize;
  if (size == Size) return;
  if (!Collapsed.Get())
    Size = ZVector2DT<int>(size.x < MinSize.x ? MinSize.x : size.x, size.y < MinSize.y ? MinSize.y : size.y);
  if (!Window || !Window->Initialized) return;
  if (IsTopLevel()) {
    FirstInitialize();
  } else if (Visible) {
    Invalidate();
    InitializeAllControls();
  }
}

ZVector2DT<int> ZControl::GetGlobalCursorPos() const {
  ZWindowSystem* system = ZInputSystemOf(*this);
  return system ? system->GetMouseCursorPos() : ZVector2DT<int>();
}

ZVector2DT<int> ZControl::GetLocalCursorPos() const {
  ZWindowSystem* system = ZInputSystemOf(*this);
  return system ? system->GetWindowMouseCursorPos(*Window) - TotalPos : ZVector2DT<int>();
}

ZVector2DT<int> ZControl::SetCursorPos(ZVector2DT<int> pos, const ZVector2DT<int>& fallback, char notFromMouse) {
  ZWindowSystem* system = ZInputSystemOf(*this);
  if (notFromMouse || ZWindows::EnableTabletMode || !system) return fallback;
  return system->SetWindowMouseCursorPos(*Window, pos + TotalPos) ? pos : fallback;
}

// --- Drag and drop, dropped files

bool ZControl::CanDrop(ZControl& source, const ZStringT<60>& item, ZVector2DT<int> pos) {
  return Parent ? Parent->CanDrop(source, item, pos) : false;
}

bool ZControl::ProcessDrop(ZControl& source, const ZStringT<60>& item, ZVector2DT<int> pos) {
  return Parent ? Parent->ProcessDrop(source, item, pos) : false;
}

bool ZControl::AcceptFiles(ZStringList& files) { return Parent ? Parent->AcceptFiles(files) : false; }

void ZControl::StartDragDrop(const ZStringT<60>& item) {
  ZGuard("ZControl::StartDragDrop", [&] {
    ZWindows* windows = ZWindows::Get();
    if (!windows) return;
    windows->DragName = item;
    windows->DragSource = this;
    ClearCapturePathUpward();
  });
}

void ZControl::FinishDragDrop(const ZSystemEventParams& event) {
  ZGuard("ZControl::FinishDragDrop", [&] {
    ZWindows* windows = ZWindows::Get();
    ZControl* source = windows ? windows->DragSource : nullptr;
    if (source) {
      const ZStringT<60> item = windows->DragName;
      windows->DragSource = nullptr;
      const ZVector2DT<int> at = event.position - TotalPos;
      const bool taken = ProcessDrop(*source, item, at);
      source->AfterDragDrop(*this, item, at, taken ? 1 : 0);
      source->LeftPressed = false;
      ZInputClearCaptureAbove(*source);
      source->Invalidate();
    }
    LeftPressed = false;
    ZInputClearCaptureAbove(*this);
  });
}

bool ZControl::PerformAcceptFiles(ZStringList& files) {
  if (ZControl* exclusive = Module ? Module->ExclusiveControl : nullptr) {
    if (!(exclusive == this && IsTopLevel())) return false;
  } else if (ZControl* modal = ZInputDeepestModal(ZInputModalBase(this))) {
    if (modal != this) return false;
  }
  ZWindowSystem* system = ZInputSystemOf(*this);
  const ZVector2DT<int> pos = system ? system->GetWindowMouseCursorPos(*Window) : ZVector2DT<int>();
  for (ZControl* c = ControlDirectlyAtPos(pos, 1); c; c = c->Parent)
    if (c->AcceptsFiles) return c->AcceptFiles(files);
  return false;
}
