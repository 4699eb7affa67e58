#include "graphics/ZStretchGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// A column count from a float quotient, kept within the int range.
int Columns(double v) {
  if (!(v > 0)) return 0;
  if (v > 2147483647.0) return 2147483647;
  return int(v);
}

}  // namespace

bool ZStretchAxis::Setup(int lo, int hi, int clipLo, int clipHi, float s1, float s2, int sourceSize) {
  if (hi < lo || !(s1 <= s2) || sourceSize < 1) return false;
  Step = hi == lo ? 0.0f : (s2 - s1) / float(int64(hi) - lo);
  Start = s1;
  int64 first = lo;
  if (first < clipLo) {
    Start += float(int64(clipLo) - lo) * Step;
    first = clipLo;
  }
  if (Start < 0) {
    if (Step > 0) first += Columns(-double(Start) / Step);
    Start = 0;
  }
  int64 last = std::min(hi, clipHi);
  const float end = Start + float(last - first) * Step;
  const float maxCoordinate = float(sourceSize - 1);
  if (end > maxCoordinate) {
    if (Start > maxCoordinate) return false;
    last = Step > 0 ? first + Columns((double(maxCoordinate) - Start) / Step) : last;
    last = std::min<int64>(last, std::min(hi, clipHi));
  }
  if (last < first) return false;
  First = int(first);
  Last = int(last);
  return true;
}

bool ZStretchSetup(const ZRectT<int>& dest, const ZRectT<int>& clip, float sx1, float sy1, float sx2, float sy2,
                   int sourceWidth, int sourceHeight, int& filter, ZStretchAxis& ax, ZStretchAxis& ay) {
  if (filter < 0 || filter > 2) return false;
  if (sourceWidth < 2 || sourceHeight < 2) filter = 0;
  return ax.Setup(dest.left, dest.right, clip.left, clip.right, sx1, sx2, sourceWidth) &&
         ay.Setup(dest.top, dest.bottom, clip.top, clip.bottom, sy1, sy2, sourceHeight);
}

namespace {

// trunc(v) for a float that may be huge or NaN, kept within int64 range.
int64 BlitTruncated(float v) {
  if (!(v == v)) return 0;
  if (v >= 9.0e18f) return int64(9.0e18);
  if (v <= -9.0e18f) return -int64(9.0e18);
  return int64(v);
}

}  // namespace

bool ZBlitAxis::Setup(int lo, int hi, int clipLo, int clipHi, float s1, float s2, int sourceSize, bool arc) {
  if (hi < lo || !(s1 <= s2) || sourceSize < 1) return false;
  Step = hi == lo ? 0.0f : (s2 - s1) / float(int64(hi) - lo);
  if (!(Step == Step) || Step == HUGE_VALF) return false;
  const float reciprocal = Step == 0.0f ? 0.0f : 1.0f / Step;
  int64 first = std::max(lo, clipLo);
  float start = clipLo > lo ? float(int64(clipLo) - lo) * Step + s1 : s1;
  // A start before the source skips the whole steps before 0 and samples
  // from 0 on.
  if (start < 0) {
    first -= BlitTruncated(start * reciprocal);
    start = 0;
  }
  int64 last = std::min(hi, clipHi);
  const float end = hi > clipHi ? s2 - float(int64(hi) - clipHi) * Step : s2;
  const float width = float(sourceSize);
  if (end >= width && (!arc || (Step > 0 && start <= width - 1))) {
    // The last position inside the source; never past the destination or
    // the clip.
    last = std::min<int64>(last, first + BlitTruncated((float(sourceSize - 1) - start) * reciprocal));
  }
  if (last < first || first > std::min(hi, clipHi)) return false;
  First = int(first);
  Last = int(last);
  Start = start;
  return true;
}

ZRotatedMapping::ZRotatedMapping(const ZRectT<int>& dest, float sx1, float sy1, float sx2, float sy2, float angle)
    : Left(dest.left), Top(dest.top), Sx1(sx1), Sy1(sy1), Sx2(sx2), Sy2(sy2) {
  Sin = std::sin(angle);
  Cos = std::cos(angle);
  Cx = (sx1 + sx2) * 0.5f;
  Cy = (sy1 + sy2) * 0.5f;
  Width = sx2 - sx1;
  Height = sy2 - sy1;
  Ox = sx1 - Cx;
  Oy = sy1 - Cy;
  // A one-pixel span has no step: the offset stays at the left (top) edge.
  Kx = dest.right == dest.left ? 0.0f : 1.0f / float(int64(dest.right) - dest.left);
  Ky = dest.bottom == dest.top ? 0.0f : 1.0f / float(int64(dest.bottom) - dest.top);
}
