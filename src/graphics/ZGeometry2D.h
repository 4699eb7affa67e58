#pragma once
// ZGeometry2D: stateless geometry helpers. Any thread; nothing allocates or
// throws.
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"

struct ZGeometry2D {
  // Moves a and b onto the part of the segment a-b inside rect and returns
  // true when such a part exists. The ends come back ordered so that a.x <=
  // b.x, also when the result is false. Integer form: inclusive rectangle,
  // quotients truncated toward zero, products formed in 64 bits; an empty
  // rectangle gives false with the ends untouched.
  static bool ClipLine(const ZRectT<int>& rect, ZVector2DT<int>& a, ZVector2DT<int>& b);
  // Double form: a rectangle no wider or higher than 1e-10 rejects every
  // segment; points exactly on an edge are inside.
  static bool ClipLine(const ZRectT<double>& rect, ZVector2DT<double>& a, ZVector2DT<double>& b);
};
