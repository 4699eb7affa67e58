// System windows of the control tree: making a control a window, its
// platform window, owners, keeping windows on their screen, showing and
// hiding, and showing a control of a tree in a window of its own.
#include <algorithm>
#include <cmath>

#include "core/ZException.h"
#include "gui/ZLayout.h"
#include "gui/ZRenderer.h"
#include "gui/ZShowControlAsWindow.h"
#include "gui/style/ZWindowsModule.h"

namespace {
// Raises v to a multiple of the user interface's size granularity (the
// largest multiple below the int range when v is near it).
int ZWindowsRoundToStep(int v) {
  const int step = ZWindows::GetSizeGranularity();
  if (step < 2) return v;
  const int64 up = (int64(v) + step - 1) / step * step;
  return up > ZControl::MaxInt ? ZControl::MaxInt / step * step : int(up);
}

// The size a platform window is made with: at least 16 by 16, raised to
// the size granularity.
ZVector2DT<int> ZWindowsSystemSize(ZVector2DT<int> size) {
  return ZVector2DT<int>(ZWindowsRoundToStep(size.x <= 16 ? 16 : size.x),
                         ZWindowsRoundToStep(size.y <= 16 ? 16 : size.y));
}

void ZWindowsCorrectType(ZControl& c) {
  if (c.ControlType != ZControlType::Empty && c.ControlType != ZControlType::NoBackground &&
      c.ControlType != ZControlType::Menu)
    c.ControlType = ZControlType::Window;
}

void ZWindowsRegister(ZControl& c) {
  if (ZWindows* windows = ZWindows::Get()) windows->SystemWindows.Add(&c);
}

// Releases the capture along the parent chain; the topmost control's system
// window lets the platform capture go.
void ZWindowsReleaseCapture(ZControl& c) {
  ZControl* top = &c;
  for (ZControl* p = &c; p; p = p->Parent) {
    p->CaptureChild = nullptr;
    top = p;
  }
  if (top->HasSystemWindow)
    if (ZWindowSystem* system = ZControl::GetWindowSystem()) system->SetMouseCapture(*top, 0);
}

// Maximises or restores a resizable window; a resize or move in progress
// ends.
void ZWindowsSetMaximized(ZControl& c, bool maximized) {
  ZWindowSystem* system = ZControl::GetWindowSystem();
  if (!c.HasSystemWindow || !system || !(c.ResizableX || c.ResizableY)) return;
  ZWindowsReleaseCapture(c);
  if (maximized)
    system->Maximize(*c.Window);
  else
    system->UnMaximize(*c.Window);
  c.ResizeSides = 0;
  c.Moving = false;
}

ZRectT<int> ZWindowsScreenOf(ZControl* window) {
  ZWindowSystem* system = ZControl::GetWindowSystem();
  if (!system) return ZControl::EmptyRect();
  return window ? system->GetControlScreenRect(*window) : system->GetScreenRect(nullptr);
}
}  // namespace

bool ZWindows::IsValidWindow(const ZControl* control) const {
  if (!control) return false;
  for (int i = 0; i < SystemWindows.GetCount(); ++i)
    if (SystemWindows[i] == control) return true;
  return false;
}

bool ZWindows::IsThereVisibleWindow() const {
  for (int i = 0; i < SystemWindows.GetCount(); ++i)
    if (SystemWindows[i]->IsWindowVisible()) return true;
  return false;
}

void ZControl::MakeWindow(ZControl* owner, const ZStringT<60>& caption, char flag, ZVector2DT<int> position,
                          ZVector2DT<int> size, char childView) {
  ZControl* ownerWindow = owner ? owner->Window : nullptr;
  if (ownerWindow && (!ownerWindow->HasSystemWindow || ownerWindow->IsModuleRoot)) ownerWindow = nullptr;
  // The owner's own style, not its copy for the owner's scale: copies go
  // with their style's next initialisation, and the style in use is asked
  // for this window's copy whenever it is needed.
  if (ownerWindow && ownerWindow->Style) SetStyle(ownerWindow->Style);
  Window = this;
  Movable = true;
  if (AutoResizability) ResizableX = ResizableY = true;
  TabStop = false;
  Modal = false;
  ZWindowsCorrectType(*this);
  if (CaptionType == ZCaptionType::None) CaptionType = ZCaptionType::Large;
  if (position.x > 0 || position.y > 0) {
    Pos = position;
    if (size.x >= 2) {
      ZStyle* style = GetWindowStyle();
      const int w = style ? style->ConvertStandardX(size.x) : size.x;
      const int h = style ? style->ConvertStandardY(size.y) : size.y;
      Size = ZVector2DT<int>(w > 1 ? w : 1, h > 1 ? h : 1);
    }
  }
  CreateSystemWindow(caption, flag, Pos, Size, ownerWindow, childView);
}

// What a control needs once a system window shows it: the window's own
// renderer, painting whole frames.
static void ZWindowsTakeSystemWindow(ZControl& control, char childView) {
  control.ChildView = childView != 0;
  if (!control.Renderer) {
    control.Renderer = new ZRenderer_ToWindow;
    control.WholeFramePainting = true;
  }
}

void ZControl::CreateSystemWindow(const ZStringT<60>& caption, char flag, ZVector2DT<int> position,
                                  ZVector2DT<int> size, ZControl* owner, char childView) {
  Caption = caption;
  if (ZWindowSystem* system = GetWindowSystem())
    system->CreateWindowControl(*this, caption, flag, position, ZWindowsSystemSize(size), childView);
  ZWindowsTakeSystemWindow(*this, childView);
  OwnerWindow = nullptr;
  HasSystemWindow = true;
  SetParentWindow(owner);
  Visible = false;
  ZWindowsRegister(*this);
}

bool ZControl::RestoreSystemWindow(char flag, char childView) {
  if (HasSystemWindow) return false;
  ZWindowsCorrectType(*this);
  TabStop = false;
  Modal = false;
  Movable = true;
  if (AutoResizability) ResizableX = ResizableY = true;
  Size = ZWindowsSystemSize(Size);
  if (ZWindowSystem* system = GetWindowSystem()) system->CreateWindowControl(*this, Caption, flag, Pos, Size, childView);
  ZWindowsTakeSystemWindow(*this, childView);
  HasSystemWindow = true;
  Visible = false;
  ZWindowsRegister(*this);
  return true;
}

void ZControl::SetParentWindow(ZControl* control) {
  ZControl* owner = control ? control->Window : nullptr;
  if (owner == OwnerWindow) return;
  if (OwnerWindow) OwnerWindow->OwnedWindows.Remove(this);
  OwnerWindow = owner;
  if (owner && ZWindows::Get() && ZWindows::Get()->IsValidWindow(owner)) owner->OwnedWindows.Add(this);
  FollowOwnerZoom();
  SetStyle(owner);
  if (HasSystemWindow)
    if (ZWindowSystem* system = GetWindowSystem()) system->SetParent(*this, owner, 1);
}

void ZControl::FollowOwnerZoom() {
  double z = OwnerWindow && OwnerWindow != this ? OwnerWindow->GetZoomForOwnedWindows() : 1.0;
  z = std::isfinite(z) && z > 0 ? std::nearbyint(std::clamp(z, 0.25, 4.0) * 8.0) / 8.0 : 1.0;
  if (z == OwnerZoom) return;
  // Undone with the style of the old zoom, which set it up.
  if (StyleInitialized) PrepareChangeStyle();
  OwnerZoom = z;
}

void ZControl::SetSystemParent(void* parent, void* second) {
  SystemParent = parent;
  if (HasSystemWindow)
    if (ZWindowSystem* system = GetWindowSystem()) system->SetSystemParent(*this, parent, second);
  Embedded = parent != nullptr;
}

void ZControl::UpdateSystemWindowPositionAndSize() {
  if (WindowUpdateDepth >= 1) return;
  struct Depth {
    int32& d;
    explicit Depth(int32& v) : d(v) { ++d; }
    ~Depth() {
      if (d > 0) --d;
    }
  } depth(WindowUpdateDepth);
  ZWindowSystem* system = GetWindowSystem();
  if (!HasSystemWindow || !system) return;
  const ZVector2DT<int> sizeBefore = Size;
  const ZRectT<int> screen = ZWindowsScreenOf(Window);
  const ZVector2DT<int> s = GetEffectiveSize();
  int64 x = Pos.x, y = Pos.y, right = int64(Pos.x) + s.x - 1, bottom = int64(Pos.y) + s.y - 1;
  const bool fits = screen.right - int64(screen.left) + 1 >= s.x && screen.bottom - int64(screen.top) + 1 >= s.y;
  if (!ZWindows::AllowWindowsBiggerThanScreen && !fits) {
    if (right > screen.right) {
      x -= right - screen.right;
      right = screen.right;
    }
    if (x < screen.left) {
      right += screen.left - x;
      x = screen.left;
    }
    if (bottom > screen.bottom) {
      y -= bottom - screen.bottom;
      bottom = screen.bottom;
    }
    if (y < screen.top) {
      bottom += screen.top - y;
      y = screen.top;
    }
    if (right > screen.right) right = screen.right;
    if (bottom > screen.bottom) bottom = screen.bottom;
  }
  const int width = ZWindowsRoundToStep(int(right - x + 1)), height = ZWindowsRoundToStep(int(bottom - y + 1));
  if (width != Size.x || height != Size.y) Size = ZVector2DT<int>(width, height);
  system->SetPositionAndSize(*Window, ZRectT<int>(int(x), int(y), int(x) + width - 1, int(y) + height - 1));
  AfterChangeSize(Size, Size);
  if (HasSystemWindow && (Size.x != sizeBefore.x || Size.y != sizeBefore.y)) Initialize();
}

void ZControl::SetMenuPosition(ZVector2DT<int> point) {
  ZWindowSystem* system = GetWindowSystem();
  if (!system) return;
  const ZRectT<int> area = system->GetScreenRect(&point);
  const ZVector2DT<int> s = GetEffectiveSize();
  int x = point.x, y = point.y;
  if (y + s.y - 1 > area.bottom) y -= y + s.y - 1 - area.bottom;
  if (x + s.x - 1 > area.right) x = area.right - s.x + 1;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  if (HasSystemWindow) system->SetPosition(*Window, ZVector2DT<int>(x, y));
}

void ZControl::PlaceWindowOverControl(ZControl& other, char below) {
  MoveToScreenCenter = false;
  SaveWindowPos = false;
  DetectMinimalSize();
  MinSizeDetected = true;
  ZWindowSystem* system = GetWindowSystem();
  ZControl* otherWindow = other.Window;
  ZVector2DT<int> offset;
  if (system && otherWindow && otherWindow->HasSystemWindow) {
    const ZVector2DT<int> screen = system->GetMouseCursorPos();
    const ZVector2DT<int> inWindow = system->GetWindowMouseCursorPos(*otherWindow);
    offset = ZVector2DT<int>(screen.x - inWindow.x, screen.y - inWindow.y);
  }
  const ZVector2DT<int> at(other.TotalPos.x + offset.x, other.TotalPos.y + offset.y);
  const ZRectT<int> area = ZWindowsScreenOf(otherWindow);
  const ZVector2DT<int> own = GetEffectiveSize(), theirs = other.GetEffectiveSize();
  int y = at.y + (below ? theirs.y : 0);
  if (y + own.y - 1 > area.bottom) y = area.bottom - own.y + 1;
  if (y < area.top) y = area.top;
  int x = at.x + theirs.x / 2 - own.x / 2;
  if (x + own.x - 1 > area.right) x = area.right - own.x + 1;
  if (x < area.left) x = area.left;
  Pos = ZVector2DT<int>(x, y);
  AcceptResize(Size);
  UpdateSystemWindowPositionAndSize();
}

void ZControl::Hide() {
  if (!HasSystemWindow) return;
  Modal = false;
  if (Window == this && AutoSaveState && (!SaveStateOnlyOnAccept || ModalValue == ZModalNone || ModalValue == ZModalOk))
    SaveState();
  for (int i = 0; i < OwnedWindows.GetCount(); ++i) OwnedWindows[i]->Hide();
  ZWindowsReleaseCapture(*this);
  if (ZWindowSystem* system = GetWindowSystem(); system && Window) system->Hide(*Window);
  Visible = false;
  NotifyHide();
}

void ZControl::ExecuteOnClose() { OnClose.Execute(ZEventProcessor::Global, ZOnNotifyParams(this)); }

void ZControl::Show() {
  ZWindowSystem* system = GetWindowSystem();
  if (!HasSystemWindow || !system) {
    Visible = true;
    if (Window == this)
      FirstInitialize();
    else
      Initialize();
    return;
  }
  if (Window == this) FollowOwnerZoom();
  Visible = true;
  Open = true;
  const ZRectT<int> r = system->GetPositionAndSize(*this);
  Pos = ZVector2DT<int>(r.left, r.top);
  if (Window == this)
    FirstInitialize();
  else
    Initialize();
  if (Window && Window->FocusOnShow && !Window->FocusedControl)
    for (ZControl* c = Window->NextInChain; c && c != Window; c = c->NextInChain)
      if (c->IsFocusable()) {
        c->SetFocus();
        break;
      }
  system->Show(*this);
  for (int i = 0; i < OwnedWindows.GetCount(); ++i)
    if (OwnedWindows[i]->Open) OwnedWindows[i]->Show();
  system->Activate(*this);
}

bool ZControl::IsMinimizable() const {
  for (const ZControl* w = Window; w; w = w->OwnerWindow) {
    if (w->Embedded) return false;
    if (!w->Modal) return true;
  }
  return true;
}

bool ZControl::IsMaximized() {
  ZWindowSystem* system = GetWindowSystem();
  return HasSystemWindow && system && Window && system->IsMaximized(*Window);
}

void ZControl::Maximize() { ZWindowsSetMaximized(*this, true); }

void ZControl::UnMaximize() { ZWindowsSetMaximized(*this, false); }

int ZControl::GetButtons() {
  ZWindowSystem* system = GetWindowSystem();
  return Window && Window->HasSystemWindow && system ? system->GetButtons() : 0;
}

void ZControl::OnMaximizeHandler(ZOnNotifyParams&) {
  if (IsMaximized())
    UnMaximize();
  else
    Maximize();
}

void ZControl::OnMinimizeHandler(ZOnNotifyParams&) {
  ZWindowSystem* system = GetWindowSystem();
  if (!HasSystemWindow || Embedded || !system) return;
  if (Modal)
    for (ZControl* w = OwnerWindow; w; w = w->Modal ? w->OwnerWindow : nullptr)
      if (w->Embedded) return;
  for (ZControl* w = this; w;) {
    ZWindowsReleaseCapture(*w);
    if (w->HasSystemWindow) system->Minimize(*w);
    w->ResizeSides = 0;
    w->Moving = false;
    if (!w->Modal) break;
    w = w->OwnerWindow;
  }
}

void ZControl::OnCloseHandler(ZOnNotifyParams&) {
  if (CanClose()) Close();
}

// --- A control shown as a window

void ZShowControlAsWindow::Show(ZControl& control, ZControl& owner, const ZStringT<60>& caption) {
  FormerParent = control.Parent;
  FormerControlType = control.ControlType;
  FormerCaptionType = control.CaptionType;
  FormerLayout = control.PlacingLayout;
  FormerIndex = FormerLayout ? FormerLayout->Controls.IndexOf(&control) : -1;
  WasVisible = control.Visible;
  WasClientLayoutControl = FormerParent && FormerParent->ClientLayoutControl == &control;
  if (WasClientLayoutControl) {
    FormerParent->ClientLayoutControl = nullptr;
    control.IsClientLayoutControl = false;
  }
  ZControl* formerWindow = FormerParent ? FormerParent->Window : nullptr;
  try {
    control.SetParent(nullptr);
    control.Visible = true;
    control.MakeWindow(owner.IsModuleRoot ? nullptr : owner.Window, caption.IsEmpty() ? control.Caption : caption, 1,
                       ZVector2DT<int>(), ZVector2DT<int>(1, 1), 0);
    if (formerWindow) formerWindow->LetMouseLeave();
    control.LetMouseLeave();
    if (WindowRectKnown) {
      control.Pos = ZVector2DT<int>(WindowRect.left, WindowRect.top);
      control.AcceptResize(
          ZVector2DT<int>(WindowRect.right - WindowRect.left + 1, WindowRect.bottom - WindowRect.top + 1));
      control.UpdateSystemWindowPositionAndSize();
    }
    control.Initialize();
    control.HelpRoot = true;
    control.SaveSubControlState = false;
    control.DocumentationSection = true;
    control.Show();
  } catch (const ZException&) {
  }
  Shown = &control;
  if (formerWindow) formerWindow->Initialize();
}

void ZShowControlAsWindow::Hide() {
  if (!Shown) return;
  ZControl& control = *Shown;
  const ZVector2DT<int> s = control.Size;
  WindowRect = ZRectT<int>(control.Pos.x, control.Pos.y, control.Pos.x + s.x - 1, control.Pos.y + s.y - 1);
  WindowRectKnown = true;
  try {
    control.Hide();
    control.SetParentWindow(nullptr);
    control.DestroySystemWindow();
    control.LetMouseLeave();
    if (FormerParent && FormerParent->Window) FormerParent->Window->LetMouseLeave();
    control.SetParent(FormerParent);
    control.ControlType = FormerControlType;
    control.CaptionType = FormerCaptionType;
    control.Initialize();
    if (FormerLayout) {
      FormerLayout->Add(control);
      const int last = FormerLayout->Controls.GetCount() - 1;
      int index = FormerIndex < 0 ? last : FormerIndex;
      if (index > last) index = last;
      if (index >= 0 && index != last) FormerLayout->Controls.Move(last, index);
    } else if (WasClientLayoutControl && FormerParent) {
      FormerParent->SetClientLayout(&control);
    }
    control.Visible = WasVisible;
    if (FormerParent && FormerParent->Window) {
      FormerParent->Window->MinSizeDetected = false;
      FormerParent->Window->Initialize();
    }
  } catch (const ZException&) {
  }
  Shown = nullptr;
  FormerParent = nullptr;
}
