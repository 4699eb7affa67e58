#pragma once
// Views, windows and panels, the notification centre, the layer base and
// the graphics context of drawRect:. A window is an off-screen record of
// its frame, title and state; displaying a view runs its layer or its
// drawRect: at once. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appkit/NSApplication.h"

class NSCursor;
class NSScreen;
class NSWindow;
class NSDraggingInfo;

// A view's backing layer (the OpenGL layer derives from it).
class CALayer : public NSObject {
public:
  double contentsScale() const { return ContentsScale; }
  void setContentsScale(double scale) { ContentsScale = scale; }
  void setNeedsDisplayOnBoundsChange(bool flag) { NeedsDisplayOnBoundsChange = flag; }
  bool needsDisplayOnBoundsChange() const { return NeedsDisplayOnBoundsChange; }
  // Size in points; the view sets it.
  NSSize bounds;
  // Draws the layer's contents now.
  virtual void display() {}

private:
  double ContentsScale = 1.0;
  bool NeedsDisplayOnBoundsChange = false;
};

// Core Graphics' context of drawRect: (the window's backing store): clip,
// state stack and the images drawn, recorded.
struct CGContext {
  int SavedStates = 0;
  NSRect Clip;
  bool Antialias = true;
  struct Draw {
    NSRect Rect;
    NSRect Clip;
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;  // RGBA rows, top row first
  };
  std::vector<Draw> Draws;
  int Synchronized = 0;
};
using CGContextRef = CGContext*;

class NSGraphicsContext {
public:
  static NSGraphicsContext* currentContext() { return Current; }
  CGContextRef graphicsPort() { return &Port; }
  void flushGraphics() { ++Flushes; }
  CGContext Port;
  int Flushes = 0;
  static NSGraphicsContext* Current;
};

class NSView : public NSObject {
public:
  NSView();
  ~NSView() override;
  // Whether the pointer is a live view of this process's AppKit (found in a
  // registry by its value, never dereferenced): hosts hand editors handles
  // of other window systems too. Any thread.
  static bool isView(const void* pointer);
  void initWithFrame(NSRect frame) { Frame = frame; }
  NSRect frame() const { return Frame; }
  NSRect bounds() const { return NSRect{{0, 0}, Frame.size}; }
  virtual void setFrame(NSRect frame);
  // As on the platform, a subclass's setFrame: does not see setFrameSize:
  // (a window resizing its content view goes through setFrame:).
  void setFrameSize(NSSize size) { NSView::setFrame(NSRect{Frame.origin, size}); }

  // The tree: a superview retains its subviews.
  void addSubview(NSView* view);
  virtual void removeFromSuperview();
  NSView* superview() const { return Superview; }
  const std::vector<NSView*>& subviews() const { return Subviews; }
  NSWindow* window() const { return Window; }
  // Point in the window's coordinates (from nil) to the view's.
  NSPoint convertPoint(NSPoint point, NSView* from) const;

  // Display: the marked areas (the whole view, or rectangles) are drawn by
  // displayIfNeeded, through the layer when there is one.
  void setNeedsDisplay(bool flag);
  void setNeedsDisplayInRect(NSRect rect);
  bool needsDisplay() const { return NeedsDisplayAll || !DirtyRects.empty(); }
  bool needsDisplayAll() const { return NeedsDisplayAll; }
  const std::vector<NSRect>& dirtyRects() const { return DirtyRects; }
  void displayIfNeeded();
  virtual void drawRect(NSRect rect) { (void)rect; }
  // What the last drawRect: drew into its context.
  CGContext LastDrawn;

  void setWantsLayer(bool flag);
  bool wantsLayer() const { return WantsLayer; }
  CALayer* layer() const { return Layer; }
  virtual CALayer* makeBackingLayer() { return new CALayer; }
  void setWantsBestResolutionOpenGLSurface(bool flag) { BestResolution = flag; }
  bool wantsBestResolutionOpenGLSurface() const { return BestResolution; }
  virtual void viewDidChangeBackingProperties() {}
  virtual void viewDidMoveToWindow() {}

  // Cursor rectangles: the window asks the view again after an invalidation.
  virtual void resetCursorRects() {}
  void addCursorRect(NSRect rect, NSCursor* cursor) {
    (void)rect;
    CursorRectCursor = cursor;
  }
  NSCursor* cursorRectCursor() const { return CursorRectCursor; }

  void registerForDraggedTypes(const std::vector<std::string>& types) { DraggedTypes = types; }
  void unregisterDraggedTypes() { DraggedTypes.clear(); }
  const std::vector<std::string>& registeredDraggedTypes() const { return DraggedTypes; }

  // Input, as the application delivers it. Keys not handled go up the
  // responder chain (here: recorded as passed on).
  virtual void mouseDown(const NSEvent&) {}
  virtual void mouseUp(const NSEvent&) {}
  virtual void rightMouseDown(const NSEvent&) {}
  virtual void rightMouseUp(const NSEvent&) {}
  virtual void otherMouseDown(const NSEvent&) {}
  virtual void otherMouseUp(const NSEvent&) {}
  virtual void mouseMoved(const NSEvent&) {}
  virtual void mouseDragged(const NSEvent&) {}
  virtual void rightMouseDragged(const NSEvent&) {}
  virtual void otherMouseDragged(const NSEvent&) {}
  virtual void mouseEntered(const NSEvent&) {}
  virtual void mouseExited(const NSEvent&) {}
  virtual void scrollWheel(const NSEvent&) {}
  virtual void keyDown(const NSEvent& event) { NSApplication::sharedApplication()->keysPassedOn.push_back(event); }
  virtual void keyUp(const NSEvent& event) { NSApplication::sharedApplication()->keysPassedOn.push_back(event); }
  virtual int draggingEntered(NSDraggingInfo&) { return 0; }
  virtual bool prepareForDragOperation(NSDraggingInfo&) { return false; }
  virtual bool performDragOperation(NSDraggingInfo&) { return false; }
  virtual void draggingEnded(NSDraggingInfo&) {}

  // Calls the method of the event's type.
  void dispatchEvent(const NSEvent& event);
  // Sets the window of this view and its subviews; a view whose backing
  // scale changes with it hears viewDidChangeBackingProperties.
  void moveToWindow(NSWindow* window);

protected:
  void dealloc() override;

private:
  NSRect Frame;
  NSView* Superview = nullptr;
  std::vector<NSView*> Subviews;
  NSWindow* Window = nullptr;
  bool NeedsDisplayAll = false;
  std::vector<NSRect> DirtyRects;
  bool WantsLayer = false;
  CALayer* Layer = nullptr;
  bool BestResolution = false;
  NSCursor* CursorRectCursor = nullptr;
  std::vector<std::string> DraggedTypes;
};

// Window notifications.
inline const char* const NSWindowDidBecomeKeyNotification = "NSWindowDidBecomeKeyNotification";
inline const char* const NSWindowDidResignKeyNotification = "NSWindowDidResignKeyNotification";
inline const char* const NSWindowDidMoveNotification = "NSWindowDidMoveNotification";

class NSNotificationCenter {
public:
  static NSNotificationCenter* defaultCenter();
  // Calls call when object posts name; observer identifies the entry.
  void addObserver(void* observer, std::function<void()> call, const char* name, const void* object);
  void removeObserver(void* observer);
  void postNotificationName(const char* name, const void* object);
  int observerCount(const void* observer) const;

private:
  struct Entry {
    void* Observer;
    std::function<void()> Call;
    std::string Name;
    const void* Object;
  };
  std::vector<Entry> Entries;
};

class NSWindow : public NSObject {
public:
  // Borderless windows: the content rectangle is the frame.
  void initWithContentRect(NSRect rect, unsigned styleMask, int backing, bool defer);
  NSRect frame() const { return Frame; }
  // Moves and sizes; counts the changes (frameChanges) and posts the move.
  void setFrame(NSRect frame, bool display);
  void setFrameTopLeftPoint(NSPoint point);
  int frameChanges = 0;
  // The screen showing the window's origin, else the main screen.
  NSScreen* screen() const;
  // The backing scale of the window's screen.
  double backingScaleFactor() const;
  NSPoint convertScreenToBase(NSPoint point) const { return NSPoint{point.x - Frame.origin.x, point.y - Frame.origin.y}; }

  void setTitle(const std::string& title) { Title = title; }
  const std::string& title() const { return Title; }
  void setLevel(int level) { Level = level; }
  int level() const { return Level; }
  void setOpaque(bool opaque) { Opaque = opaque; }
  void setHasShadow(bool shadow) { Shadow = shadow; }
  void setReleasedWhenClosed(bool flag) { ReleasedWhenClosed = flag; }
  void setWorksWhenModal(bool flag) { WorksWhenModal = flag; }
  void setPreservesContentDuringLiveResize(bool) {}
  void useOptimizedDrawing(bool) {}
  void setBackgroundColorClear() { ClearBackground = true; }
  int Level = 0;
  bool Opaque = true, Shadow = false, ReleasedWhenClosed = true, WorksWhenModal = false, ClearBackground = false;

  void setContentView(NSView* view);
  NSView* contentView() const { return ContentView; }
  bool makeFirstResponder(NSView* view) {
    FirstResponder = view;
    return true;
  }
  NSView* firstResponder() const { return FirstResponder; }
  void setInitialFirstResponder(NSView*) {}
  void setAcceptsMouseMovedEvents(bool flag) { AcceptsMouseMoved = flag; }
  bool AcceptsMouseMoved = false;
  void invalidateCursorRectsForView(NSView* view) {
    if (view) view->resetCursorRects();
  }

  void setIsVisible(bool visible) { Visible = visible; }
  bool isVisible() const { return Visible; }
  // Shows the window and makes it key (the previous key window resigns).
  void makeKeyAndOrderFront(void* sender);
  void makeKeyWindow();
  bool isKeyWindow() const { return KeyWindow == this; }
  void orderOut(void* sender);
  void close();
  void miniaturize(void* sender) {
    (void)sender;
    Miniaturized = true;
  }
  void deminiaturize(void* sender) {
    (void)sender;
    Miniaturized = false;
  }
  bool isMiniaturized() const { return Miniaturized; }
  // Lets the user drag the window from the event (recorded).
  void performWindowDragWithEvent(const NSEvent* event) { DragEvent = event; }
  const NSEvent* DragEvent = nullptr;
  // The window this one is attached to as a sheet, else null.
  NSWindow* sheetParent = nullptr;
  bool isSheet = false;
  // The window's own backing scale (null screen: the screen's); tests move
  // windows between screens with it.
  double BackingScaleOverride = 0;

  static NSWindow* keyWindow() { return KeyWindow; }

protected:
  void dealloc() override;

private:
  void resignKey();
  NSRect Frame;
  std::string Title;
  NSView* ContentView = nullptr;
  NSView* FirstResponder = nullptr;
  bool Visible = false;
  bool Miniaturized = false;
  static NSWindow* KeyWindow;
};

class NSPanel : public NSWindow {};
