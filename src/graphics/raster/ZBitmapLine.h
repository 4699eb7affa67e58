#pragma once
// The anti-aliased integer line as a coverage walk, and the compound pixel
// processor that draws with it. Any thread; nothing allocates or throws.
#include <cstdlib>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZColorOp.h"
#include "graphics/ZGeometry2D.h"

struct ZBitmapLine {
  // Walks from one pixel per step along the major axis (x when the x distance
  // is larger, else y) toward to, which is not visited: paint(x, y, coverage)
  // gets the pixel nearest the ideal line with 255 - e and, when e is not 0,
  // its neighbour across the minor axis on the line's side with e (e is the
  // line's distance from the pixel centre in 1/256 pixel, 0 .. 128). Returns
  // where the walk stopped (to). No clipping: paint decides.
  template <class Paint>
  static ZVector2DT<int> Walk(ZVector2DT<int> from, ZVector2DT<int> to, Paint&& paint) {
    const int ax = std::abs(to.x - from.x), ay = std::abs(to.y - from.y);
    const bool xMajor = ax > ay;
    // Major and minor coordinates of the walk as references into (x, y).
    int x = from.x, y = from.y;
    int& major = xMajor ? x : y;
    int& minor = xMajor ? y : x;
    const int a = xMajor ? ax : ay, b = xMajor ? ay : ax;
    const int end = xMajor ? to.x : to.y;
    const int majorStep = end < major ? -1 : 1;
    const int minorStep = (xMajor ? to.y - from.y : to.x - from.x) < 0 ? -1 : 1;
    if (a == 0) return {x, y};
    int err = -a;
    while (major != end) {
      // The ideal line's offset from the pixel centre, in 1/256 pixel.
      const int t = int(int64(err + a) * 256 / (2 * int64(a)));
      const int m = std::abs(t);
      paint(x, y, 255 - m);
      if (t != 0) {
        const int step = t > 0 ? minorStep : -minorStep;
        if (xMajor)
          paint(x, y + step, m);
        else
          paint(x + step, y, m);
      }
      err += 2 * b;
      if (err >= 0) {
        err -= 2 * a;
        minor += minorStep;
      }
      major += majorStep;
    }
    return {x, y};
  }

  // The line clipped to the bitmap's clip rectangle and walked from the end
  // with the smaller x; the other end is not drawn. Processor needs
  // Apply(ZColor& pixel, int coverage).
  template <class Processor>
  static void Draw(ZBitmap& bitmap, ZVector2DT<int> from, ZVector2DT<int> to, const Processor& processor) {
    if (!bitmap.GetPixels()) return;
    const ZRectT<int> clip = bitmap.ClipRect;
    if (!ZGeometry2D::ClipLine(clip, from, to)) return;
    Walk(from, to, [&](int x, int y, int coverage) {
      if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
        processor.Apply(bitmap.At(x, y), coverage);
    });
  }
};

// A colour operator for the colour bytes and an alpha operator, with its
// floor, for the alpha byte.
template <class ColorOp, class AlphaOp>
struct ZCompoundProcessor;

template <class ColorOp>
struct ZCompoundProcessor<ColorOp, ZAlphaOp::Max> {
  ZColor Color;
  uint8 AlphaFloor = 255;

  void Apply(ZColor& pixel, int coverage) const {
    ColorOp::Apply(pixel, Color, ZColorOp::CoverageWeight(Color.A, coverage));
    const int floor = ZColorOp::CoverageWeight(AlphaFloor, coverage);
    if (pixel.A < floor) pixel.A = uint8(floor);
  }
};
