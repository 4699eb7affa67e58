#pragma once
// Points, sizes and rectangles of the platform's view system (points, the
// origin at the bottom-left, y upwards).
struct NSSize {
  double width = 0, height = 0;
};
struct NSPoint {
  double x = 0, y = 0;
};
struct NSRect {
  NSPoint origin;
  NSSize size;
  bool operator==(const NSRect& o) const {
    return origin.x == o.origin.x && origin.y == o.origin.y && size.width == o.size.width &&
           size.height == o.size.height;
  }
};
inline NSRect NSMakeRect(double x, double y, double w, double h) { return NSRect{{x, y}, {w, h}}; }
