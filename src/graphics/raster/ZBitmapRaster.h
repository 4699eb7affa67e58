#pragma once
// The drawing loops of ZBitmap over the blend operators (declared in
// graphics/ZBitmap.h): blits, pattern blits, mask blits, lines, rectangles.
// Each is instantiated once per operator type, so the operator's rule is
// inlined into its loop; none allocates, throws or writes outside the clip
// rectangle. The AlphaBlend rows have SSE2 forms that give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZColorOp.h"
#include "graphics/ZGeometry2D.h"
#include "graphics/raster/ZBitmapLine.h"
#include "graphics/raster/ZRasterRows.h"

template <class Op, class Source>
void ZBitmap::BitBlt(ZRectT<int> dest, const Source& source, ZVector2DT<int> sourcePos, Op op) {
  if (!GetPixels() || !source.GetPixels()) return;
  if (ClipBlockTransfer(dest, source, sourcePos)) return;
  const int count = dest.right - dest.left + 1;
  // A blit within one bitmap reads each source pixel just before writing its
  // destination, so only the plain loop serves it.
  const bool separate = static_cast<const void*>(&source) != static_cast<const void*>(this);
  for (int y = dest.top; y <= dest.bottom; ++y) {
    ZColor* to = &At(dest.left, y);
    const ZColor* from = &source.At(sourcePos.x, sourcePos.y + (y - dest.top));
    if (separate)
      ZRasterRows::Blit<Op>(to, from, count, op.Color.A);
    else
      ZRasterRows::BlitPlain<Op>(to, from, count, op.Color.A);
  }
}

template <class Op, class Source>
void ZBitmap::PatBltFromRect(ZRectT<int> dest, const Source& source, ZRectT<int> sourceRect, Op op, int anchorX,
                             int anchorY) {
  if (!GetPixels() || !source.GetPixels()) return;
  if (ClipRectangle(dest)) return;
  // A rectangle reaching outside the source would be read outside it.
  sourceRect.left = std::max(sourceRect.left, 0);
  sourceRect.top = std::max(sourceRect.top, 0);
  sourceRect.right = std::min(sourceRect.right, source.GetWidth() - 1);
  sourceRect.bottom = std::min(sourceRect.bottom, source.GetHeight() - 1);
  const int w = sourceRect.right - sourceRect.left + 1, h = sourceRect.bottom - sourceRect.top + 1;
  if (w <= 0 || h <= 0) return;
  // The phase of the clipped corner, as if the clipped part had been
  // painted; 64-bit so that far anchors cannot overflow.
  const int c0 = sourceRect.left + int(((int64(w) * 1024 + dest.left - anchorX) % w + w) % w);
  int r = sourceRect.top + int(((int64(h) * 1024 + dest.top - anchorY) % h + h) % h);
  const uint8 alpha = op.Color.A;
  for (int y = dest.top; y <= dest.bottom; ++y) {
    ZColor* to = &At(dest.left, y);
    const ZColor* row = &source.At(0, r);
    int x = dest.left, c = c0;
    while (x <= dest.right) {
      // Runs up to the end of the source rectangle's row.
      const int run = std::min(dest.right - x + 1, sourceRect.right - c + 1);
      ZRasterRows::BlitPlain<Op>(to, row + c, run, alpha);
      to += run;
      x += run;
      c = sourceRect.left;
    }
    r = r == sourceRect.bottom ? sourceRect.top : r + 1;
  }
}

template <class Op>
void ZBitmap::AlphaMask(ZRectT<int> dest, const ZAlphaMask& mask, ZVector2DT<int> maskPos, Op op, int invert) {
  const uint8* coverage = mask.GetCoverage();
  if (!GetPixels() || !coverage) return;
  if (ClipBlockTransfer(dest, mask, maskPos)) return;
  const int mw = mask.GetWidth();
  const int dx = dest.left - maskPos.x, dy = dest.top - maskPos.y;
  const std::vector<ZAlphaMask::Span>* spans = mask.GetSpans();
  if (invert) {
    for (int y = dest.top; y <= dest.bottom; ++y) {
      ZColor* to = &At(0, y);
      const uint8* m = coverage + ptrdiff_t(y - dy) * mw - dx;
      for (int x = dest.left; x <= dest.right; ++x) Op::Apply(to[x], op.Color, ZColorOp::CoverageWeight(op.Color.A, 255 - m[x]));
    }
    return;
  }
  if (spans) {
    const int lastRow = maskPos.y + (dest.bottom - dest.top), lastColumn = maskPos.x + (dest.right - dest.left);
    auto it = std::lower_bound(spans->begin(), spans->end(), maskPos.y,
                               [](const ZAlphaMask::Span& s, int row) { return s.Row < row; });
    for (; it != spans->end() && it->Row <= lastRow; ++it) {
      const int x0 = std::max(maskPos.x, int(it->First)), x1 = std::min(int(it->Last), lastColumn);
      if (x1 < x0) continue;
      ZRasterRows::Mask<Op>(&At(x0 + dx, it->Row + dy), coverage + ptrdiff_t(it->Row) * mw + x0, x1 - x0 + 1,
                            op.Color);
    }
    return;
  }
  for (int y = dest.top; y <= dest.bottom; ++y)
    ZRasterRows::Mask<Op>(&At(dest.left, y), coverage + ptrdiff_t(y - dy) * mw + (dest.left - dx),
                          dest.right - dest.left + 1, op.Color);
}

template <class Op>
void ZBitmap::Line(ZVector2DT<int> from, ZVector2DT<int> to, Op op) {
  if (!GetPixels()) return;
  const ZRectT<int> clip = ClipRect;
  if (!ZGeometry2D::ClipLine(clip, from, to)) return;
  if (from.y == to.y) {
    // Level: the walk covers from.x ... to.x at coverage 255 (the weight is
    // the alpha), which is the row fill.
    if (from.y >= clip.top && from.y <= clip.bottom) {
      const int x0 = std::max(from.x, clip.left), x1 = std::min(to.x, clip.right);
      if (x1 >= x0) ZRasterRows::Fill<Op>(&At(x0, from.y), x1 - x0 + 1, op.Color);
    }
    return;
  }
  const auto paint = [&](int x, int y, int coverage) {
    if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
      Op::Apply(At(x, y), op.Color, ZColorOp::CoverageWeight(op.Color.A, coverage));
  };
  const ZVector2DT<int> last = ZBitmapLine::Walk(from, to, paint);
  paint(last.x, last.y, 255);
}

namespace ZBitmapFractionalLine {

#if defined(__SSE2__)
// The four pixels (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1) under the
// alpha blend, spread by the fractions fx and fy (0 ... 254) as the plain
// walk spreads them, as four AlphaBlendOp::Apply would leave them (the
// pixels are distinct, so their order does not matter). opacity: the
// colour's alpha + 1 in every 16-bit lane.
inline void BlendSquare(ZColor* top, ZColor* below, __m128i colour, __m128i opacity, int fx, int fy) {
  // Pixel by pixel: the squares of neighbouring positions overlap by one
  // column, and a load of two pixels would straddle the previous stores.
  const auto pixel = [](const ZColor* p) {
    int32 v;
    __builtin_memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
  };
  const __m128i d = _mm_unpacklo_epi64(_mm_unpacklo_epi32(pixel(top), pixel(top + 1)),
                                       _mm_unpacklo_epi32(pixel(below), pixel(below + 1)));
  // Lanes 0 ... 3 for the four pixels: 256 - fx, fx + 1, ... (as ~fx + 257)
  // times 255 - fy, ..., fy, fy (as ~fy + 256), then the coverage weight.
  const __m128i f = _mm_cvtsi32_si128(fx | (fy << 16));
  const __m128i across = _mm_add_epi16(_mm_xor_si128(_mm_shufflelo_epi16(f, 0x00), _mm_set_epi16(0, 0, 0, 0, 0, -1, 0, -1)),
                                       _mm_set_epi16(0, 0, 0, 0, 1, 257, 1, 257));
  const __m128i down = _mm_add_epi16(_mm_xor_si128(_mm_shufflelo_epi16(f, 0x55), _mm_set_epi16(0, 0, 0, 0, 0, 0, -1, -1)),
                                     _mm_set_epi16(0, 0, 0, 0, 0, 0, 256, 256));
  const __m128i coverage = _mm_srli_epi16(_mm_mullo_epi16(across, down), 8);
  const __m128i w = _mm_srli_epi16(_mm_mullo_epi16(coverage, opacity), 8);
  const __m128i w2 = _mm_unpacklo_epi16(w, w);
  const __m128i r =
      ZRasterRows::Sse2::MixPixels(d, colour, _mm_unpacklo_epi32(w2, w2), _mm_unpackhi_epi32(w2, w2));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(top), r);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(below), _mm_unpackhi_epi64(r, r));
}
#endif

// A line between fractional positions, ready for its walk: clipped to the
// clip rectangle with its end of smaller x first, and its unit direction.
// Inside: every position's 2 x 2 square lies within the clip, so the walk
// may skip the per-pixel clip test.
struct Segment {
  ZVector2DT<double> From, To, Direction;
  bool Inside = false;
};

// Clips the line and finds its direction; false when nothing is drawn. The
// clip and the walk are defined for finite values only.
inline bool Prepare(const ZBitmap& bitmap, ZVector2DT<double> from, ZVector2DT<double> to, Segment& segment) {
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) return false;
  const ZRectT<int> clip = bitmap.ClipRect;
  // The margin covers the rounding of the stepped positions, which stays
  // far below it for bitmaps of up to 65536 pixels a side. Inside the clip
  // the clipping only puts the ends in order.
  const double margin = 1e-3;
  segment.Inside = bitmap.GetWidth() <= 65536 && bitmap.GetHeight() <= 65536 &&
                   std::min(from.x, to.x) >= clip.left + margin && std::max(from.x, to.x) + margin < clip.right &&
                   std::min(from.y, to.y) >= clip.top + margin && std::max(from.y, to.y) + margin < clip.bottom;
  if (segment.Inside) {
    if (from.x > to.x) std::swap(from, to);
  } else {
    const ZRectT<double> box(clip.left, clip.top, clip.right, clip.bottom);
    if (!ZGeometry2D::ClipLine(box, from, to)) return false;
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) return false;
  }
  ZVector2DT<double> d = to - from;
  const double length = std::sqrt(d.x * d.x + d.y * d.y);
  if (length != 0) {
    d.x /= length;
    d.y /= length;
  } else {
    d = ZVector2DT<double>(1, 0);
  }
  segment.From = from;
  segment.To = to;
  segment.Direction = d;
  return true;
}

// Steps one pixel length at a time from the end with the smaller x (the
// smaller y for nearly vertical lines), each position spread over its
// 2 x 2 pixels by its fractions.
template <class Op>
void Walk(ZBitmap& bitmap, const Segment& segment, Op op, bool unchecked) {
  const ZVector2DT<double> from = segment.From, to = segment.To;
  ZVector2DT<double> d = segment.Direction;
  const auto walk = [&](auto spread) {
    const double epsilon = double(1.2e-38f);
    if (std::fabs(d.x) >= 0.001) {
      for (ZVector2DT<double> p = from; p.x <= to.x + epsilon; p = p + d) spread(p.x, p.y);
      return;
    }
    ZVector2DT<double> p = from, last = to;
    if (to.y < from.y) {
      p = to, last = from;
      d = ZVector2DT<double>(-d.x, -d.y);
    }
    for (; p.y <= last.y + epsilon; p = p + d) spread(p.x, p.y);
  };
  const ZColor colour = op.Color;
  if (unchecked && segment.Inside) {
    const ptrdiff_t stride = bitmap.GetWidth();
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Op, ZColorOp::AlphaBlendOp>) {
      const __m128i s = _mm_set1_epi32(int(colour.GetWord()));
      const __m128i opacity = _mm_set1_epi16(int16(colour.A + 1));
      walk([&](double px, double py) {
        const int ix = int(px), iy = int(py);
        const int fx = int((px - ix) * 255), fy = int((py - iy) * 255);
        ZColor* top = &bitmap.At(ix, iy);
        BlendSquare(top, top + stride, s, opacity, fx, fy);
      });
      return;
    }
#endif
    walk([&](double px, double py) {
      const int ix = int(px), iy = int(py);
      const int fx = int((px - ix) * 255), fy = int((py - iy) * 255);
      ZColor* top = &bitmap.At(ix, iy);
      const auto paint = [&](ZColor& pixel, int weight) {
        if (weight != 0) Op::Apply(pixel, colour, ZColorOp::CoverageWeight(colour.A, weight));
      };
      paint(top[stride + 1], ((fx + 1) * fy) >> 8);
      paint(top[1], ((fx + 1) * (255 - fy)) >> 8);
      paint(top[stride], ((256 - fx) * fy) >> 8);
      paint(top[0], ((256 - fx) * (255 - fy)) >> 8);
    });
    return;
  }
  const ZRectT<int> clip = bitmap.ClipRect;
  walk([&](double px, double py) {
    const int ix = int(px), iy = int(py);
    const int fx = int((px - ix) * 255), fy = int((py - iy) * 255);
    const auto paint = [&](int x, int y, int weight) {
      if (weight != 0 && x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
        Op::Apply(bitmap.At(x, y), colour, ZColorOp::CoverageWeight(colour.A, weight));
    };
    paint(ix + 1, iy + 1, ((fx + 1) * fy) >> 8);
    paint(ix + 1, iy, ((fx + 1) * (255 - fy)) >> 8);
    paint(ix, iy + 1, ((256 - fx) * fy) >> 8);
    paint(ix, iy, ((256 - fx) * (255 - fy)) >> 8);
  });
}

// The whole line; unchecked = false keeps the per-pixel clip test on every
// segment (the same pixels, more slowly).
template <class Op>
void Draw(ZBitmap& bitmap, ZVector2DT<double> from, ZVector2DT<double> to, Op op, bool unchecked) {
  Segment segment;
  if (bitmap.GetPixels() && Prepare(bitmap, from, to, segment)) Walk(bitmap, segment, op, unchecked);
}

// The lines between consecutive points (already moved; points closer than
// 1e-10 in both coordinates to the last drawn one are skipped) in order,
// as that many Draw calls would paint them. Segments are prepared a batch
// at a time, so the square roots and divisions of neighbouring segments
// overlap. Returns the last point drawn to.
template <class Op, class Point>
ZVector2DT<double> DrawPolyline(ZBitmap& bitmap, int count, Point point, Op op, bool unchecked) {
  ZVector2DT<double> p = point(0);
  if (!bitmap.GetPixels()) {
    for (int i = 1; i < count; ++i) {
      const ZVector2DT<double> q = point(i);
      if (std::fabs(q.x - p.x) < 1e-10 && std::fabs(q.y - p.y) < 1e-10) continue;
      p = q;
    }
    return p;
  }
  constexpr int batch = 32;
  Segment segments[batch];
  bool drawn[batch];
  int i = 1;
  while (i < count) {
    int k = 0;
    for (; k < batch && i < count; ++i) {
      const ZVector2DT<double> q = point(i);
      if (std::fabs(q.x - p.x) < 1e-10 && std::fabs(q.y - p.y) < 1e-10) continue;
      drawn[k] = Prepare(bitmap, p, q, segments[k]);
      ++k;
      p = q;
    }
    for (int j = 0; j < k; ++j)
      if (drawn[j]) Walk(bitmap, segments[j], op, unchecked);
  }
  return p;
}

}  // namespace ZBitmapFractionalLine

template <class Op>
void ZBitmap::LineF(ZVector2DT<double> from, ZVector2DT<double> to, Op op) {
  ZBitmapFractionalLine::Draw(*this, from, to, op, true);
}

template <class Op>
void ZBitmap::FillRectangle(ZRectT<int> r, Op op) {
  if (!GetPixels() || ClipRectangle(r)) return;
  for (int y = r.top; y <= r.bottom; ++y) ZRasterRows::Fill<Op>(&At(r.left, y), r.right - r.left + 1, op.Color);
}

template <class Op>
void ZBitmap::Rectangle(const ZRectT<int>& r, Op op) {
  HLine(r.left, r.top, r.right, op);
  HLine(r.left, r.bottom, r.right, op);
  // The sides cover only the rows strictly between the top and bottom rows.
  if (r.bottom - r.top < 2) return;
  VLine(r.left, r.top + 1, r.bottom - 1, op);
  VLine(r.right, r.top + 1, r.bottom - 1, op);
}
