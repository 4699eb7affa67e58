// Cursor images and the standard cursors.
#include "appkit/NSCursor.h"

#include <map>
#include <memory>
#include <stdexcept>

// Stays null until some cursor's set() is called.
NSCursor* NSCursor::CurrentCursor = nullptr;

NSImage::NSImage(const uint8_t* rgba, int width, int height, NSSize size) : Size(size) {
  // Null pixels or a non-positive dimension leave Width and Height at 0, so isValid() fails; the
  // size in points is kept in any case.
  if (!rgba || width <= 0 || height <= 0) return;
  // Copies width × height × 4 bytes, multiplied in size_t.
  Pixels.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
  Width = width;
  Height = height;
}

NSCursor::NSCursor(const NSImage& image, NSPoint hotSpot) : Image(image), HotSpot(hotSpot) {
  if (!image.isValid()) throw std::invalid_argument("no cursor from an empty image");
}

NSCursor::NSCursor(const char* name) : Name(name) {}

NSCursor* NSCursor::Standard(const char* name) {
  // Created once per name on first request and kept for the process, so each call for a name
  // returns the same pointer. These cursors keep the default empty image, so image() answers null.
  static std::map<std::string, std::unique_ptr<NSCursor> > cursors;
  std::unique_ptr<NSCursor>& c = cursors[name];
  if (!c) c.reset(new NSCursor(name));
  return c.get();
}

NSCursor* NSCursor::arrowCursor() { return Standard("arrowCursor"); }
NSCursor* NSCursor::crosshairCursor() { return Standard("crosshairCursor"); }
NSCursor* NSCursor::IBeamCursor() { return Standard("IBeamCursor"); }
NSCursor* NSCursor::pointingHandCursor() { return Standard("pointingHandCursor"); }
NSCursor* NSCursor::closedHandCursor() { return Standard("closedHandCursor"); }
NSCursor* NSCursor::resizeLeftRightCursor() { return Standard("resizeLeftRightCursor"); }
NSCursor* NSCursor::resizeUpDownCursor() { return Standard("resizeUpDownCursor"); }
