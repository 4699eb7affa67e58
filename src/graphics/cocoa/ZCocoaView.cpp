// The view, layer and panel classes of a window, and their input.
#include "graphics/cocoa/ZCocoaView.h"

#include <GL/gl.h>

#include <cmath>

#include "appkit/NSCursor.h"
#include "appkit/NSOpenGL.h"
#include "core/ZStringList.h"
#include "corefoundation/CFDate.h"
#include "data/ZBuffer.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "graphics/cocoa/ZWindowSystemCocoa.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"

ZCocoaWindowDescriptor::~ZCocoaWindowDescriptor() = default;

std::string ZStringToNSString(const ZStringT<60>& text) {
  // The std::string is built from the buffer's pointer and size, so its length comes from the
  // buffer and not from a terminating zero byte.
  const ZBuffer bytes = text.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(bytes.GetData()), size_t(bytes.GetSize()));
}

std::string ZStringToNSStringPath(const ZStringT<60>& path) {
  // The path goes through GetCorrectPath before it is converted to UTF-8.
  return ZStringToNSString(ZPathFormat<0>::GetCorrectPath(path));
}

ZStringT<60> ZStringFromNSString(const std::string& utf8) {
  ZBuffer bytes;
  bytes.Attach(const_cast<char*>(utf8.data()), (long long)utf8.size());
  ZStringT<60> text;
  text.SetUTF8(bytes);
  return text;
}

// The name is the base name itself when no loaded class has it. Otherwise the name is base + "_" +
// a counter, and the counter rises until objc_lookUpClass finds no class of that name.
Class generateUniqueClass(Class cls) {
  const std::string base = class_getName(cls);
  std::string name = base;
  if (objc_lookUpClass(name.c_str())) {
    // The current absolute time in milliseconds, kept to its low 32 bits, seeds the counter's
    // start.
    const uint32 t = uint32(uint64(int64(CFAbsoluteTimeGetCurrent() * 1000.0)));
    const uint32 v = uint32((uint64(t) * 25214903917ull + 11) >> 16);
    // The counter starts at v + 1, or at 1 when v is the largest 32-bit value. With v = 41 the
    // first try is base + "_42", then base + "_43".
    uint64 c = v == 0xFFFFFFFFu ? 1 : uint64(v) + 1;
    do {
      name = base + "_" + std::to_string(c);
      ++c;
    } while (objc_lookUpClass(name.c_str()));
  }
  Class made = objc_allocateClassPair(cls, name.c_str(), 0);
  // Once registered, the subclass is found by objc_lookUpClass, so a later call with the same base
  // picks another name.
  objc_registerClassPair(made);
  return made;
}

// --- VandrellOpenGLLayer

VandrellOpenGLLayer::VandrellOpenGLLayer() {
  // The layer is marked for redisplay whenever its bounds change, for example on a window resize.
  setNeedsDisplayOnBoundsChange(true);
  // This overrides the member's default of true, so isAsynchronous reports false.
  Asynchronous = false;
}

NSOpenGLPixelFormat VandrellOpenGLLayer::openGLPixelFormatForDisplayMask(uint32) {
  // Window, depth 32, accelerated, double buffer, backing store.
  return NSOpenGLPixelFormat{{80, 12, 32, 73, 5, 76, 0}};
}

NSOpenGLContext* VandrellOpenGLLayer::openGLContextForPixelFormat(const NSOpenGLPixelFormat&) {
  try {
    // The global context is made once, on the first call. Every later layer context shares it.
    if (!ZDrawerOpenGL::GlobalNSOpenGLContext) ZDrawerOpenGL::GlobalNSOpenGLContext = new NSOpenGLContext(nullptr);
    // Swap interval 1 and a transparent surface mean nothing off-screen.
    return new NSOpenGLContext(ZDrawerOpenGL::GlobalNSOpenGLContext);
  } catch (const std::exception&) {
    // When a context cannot be made, the result is null. display then returns without drawing, and
    // because Context stays null it tries again on the next display.
    return nullptr;
  }
}

void VandrellOpenGLLayer::drawInOpenGLContext(NSOpenGLContext* c) {
  c->makeCurrentContext();
  // If the first makeCurrentContext did not take, the check tries once more.
  if (NSOpenGLContext::currentContext() != c) c->makeCurrentContext();
  // The context stays locked from the clear until after flushBuffer.
  c->lock();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (Control)
    ZWindowSystemCocoa::PaintWindow(*Control, ZRectT<int>(0, 0, Control->Size.x - 1, Control->Size.y - 1), nullptr);
  glFlush();
  // flushBuffer presents the finished frame of the double-buffered surface.
  c->flushBuffer();
  c->unlock();
}

void VandrellOpenGLLayer::display() {
  if (!Context) Context = openGLContextForPixelFormat(openGLPixelFormatForDisplayMask(0));
  if (!Context) return;
  // The surface size in device pixels is the bounds times contentsScale, rounded: a width of 400.5
  // at scale 2 gives 801.
  const int w = int(std::lround(bounds.width * contentsScale()));
  const int h = int(std::lround(bounds.height * contentsScale()));
  // The surface is resized only when its size differs, so frames of unchanged size keep it.
  if (w != Context->pixelWidth() || h != Context->pixelHeight()) Context->setPixelSize(w, h);
  if (canDrawInOpenGLContext(Context)) drawInOpenGLContext(Context);
}

void VandrellOpenGLLayer::dealloc() {
  if (Context) {
    // The pointer is cleared after release, so a second dealloc does nothing.
    Context->release();
    Context = nullptr;
  }
}

// --- VandrellView

Class VandrellView::ClassObject() {
  // The class is looked up on the first call and then kept in the function-local static.
  static Class cls = objc_getRootClass("VandrellView");
  return cls;
}

void VandrellView::initWithZControl(ZControl* control, ZWindowSystemCocoa* system) {
  Control = control;
  WindowSystem = system;
  CurrentCursor = NSCursor::arrowCursor();
  // A null control gives a zero-size frame.
  initWithFrame(NSMakeRect(0, 0, control ? control->Size.x : 0, control ? control->Size.y : 0));
  // The best-resolution surface needs both HDPI and the GPU enabled; layer backing needs only the
  // GPU.
  setWantsBestResolutionOpenGLSurface(ZWindows::EnableHDPI && ZWindows::EnableGPU != 0);
  setWantsLayer(ZWindows::EnableGPU != 0);
}

CALayer* VandrellView::makeBackingLayer() {
  // The view keeps the layer for getOpenGL and destroy, and hands it the same control and window
  // system.
  OpenGLLayer = new VandrellOpenGLLayer;
  OpenGLLayer->Control = Control;
  OpenGLLayer->WindowSystem = WindowSystem;
  return OpenGLLayer;
}

NSOpenGLContext* VandrellView::getOpenGL() const {
  if (!OpenGLLayer) return nullptr;
  // This stays null until the layer's first display has made its context.
  return OpenGLLayer->openGLContext();
}

double VandrellView::scale() const {
  // Without HDPI, or before the view has a window, the scale comes from the window system, or is 1
  // when there is none.
  const double fallback = WindowSystem ? WindowSystem->GetScale() : 1.0;
  if (ZWindows::EnableHDPI && window()) return window()->backingScaleFactor();
  return fallback;
}

void VandrellView::viewDidChangeBackingProperties() {
  NSView::viewDidChangeBackingProperties();
  if (!window()) return;
  const double s = window()->backingScaleFactor();
  // The layer's contents scale follows the new backing scale before the window system recomputes
  // the DPI factor.
  if (wantsLayer() && layer()) layer()->setContentsScale(s);
  if (Control && WindowSystem) WindowSystem->UpdateDPIFactor(*Control);
}

void VandrellView::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  if (!Control) return;
  // The panel may have moved with the new frame: the control takes the
  // position first, so what the resize pushes back is where the panel is.
  if (window()) Control->UpdateWindowPositionAndSize(0);
  const double f = ZWindows::EnableHDPI && WindowSystem ? WindowSystem->GetDPIFactor(*Control) : 1.0;
  // The size in window pixels is the frame truncated to whole points, then scaled and rounded:
  // 300.7 points at factor 2 gives 600.
  Control->AcceptResize(ZVector2DT<int>(int(std::nearbyint(std::trunc(frame.size.width) * f)),
                                        int(std::nearbyint(std::trunc(frame.size.height) * f))));
}

void VandrellView::drawRect(NSRect r) {
  // In GPU mode painting happens in the layer's drawInOpenGLContext, so this path serves only
  // software painting.
  if (ZWindows::EnableGPU != 0 || !Control) return;
  const double H = Control->Size.y;
  // The rectangle is flipped from the view's bottom-up y to the control's top-down rows using its
  // height H. For y 10, height 20 and H 100, this gives rows 71 ... 90 inclusive, and the columns
  // run from x to x + width - 1.
  const ZRectT<int> rect(int(std::trunc(r.origin.x)), int(std::trunc(H + 1 - (r.origin.y + r.size.height))),
                         int(std::trunc(r.origin.x + r.size.width - 1)), int(std::trunc(H - r.origin.y)));
  NSGraphicsContext* context = NSGraphicsContext::currentContext();
  ZWindowSystemCocoa::PaintWindow(*Control, rect, context ? context->graphicsPort() : nullptr);
  if (context) context->flushGraphics();
}

void VandrellView::viewDidMoveToWindow() {
  if (!window()) return;
  // As first responder the view gets key events, and mouse-moved events arrive without a button
  // held.
  window()->makeFirstResponder(this);
  window()->setInitialFirstResponder(this);
  window()->setAcceptsMouseMovedEvents(true);
}

// A style change resets the cursor to the arrow until the control sets one again.
void VandrellView::PrepareChangeStyle() { CurrentCursor = NSCursor::arrowCursor(); }

void VandrellView::setCursor(NSCursor* cursor) {
  CurrentCursor = cursor;
  // Invalidating makes AppKit call resetCursorRects, which puts CurrentCursor over the view's
  // bounds.
  if (window()) window()->invalidateCursorRectsForView(this);
}

void VandrellView::resetCursorRects() {
  NSView::resetCursorRects();
  if (window()) addCursorRect(bounds(), CurrentCursor);
}

void VandrellView::mouseEntered(const NSEvent&) {
  // While a top-level modal child is open, entering the view leaves the cursor as it is.
  if (Control && !Control->GetTopLevelModalChild()) Control->UpdateCursor();
}

void VandrellView::mouseExited(const NSEvent&) { NSCursor::arrowCursor()->set(); }

void VandrellView::destroy() {
  // The hook hears of the hidden editor only when both the plug-in and the hook are set. The links
  // are cleared afterwards, so later callbacks find no control and do nothing.
  if (Plugin && ZWindows::PluginWindowHidden) ZWindows::PluginWindowHidden(Plugin);
  Plugin = nullptr;
  Control = nullptr;
  WindowSystem = nullptr;
  if (OpenGLLayer) {
    // The layer holds its own copies of the links. Clearing them stops drawInOpenGLContext from
    // painting the unlinked control.
    OpenGLLayer->Control = nullptr;
    OpenGLLayer->WindowSystem = nullptr;
  }
}

void VandrellView::dealloc() {
  // Only a view that is still linked reports its end to the window system; a view that was already
  // destroyed skips this.
  if (Control) {
    if (WindowSystem) WindowSystem->ViewDestroyed(*Control);
    destroy();
  }
  unregisterDraggedTypes();
  OpenGLLayer = nullptr;
  NSView::dealloc();
}

// --- Input

int VandrellView::StateByte(uint64_t flags, int type) {
  const unsigned pressed = NSEvent::pressedMouseButtons();
  int state = 0;
  // pressedMouseButtons reports bit 0 for left, bit 1 for right and bit 2 for other. Type 0 or 6
  // also adds the left bit, type 1 or 7 the right bit and type 2 or 8 the other bit; type -1, used
  // for keys, adds only the held buttons.
  if ((pressed & 1) || type == 0 || type == 6) state |= ZSystemEventParams::ButtonLeft;
  if ((pressed & 2) || type == 1 || type == 7) state |= ZSystemEventParams::ButtonRight;
  if ((pressed & 4) || type == 2 || type == 8) state |= ZSystemEventParams::ButtonOther;
  if (flags & NSEventModifierFlagCommand) state |= ZSystemEventParams::ModifierCommand;
  if (flags & NSEventModifierFlagOption) state |= ZSystemEventParams::ModifierOption;
  if (flags & NSEventModifierFlagShift) state |= ZSystemEventParams::ModifierShift;
  // Control has no bit of its own here. When the left bit is set, Control turns it into the right
  // bit, so a Control-click reads as a right click.
  if ((flags & NSEventModifierFlagControl) && (state & ZSystemEventParams::ButtonLeft))
    state = (state & ~ZSystemEventParams::ButtonLeft) | ZSystemEventParams::ButtonRight;
  return state;
}

ZVector2DT<int> VandrellView::getMouseXY(const NSEvent& event) const {
  if (!Control) return ZVector2DT<int>(0, 0);
  const NSPoint p = convertPoint(event.locationInWindow, nullptr);
  int x, y;
  if (ZWindows::EnableHDPI && WindowSystem) {
    const double f = WindowSystem->GetDPIFactor(*Control);
    // The point is truncated before it is scaled: 10.9 points at factor 2 gives 20, not 22.
    x = int(std::nearbyint(std::trunc(p.x) * f));
    y = int(std::nearbyint(std::trunc(p.y) * f));
  } else {
    x = int(std::trunc(p.x));
    y = int(std::trunc(p.y));
  }
  // y is flipped against the effective height: with height 600, a view y of 100 becomes 500.
  return ZVector2DT<int>(x, Control->GetEffectiveSize().y - y);
}

bool VandrellView::processMouseEvent(const NSEvent& event, int type, int) {
  if (!Control) return true;
  // A top-level modal child takes every mouse event except types 3 ... 5. A move is swallowed. Any
  // other event first ends a modal that closes on deactivation, then activates whichever modal
  // remains, and reports the event handled.
  if (ZControl* modal = Control->GetTopLevelModalChild(); modal && (type < 3 || type > 5)) {
    if (type == ZSystemEventParams::MouseMove) return true;
    if (modal->CloseOnDeactivation) {
      modal->EndModal(ZModalCancel);
      // The modal is fetched again because ending one can leave another on top.
      modal = Control->GetTopLevelModalChild();
      if (!modal) return true;
    }
    modal->Activate();
    return true;
  }
  ZSystemEventParams record;
  record.control = Control;
  record.type = type;
  record.position = getMouseXY(event);
  record.flags = uint8(StateByte(event.modifierFlags, type));
  if (type == ZSystemEventParams::MouseWheel) {
    // The wheel delta is scaled by 120 and truncated: a deltaY of 0.5 gives 60. Anything under
    // 1/120 gives 0, and the event is reported unhandled.
    const int delta = int(std::trunc(event.deltaY * 120.0));
    if (delta == 0) return false;
    record.wheelDelta = delta;
  }
  return Control->EventDispatcher(record) != 0;
}

namespace {
// Key code of a character (first: the character event goes first), or 0
// when the character is not a special key.
struct ZCocoaKey {
  int Code;
  bool CharacterFirst;
};
// Characters 8 and 127 share code 8, and 9 and 25 share code 9. Only 9, 25, 13 and 32 are sent
// character first.
ZCocoaKey ZCocoaSpecialKey(char16_t ch) {
  switch (ch) {
    case 8: case 127: return {8, false};
    case 9: case 25: return {9, true};
    case 13: return {13, true};
    case 27: return {27, false};
    case 32: return {32, true};
    case NSUpArrowFunctionKey: return {30, false};
    case NSDownArrowFunctionKey: return {31, false};
    case NSLeftArrowFunctionKey: return {28, false};
    case NSRightArrowFunctionKey: return {29, false};
    case NSInsertFunctionKey: return {5, false};
    case NSDeleteFunctionKey: return {127, false};
    case NSHomeFunctionKey: case NSBeginFunctionKey: return {1, false};
    case NSEndFunctionKey: return {4, false};
    case NSPageUpFunctionKey: return {11, false};
    case NSPageDownFunctionKey: return {12, false};
    case NSPrintScreenFunctionKey: case NSPrintFunctionKey: return {321, false};
    case NSHelpFunctionKey: return {114, false};
    default: break;
  }
  // F1 ... F12 map to 300 ... 311, so F3 gives 302.
  if (ch >= NSF1FunctionKey && ch <= NSF12FunctionKey) return {300 + (ch - NSF1FunctionKey), false};
  return {0, false};
}
int ZCocoaKeypadKey(unsigned short keyCode) {
  switch (keyCode) {
    case 0x41: return 269;
    case 0x43: return 266;
    case 0x45: return 267;
    case 0x4B: return 270;
    case 0x4C: return 13;
    case 0x4E: return 268;
    case 0x5B: return 264;
    case 0x5C: return 265;
    default: break;
  }
  // Key codes 0x52 ... 0x59 map to 256 ... 263; keypad codes that are not listed give 0.
  if (keyCode >= 0x52 && keyCode <= 0x59) return 256 + (keyCode - 0x52);
  return 0;
}
}  // namespace

bool VandrellView::processKeyEvent(const NSEvent& event, int type) {
  // Returning false lets NSView's handler run. That happens without a control, while any modal
  // child is open, or unless the event has exactly one character.
  if (!Control || Control->GetModalChild() || event.charactersIgnoringModifiers.size() != 1) return false;
  ZSystemEventParams record;
  record.control = Control;
  record.position = getMouseXY(event);
  record.flags = uint8(StateByte(event.modifierFlags, -1));
  const char16_t ch = event.charactersIgnoringModifiers[0];
  ZCocoaKey key = ZCocoaSpecialKey(ch);
  bool ordinary = false;
  if (key.Code == 0) {
    if (const int pad = ZCocoaKeypadKey(event.keyCode)) {
      key = {pad, true};
    } else {
      ordinary = true;
      // A key that is neither special nor on the keypad is an ordinary key: a lowercase letter
      // becomes its uppercase code, so 'q' gives 'Q'.
      key = {ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : int(ch), true};
    }
  }
  // A character-first key on key down, without Command or Option, goes first as a Character record
  // with the unmodified character. If that record is handled, no key record follows.
  if (key.CharacterFirst && type == ZSystemEventParams::KeyDown &&
      !(event.modifierFlags & (NSEventModifierFlagCommand | NSEventModifierFlagOption))) {
    ZSystemEventParams character = record;
    character.type = ZSystemEventParams::Character;
    character.character = ch;
    if (Control->EventDispatcher(character)) return true;
    // Dispatching may have unlinked the view; the key record is then not sent.
    if (!Control) return true;
  }
  record.type = type;
  record.key = key.Code;
  if (Control->EventDispatcher(record)) return true;
  // Unhandled ordinary digits still count as handled, so they do not go on to NSView::keyDown.
  return ordinary && ch >= '0' && ch <= '9';
}

void VandrellView::mouseDown(const NSEvent& event) {
  // A Control-click goes down the right-button path; mouseUp does the same on release.
  if (event.modifierFlags & NSEventModifierFlagControl) {
    rightMouseDown(event);
    return;
  }
  ZCocoaWindowDescriptor* d = Control ? ZWindowSystemCocoa::FindDescriptor(*Control) : nullptr;
  // The event is reachable through the descriptor while it is dispatched and is cleared
  // afterwards.
  if (d) d->MouseDownEvent = &event;
  // A double click is first offered as a double-click event. Only when that is not handled is it
  // sent as a plain button down; the right and other buttons do the same.
  if (event.clickCount == 2 && processMouseEvent(event, ZSystemEventParams::LeftDoubleClick, 0)) {
  } else {
    processMouseEvent(event, ZSystemEventParams::LeftButtonDown, -1);
  }
  // The control tree may have destroyed the window meanwhile.
  if (Control && (d = ZWindowSystemCocoa::FindDescriptor(*Control))) d->MouseDownEvent = nullptr;
}

void VandrellView::mouseUp(const NSEvent& event) {
  if (event.modifierFlags & NSEventModifierFlagControl) {
    rightMouseUp(event);
    return;
  }
  processMouseEvent(event, ZSystemEventParams::LeftButtonUp, -1);
}

void VandrellView::rightMouseDown(const NSEvent& event) {
  if (event.clickCount == 2 && processMouseEvent(event, ZSystemEventParams::RightDoubleClick, 1)) return;
  processMouseEvent(event, ZSystemEventParams::RightButtonDown, -1);
}

void VandrellView::rightMouseUp(const NSEvent& event) { processMouseEvent(event, ZSystemEventParams::RightButtonUp, -1); }

void VandrellView::otherMouseDown(const NSEvent& event) {
  if (event.clickCount == 2 && processMouseEvent(event, ZSystemEventParams::OtherDoubleClick, 2)) return;
  processMouseEvent(event, ZSystemEventParams::OtherButtonDown, -1);
}

void VandrellView::otherMouseUp(const NSEvent& event) { processMouseEvent(event, ZSystemEventParams::OtherButtonUp, -1); }
void VandrellView::mouseMoved(const NSEvent& event) { processMouseEvent(event, ZSystemEventParams::MouseMove, -1); }
void VandrellView::mouseDragged(const NSEvent& event) { processMouseEvent(event, ZSystemEventParams::MouseMove, -1); }
void VandrellView::rightMouseDragged(const NSEvent& event) {
  processMouseEvent(event, ZSystemEventParams::MouseMove, -1);
}
void VandrellView::otherMouseDragged(const NSEvent& event) {
  processMouseEvent(event, ZSystemEventParams::MouseMove, -1);
}
void VandrellView::scrollWheel(const NSEvent& event) { processMouseEvent(event, ZSystemEventParams::MouseWheel, -1); }

void VandrellView::keyDown(const NSEvent& event) {
  // Keys that processKeyEvent does not handle go on to NSView's handler.
  if (!processKeyEvent(event, ZSystemEventParams::KeyDown)) NSView::keyDown(event);
}

void VandrellView::keyUp(const NSEvent& event) {
  if (!processKeyEvent(event, ZSystemEventParams::KeyUp)) NSView::keyUp(event);
}

int VandrellView::draggingEntered(NSDraggingInfo& sender) {
  // Only drags whose source allows the generic operation are accepted.
  return (sender.draggingSourceOperationMask() & NSDragOperationGeneric) ? int(NSDragOperationGeneric)
                                                                          : int(NSDragOperationNone);
}

bool VandrellView::performDragOperation(NSDraggingInfo& sender) {
  NSPasteboard& pb = sender.draggingPasteboard();
  // The first of three pasteboard types found decides how names are read: a filename list,
  // promised files or file URLs.
  const std::optional<std::string> kind =
      pb.availableTypeFromArray({NSFilenamesPboardType, NSFilesPromisePboardType, NSPasteboardTypeFileURL});
  // When none of these types is present, or its data is missing, an alert is shown and the drop
  // fails.
  if (!kind || !pb.dataForType(*kind)) {
    NSRunAlertPanel("Paste Error", "Sorry, the drag & drop operation failed.");
    return false;
  }
  ZStringList files;
  if (*kind == NSFilenamesPboardType) {
    for (const std::string& path : *pb.propertyListForType(*kind)) files.Add(ZStringFromNSString(path));
  } else if (*kind == NSFilesPromisePboardType) {
    // Promised files are saved to a folder under the user's Documents folder; the names the source
    // returns are collected.
    const ZStringT<60> folder = ZPathFormat<0>::AppendPath(ZFile::SystemPath::Get(ZFile::SystemPath::Documents),
                                                           ZStringT<60>("Quorvane Dropped Files"));
    for (const std::string& name :
         sender.namesOfPromisedFilesDroppedAtDestination(NSURLFileURLWithPath(ZStringToNSStringPath(folder))))
      files.Add(ZStringFromNSString(name));
  } else {
    // File URLs are turned into paths with NSURLPath.
    for (const std::string& url : *pb.propertyListForType(*kind)) files.Add(ZStringFromNSString(NSURLPath(url)));
  }
  // Files are collected even without a control; the drop then fails with false.
  if (!Control) return false;
  return Control->PerformAcceptFiles(files);
}

// --- VandrellWindow

Class VandrellWindow::ClassObject() {
  static Class cls = objc_getRootClass("VandrellWindow");
  return cls;
}

void VandrellWindow::setControl(ZControl* control) {
  Control = control;
  // Observers go with the link, so a panel without a control hears nothing.
  NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
  // Every earlier observer is removed first, so repeated calls never stack observers, and a null
  // control leaves none.
  center->removeObserver(this);
  if (!control) return;
  // Each observer listens only to notifications whose object is this panel.
  center->addObserver(this, [this] { windowDidBecomeKey(); }, NSWindowDidBecomeKeyNotification, this);
  center->addObserver(this, [this] { windowDidResignKey(); }, NSWindowDidResignKeyNotification, this);
  center->addObserver(this, [this] { windowDidMove(); }, NSWindowDidMoveNotification, this);
}

void VandrellWindow::SendActivation(int active) {
  if (!Control) return;
  ZSystemEventParams record;
  record.control = Control;
  record.type = ZSystemEventParams::Activation;
  record.SetActive(char(active));
  Control->EventDispatcher(record);
}

void VandrellWindow::windowDidBecomeKey() { SendActivation(1); }

void VandrellWindow::windowDidResignKey() { SendActivation(0); }

// Only a linked panel passes its move on to the control.
void VandrellWindow::windowDidMove() {
  if (Control) Control->UpdateWindowPositionAndSize(0);
}

void VandrellWindow::dealloc() {
  // The observers are removed before the panel goes, so no notification reaches a freed panel.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  NSWindow::dealloc();
}
