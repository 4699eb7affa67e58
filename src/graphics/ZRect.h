#pragma once
// ZRectT: an axis-aligned rectangle, left, top, right, bottom, y downwards.
// Integer rectangles are inclusive: right and bottom are the last column and
// row inside, so a one-pixel rectangle has right == left; right < left or
// bottom < top is empty, and "nothing" is stored as (0, 0, -1, -1). A plain
// value: any thread, no allocation, nothing throws.
#include "core/ZTypes.h"
#include "graphics/ZVector2D.h"

// A 64-bit sum of positions and sizes held to the int range: geometry read
// from definitions and state files may pass it.
constexpr int ZClampToInt(int64 v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int(v); }
// a * b / c with the product in 128 bits, the quotient held to the int64
// range: weights times extents may pass 64 bits. c must not be 0.
constexpr int64 ZMulDivClamped(int64 a, int64 b, int64 c) {
  const __int128 v = __int128(a) * b / c;
  return v > INT64_MAX ? INT64_MAX : v < INT64_MIN ? INT64_MIN : int64(v);
}

template <class T>
struct ZRectT {
  T left{};
  T top{};
  T right{};
  T bottom{};

  constexpr ZRectT() = default;
  constexpr ZRectT(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}

  constexpr bool operator==(const ZRectT&) const = default;

  // The stored empty rectangle.
  static constexpr ZRectT Empty() { return ZRectT(0, 0, -1, -1); }
  constexpr bool IsEmpty() const { return right < left || bottom < top; }
  // Inclusive sizes of an integer rectangle.
  constexpr T GetWidth() const { return right - left + 1; }
  constexpr T GetHeight() const { return bottom - top + 1; }
  // The overlap (empty when there is none).
  constexpr ZRectT Intersect(const ZRectT& o) const {
    return ZRectT(left > o.left ? left : o.left, top > o.top ? top : o.top, right < o.right ? right : o.right,
                  bottom < o.bottom ? bottom : o.bottom);
  }
  // Whether p lies inside (edges included).
  constexpr bool Contains(const ZVector2DT<T>& p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
};
