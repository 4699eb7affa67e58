#pragma once
// ZVector2DT: a point, offset or size (x = width, y = height) over a
// coordinate type, instantiated for int (pixels) and double (sub-pixel
// positions). A plain value: any thread; only GetString allocates.
#include "core/ZString.h"
#include "core/ZStringFormatter.h"

template <class T>
struct ZVector2DT {
  T x{};
  T y{};

  constexpr ZVector2DT() = default;
  constexpr ZVector2DT(T xValue, T yValue) : x(xValue), y(yValue) {}

  constexpr bool operator==(const ZVector2DT&) const = default;
  constexpr ZVector2DT operator+(const ZVector2DT& o) const { return ZVector2DT(x + o.x, y + o.y); }
  constexpr ZVector2DT operator-(const ZVector2DT& o) const { return ZVector2DT(x - o.x, y - o.y); }

  // The text form "x,y" (the pattern "{0.6},{1.6}": integers are written
  // plainly, other coordinates with six decimals).
  ZStringT<60> GetString() const { return ZStringFormatter("{0.6},{1.6}").arg(x).arg(y).GetString(); }
};
