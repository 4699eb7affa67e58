#pragma once
// The platform classes that carry a window: VandrellView (content view of
// every window, the view an embedded editor puts into the host's view; it
// paints, keeps the cursor, follows the backing scale and turns input into
// event records), VandrellOpenGLLayer (its backing layer with GPU painting,
// drawing synchronously) and VandrellWindow (the borderless floating panel
// of free-standing windows). The window's descriptor holds them. Main
// thread only; every callback after destroy (no control) does nothing.
#include <string>
#include <vector>

#include "appkit/NSApplication.h"
#include "appkit/NSPasteboard.h"
#include "appkit/NSView.h"
#include "appkit/ZClassRegistry.h"
#include "core/ZString.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/opengl/ZDrawerOpenGL.h"

class NSOpenGLContext;
class ZControl;
class ZWindowSystemCocoa;
class VandrellView;
class VandrellWindow;

// A window's platform objects and painters, in the control's tag set.
class ZCocoaWindowDescriptor {
public:
  static constexpr int32 Tag = 0x44573357;  // "W3WD" in memory order
  virtual ~ZCocoaWindowDescriptor();

  ZDrawerToZBitmap SoftwareDrawer;
  bool OpenGLInitialized = false;
  ZDrawerOpenGL OpenGLDrawer;
  ZBitmap Bitmap;
  // Set while a screenshot paints the window through the software drawer.
  bool Capturing = false;
  ZControl* Control = nullptr;
  VandrellWindow* Panel = nullptr;
  VandrellView* View = nullptr;
  double Scale = 1.0;
  bool DPIChangeInProgress = false;
  int64 ShownAt = 0;
  ZRectT<int> SavedRect{0, 0, -1, -1};
  bool Maximized = false;
  bool Sheet = false;
  const NSEvent* MouseDownEvent = nullptr;
  // The view's creation reference went with GetSystemViewHandle to its
  // caller (the Audio Unit view factory hands it to the host), which then
  // decides when the view dies; otherwise DestroyWindowControl releases it.
  bool ViewHandedOut = false;
};

// UTF-8 text of a string, and a path made absolute and normalised.
std::string ZStringToNSString(const ZStringT<60>& text);
std::string ZStringToNSStringPath(const ZStringT<60>& path);
ZStringT<60> ZStringFromNSString(const std::string& utf8);

// A registered subclass of cls under a name no loaded class has (the base
// name, "_" and a number).
Class generateUniqueClass(Class cls);

// The pixel format attributes of the layer.
struct NSOpenGLPixelFormat {
  std::vector<uint32> Attributes;
};

class VandrellOpenGLLayer : public CALayer {
public:
  VandrellOpenGLLayer();
  ZControl* Control = nullptr;
  ZWindowSystemCocoa* WindowSystem = nullptr;

  NSOpenGLPixelFormat openGLPixelFormatForDisplayMask(uint32 mask);
  // A context sharing the global one (made first when missing); null when
  // none can be made.
  NSOpenGLContext* openGLContextForPixelFormat(const NSOpenGLPixelFormat& format);
  bool canDrawInOpenGLContext(NSOpenGLContext*) { return true; }
  void drawInOpenGLContext(NSOpenGLContext* context);
  // The layer's context, made on first display; null before.
  NSOpenGLContext* openGLContext() const { return Context; }
  bool isAsynchronous() const { return Asynchronous; }
  // Sizes the surface to the layer's pixels and draws a frame.
  void display() override;

protected:
  void dealloc() override;

private:
  NSOpenGLContext* Context = nullptr;
  bool Asynchronous = true;
};

class VandrellView : public NSView {
public:
  static Class ClassObject();
  // A view for the control's window, sized to the control.
  void initWithZControl(ZControl* control, ZWindowSystemCocoa* system);

  ZControl* Control = nullptr;
  ZWindowSystemCocoa* WindowSystem = nullptr;
  NSCursor* CurrentCursor = nullptr;
  VandrellOpenGLLayer* OpenGLLayer = nullptr;
  // The plug-in whose editor this view shows (set by the Audio Unit view
  // factory); its destruction reports the editor hidden through the hook
  // the plug-in layer installs (ZWindows::PluginWindowHidden).
  void* Plugin = nullptr;

  CALayer* makeBackingLayer() override;
  NSOpenGLContext* getOpenGL() const;
  double scale() const;
  void viewDidChangeBackingProperties() override;
  void setFrame(NSRect frame) override;
  void drawRect(NSRect rect) override;
  void viewDidMoveToWindow() override;
  void PrepareChangeStyle();
  void setCursor(NSCursor* cursor);
  void resetCursorRects() override;
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  // Unlinks the view: it stays alive but inert.
  void destroy();

  // --- Input
  ZVector2DT<int> getMouseXY(const NSEvent& event) const;
  bool processMouseEvent(const NSEvent& event, int type, int button);
  bool processKeyEvent(const NSEvent& event, int type);
  void mouseDown(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;
  void rightMouseDown(const NSEvent& event) override;
  void rightMouseUp(const NSEvent& event) override;
  void otherMouseDown(const NSEvent& event) override;
  void otherMouseUp(const NSEvent& event) override;
  void mouseMoved(const NSEvent& event) override;
  void mouseDragged(const NSEvent& event) override;
  void rightMouseDragged(const NSEvent& event) override;
  void otherMouseDragged(const NSEvent& event) override;
  void scrollWheel(const NSEvent& event) override;
  void keyDown(const NSEvent& event) override;
  void keyUp(const NSEvent& event) override;
  int draggingEntered(NSDraggingInfo& sender) override;
  bool prepareForDragOperation(NSDraggingInfo&) override { return true; }
  bool performDragOperation(NSDraggingInfo& sender) override;

  // The state byte of the event record: buttons held (and the event's own
  // button for a press of that type), modifiers, Control-click as right.
  static int StateByte(uint64_t modifierFlags, int type);

protected:
  void dealloc() override;
};

class VandrellWindow : public NSPanel {
public:
  static Class ClassObject();
  ZControl* Control = nullptr;
  // Links the control and observes the panel's key and move notifications.
  void setControl(ZControl* control);
  void installEventMonitor(ZControl*) {}
  void uninstallEventMonitor() {}
  void windowDidBecomeKey();
  void windowDidResignKey();
  void windowDidMove();

protected:
  void dealloc() override;

private:
  // The activation record (1 became key, 0 resigned) to the control.
  void SendActivation(int active);
};
