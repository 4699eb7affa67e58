#pragma once
// The mapping of the scaled copies: destination pixels first ... last of
// one axis take the source coordinate Start + (i - First) * Step, so that
// the unclipped destination's first and last pixels map onto the source
// points s1 and s2. Clipping moves the start; columns that would map below
// 0 or past the source's last pixel are not drawn (a zero step samples the
// start, raised to 0). Shared by the bitmap and mask copies and the blend
// templates. Plain arithmetic: any thread, nothing throws.
#include <algorithm>

#include "core/ZTypes.h"
#include "graphics/ZBitmapSampling.h"
#include "graphics/ZRect.h"

struct ZStretchAxis {
  int First = 0;
  int Last = -1;
  float Start = 0;
  float Step = 0;

  // Sets the axis for destination lo ... hi inside clip clipLo ... clipHi
  // from source s1 ... s2 of a source sourceSize pixels long; false when
  // nothing is drawn.
  bool Setup(int lo, int hi, int clipLo, int clipHi, float s1, float s2, int sourceSize);
};

// Both axes of a scaled copy of (sx1, sy1) - (sx2, sy2) of a source of
// sourceWidth x sourceHeight into dest clipped to clip. filter (0 nearest, 1
// bilinear, 2 bicubic) becomes 0 for a source under 2 pixels wide or high;
// false when nothing is drawn (also for any other filter).
bool ZStretchSetup(const ZRectT<int>& dest, const ZRectT<int>& clip, float sx1, float sy1, float sx2, float sy2,
                   int sourceWidth, int sourceHeight, int& filter, ZStretchAxis& ax, ZStretchAxis& ay);

// One axis of the blend blits (stretched, one-axis and arc): destination
// pixels First ... Last sample Start + (i - First) * Step. Unlike
// ZStretchAxis the first and last positions are the cut positions of the
// destination, computed once in single precision in a fixed order (so
// every operator, Copy included, draws the same pixels): a start before
// the source skips whole steps and re-anchors at 0, an end past the source
// cuts the run at the last position inside it. First ... Last never leaves
// lo ... hi nor the clip; positions that still fall outside the source
// (only for source runs outside it) are for the sampler to clamp.
struct ZBlitAxis {
  int First = 0;
  int Last = -1;
  float Start = 0;
  float Step = 0;

  // Destination lo ... hi inside clip clipLo ... clipHi from source
  // positions s1 ... s2 of a source sourceSize long; false when nothing is
  // drawn (also for s1 > s2 or a position that is not a number). arc: the
  // end cut acts only for a positive step and a start inside the source.
  bool Setup(int lo, int hi, int clipLo, int clipHi, float s1, float s2, int sourceSize, bool arc = false);
};

// v rounded to the nearest integer (halves to even), kept on 0 ... last.
inline int ZNearestIndex(float v, int last) {
  if (!(v > 0.0f)) return 0;
  if (v >= float(last)) return last;
  return ZBitmapSampling::RoundedToInt(v);
}

// v truncated toward zero, kept on 0 ... last.
inline int ZTruncatedIndex(float v, int last) {
  if (!(v > 0.0f)) return 0;
  if (v >= float(last)) return last;
  return int(v);
}

// The mapping of the rotated blits: destination pixel (x, y) of the
// unclipped rectangle dest samples the source point (X, Y), and is drawn
// only when that point lies inside the source rectangle (edges included).
// A destination one pixel wide (high) maps every column (row) onto the
// source rectangle's left (top) edge.
struct ZRotatedMapping {
  // How far outside an edge a point may fall and still count as on it:
  // float sine and cosine put the edge pixels of a quarter or half turn a
  // rounding error outside, which would drop a whole row or column.
  static constexpr float EdgeTolerance = 1.0f / 256.0f;

  ZRotatedMapping(const ZRectT<int>& dest, float sx1, float sy1, float sx2, float sy2, float angle);
  // False when the point falls outside the source rectangle (or is NaN);
  // a point within EdgeTolerance of it is moved onto its edge.
  bool Map(int x, int y, float& X, float& Y) const {
    const float u = float(int64(x) - Left) * Width * Kx + Ox;
    const float v = float(int64(y) - Top) * Height * Ky + Oy;
    X = (u * Cos + Cx) - v * Sin;
    Y = (u * Sin + Cy) + v * Cos;
    if (!(X >= Sx1 - EdgeTolerance && X <= Sx2 + EdgeTolerance && Y >= Sy1 - EdgeTolerance &&
          Y <= Sy2 + EdgeTolerance))
      return false;
    X = std::min(std::max(X, Sx1), Sx2);
    Y = std::min(std::max(Y, Sy1), Sy2);
    return true;
  }

  int Left, Top;
  float Sx1, Sy1, Sx2, Sy2;
  float Sin, Cos, Cx, Cy, Width, Height, Ox, Oy, Kx, Ky;
};
