#pragma once
// NSImage and NSCursor: the cursor images of views. An image keeps its
// pixels (R, G, B, A rows, straight alpha) and its size in points; a cursor
// keeps its image and hot spot (points). The standard cursors are process-
// wide objects named after their selectors. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "appkit/NSGeometry.h"


class NSImage {
public:
  // An image over a copy of width x height RGBA pixels shown at size
  // (points). Empty pixels or a size of 0 give an invalid image.
  NSImage(const uint8_t* rgba, int width, int height, NSSize size);
  void setSize(NSSize size) { Size = size; }
  NSSize size() const { return Size; }
  int pixelsWide() const { return Width; }
  int pixelsHigh() const { return Height; }
  bool isValid() const { return Width > 0 && Height > 0 && Size.width > 0 && Size.height > 0; }
  const std::vector<uint8_t>& pixels() const { return Pixels; }

private:
  std::vector<uint8_t> Pixels;
  int Width = 0, Height = 0;
  NSSize Size;
};

class NSCursor {
public:
  // Throws std::invalid_argument for an invalid image (the platform's nil).
  NSCursor(const NSImage& image, NSPoint hotSpot);
  const NSImage* image() const { return Image.isValid() ? &Image : nullptr; }
  NSPoint hotSpot() const { return HotSpot; }
  // The selector's name for a standard cursor, empty for an image cursor.
  const std::string& name() const { return Name; }

  // Shows this cursor now (until a cursor rectangle shows another).
  void set() { CurrentCursor = this; }
  static NSCursor* CurrentCursor;

  static NSCursor* arrowCursor();
  static NSCursor* crosshairCursor();
  static NSCursor* IBeamCursor();
  static NSCursor* pointingHandCursor();
  static NSCursor* closedHandCursor();
  static NSCursor* resizeLeftRightCursor();
  static NSCursor* resizeUpDownCursor();

private:
  explicit NSCursor(const char* name);
  static NSCursor* Standard(const char* name);
  NSImage Image{nullptr, 0, 0, NSSize{}};
  NSPoint HotSpot;
  std::string Name;
};
