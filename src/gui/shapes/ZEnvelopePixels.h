#pragma once
// Pixel conversions of the envelope graph: every double that becomes a
// pixel is held to the int range first (NaN counts as the lowest), so a far
// zoom or a damaged envelope never meets an undefined conversion.
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/ZTypes.h"

struct ZEnvelopePixels {
  static int Clamp(int64 v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v); }
  // Towards zero.
  static int Trunc(double v) {
    if (!(v > -2147483648.0)) return INT_MIN;
    if (v >= 2147483647.0) return INT_MAX;
    return int(v);
  }
  // Half up.
  static int Round(double v) { return Trunc(std::floor(v + 0.5)); }
  // |a - b| <= tolerance without overflow.
  static bool Near(int a, int b, int tolerance) { return std::llabs(int64(a) - int64(b)) <= tolerance; }
};
