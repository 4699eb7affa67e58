// Views, windows and the notification centre, off-screen.
#include "appkit/NSView.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

NSGraphicsContext* NSGraphicsContext::Current = nullptr;
NSWindow* NSWindow::KeyWindow = nullptr;

namespace {
// The live views by address; the lock guards the set. Both outlive every
// view (never destroyed), as views may go at the end of the process.
std::mutex& ViewsLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::unordered_set<const void*>& Views() {
  static auto* views = new std::unordered_set<const void*>;
  return *views;
}
}  // namespace

NSView::NSView() {
  std::lock_guard<std::mutex> lock(ViewsLock());
  Views().insert(this);
}

NSView::~NSView() {
  std::lock_guard<std::mutex> lock(ViewsLock());
  Views().erase(this);
}

bool NSView::isView(const void* pointer) {
  if (!pointer) return false;
  std::lock_guard<std::mutex> lock(ViewsLock());
  return Views().count(pointer) != 0;
}

void NSView::setFrame(NSRect frame) {
  Frame = frame;
  if (Layer) {
    Layer->bounds = frame.size;
    if (Layer->needsDisplayOnBoundsChange()) setNeedsDisplay(true);
  }
}

void NSView::addSubview(NSView* view) {
  // A null view, or one already under this view, is left as it is.
  if (!view || view->Superview == this) return;
  // The retain comes before leaving the old parent, so the release in removeFromSuperview is
  // balanced while the view changes parents. The moved view then takes on this view's window.
  view->retain();
  if (view->Superview) view->removeFromSuperview();
  view->Superview = this;
  Subviews.push_back(view);
  view->moveToWindow(Window);
}

void NSView::removeFromSuperview() {
  NSView* parent = Superview;
  if (!parent) return;
  // Every occurrence of this view is erased from the parent's list.
  parent->Subviews.erase(std::remove(parent->Subviews.begin(), parent->Subviews.end(), this), parent->Subviews.end());
  Superview = nullptr;
  moveToWindow(nullptr);
  // The release balances the retain from addSubview and comes after the window change, so
  // viewDidMoveToWindow runs first.
  release();
}

void NSView::moveToWindow(NSWindow* window) {
  if (Window == window) return;
  const double before = Window ? Window->backingScaleFactor() : 1.0;
  Window = window;
  for (NSView* v : Subviews) v->moveToWindow(window);
  viewDidMoveToWindow();
  // As on the platform, a view entering a window of another backing scale
  // is told its backing properties changed.
  if (window && window->backingScaleFactor() != before) viewDidChangeBackingProperties();
}

NSPoint NSView::convertPoint(NSPoint point, NSView* from) const {
  (void)from;
  // Window coordinates to the view's: subtract the origins up to the window.
  for (const NSView* v = this; v; v = v->Superview) {
    point.x -= v->Frame.origin.x;
    point.y -= v->Frame.origin.y;
  }
  return point;
}

void NSView::setNeedsDisplay(bool flag) {
  // Passing false also drops the rectangles; passing true keeps them until the next display.
  NeedsDisplayAll = flag;
  if (!flag) DirtyRects.clear();
}

// Rectangles pile up as given, duplicates included, and are not clipped to the bounds.
void NSView::setNeedsDisplayInRect(NSRect rect) { DirtyRects.push_back(rect); }

void NSView::displayIfNeeded() {
  if (!needsDisplay()) return;
  NSRect area = bounds();
  if (!NeedsDisplayAll) {
    // DirtyRects cannot be empty here, because needsDisplay held while NeedsDisplayAll is false.
    // The area is the union's bounding box: (0,0,10,10) and (20,5,5,20) give (0,0,25,25).
    double l = DirtyRects[0].origin.x, b = DirtyRects[0].origin.y;
    double r = l + DirtyRects[0].size.width, t = b + DirtyRects[0].size.height;
    for (const NSRect& d : DirtyRects) {
      l = std::min(l, d.origin.x);
      b = std::min(b, d.origin.y);
      r = std::max(r, d.origin.x + d.size.width);
      t = std::max(t, d.origin.y + d.size.height);
    }
    area = NSMakeRect(l, b, r - l, t - b);
  }
  // The marks are cleared before drawing, so any marks made during drawRect or the layer's display
  // survive for the next call.
  NeedsDisplayAll = false;
  DirtyRects.clear();
  // With a layer, the layer redraws its whole contents, the computed area goes unused, and
  // LastDrawn is not touched.
  if (Layer) {
    Layer->bounds = Frame.size;
    Layer->display();
    return;
  }
  NSGraphicsContext context;
  // The previous current context is restored, so a display nested inside another drawRect gives
  // the outer one its context back.
  NSGraphicsContext* previous = NSGraphicsContext::Current;
  NSGraphicsContext::Current = &context;
  drawRect(area);
  NSGraphicsContext::Current = previous;
  LastDrawn = context.Port;
}

void NSView::setWantsLayer(bool flag) {
  WantsLayer = flag;
  if (flag && !Layer) {
    // makeBackingLayer may return null, and then WantsLayer stays true with no layer. Turning the
    // flag off releases the layer.
    Layer = makeBackingLayer();
    if (Layer) Layer->bounds = Frame.size;
  } else if (!flag && Layer) {
    Layer->release();
    Layer = nullptr;
  }
}

// Event types missing from the switch are ignored.
void NSView::dispatchEvent(const NSEvent& e) {
  switch (e.type) {
    case NSEventTypeLeftMouseDown: mouseDown(e); break;
    case NSEventTypeLeftMouseUp: mouseUp(e); break;
    case NSEventTypeRightMouseDown: rightMouseDown(e); break;
    case NSEventTypeRightMouseUp: rightMouseUp(e); break;
    case NSEventTypeMouseMoved: mouseMoved(e); break;
    case NSEventTypeLeftMouseDragged: mouseDragged(e); break;
    case NSEventTypeRightMouseDragged: rightMouseDragged(e); break;
    case NSEventTypeMouseEntered: mouseEntered(e); break;
    case NSEventTypeMouseExited: mouseExited(e); break;
    case NSEventTypeKeyDown: keyDown(e); break;
    case NSEventTypeKeyUp: keyUp(e); break;
    case NSEventTypeScrollWheel: scrollWheel(e); break;
    case NSEventTypeOtherMouseDown: otherMouseDown(e); break;
    case NSEventTypeOtherMouseUp: otherMouseUp(e); break;
    case NSEventTypeOtherMouseDragged: otherMouseDragged(e); break;
  }
}

void NSView::dealloc() {
  // The loop walks a copy because removeFromSuperview erases each child from Subviews.
  for (NSView* v : std::vector<NSView*>(Subviews)) v->removeFromSuperview();
  if (Layer) {
    Layer->release();
    Layer = nullptr;
  }
}

NSNotificationCenter* NSNotificationCenter::defaultCenter() {
  // A single centre is created on first use and never deleted.
  static NSNotificationCenter* center = new NSNotificationCenter;
  return center;
}

void NSNotificationCenter::addObserver(void* observer, std::function<void()> call, const char* name,
                                       const void* object) {
  // A null name is stored as an empty string.
  Entries.push_back(Entry{observer, std::move(call), name ? name : "", object});
}

void NSNotificationCenter::removeObserver(void* observer) {
  // This removes all of the observer's entries, whatever their name or object.
  Entries.erase(std::remove_if(Entries.begin(), Entries.end(), [observer](const Entry& e) { return e.Observer == observer; }),
                Entries.end());
}

void NSNotificationCenter::postNotificationName(const char* name, const void* object) {
  // Observers may remove themselves while called: call a copy.
  std::vector<std::function<void()>> calls;
  for (const Entry& e : Entries)
    if (e.Name == name && (!e.Object || e.Object == object)) calls.push_back(e.Call);
  for (auto& call : calls) call();
}

int NSNotificationCenter::observerCount(const void* observer) const {
  // An observer added twice counts twice.
  return int(std::count_if(Entries.begin(), Entries.end(), [observer](const Entry& e) { return e.Observer == observer; }));
}

// The style mask, backing and defer arguments are ignored.
void NSWindow::initWithContentRect(NSRect rect, unsigned, int, bool) { Frame = rect; }

void NSWindow::setFrame(NSRect frame, bool) {
  // Only a change of origin posts the move notification; a pure resize does not. frameChanges
  // counts every call, even with an unchanged frame.
  const bool moved = frame.origin.x != Frame.origin.x || frame.origin.y != Frame.origin.y;
  Frame = frame;
  ++frameChanges;
  // The content view keeps its origin and takes the window's size, going through its possibly
  // overridden setFrame.
  if (ContentView) ContentView->setFrame(NSRect{ContentView->frame().origin, frame.size});
  if (moved) NSNotificationCenter::defaultCenter()->postNotificationName(NSWindowDidMoveNotification, this);
}

void NSWindow::setFrameTopLeftPoint(NSPoint point) {
  NSRect f = Frame;
  // The origin is the bottom-left corner. Top-left (100,500) for a 300-high window gives origin
  // (100,200).
  f.origin = NSPoint{point.x, point.y - Frame.size.height};
  setFrame(f, true);
}

NSScreen* NSWindow::screen() const {
  NSScreen* s = NSScreen::screenContaining(Frame.origin);
  return s ? s : NSScreen::mainScreen();
}

double NSWindow::backingScaleFactor() const {
  // A positive override wins. Otherwise the screen's factor is used, and 1.0 when there is no
  // screen at all.
  if (BackingScaleOverride > 0) return BackingScaleOverride;
  NSScreen* s = screen();
  return s ? s->backingScaleFactor : 1.0;
}

void NSWindow::setContentView(NSView* view) {
  if (ContentView == view) return;
  if (ContentView) {
    // The old view leaves the window before it is released; the new view is retained before it
    // joins.
    ContentView->moveToWindow(nullptr);
    ContentView->release();
  }
  ContentView = view;
  if (view) {
    view->retain();
    view->moveToWindow(this);
  }
}

void NSWindow::makeKeyAndOrderFront(void*) {
  Visible = true;
  makeKeyWindow();
}

void NSWindow::makeKeyWindow() {
  if (KeyWindow == this) return;
  // The old key window resigns first, so its resign notification is posted before the become-key
  // notification.
  if (KeyWindow) KeyWindow->resignKey();
  KeyWindow = this;
  NSNotificationCenter::defaultCenter()->postNotificationName(NSWindowDidBecomeKeyNotification, this);
}

void NSWindow::resignKey() {
  if (KeyWindow != this) return;
  KeyWindow = nullptr;
  NSNotificationCenter::defaultCenter()->postNotificationName(NSWindowDidResignKeyNotification, this);
}

void NSWindow::orderOut(void*) {
  Visible = false;
  // resignKey does nothing when this window is not key.
  resignKey();
}

void NSWindow::close() {
  orderOut(nullptr);
}

void NSWindow::dealloc() {
  // The static key pointer is cleared directly, so no resign notification is posted for a
  // deallocated window.
  if (KeyWindow == this) KeyWindow = nullptr;
  setContentView(nullptr);
}
