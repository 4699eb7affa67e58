#pragma once
// The pixel loops of the stretched and rotated blits, shared by the Copy
// instances of graphics and the blend-operator instances of the raster
// library: one geometry (ZBlitAxis, ZRotatedMapping) and one sampler per
// family, whatever the operator. Each destination pixel gets Op::Apply with
// the sample and the weight ((sample alpha + 1) * opacity) >> 8. Samples
// never read outside the source; writes stay inside the clip rectangle.
// Any thread; nothing allocates or throws.
#include "graphics/ZBitmap.h"
#include "graphics/ZBitmapSampling.h"
#include "graphics/ZStretchGeometry.h"

namespace ZScaledLoops {

template <class Op>
inline void Blend(ZColor& to, ZColor sample, uint8 opacity) {
  Op::Apply(to, sample, ZColorOp::CoverageWeight(sample.A, opacity));
}

// Scaled copy of source positions (sx1, sy1) ... (sx2, sy2) into dest;
// filter 0 nearest (halves to even), 1 bilinear, 2 bicubic, becoming 0 for a
// source under 2 pixels wide or high; any other filter draws nothing.
template <class Op>
void Stretch(ZBitmap& target, ZRectT<int> dest, const ZBitmap& source, float sx1, float sy1, float sx2, float sy2,
             uint8 opacity, int filter) {
  ZColor* pixels = target.GetPixels();
  const ZColor* from = source.GetPixels();
  if (!pixels || !from) return;
  const int sw = source.GetWidth(), sh = source.GetHeight(), stride = target.GetWidth();
  const ZRectT<int>& clip = target.ClipRect;
  ZBlitAxis ax, ay;
  if (!ax.Setup(dest.left, dest.right, clip.left, clip.right, sx1, sx2, sw) ||
      !ay.Setup(dest.top, dest.bottom, clip.top, clip.bottom, sy1, sy2, sh))
    return;
  if (sw < 2 || sh < 2) filter = 0;
  if (filter < 0 || filter > 2) return;
  for (int r = ay.First; r <= ay.Last; ++r) {
    const float y = float(r - ay.First) * ay.Step + ay.Start;
    ZColor* row = pixels + int64(r) * stride;
    if (filter == 0) {
      const ZColor* sourceRow = from + int64(ZNearestIndex(y, sh - 1)) * sw;
      for (int c = ax.First; c <= ax.Last; ++c)
        Blend<Op>(row[c], sourceRow[ZNearestIndex(float(c - ax.First) * ax.Step + ax.Start, sw - 1)], opacity);
    } else if (filter == 1) {
      const ZBitmapSampling::BilinearRow sampler(from, sw, sh, y);
      for (int c = ax.First; c <= ax.Last; ++c)
        Blend<Op>(row[c], sampler.Sample(float(c - ax.First) * ax.Step + ax.Start), opacity);
    } else {
      for (int c = ax.First; c <= ax.Last; ++c)
        Blend<Op>(row[c], source.GetItemfCubic(float(c - ax.First) * ax.Step + ax.Start, y), opacity);
    }
  }
}

// Source rectangle (sx1, sy1) ... (sx2, sy2) spanning dest, turned by angle
// (radians) about its centre, sampled bilinearly; pixels whose point falls
// outside the source rectangle keep their colour.
template <class Op>
void Rotate(ZBitmap& target, ZRectT<int> dest, const ZBitmap& source, float sx1, float sy1, float sx2, float sy2,
            float angle, uint8 opacity) {
  ZColor* pixels = target.GetPixels();
  const ZColor* from = source.GetPixels();
  if (!pixels || !from || dest.right < dest.left || dest.bottom < dest.top) return;
  const int sw = source.GetWidth(), sh = source.GetHeight();
  ZRectT<int> visited = dest;
  if (target.ClipRectangle(visited)) return;
  const ZRotatedMapping mapping(dest, sx1, sy1, sx2, sy2, angle);
  const int stride = target.GetWidth();
  for (int y = visited.top; y <= visited.bottom; ++y) {
    ZColor* row = pixels + int64(y) * stride;
    for (int x = visited.left; x <= visited.right; ++x) {
      float X, Y;
      if (mapping.Map(x, y, X, Y)) Blend<Op>(row[x], ZBitmapSampling::Bilinear(from, sw, sh, X, Y), opacity);
    }
  }
}

}  // namespace ZScaledLoops
