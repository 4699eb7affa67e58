// Initialisation, sizing, style changes, visibility, enabling and
// collapsing of the control tree. A tree is laid out in passes over the
// whole window; every change marks what it affects and re-initialises it.
#include <cmath>

#include "core/ZException.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/ZLayout.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZPlainStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace {
ZStyle& ZInitStyleOf(const ZControl& control) {
  static ZPlainStyle plain;
  ZStyle* style = control.GetWindowStyle();
  return style ? *style : plain;
}

int ZInitMax(int a, int b) { return a > b ? a : b; }
int ZInitPositive(int v) { return v > 0 ? v : 0; }

ZRectT<int> ZInitIntersect(const ZRectT<int>& a, const ZRectT<int>& b) {
  return ZRectT<int>(ZInitMax(a.left, b.left), ZInitMax(a.top, b.top), a.right < b.right ? a.right : b.right,
                     a.bottom < b.bottom ? a.bottom : b.bottom);
}

// The screen of window, or the main screen; empty when headless.
ZRectT<int> ZInitScreenOf(ZControl* window) {
  ZWindowSystem* system = ZControl::GetWindowSystem();
  if (!system) return ZControl::EmptyRect();
  return window ? system->GetControlScreenRect(*window) : system->GetScreenRect(nullptr);
}

double ZInitDPIFactor(ZControl& control) {
  ZWindowSystem* system = ZControl::GetWindowSystem();
  const double f = system && control.Window ? system->GetDPIFactor(*control.Window) : 1.0;
  return f > 0.0 ? f : 1.0;
}

// Applies storage to a control's collapsed storage; false when nothing
// changed for it.
bool ZInitApplyCollapsed(ZTypeStorage<char, char>& own, const ZTypeStorage<char, char>& storage) {
  if (storage.IsBound()) {
    own.SetChanged();
    if (own.GetTarget() == storage.GetTarget()) return false;
    own.Rebind(*storage.GetTarget());
    return true;
  }
  if (storage.IsChanged()) {
    own.SetChanged();
    if (own.Get() == storage.Get()) return false;
    own.Write(storage.Get());
    return true;
  }
  if (!own.IsBound()) return false;
  own.Unbind();
  return true;
}

// The resizability a window's minimal-size pass found, for the pass that
// asked (main thread only).
struct ZInitResizability {
  const ZControl* Window = nullptr;
  uint32 Pass = 0;
  ZSet<char> Bits;
};
ZInitResizability ZInitWindowResizability;

// Whether control is on its window's focus path.
bool ZInitOnFocusPath(const ZControl& control) {
  const ZControl* c = &control;
  while (c->Parent) {
    if (c->Parent->FocusChild != c) return false;
    c = c->Parent;
  }
  return c == control.Window;
}

// Moves the focus off control's subtree to the next focusable control of
// the chain (the control itself, which refuses, when there is none).
void ZInitMoveFocusAway(ZControl& control) {
  ZControl* w = control.Window;
  if (!w || !w->FocusedControl || !ZInitOnFocusPath(control)) return;
  ZControl* c = control.NextInChain;
  while (c && c != &control && !c->IsFocusable()) c = c->NextInChain;
  if (c) c->SetFocus();
}
}  // namespace

// --- Re-initialisation

void ZControl::Initialize() {
  ZControl* w = Window;
  if (!w || !w->Initialized) return;
  if (w == this) {
    FirstInitialize();
  } else if (Visible) {
    Invalidate();
    InitializeAllControls();
  }
}

void ZControl::ReInitialize() {
  if (AdaptSizeToMinSize) Size = ZVector2DT<int>();
  if (!Window || !Window->Initialized) {
    DetectMinimalSize();
    return;
  }
  MinSizeDetected = false;
  Initialize();
}

void ZControl::FirstInitialize() {
  if (Initializing) return;
  ZWindowSystem* system = GetWindowSystem();
  for (;;) {
    ++InitializationPass;
    Initialized = false;
    Initializing = true;
    // A size a host layer asked for counts as the window's own.
    if (!FirstInitialized) {
      FirstInitialized = true;
      if (RequestedSize.x > 0 && RequestedSize.y > 0) SetSize(RequestedSize);
    }
    if (HasSystemWindow && system) system->InitializeWindowControl(*this);
    if (ControlType != ZControlType::NoBackground && ControlType != ZControlType::Window &&
        ControlType != ZControlType::Menu)
      ControlType = ZControlType::Window;
    bool loadedState = false;
    if (AutoSaveState && !StateLoaded) {
      LoadState();
      StateLoaded = true;
      loadedState = true;
    }
    ZStyle* style = GetWindowStyle();
    if (IsCollapsed()) CollapsedSize = ZInitStyleOf(*this).GetCollapsedControlSize(*this);
    ActualiseControlChain();
    if ((AutoDetectMinSizeX || AutoDetectMinSizeY) && !MinSizeDetected) {
      SetupDefaultSize();
      ZInitWindowResizability = {};
      DetectMinimalSize();
      MinSizeDetected = true;
      if (AutoResizability) {
        // The minimal-size pass of a window asks the same question of the
        // unchanged tree just before; its answer stands.
        const ZInitResizability known = ZInitWindowResizability;
        const ZSet<char> r =
            known.Window == this && known.Pass == InitializationPass ? known.Bits : DetectResizability();
        ResizableX = r.Contains(1);
        ResizableY = r.Contains(2);
      }
    }
    Initialized = true;

    const bool mayStayMaximized =
        Window == this && (CaptionFlags & 2) != 0 && !IsCollapsed() && ResizableX && ResizableY;
    if (!mayStayMaximized && HasSystemWindow && system && (ResizableX || ResizableY) && system->IsMaximized(*this)) {
      system->SetMouseCapture(*this, 0);
      system->UnMaximize(*this);
      ResizeSides = 0;
      Moving = false;
    }

    if (MoveToScreenCenter) {
      MoveToScreenCenter = false;
      const ZRectT<int> screen = ZInitScreenOf(OwnerWindow);
      if (!(loadedState && WindowStateRestored) && !screen.IsEmpty()) {
        const ZVector2DT<int> s = GetEffectiveSize();
        Pos = ZVector2DT<int>(ZInitMax(0, (screen.left + screen.right) / 2 - s.x / 2),
                              ZInitMax(0, (screen.top + screen.bottom) / 2 - s.y / 2));
        if (HasSystemWindow && system) system->SetPosition(*this, Pos);
      }
    }

    if (GetWindowStyle() != style) {
      // The state or a handler changed the style: start over with it.
      Initializing = false;
      continue;
    }
    InitializeAllControls();
    Initializing = false;
    Invalidate();
    if (HasSystemWindow) UpdateSystemWindowPositionAndSize();
    UpdateCursor();
    return;
  }
}

void ZControl::InitializeAllControls() {
  if (!Window || !Window->Initialized) return;
  InitializeControl();
  for (int i = 0; i < Children.GetCount(); ++i)
    if (Children[i]->Visible) Children[i]->InitializeAllControls();
  ControlInitialized = true;
}

void ZControl::InitializeState() {
  ZStyle& style = ZInitStyleOf(*this);
  const ZVector2DT<int> d = style.GetDefaultLayoutBorder(*this);
  EffectiveLayoutBorder = ZVector2DT<int>(ZInitMax(LayoutBorder.x, d.x), ZInitMax(LayoutBorder.y, d.y));
}

void ZControl::InitializeControl() {
  InitializeState();
  for (int i = 0; i < CaptionButtons.GetCount(); ++i) CaptionButtons[i]->InitializeControl();
  ZInitStyleOf(*this).InitControl(*this);
  if (Window && Window->Renderer) Window->Renderer->InitControl(*this);
  StyleInitialized = true;
  ExecuteLayout();
  if (!Parent) {
    const ZVector2DT<int> s = GetEffectiveSize();
    VisibleRect = ZRectT<int>(0, 0, ZClampToInt(int64(s.x) - 1), ZClampToInt(int64(s.y) - 1));
    return;
  }
  ZRectT<int> r = GetRect();
  if (!OverlayControl) r = ZInitIntersect(r, IsClientLayoutControl ? Parent->FullClientRect : Parent->ClientRect);
  r = ZInitIntersect(r, Parent->VisibleRect);
  ZVector2DT<int> origin = Pos;
  if (!OverlayControl && !IsClientLayoutControl)
    origin = ZVector2DT<int>(ZClampToInt(int64(Pos.x) + Parent->ClientRect.left),
                             ZClampToInt(int64(Pos.y) + Parent->ClientRect.top));
  VisibleRect = ZRectT<int>(ZClampToInt(int64(r.left) - origin.x), ZClampToInt(int64(r.top) - origin.y),
                            ZClampToInt(int64(r.right) - origin.x), ZClampToInt(int64(r.bottom) - origin.y));
}

void ZControl::ExecuteLayout() {
  if (!Visible) return;
  ZStyle& style = ZInitStyleOf(*this);
  style.SetupControlClientAreas(*this);
  FullClientRect = ClientRect;
  TotalPos = ZControlTotalPosOf(*this);
  for (int i = 0; i < Children.GetCount(); ++i)
    if (Children[i]->IsCollapsed()) Children[i]->CollapsedSize = style.GetCollapsedControlSize(*Children[i]);
  ZRectT<int> rest = ClientRect;
  for (int i = 0; i < Layouts.GetCount(); ++i) rest = Layouts[i]->ExecuteLayout(*this, rest);
  ClientRect = rest;
  ContentRect = ZInitIntersect(ContentRect, rest);
  if (ClientLayoutControl) ClientLayoutControl->LayoutItself(rest);
}

// --- Minimal sizes

void ZControl::DetectMinimalSize() {
  ZStyle& style = ZInitStyleOf(*this);
  InitializeState();
  style.InitControl(*this);
  for (int i = 0; i < Children.GetCount(); ++i) Children[i]->DetectMinimalSize();

  int usedW = 0, usedH = 0, freeW = 0, freeH = 0, gapLeft = 0, gapTop = 0, gapRight = 0, gapBottom = 0;
  if (UseLayoutsInMinSize)
    for (int i = 0; i < Layouts.GetCount(); ++i)
      Layouts[i]->GetMinSize(*this, usedW, usedH, freeW, freeH, gapLeft, gapTop, gapRight, gapBottom);
  if (MinClientSize.x != 0) freeW = ZInitMax(freeW, ZInitMax(0, ZClampToInt(int64(style.ConvertStandardX(MinClientSize.x)) - usedW)));
  if (MinClientSize.y != 0) freeH = ZInitMax(freeH, ZInitMax(0, ZClampToInt(int64(style.ConvertStandardY(MinClientSize.y)) - usedH)));

  bool areaEmpty = true;
  if (UseLayoutsInMinSize && ClientLayoutControl && ClientLayoutControl->Visible) {
    ZControl& k = *ClientLayoutControl;
    const ZVector2DT<int> b = k.EffectiveLayoutBorder;
    int w, h;
    if (k.Plastic) {
      const int hA = ZInitMax(freeH, k.MinSize.y);
      const int wA = ZInitMax(
          freeW, style.GetSizeFromClientSize(k, 0, k.GetPlasticClientSize(1, style.GetClientSizeFromSize(k, 1, hA))));
      const int wB = ZInitMax(freeW, k.MinSize.x);
      const int hB = ZInitMax(
          freeH, style.GetSizeFromClientSize(k, 1, k.GetPlasticClientSize(0, style.GetClientSizeFromSize(k, 0, wB))));
      const int64 growthA = int64(ZInitPositive(wA - freeW)) + ZInitPositive(hA - freeH);
      const int64 growthB = int64(ZInitPositive(wB - freeW)) + ZInitPositive(hB - freeH);
      w = growthA < growthB ? wA : wB;
      h = growthA < growthB ? hA : hB;
    } else {
      const ZVector2DT<int> ks = k.IsCollapsed() ? k.CollapsedSize : k.MinSize;
      w = ZInitMax(freeW, ks.x);
      h = ZInitMax(freeH, ks.y);
    }
    freeW = ZClampToInt(w + 2 * int64(b.x));
    freeH = ZClampToInt(h + 2 * int64(b.y));
    areaEmpty = false;
  }

  ZVector2DT<int> captionFloor;
  for (int i = 0; i < Children.GetCount(); ++i)
    if (Children[i]->Visible && Children[i]->KeepsEnabled) captionFloor = Children[i]->MinSize;

  if (IncludeChildrenInMinSize) {
    for (int i = 0; i < Children.GetCount(); ++i) {
      ZControl& child = *Children[i];
      if (!child.Visible || child.IsClientLayoutControl || child.OverlayControl) continue;
      const ZVector2DT<int> s = child.GetEffectiveSize();
      freeW = ZInitMax(freeW, ZClampToInt(int64(child.Pos.x) + s.x));
      freeH = ZInitMax(freeH, ZClampToInt(int64(child.Pos.y) + s.y));
      areaEmpty = false;
    }
  }

  bool removeGaps;
  if (PlasticAdaptSize) {
    int w = freeW, h = freeH;
    AdaptPlasticSize(w, h);
    freeW = ZInitMax(freeW, w);
    freeH = ZInitMax(freeH, h);
    removeGaps = areaEmpty;
  } else {
    int x = 0, y = 0;
    GetMinimalClientAreaSize(x, y);
    freeW = ZInitMax(freeW, x);
    freeH = ZInitMax(freeH, y);
    removeGaps = (x == 0 || y == 0) && areaEmpty;
  }
  if (removeGaps) {
    usedW = ZClampToInt(int64(usedW) - gapLeft - gapRight);
    usedH = ZClampToInt(int64(usedH) - gapTop - gapBottom);
  }

  const ZVector2DT<int> least = style.GetMinimalClientSize(*this);
  const ZVector2DT<int> client(ZInitMax(ZClampToInt(int64(usedW) + freeW), least.x),
                              ZInitMax(ZClampToInt(int64(usedH) + freeH), least.y));
  ZVector2DT<int> m = style.ClientAreaSizeToSize(*this, client, 0);
  if (IsCollapsed()) {
    CollapsedSize = style.GetCollapsedControlSize(*this);
    m = ZVector2DT<int>(ZInitMax(m.x, CollapsedSize.x), ZInitMax(m.y, CollapsedSize.y));
  }
  m = ZVector2DT<int>(ZInitMax(m.x, captionFloor.x), ZInitMax(m.y, captionFloor.y));
  PostProcessMinimalSize(m);
  if (MaxSize.x != MaxInt) {
    const int limit = style.ConvertStandardX(MaxSize.x);
    if (m.x > limit) m.x = limit;
  }
  if (MaxSize.y != MaxInt) {
    const int limit = style.ConvertStandardY(MaxSize.y);
    if (m.y > limit) m.y = limit;
  }
  if (AutoDetectMinSizeX && !ConstantMinSize)
    MinSize.x = m.x;
  else
    m.x = MinSize.x;
  if (AutoDetectMinSizeY && !ConstantMinSize)
    MinSize.y = m.y;
  else
    m.y = MinSize.y;
  if (LayoutRatioFromMinSize) LayoutRatio = MinSize;
  if (!AdaptSizeToMinSize) return;
  ZVector2DT<int> size(SizeXFromMinSize ? m.x : ZInitMax(m.x, Size.x), SizeYFromMinSize ? m.y : ZInitMax(m.y, Size.y));
  if (Window == this && AutoResizability) {
    const ZSet<char> r = DetectResizability();
    ZInitWindowResizability = ZInitResizability{this, InitializationPass, r};
    if (!r.Contains(1)) size.x = m.x;
    if (!r.Contains(2)) size.y = m.y;
  }
  SetSize(size);
}

void ZControl::AdaptPlasticSize(int& width, int& height) {
  Plastic = true;
  struct PlasticOff {
    ZControl& c;
    ~PlasticOff() { c.Plastic = false; }
  } off{*this};
  ZStyle& style = ZInitStyleOf(*this);
  int a = width, b = 0;
  GetMinimalClientAreaSize(a, b);
  b = GetPlasticClientSize(0, a);

  const ZRectT<int> screen = ZInitScreenOf(Window);
  const double f = ZInitDPIFactor(*this);
  const int sw = int(std::lround((screen.right - screen.left + 1) / f));
  const int sh = int(std::lround((screen.bottom - screen.top + 1) / f));
  const int s = sw < sh ? sw : sh;
  const double q = sh > 0 ? s * double(PlasticRatio) / sh : double(PlasticRatio);

  const int upperClient = style.GetClientSizeFromSize(*this, 0, s);
  int hU = GetPlasticClientSize(0, upperClient);
  int wU = GetPlasticClientSize(1, hU);
  auto deviation = [q](int extent, int across) {
    const double d = extent * q / (across > 1 ? across : 1);
    return d < 1.0 && d > 0.0 ? 1.0 / d : d;
  };
  for (int step = 0; step < 4; ++step) {
    int m = int(std::lround((b + hU) * q)) / 2;
    int hN = GetPlasticClientSize(0, m);
    int wN = GetPlasticClientSize(1, hN);
    if (wN == a || wN == wU) {
      m = (a + wU) / 2;
      hN = GetPlasticClientSize(0, m);
      wN = GetPlasticClientSize(1, hN);
    }
    if (deviation(b, a) > deviation(hU, wU)) {
      a = wN;
      b = hN;
    } else {
      wU = wN;
      hU = hN;
    }
  }
  width = ZInitMax(width, wU);
  height = ZInitMax(height, hU);
}

ZSet<char> ZControl::DetectResizability() {
  InitializeState();
  char bits = 0;
  if (ClientLayoutControl && ClientLayoutControl->Visible) {
    bits = ClientLayoutControl->DetectResizability().GetBits();
    if ((bits & 3) == 3) return ZSet<char>(3);
  }
  for (int i = 0; i < Layouts.GetCount(); ++i) bits = char(bits | Layouts[i]->DetectResizability().GetBits());
  return ZSet<char>(bits);
}

// --- Sizes

void ZControl::SetupDefaultSize() {
  if (IsClientLayoutControl && AdaptSizeToMinSize) Size = ZVector2DT<int>();
  for (int i = 0; i < Children.GetCount(); ++i) Children[i]->SetupDefaultSize();
}

void ZControl::SetSize(ZVector2DT<int> size) {
  if (size.x == Size.x && size.y == Size.y) return;
  Size = size;
  if (Window != this) {
    if (!Window || !Window->Initialized) return;
    if (IsClientLayoutControl && Parent) {
      Parent->InitializeAllControls();
      Parent->Invalidate();
    } else {
      Invalidate();
    }
    return;
  }
  // A size set now supersedes one a host layer asked for earlier.
  if (!Initializing) FirstInitialized = true;
  if (Initialized) FirstInitialize();
  if (!HasSystemWindow) return;
  if (!ZWindows::AllowWindowsBiggerThanScreen) {
    const ZRectT<int> screen = ZInitScreenOf(this);
    if (!screen.IsEmpty()) {
      const int w = screen.right - screen.left + 1, h = screen.bottom - screen.top + 1;
      if (Size.x > w) Size.x = w;
      if (Size.y > h) Size.y = h;
    }
  }
  if (Initialized) UpdateSystemWindowPositionAndSize();
}

void ZControl::SetConstantSize(ZVector2DT<int> size) {
  AutoDetectMinSizeX = AutoDetectMinSizeY = false;
  ResizableX = ResizableY = false;
  AutoResizability = false;
  ConstantMinSize = true;
  SetSize(size);
  MinSize = size;
}

ZVector2DT<int> ZControl::GetScreenSizeDPI() {
  const ZRectT<int> screen = ZInitScreenOf(Window);
  const double f = ZInitDPIFactor(*this);
  return ZVector2DT<int>(int(std::lround((screen.right - screen.left + 1) / f)),
                         int(std::lround((screen.bottom - screen.top + 1) / f)));
}

void ZControl::UpdateWindowPositionAndSize(char takeSize) {
  ZWindowSystem* system = GetWindowSystem();
  if (!system || !HasSystemWindow) return;
  const ZRectT<int> r = system->GetPositionAndSize(*this);
  Pos = ZVector2DT<int>(r.left, r.top);
  if (!takeSize) return;
  const ZVector2DT<int> s(r.right - r.left + 1, r.bottom - r.top + 1);
  if (IsCollapsed()) {
    if (CollapsedSize.x == s.x && CollapsedSize.y == s.y) return;
    CollapsedSize = s;
  } else {
    SetSize(ZVector2DT<int>(ZInitMax(s.x, MinSize.x), ZInitMax(s.y, MinSize.y)));
  }
  Initialize();
}

void ZControl::DPIChanged(double oldFactor, double newFactor) {
  LetMouseLeave();
  if (HoverChild) HoverChild->LetMouseLeave();
  HoverChild = nullptr;
  FocusedControl = FocusChild = nullptr;
  DeInitializeStyle();
  const ZVector2DT<int> before = GetEffectiveSize();
  const double r = oldFactor != 0.0 ? newFactor / oldFactor : 1.0;
  Size = ZVector2DT<int>(int(before.x * r), int(before.y * r));
  if (ZWindowSystem* system = GetWindowSystem(); system && HasSystemWindow) {
    const ZRectT<int> p = system->GetPositionAndSize(*this);
    Pos = ZVector2DT<int>(p.left, p.top);
  }
  MinSizeDetected = false;
  Initialize();
  AfterChangeSize(before, GetEffectiveSize());
}

// --- Styles

void ZControl::SetStyle(ZStyle* style) {
  if (style == GetWindowStyle()) return;
  DeInitializeStyle();
  Style = style;
  (void)GetWindowStyle();
  ReInitialize();
}

void ZControl::SetStyle(ZControl* other) {
  if (!other || !other->Window || !Window || other->Window->Style == Window->Style) return;
  SetStyle(other->Window->Style);
}

void ZControl::DeInitializeStyle() {
  if (!StyleInitialized) return;
  StyleInitialized = false;
  if (Window && Window->Renderer) Window->Renderer->DestroyControl(*this);
  ZInitStyleOf(*this).DestroyControl(*this);
  for (int i = 0; i < Children.GetCount(); ++i) Children[i]->DeInitializeStyle();
}

void ZControl::PrepareStructuralChange() {
  LetMouseLeave();
  if (HoverChild) HoverChild->LetMouseLeave();
  HoverChild = nullptr;
}

void ZControl::PrepareChangeStyle() {
  PrepareStructuralChange();
  FocusedControl = FocusChild = nullptr;
  if (ZWindowSystem* system = GetWindowSystem(); system && HasSystemWindow) system->PrepareChangeStyle(*this);
  DeInitializeStyle();
  SetupDefaultSize();
  MinSizeDetected = false;
}

// --- Visibility, enabling and collapsing

bool ZControl::SetVisible(bool visible) {
  if (Visible == visible) return false;
  const ZVector2DT<int> s = GetEffectiveSize();
  const bool wasShowing = s.x > 0 && s.y > 0 && IsShownUpToWindow();
  Visible = visible;
  if (Label) Label->Visible = visible;
  if (!visible && wasShowing) NotifyHide();
  ZControl* w = Window;
  if (!w || !w->Initialized) return true;
  if (!visible) ZInitMoveFocusAway(*this);
  if (!Parent) {
    Invalidate();
    return true;
  }
  const ZVector2DT<int> ps = Parent->GetEffectiveSize();
  if (ps.x <= 0 || ps.y <= 0 || !Parent->IsShownUpToWindow()) return true;
  if (Parent == w)
    w->FirstInitialize();
  else
    Parent->Initialize();
  return true;
}

void ZControl::NotifyHide() {
  if (Window && Window->Renderer) Window->Renderer->HideControl(*this);
  ZSystemEventParams hidden;
  hidden.type = ZSystemEventParams::Hidden;
  hidden.control = Window;
  EventDispatcher(hidden);
  for (int i = 0; i < Children.GetCount(); ++i)
    if (Children[i]->Visible) Children[i]->NotifyHide();
}

void ZControl::SetEnabled(bool enabled) {
  if (Enabled == enabled) return;
  Enabled = enabled;
  Invalidate();
  if (Label) Label->SetEnabled(enabled);
  if (!enabled && Window && Window->Initialized) ZInitMoveFocusAway(*this);
}

bool ZControl::IsEnabled() const {
  if (!Enabled) return false;
  for (const ZControl* c = this; c->Parent; c = c->Parent) {
    const ZControl* p = c->Parent;
    if (!(c->KeepsEnabled || p->EnabledSubControls || c->KeepsEnabledChild)) return false;
    if (!p->Enabled) return false;
  }
  return true;
}

void ZControl::SetCollapsed(const ZTypeStorage<char, char>& storage) {
  if (!ZInitApplyCollapsed(Collapsed, storage)) return;
  OnCollapsedChanged();
  for (ZControl* c = NextCollapsedLink; c && c != this; c = c->NextCollapsedLink)
    ZInitApplyCollapsed(c->Collapsed, storage);
  ZControl* w = Window;
  if (!w || !w->Initialized) return;
  if (!Parent) {
    MinSizeDetected = false;
    Initialize();
    if (HasSystemWindow) UpdateSystemWindowPositionAndSize();
    return;
  }
  const ZVector2DT<int> before = w->GetEffectiveSize();
  const bool collapsed = IsCollapsed();
  if (collapsed && ShrinkWindowOnCollapse) {
    ZInitStyleOf(*w).SetMinimalSizeAfterCollapse(*w);
    w->SaveWindowSize = false;
  }
  if (collapsed && (WindowShrunkX || WindowShrunkY)) {
    // The bar's size is only refreshed by the next layout; the shrink needs
    // it now, or a first collapse would give up the bar as well.
    CollapsedSize = ZInitStyleOf(*this).GetCollapsedControlSize(*this);
    w->Size = ZVector2DT<int>(WindowShrunkX ? before.x - ZInitPositive(Size.x - CollapsedSize.x) : before.x,
                              WindowShrunkY ? before.y - ZInitPositive(Size.y - CollapsedSize.y) : before.y);
  }
  w->MinSizeDetected = false;
  w->FirstInitialize();
  if (!collapsed) {
    const ZVector2DT<int> after = w->GetEffectiveSize();
    WindowShrunkX = after.x > before.x;
    WindowShrunkY = after.y > before.y;
  }
}
