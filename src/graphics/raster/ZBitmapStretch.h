#pragma once
// The scaled blits of ZBitmap over the blend operators (declared in
// graphics/ZBitmap.h): stretched, one-axis stretched, rotated and arc blits.
// The stretched and rotated ones run the loops the Copy instances of
// graphics run (graphics/ZBitmapScaledLoops.h), and every family has one
// geometry (ZBlitAxis, ZRotatedMapping), so every operator draws the same
// pixels from the same samples. Samples never read outside the source and writes
// never leave the clip rectangle, whatever the rectangles; nothing
// allocates or throws. Each pixel gets the operator's source-pixel rule:
// weight ((sample alpha + 1) * opacity) >> 8.
#include <algorithm>
#include <cmath>

#include "graphics/ZBitmap.h"
#include "graphics/ZBitmapScaledLoops.h"
#include "graphics/ZColorOp.h"
#include "graphics/ZStretchGeometry.h"
#include "graphics/raster/ZRasterRows.h"

namespace ZBitmapStretchRows {

// The raster rows for the stretched blit's runs of samples.
struct RasterRows {
  template <class Op>
  static void Blit(ZColor* to, const ZColor* samples, int count, uint8 opacity) {
    ZRasterRows::Blit<Op>(to, samples, count, opacity);
  }
};

}  // namespace ZBitmapStretchRows

template <class Op, class Source>
void ZBitmap::StretchBlt(ZRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2, Op op,
                         int filter) {
  ZScaledLoops::Stretch<Op, ZBitmapStretchRows::RasterRows>(*this, dest, source, sx1, sy1, sx2, sy2, op.Color.A,
                                                             filter);
}

template <class Op, class Source>
void ZBitmap::StretchBltH(ZRectT<int> dest, const Source& source, float left, int top, float right, int bottom,
                          Op op) {
  ZColor* pixels = GetPixels();
  const ZColor* from = source.GetPixels();
  if (!pixels || !from || dest.bottom < dest.top || top > bottom) return;
  const int sw = source.GetWidth(), sh = source.GetHeight();
  ZBlitAxis ax;
  if (!ax.Setup(dest.left, dest.right, ClipRect.left, ClipRect.right, left, right, sw)) return;
  const int y0 = std::max(dest.top, ClipRect.top), y1 = std::min(dest.bottom, ClipRect.bottom);
  // The repeated rows, cut to the source; a range that misses it has none.
  const int first = std::max(top, 0), last = std::min(bottom, sh - 1);
  if (y1 < y0 || last < first) return;
  const int64 n = int64(last) - first + 1;
  const bool bilinear = sw >= 2 && sh >= 2;
  const uint8 opacity = op.Color.A;
  for (int y = y0; y <= y1; ++y) {
    const int sy = first + int((int64(y) - dest.top) % n);
    ZColor* row = pixels + int64(y) * Size.x;
    const ZColor* sourceRow = from + int64(sy) * sw;
    const ZBitmapSampling::BilinearRow sampler(from, sw, sh, float(sy));
    for (int x = ax.First; x <= ax.Last; ++x) {
      const float xs = float(x - ax.First) * ax.Step + ax.Start;
      ZScaledLoops::Blend<Op>(row[x], bilinear ? sampler.Sample(xs) : sourceRow[ZNearestIndex(xs, sw - 1)],
                              opacity);
    }
  }
}

template <class Op, class Source>
void ZBitmap::StretchBltV(ZRectT<int> dest, const Source& source, int left, float top, int right, float bottom,
                          Op op) {
  ZColor* pixels = GetPixels();
  const ZColor* from = source.GetPixels();
  if (!pixels || !from || dest.right < dest.left || left > right) return;
  const int sw = source.GetWidth(), sh = source.GetHeight();
  ZBlitAxis ay;
  if (!ay.Setup(dest.top, dest.bottom, ClipRect.top, ClipRect.bottom, top, bottom, sh)) return;
  const int x0 = std::max(dest.left, ClipRect.left), x1 = std::min(dest.right, ClipRect.right);
  const int first = std::max(left, 0), last = std::min(right, sw - 1);
  if (x1 < x0 || last < first) return;
  const int64 n = int64(last) - first + 1;
  const bool bilinear = sw >= 2 && sh >= 2;
  const uint8 opacity = op.Color.A;
  for (int y = ay.First; y <= ay.Last; ++y) {
    const float ys = float(y - ay.First) * ay.Step + ay.Start;
    ZColor* row = pixels + int64(y) * Size.x;
    const ZColor* sourceRow = from + int64(ZNearestIndex(ys, sh - 1)) * sw;
    // The column cycle is anchored at dest.left, whatever the clip.
    int sx = first + int((int64(x0) - dest.left) % n);
    for (int x = x0; x <= x1; ++x) {
      ZScaledLoops::Blend<Op>(
          row[x], bilinear ? ZBitmapSampling::Bilinear(from, sw, sh, float(sx), ys) : sourceRow[sx], opacity);
      sx = sx == last ? first : sx + 1;
    }
  }
}

template <class Op, class Source>
void ZBitmap::RotatedBlt(ZRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2,
                         float angle, Op op) {
  ZScaledLoops::Rotate<Op, ZBitmapStretchRows::RasterRows>(*this, dest, source, sx1, sy1, sx2, sy2, angle,
                                                            op.Color.A);
}

template <class Op, class Source>
void ZBitmap::StretchBltArc(ZRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2,
                            double angle1, double angle2, Op op) {
  ZColor* pixels = GetPixels();
  const ZColor* from = source.GetPixels();
  if (!pixels || !from) return;
  const int sw = source.GetWidth(), sh = source.GetHeight();
  ZBlitAxis ax, ay;
  if (!ax.Setup(dest.left, dest.right, ClipRect.left, ClipRect.right, sx1, sx2, sw, true) ||
      !ay.Setup(dest.top, dest.bottom, ClipRect.top, ClipRect.bottom, sy1, sy2, sh, true))
    return;
  // The centre is that of the range the unclipped blit visits, so a clip
  // never moves the sector.
  ZBlitAxis whole;
  double cx = 0, cy = 0;
  if (whole.Setup(dest.left, dest.right, dest.left, dest.right, sx1, sx2, sw, true))
    cx = double(int64(whole.First) + whole.Last) * 0.5;
  if (whole.Setup(dest.top, dest.bottom, dest.top, dest.bottom, sy1, sy2, sh, true))
    cy = double(int64(whole.First) + whole.Last) * 0.5;
  const double lo = std::min(angle1, angle2), hi = std::max(angle1, angle2);
  const uint8 opacity = op.Color.A;
  for (int y = ay.First; y <= ay.Last; ++y) {
    const int sourceRow = ZTruncatedIndex(float(y - ay.First) * ay.Step + ay.Start, sh - 1);
    const double dy = double(y) - cy;
    const ZColor* sourcePixels = from + int64(sourceRow) * sw;
    ZColor* row = pixels + int64(y) * Size.x;
    for (int x = ax.First; x <= ax.Last; ++x) {
      const double dx = double(x) - cx;
      const double theta = std::fabs(dx) < 1e-10 && std::fabs(dy) < 1e-10 ? 0.0 : std::atan2(dy, dx);
      double n = theta + 4.71238898038469;
      if (n > 6.283185307179586) n = theta - 1.5707963267948966;
      if (!(lo <= n && n <= hi)) continue;
      const int sourceCol = ZTruncatedIndex(float(x - ax.First) * ax.Step + ax.Start, sw - 1);
      ZScaledLoops::Blend<Op>(row[x], sourcePixels[sourceCol], opacity);
    }
  }
}
