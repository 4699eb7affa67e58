// The Cocoa window system: descriptors, coordinates, modal loops, painting.
#include "graphics/cocoa/ZWindowSystemCocoa.h"

#include <algorithm>
#include <cmath>
#include <pthread.h>

#include "appkit/NSApplication.h"
#include "appkit/NSOpenGL.h"
#include "core/ZException.h"
#include "corefoundation/CFDate.h"
#include "graphics/cocoa/ZCocoaCursor.h"
#include "graphics/cocoa/ZCocoaView.h"
#include "graphics/cocoa/ZFileDialog.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// Rounds to the nearest integer, ties to even.
int ZCocoaRound(double v) { return int(std::nearbyint(v)); }
int ZCocoaTrunc(double v) { return int(std::trunc(v)); }

uint32 ZCocoaThreadId() { return uint32(uintptr_t(pthread_self())); }

// Records the caller and the depth of calls for the time of an operation.
class ZCocoaCall {
public:
  ZCocoaCall(int32& depth, uint32& caller) : Depth(depth) {
    caller = ZCocoaThreadId();
    ++Depth;
  }
  ~ZCocoaCall() { --Depth; }
  ZCocoaCall(const ZCocoaCall&) = delete;
  ZCocoaCall& operator=(const ZCocoaCall&) = delete;

private:
  int32& Depth;
};

ZCocoaWindowDescriptor& ZCocoaRequire(const ZControl& window) {
  ZCocoaWindowDescriptor* d = ZWindowSystemCocoa::FindDescriptor(window);
  if (!d) throw ZException(ZStringT<60>(), ZStringT<60>("The control has no system window."), 0);
  return *d;
}

// The generated classes of this module, made on first use.
Class ZCocoaUniqueView() {
  static Class cls = generateUniqueClass(VandrellView::ClassObject());
  return cls;
}
Class ZCocoaUniqueWindow() {
  static Class cls = generateUniqueClass(VandrellWindow::ClassObject());
  return cls;
}

void ZCocoaCreateView(ZCocoaWindowDescriptor& d, ZControl& control, ZWindowSystemCocoa& system) {
  d.ViewHandedOut = false;
  auto* view = new VandrellView;
  view->isa = ZCocoaUniqueView();
  view->initWithZControl(&control, &system);
  d.View = view;
  view->setFrameSize(NSSize{double(control.Size.x), double(control.Size.y)});
}

ZWindowSystem* ZCocoaMakeWindowSystem() { return new ZWindowSystemCocoa; }

void ZCocoaSetViewPlugin(void* view, void* plugin) {
  if (view) static_cast<VandrellView*>(view)->Plugin = plugin;
}

// The user-interface tick during a platform modal loop.
void ZCocoaModalTick(EventLoopTimerRef, void*) {
  if (ZWindows* windows = ZWindows::Get()) {
    ZOnNotifyParams params;
    windows->OnTimerHandler(params);
  }
}

}  // namespace

bool ZWindowSystemCocoa::Register(bool replace) {
  if (replace || !ZWindows::MakeWindowSystem) ZWindows::MakeWindowSystem = &ZCocoaMakeWindowSystem;
  ZWindows::ReleaseGraphicsGlobals = &ZDrawerOpenGL::ReleaseGlobals;
  SetViewPlugin = &ZCocoaSetViewPlugin;
  ZFileDialog::SystemFileDialog = &ZCocoaShowSystemFileDialog;
  return true;
}

// Registered at start-up wherever the window system is linked.
static const bool ZWindowSystemCocoaRegistered = ZWindowSystemCocoa::Register(false);

ZCocoaWindowDescriptor* ZWindowSystemCocoa::FindDescriptor(const ZControl& window) {
  return static_cast<ZCocoaWindowDescriptor*>(window.Tags.Get(ZCocoaWindowDescriptor::Tag));
}

void ZWindowSystemCocoa::GetInfo(ZStringT<60>& platform, ZStringT<60>& maker) {
  platform = ZStringT<60>("Mac OS X native cocoa window-system");
  maker = ZStringT<60>("Vandrell window system for Cocoa");
}

void ZWindowSystemCocoa::Initialize(ZWindows& windows) {
  try {
    Windows = &windows;
    GenerateEvents |= 3;
    GUIThread = ZCocoaThreadId();
    NSApplication::sharedApplication();
    NSScreen* main = NSScreen::mainScreen();
    const NSRect f = main ? main->frame : NSRect{};
    MainScreen = ZRectT<int>(ZCocoaTrunc(f.origin.x), ZCocoaTrunc(f.origin.y),
                             ZCocoaTrunc(f.origin.x + f.size.width - 1), ZCocoaTrunc(f.origin.y + f.size.height - 1));
    if (!main) MainScreen = ZRectT<int>(0, 0, -1, -1);
    if (!ZWindows::EnableHDPI) return;
    double s = main ? main->backingScaleFactor : Scale;
    if (const std::vector<NSScreen*>* screens = NSScreen::screens()) {
      for (NSScreen* screen : *screens) {
        const double k = screen->answersBackingScaleFactor ? screen->backingScaleFactor : 1.0;
        if (k > s) s = k;
      }
    } else if (main && main->answersBackingScaleFactor) {
      s = std::nearbyint(main->backingScaleFactor);
    }
    Scale = s;
    ZWindows::DPIFactor = s;
    windows.SizeGranularity = s >= 1.0 && s < 2147483647.0 ? int32(s) : 1;
  } catch (const ZException&) {
  } catch (...) {
    ZReportSystemException("ZWindowSystemCocoa::Initialize");
  }
}

ZRectT<int> ZWindowSystemCocoa::GetScreenRect(const ZVector2DT<int>* point) {
  const double s = Scale;
  const int B = MainScreen.bottom;
  if (point) {
    if (const std::vector<NSScreen*>* screens = NSScreen::screens()) {
      for (NSScreen* screen : *screens) {
        const NSRect v = screen->visibleFrame;
        const double x = v.origin.x, y = v.origin.y, w = v.size.width, h = v.size.height;
        const int left = ZCocoaRound(ZCocoaTrunc(x) * s), right = ZCocoaRound(ZCocoaTrunc(x + w - 1) * s);
        const int N = ZCocoaTrunc(B + 1 - (y + h));
        const int top = ZCocoaRound(N * s), bottom = ZCocoaRound(ZCocoaTrunc(h - 1 + N) * s);
        if (left <= point->x && point->x <= right && top <= point->y && point->y <= bottom)
          return ZRectT<int>(left, top, right, bottom);
      }
    }
  }
  NSScreen* main = NSScreen::mainScreen();
  if (!main) return ZRectT<int>(0, 0, -1, -1);
  const NSRect v = main->visibleFrame;
  return ZRectT<int>(ZCocoaRound(ZCocoaTrunc(v.origin.x) * s), ZCocoaRound(ZCocoaTrunc(v.origin.y) * s),
                     ZCocoaRound(ZCocoaTrunc(v.origin.x + v.size.width - 1) * s),
                     ZCocoaRound(ZCocoaTrunc(v.origin.y + v.size.height - 1) * s));
}

ZRectT<int> ZWindowSystemCocoa::GetControlScreenRect(ZControl& window) {
  ZCocoaWindowDescriptor* desc = FindDescriptor(window);
  if (!desc) return GetScreenRect(nullptr);
  const double s = Scale, d = desc->Scale;
  const int B = MainScreen.bottom;
  NSScreen* screen = nullptr;
  if (desc->Panel)
    screen = desc->Panel->screen();
  else if (desc->View && desc->View->window())
    screen = desc->View->window()->screen();
  if (screen) {
    const NSRect v = screen->visibleFrame;
    const double x = v.origin.x, y = v.origin.y, w = v.size.width, h = v.size.height;
    const int N = ZCocoaTrunc(B + 1 - (y + h));
    const int left = ZCocoaRound(ZCocoaTrunc(x) * s), top = ZCocoaRound(N * s);
    return ZRectT<int>(left, top, left + ZCocoaRound((ZCocoaTrunc(x + w - 1) - ZCocoaTrunc(x) + 1) * d) - 1,
                       top + ZCocoaRound((ZCocoaTrunc(h - 1 + N) - N + 1) * d) - 1);
  }
  NSScreen* main = NSScreen::mainScreen();
  if (!main) return ZRectT<int>(0, 0, -1, -1);
  const NSRect v = main->visibleFrame;
  const double x = v.origin.x, y = v.origin.y, w = v.size.width, h = v.size.height;
  const int Y = ZCocoaTrunc(y);
  const int left = ZCocoaRound(ZCocoaTrunc(x) * s), top = ZCocoaRound(Y * s);
  return ZRectT<int>(left, top, left + ZCocoaRound((ZCocoaTrunc(x + w - 1) - ZCocoaTrunc(x) + 1) * d) - 1,
                     top + ZCocoaRound((ZCocoaTrunc(h - 1 + Y) - Y + 1) * d) - 1);
}

void ZWindowSystemCocoa::SetGenerateEvents(char a, char b) {
  GenerateEvents = uint8((GenerateEvents & ~3) | (a ? 1 : 0) | (b ? 2 : 0));
}

void ZWindowSystemCocoa::CreateWindowControl(ZControl& control, const ZStringT<60>& caption, char,
                                             ZVector2DT<int> position, ZVector2DT<int> size, char embedded) {
  ZCocoaCall call(CallDepth, CallerThread);
  auto* d = new ZCocoaWindowDescriptor;
  if (!control.Tags.SetOwned(ZCocoaWindowDescriptor::Tag, d))
    throw ZException(ZStringT<60>(), ZStringT<60>("The control's tag set is full."), 0);
  d->Scale = Scale;
  control.DPIFactor = Scale;
  ZCocoaCreateView(*d, control, *this);
  if (!embedded) {
    auto* panel = new VandrellWindow;
    panel->isa = ZCocoaUniqueWindow();
    panel->initWithContentRect(NSMakeRect(ZCocoaRound(position.x / Scale), ZCocoaRound(position.y / Scale),
                                          std::trunc(size.x / Scale), std::trunc(size.y / Scale)),
                               0, 2, true);
    panel->setControl(&control);
    panel->setReleasedWhenClosed(false);
    panel->setLevel(8);
    panel->setBackgroundColorClear();
    panel->setOpaque(false);
    panel->setPreservesContentDuringLiveResize(false);
    panel->setTitle(ZStringToNSString(caption));
    panel->setWorksWhenModal(true);
    panel->setHasShadow(true);
    panel->useOptimizedDrawing(true);
    panel->setContentView(d->View);
    panel->makeFirstResponder(d->View);
    d->Panel = panel;
  }
  d->Control = &control;
  control.HasSystemWindow = true;
}

void ZWindowSystemCocoa::DestroyWindowControl(ZControl& window) {
  ZCocoaCall call(CallDepth, CallerThread);
  ZCocoaWindowDescriptor* d = FindDescriptor(window);
  if (!d) return;
  if (VandrellWindow* panel = d->Panel) {
    d->Panel = nullptr;
    panel->setControl(nullptr);
    panel->setContentView(nullptr);
    panel->release();
  }
  d->OpenGLDrawer.Clear();
  if (VandrellView* view = d->View) {
    d->View = nullptr;
    view->Plugin = nullptr;
    view->destroy();
    view->removeFromSuperview();
    // The creation reference is the descriptor's unless it went to a host.
    if (!d->ViewHandedOut) view->release();
  }
  window.Tags.Remove(ZCocoaWindowDescriptor::Tag);
  window.HasSystemWindow = false;
}

void ZWindowSystemCocoa::ViewDestroyed(ZControl& window) {
  ZCocoaWindowDescriptor* d = FindDescriptor(window);
  if (!d) return;
  d->View = nullptr;
  d->OpenGLDrawer.Clear();
  d->OpenGLInitialized = false;
}

double ZWindowSystemCocoa::GetDPIFactor(ZControl& window) {
  ZCocoaWindowDescriptor* d = FindDescriptor(window);
  return ZWindows::EnableHDPI && d ? d->Scale : Scale;
}

void ZWindowSystemCocoa::UpdateDPIFactor(ZControl& window) {
  ZCocoaWindowDescriptor* d = FindDescriptor(window);
  if (!ZWindows::EnableHDPI || !d || !d->View) return;
  const double now = d->View->scale();
  if (std::fabs(now - d->Scale) < 1e-10) return;
  const double old = d->Scale;
  d->Scale = now;
  window.DPIFactor = now;
  d->DPIChangeInProgress = true;
  window.DPIChanged(old, now);
  d->DPIChangeInProgress = false;
}

void ZWindowSystemCocoa::PrepareChangeStyle(ZControl& window) {
  if (VandrellView* view = ZCocoaRequire(window).View) view->PrepareChangeStyle();
}

void ZWindowSystemCocoa::SetSystemParent(ZControl& window, void* parentView, void*) {
  ZCocoaCall call(CallDepth, CallerThread);
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  if (parentView) {
    if (!d.View) ZCocoaCreateView(d, window, *this);
    static_cast<NSView*>(parentView)->addSubview(d.View);
  } else if (d.View && d.View->superview()) {
    // The descriptor keeps its own reference, so the view survives.
    d.View->removeFromSuperview();
  }
}

bool ZWindowSystemCocoa::IsSystemView(void* view) { return NSView::isView(view); }

void* ZWindowSystemCocoa::GetSystemHandle(ZControl& window) { return ZCocoaRequire(window).Panel; }

void* ZWindowSystemCocoa::GetSystemViewHandle(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  if (!d.View) ZCocoaCreateView(d, window, *this);
  d.ViewHandedOut = true;
  return d.View;
}

bool ZWindowSystemCocoa::IsVisible(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  return d.Panel && d.Panel->isVisible();
}

void ZWindowSystemCocoa::SetCaption(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  if (d.Panel) d.Panel->setTitle(ZStringToNSString(window.GetCaptionText()));
}

void ZWindowSystemCocoa::SetPosition(ZControl& window, ZVector2DT<int> p) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  // The top edge of a window at row y is B + 1 - y, as GetPositionAndSize
  // reads it back, so a position survives the move notification unchanged.
  if (d.Panel)
    d.Panel->setFrameTopLeftPoint(NSPoint{double(ZCocoaRound(p.x / Scale)),
                                          double(MainScreen.bottom + 1 - ZCocoaRound(p.y / Scale))});
  window.Pos = p;
}

void ZWindowSystemCocoa::SetPositionAndSize(ZControl& window, ZRectT<int> r) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  const double w = (r.right - r.left + 1) / d.Scale, h = (r.bottom - r.top + 1) / d.Scale;
  if (d.Panel) {
    const NSRect target =
        NSMakeRect(ZCocoaRound(r.left / Scale), MainScreen.bottom - ZCocoaRound(r.top / Scale) - ZCocoaRound(h) + 1,
                   ZCocoaRound(w), ZCocoaRound(h));
    if (!(target == d.Panel->frame())) d.Panel->setFrame(target, true);
  } else if (d.View) {
    d.View->setFrameSize(NSSize{double(ZCocoaRound(w)), double(ZCocoaRound(h))});
  }
}

ZRectT<int> ZWindowSystemCocoa::GetPositionAndSize(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  if (!d.Panel) return ZRectT<int>(0, 0, window.Size.x - 1, window.Size.y - 1);
  const NSRect f = d.Panel->frame();
  const double x = f.origin.x, y = f.origin.y, w = f.size.width, h = f.size.height;
  const int t = ZCocoaTrunc(y + h - 1);
  const int left = ZCocoaRound(ZCocoaTrunc(x) * Scale), top = ZCocoaRound((MainScreen.bottom - t) * Scale);
  return ZRectT<int>(left, top, left + ZCocoaRound((ZCocoaTrunc(x + w - 1) - ZCocoaTrunc(x) + 1) * d.Scale) - 1,
                     top + ZCocoaRound((t - ZCocoaTrunc(y) + 1) * d.Scale) - 1);
}

bool ZWindowSystemCocoa::StartWindowMoving(ZControl& window) {
  ZCocoaWindowDescriptor* d = FindDescriptor(window);
  if (!d) return false;
  if (d->Panel) d->Panel->performWindowDragWithEvent(d->MouseDownEvent);
  return true;
}

void ZWindowSystemCocoa::Maximize(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  if (!d.Panel || d.Maximized) return;
  d.Maximized = true;
  d.SavedRect = GetPositionAndSize(window);
  ZControl* top = window.GetTopWindow();
  const ZRectT<int> target = top ? GetControlScreenRect(*top) : GetScreenRect(nullptr);
  window.SetWindowPositionAndSize(target);
}

void ZWindowSystemCocoa::UnMaximize(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  if (!d.Panel) return;
  if (IsMinimized(window)) {
    d.Panel->deminiaturize(nullptr);
    d.Panel->makeKeyAndOrderFront(nullptr);
    d.Maximized = false;
  } else if (d.Maximized) {
    d.Maximized = false;
    if (d.SavedRect.right >= d.SavedRect.left && d.SavedRect.bottom >= d.SavedRect.top)
      window.SetWindowPositionAndSize(d.SavedRect);
  }
}

void ZWindowSystemCocoa::Minimize(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  if (d.Panel) d.Panel->miniaturize(nullptr);
}

bool ZWindowSystemCocoa::IsMaximized(ZControl& window) { return ZCocoaRequire(window).Maximized; }

bool ZWindowSystemCocoa::IsMinimized(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  return d.Panel && d.Panel->isMiniaturized();
}

void ZWindowSystemCocoa::Show(ZControl& window) {
  ZCocoaCall call(CallDepth, CallerThread);
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  d.ShownAt = int64(CFAbsoluteTimeGetCurrent() * 1000.0);
  if (window.AcceptsFiles && d.View) d.View->registerForDraggedTypes({NSFilenamesPboardType});
  if (!d.Panel) return;
  d.Panel->installEventMonitor(&window);
  if (window.Modal) {
    NSApplication::sharedApplication()->beginSheet(d.Panel, nullptr, nullptr, nullptr, nullptr);
    d.Sheet = true;
    window.SetWindowPosition(window.Pos);
  } else {
    d.Sheet = false;
  }
  d.Panel->setIsVisible(true);
  d.Panel->makeKeyAndOrderFront(nullptr);
  d.Panel->makeKeyWindow();
}

void ZWindowSystemCocoa::Hide(ZControl& window) {
  ZCocoaCall call(CallDepth, CallerThread);
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  if (!d.Panel) return;
  if (d.Sheet) {
    NSApplication::sharedApplication()->endSheet(d.Panel);
    d.Sheet = false;
  }
  d.Panel->uninstallEventMonitor();
  d.Panel->orderOut(nullptr);
  d.Panel->close();
}

void ZWindowSystemCocoa::Activate(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  if (d.Panel) {
    ProcessSerialNumber psn;
    GetCurrentProcess(&psn);
    SetFrontProcess(&psn);
    d.Panel->makeKeyAndOrderFront(nullptr);
  }
  ZSystemEventParams record;
  record.control = &window;
  record.type = ZSystemEventParams::Activation;
  record.SetActive(char(1));
  window.EventDispatcher(record);
}

int ZWindowSystemCocoa::FlushMessages(ZControl&) {
  if (!ZWindows::FlushMessagesEnabled) return 0;
  int delivered = 0;
  for (; delivered < 100; ++delivered) {
    EventRef event = nullptr;
    if (ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &event) != noErr || !event) break;
    SendEventToEventTarget(event, GetEventDispatcherTarget());
    ReleaseEvent(event);
  }
  return delivered;
}

void ZWindowSystemCocoa::DoModal(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  // An FPS below 1 (from the settings file) counts as 1.
  const int fps = ZWindows::FPS < 1 ? 1 : ZWindows::FPS;
  const double interval = (1000 / fps) / 1000.0;
  EventLoopTimerRef timer = nullptr;
  InstallEventLoopTimer(GetMainEventLoop(), interval, interval, &ZCocoaModalTick, nullptr, &timer);
  NSApplication* app = NSApplication::sharedApplication();
  app->activateIgnoringOtherApps(true);
  app->runModalForWindow(d.Panel);
  RemoveEventLoopTimer(timer);
}

void ZWindowSystemCocoa::EndModal(ZControl& window, ZModalValue value) {
  if (window.ModalValue != ZModalNone) return;
  window.ModalValue = value;
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  if (d.Panel) d.Panel->orderOut(nullptr);
  NSApplication::sharedApplication()->stopModalWithCode(long(value));
}

void ZWindowSystemCocoa::DoZWindows() { NSApplication::sharedApplication()->run(); }

void ZWindowSystemCocoa::EndZWindows() { NSApplication::sharedApplication()->terminate(nullptr); }

void ZWindowSystemCocoa::Invalidate(ZControl& window, ZRectT<int> r) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  if (!d.View) return;
  if (window.GetTopWindow()->WholeFramePainting) {
    d.View->setNeedsDisplay(true);
    return;
  }
  const int k = int(Scale) < 1 ? 1 : int(Scale);
  const int H = window.Size.y;
  d.View->setNeedsDisplayInRect(
      NSMakeRect(r.left / k, (H - r.bottom) / k, (r.right - r.left + 1) / k, (r.bottom - r.top + 1) / k));
}

void ZWindowSystemCocoa::Update(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  if (d.View) d.View->displayIfNeeded();
}

ZDrawer* ZWindowSystemCocoa::GetDrawer(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  ZDrawer* drawer = (d.View && d.View->getOpenGL() && !d.Capturing) ? static_cast<ZDrawer*>(&d.OpenGLDrawer)
                                                                      : &d.SoftwareDrawer;
  drawer->SetClipRect(ZRectT<int>(0, 0, drawer->GetWidth() - 1, drawer->GetHeight() - 1));
  return drawer;
}

bool ZWindowSystemCocoa::GetScreenshot(ZControl& window, ZBitmap& bitmap) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  ZControl& top = *window.GetTopWindow();
  const int W = top.Size.x, H = top.Size.y;
  if (W <= 0 || H <= 0) return false;
  // The whole tree painted once through the software drawer into the
  // picture, whichever drawer shows the window on screen.
  bitmap.Create(ZVector2DT<int>(W, H));
  ZBitmap* target = d.SoftwareDrawer.Target;
  const bool whole = top.WholeFramePainting;
  d.SoftwareDrawer.Target = &bitmap;
  d.Capturing = true;
  top.WholeFramePainting = true;
  try {
    top.PerformPaintDispatch();
  } catch (...) {
    top.WholeFramePainting = whole;
    d.Capturing = false;
    d.SoftwareDrawer.Target = target;
    throw;
  }
  top.WholeFramePainting = whole;
  d.Capturing = false;
  d.SoftwareDrawer.Target = target;
  ZColor* to = bitmap.GetPixels();
  if (!to) return true;
  const ptrdiff_t n = ptrdiff_t(W) * H;
  for (ptrdiff_t i = 0; i < n; ++i) to[i].A = 255;
  return true;
}

void ZWindowSystemCocoa::SetMouseCursor(ZControl& window, ZCursor& cursor, ZStdCursor::Enum standard) {
  ZCocoaWindowDescriptor* d = FindDescriptor(*window.GetTopWindow());
  if (!d || !d->View) return;
  if (NSCursor* shown = ZCocoaCursor::Resolve(cursor, int(standard))) d->View->setCursor(shown);
}

ZVector2DT<int> ZWindowSystemCocoa::GetMouseCursorPos() {
  const NSPoint p = NSEvent::mouseLocation();
  return ZVector2DT<int>(ZCocoaRound(p.x * Scale), ZCocoaRound((MainScreen.bottom - p.y) * Scale));
}

ZVector2DT<int> ZWindowSystemCocoa::GetWindowMouseCursorPos(ZControl& window) {
  ZCocoaWindowDescriptor& d = ZCocoaRequire(window);
  NSPoint p = NSEvent::mouseLocation();
  if (d.View && d.View->window()) {
    p = d.View->window()->convertScreenToBase(p);
  } else {
    p.x -= window.Pos.x;
    p.y -= window.Pos.y;
  }
  if (d.View) p = d.View->convertPoint(p, nullptr);
  const int X = ZCocoaRound(ZCocoaTrunc(p.x) * d.Scale);
  if (X < -10000 || X > 10000) return ZVector2DT<int>(0, 0);
  return ZVector2DT<int>(X, window.Size.y - ZCocoaRound(ZCocoaTrunc(p.y) * d.Scale));
}

int ZWindowSystemCocoa::GetButtons() { return VandrellView::StateByte(NSEvent::currentModifierFlags(), -1); }

void ZWindowSystemCocoa::PrepareOpenGL(ZControl& window, ZDrawerOpenGL& drawer) { drawer.PrepareForWindow(window); }

void ZWindowSystemCocoa::ResetPixels(ZBitmap& frame, ZRectT<int> r) {
  ZColor* pixels = frame.GetPixels();
  if (!pixels) return;
  const int W = frame.GetWidth(), H = frame.GetHeight();
  const int left = std::max(r.left, 0), right = std::min(r.right, W - 1);
  for (int y = std::max(r.top, 0); y <= std::min(r.bottom, H - 1) && left <= right; ++y)
    std::fill(pixels + ptrdiff_t(y) * W + left, pixels + ptrdiff_t(y) * W + right + 1, ZColor(255, 255, 255, 255));
}

void ZWindowSystemCocoa::PaintWindow(ZControl& window, ZRectT<int> r, void* cgContext) {
  ZCocoaWindowDescriptor* d = FindDescriptor(window);
  if (!d) return;
  const int W = window.Size.x, H = window.Size.y;
  if (!cgContext) {
    window.InvalidateControl(r);
    if (!d->OpenGLInitialized) {
      d->OpenGLInitialized = true;
      window.InitializeOpenGL(d->OpenGLDrawer);
    }
    d->OpenGLDrawer.StartPainting(ZVector2DT<int>(W, H), ZVector2DT<double>(1.0, 1.0));
    window.PerformPaintDispatch();
    d->OpenGLDrawer.FinishPainting();
    return;
  }
  if (d->Bitmap.GetWidth() != W || d->Bitmap.GetHeight() != H) {
    d->Bitmap.Create(ZVector2DT<int>(W, H));
    d->SoftwareDrawer.Target = &d->Bitmap;
    window.InvalidateControl();
    r = ZRectT<int>(0, 0, W - 1, H - 1);
  }
  ResetPixels(d->Bitmap, r);
  window.PerformPaintDispatch();
  auto* context = static_cast<CGContext*>(cgContext);
  const ZColor* pixels = d->Bitmap.GetPixels();
  if (pixels && W > 0 && H > 0) {
    ++context->SavedStates;
    CGContext::Draw draw;
    draw.Clip = NSMakeRect(r.left, H - r.bottom, r.right - r.left + 1, r.bottom - r.top + 1);
    context->Antialias = false;
    draw.Rect = NSMakeRect(0, 0, W / d->Scale, H / d->Scale);
    draw.Width = W;
    draw.Height = H;
    const uint8* bytes = reinterpret_cast<const uint8*>(pixels);
    draw.Pixels.assign(bytes, bytes + size_t(W) * size_t(H) * 4);
    // A plug-in's editor is an opaque view in the host's window: its image
    // carries no alpha (scaled pictures keep only 253 of 255 in theirs), so
    // a compositing host never shows its own background through it.
    if (window.PluginWindow)
      for (size_t i = 3; i < draw.Pixels.size(); i += 4) draw.Pixels[i] = 255;
    context->Clip = draw.Clip;
    context->Draws.push_back(std::move(draw));
    --context->SavedStates;
  }
  ++context->Synchronized;
}
