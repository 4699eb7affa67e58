/*
 * Clips a segment to a rectangle in Cohen–Sutherland fashion. Outcodes reject a segment lying
 * wholly beyond one edge. The left and right edges are cut first, the codes are recomputed, and
 * then the top and bottom edges are cut. Both forms order the ends by x first, so a surviving
 * segment can lie left of the rectangle only at a and right of it only at b.
 */
#include "graphics/ZGeometry2D.h"

#include <utility>

#include "core/ZTypes.h"

namespace {

// Bits: 1 left of, 2 right of, 4 above, 8 below the rectangle; a point exactly on an edge sets no
// bit for it.
template <class T>
int OutCode(const ZRectT<T>& r, const ZVector2DT<T>& p) {
  return (p.x < r.left ? 1 : 0) | (p.x > r.right ? 2 : 0) | (p.y < r.top ? 4 : 0) | (p.y > r.bottom ? 8 : 0);
}

// (p * q) / d truncated toward zero; differences of ints need 33 bits, so
// the product is formed in 128 bits.
int MulDiv(int64 p, int64 q, int64 d) { return int(static_cast<__int128>(p) * q / d); }

}  // namespace

bool ZGeometry2D::ClipLine(const ZRectT<int>& rect, ZVector2DT<int>& a, ZVector2DT<int>& b) {
  if (rect.right < rect.left || rect.bottom < rect.top) return false;
  if (a.x > b.x) std::swap(a, b);
  int ca = OutCode(rect, a), cb = OutCode(rect, b);
  if (ca & cb) return false;
  // The divisor is nonzero here: a lies left of rect.left and b does not, so b.x > a.x.
  if ((ca | cb) & 1) {
    a.y = a.y + MulDiv(int64(b.y) - a.y, int64(rect.left) - a.x, int64(b.x) - a.x);
    a.x = rect.left;
  }
  if ((ca | cb) & 2) {
    b.y = b.y - MulDiv(int64(b.y) - a.y, int64(b.x) - rect.right, int64(b.x) - a.x);
    b.x = rect.right;
  }
  ca = OutCode(rect, a);
  cb = OutCode(rect, b);
  if (ca & cb) return false;
  if ((ca | cb) & 4) {
    // The ends are not reordered by y, so whichever end lies above the top edge is the one moved.
    if (a.y < rect.top) {
      a.x = a.x + MulDiv(int64(rect.top) - a.y, int64(b.x) - a.x, int64(b.y) - a.y);
      a.y = rect.top;
    } else {
      b.x = b.x + MulDiv(int64(b.x) - a.x, int64(rect.top) - b.y, int64(b.y) - a.y);
      b.y = rect.top;
    }
  }
  // Example: rect (0,0,9,9), a (-5,0), b (5,10). The left cut gives a = (0,5). b still lies below,
  // so b.x = 5 - 5*1/5 = 4 and b.y = 9.
  if ((ca | cb) & 8) {
    if (a.y > rect.bottom) {
      a.x = a.x - MulDiv(int64(b.x) - a.x, int64(a.y) - rect.bottom, int64(b.y) - a.y);
      a.y = rect.bottom;
    } else {
      b.x = b.x - MulDiv(int64(b.x) - a.x, int64(b.y) - rect.bottom, int64(b.y) - a.y);
      b.y = rect.bottom;
    }
  }
  return true;
}

bool ZGeometry2D::ClipLine(const ZRectT<double>& rect, ZVector2DT<double>& a, ZVector2DT<double>& b) {
  if (rect.right <= rect.left + 1e-10 || rect.bottom <= rect.top + 1e-10) return false;
  if (a.x > b.x) std::swap(a, b);
  int ca = OutCode(rect, a), cb = OutCode(rect, b);
  if (ca & cb) return false;
  if ((ca | cb) & 1) {
    a.y += (b.y - a.y) * (rect.left - a.x) / (b.x - a.x);
    a.x = rect.left;
  }
  if ((ca | cb) & 2) {
    b.y += (a.y - b.y) * (b.x - rect.right) / (b.x - a.x);
    b.x = rect.right;
  }
  ca = OutCode(rect, a);
  cb = OutCode(rect, b);
  if (ca & cb) return false;
  if ((ca | cb) & 4) {
    if (a.y < rect.top) {
      a.x += (rect.top - a.y) * (b.x - a.x) / (b.y - a.y);
      a.y = rect.top;
    } else {
      b.x += (b.x - a.x) * (rect.top - b.y) / (b.y - a.y);
      b.y = rect.top;
    }
  }
  if ((ca | cb) & 8) {
    if (a.y > rect.bottom) {
      // Here b.y <= bottom < a.y, so the divisor a.y - b.y is positive.
      a.x += (b.x - a.x) * (a.y - rect.bottom) / (a.y - b.y);
      a.y = rect.bottom;
    } else {
      b.x += (b.x - a.x) * (b.y - rect.bottom) / (a.y - b.y);
      b.y = rect.bottom;
    }
  }
  return true;
}
