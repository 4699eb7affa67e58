#include "graphics/ZStretchGeometry.h"

#include <algorithm>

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
