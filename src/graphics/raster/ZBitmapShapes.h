#pragma once
// The shapes of ZBitmap over the blend operators (declared in
// graphics/ZBitmap.h): rounded rectangles, circles and the polygon scan
// fill. Geometry is single precision in a fixed order of operations, so
// every operator paints the same pixels at the same coverages; each pixel
// is painted at most once per call and only inside the clip rectangle.
// Nothing throws; only the polygon fill allocates (its edge lists).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/ZBitmap.h"
#include "graphics/ZBitmapSampling.h"
#include "graphics/ZColorOp.h"
#include "graphics/raster/ZRasterRows.h"

namespace ZBitmapShapeRows {

// The largest radius whose square fits 32 bits; larger ones draw nothing.
constexpr int MaxShapeRadius = 46340;

// A coverage from single-precision distance arithmetic: (r - s) + 1 kept on
// 0 ... 1, times 255, rounded half to even.
inline uint8 DiscCoverage(float r, int64 squared) {
  float v = (r - std::sqrt(float(squared))) + 1.0f;
  v = std::min(v, 1.0f);
  v = std::max(v, 0.0f);
  return uint8(ZBitmapSampling::RoundedToInt(v * 255.0f));
}

// The arc walk shared by the circle and the rounded-rectangle outlines:
// quarter circles of radius sqrt(rr) about the corner centres (xL, yT),
// (xR, yT), (xL, yB), (xR, yB) (all four the same for a circle), traced by
// eight-fold symmetry. For offset i along the flatter direction the outer
// pixel sits at o = floor(height) + 1 with coverage w = 255 * frac(height),
// the inner one at o - 1 with 255 - w. Next to the diagonal the repeating
// pixels are left out, so each pixel is painted once.
template <class Paint>
void WalkArcs(int64 rr, int64 xL, int64 xR, int64 yT, int64 yB, Paint paint) {
  for (int i = 1;; ++i) {
    const float s = std::sqrt(float(rr - int64(i) * i));
    const int o = int(s + 1.0f);
    const int w = int(255.0f - std::fabs(float(o) - s) * 255.0f);
    const bool end = i + 1 >= o;
    paint(xR + i, yB + o, w);
    paint(xR + i, yT - o, w);
    paint(xL - i, yB + o, w);
    paint(xL - i, yT - o, w);
    if (end && i >= o) return;
    paint(xR + o, yB + i, w);
    paint(xR + o, yT - i, w);
    paint(xL - o, yB + i, w);
    paint(xL - o, yT - i, w);
    paint(xR + i, yB + o - 1, 255 - w);
    paint(xR + i, yT - o + 1, 255 - w);
    paint(xL - i, yB + o - 1, 255 - w);
    paint(xL - i, yT - o + 1, 255 - w);
    if (end) return;
    paint(xR + o - 1, yB + i, 255 - w);
    paint(xR + o - 1, yT - i, 255 - w);
    paint(xL - o + 1, yB + i, 255 - w);
    paint(xL - o + 1, yT - i, 255 - w);
  }
}

// The corner radius of a rounded rectangle (sorted corners): at most half
// the smaller side, a negative one taken as 0; false when nothing is drawn.
inline bool CornerRadius(const ZRectT<int>& rect, int radius, int64& r) {
  const int64 width = int64(rect.right) - rect.left, height = int64(rect.bottom) - rect.top;
  if (width < 0 || height < 0) return false;
  r = std::max<int64>(0, std::min<int64>({radius, width / 2, height / 2}));
  return r <= MaxShapeRadius;
}

// 16.16 helpers of the polygon fill (arithmetic shifts of 64-bit values).
inline int64 Ceil16(int64 v) { return (v + 65535) >> 16; }
inline int64 Floor16(int64 v) { return v >> 16; }

}  // namespace ZBitmapShapeRows

template <class Op>
void ZBitmap::Circle(const ZVector2DT<int>& centre, int radius, Op op) {
  if (!GetPixels() || radius > ZBitmapShapeRows::MaxShapeRadius || radius < -ZBitmapShapeRows::MaxShapeRadius) return;
  const ZRectT<int> clip = ClipRect;
  const int64 cx = centre.x, cy = centre.y, r = radius;
  if (cx - r > clip.right || cx + r < clip.left || cy - r > clip.bottom || cy + r < clip.top) return;
  const auto visit = [&](int64 x, int64 y, int coverage) {
    if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
      Op::Apply(At(int(x), int(y)), op.Color, ZColorOp::CoverageWeight(op.Color.A, coverage));
  };
  visit(cx, cy + r, 255);
  visit(cx, cy - r, 255);
  visit(cx + r, cy, 255);
  visit(cx - r, cy, 255);
  const int64 rr = r * r;
  if (rr >= 1) ZBitmapShapeRows::WalkArcs(rr, cx, cx, cy, cy, visit);
}

template <class Op>
void ZBitmap::FillCircle(const ZVector2DT<int>& centre, int radius, Op op) {
  if (!GetPixels() || radius < 1 || radius > ZBitmapShapeRows::MaxShapeRadius) return;
  const ZRectT<int> clip = ClipRect;
  const int64 cx = centre.x, cy = centre.y, r = radius;
  if (cx - r > clip.right || cx + r < clip.left || cy - r > clip.bottom || cy + r < clip.top) return;
  const int64 y0 = std::max(-r, clip.top - cy), y1 = std::min(r, clip.bottom - cy);
  const float fr = float(radius);
  const double rr = double(r * r);
  for (int64 dy = y0; dy <= y1; ++dy) {
    const double t = double(std::fabs(float(dy))) - 0.5;
    const float q = float(rr - t * t);
    if (q < 0) continue;
    const int64 h = int64(std::sqrt(q) + 0.5f);
    const int64 left = std::max(-h, clip.left - cx), right = std::min(h, clip.right - cx);
    if (left > right) continue;
    ZColor* row = &At(0, int(cy + dy));
    const int64 y2 = dy * dy;
    const auto paint = [&](int64 dx) {
      Op::Apply(row[cx + dx], op.Color,
                ZColorOp::CoverageWeight(op.Color.A, ZBitmapShapeRows::DiscCoverage(fr, dx * dx + y2)));
    };
    // The disc's own top and bottom rows take a coverage per pixel, with or
    // without a clip.
    if (dy == -r || dy == r) {
      for (int64 dx = left; dx <= right; ++dx) paint(dx);
      continue;
    }
    paint(left);
    if (right - left >= 2) ZRasterRows::Fill<Op>(row + cx + left + 1, int(right - left - 1), op.Color);
    if (right > left) paint(right);
  }
}

template <class Op>
void ZBitmap::FillRoundRectangle(ZRectT<int> rect, int radius, Op op) {
  if (!GetPixels()) return;
  const ZRectT<int> clip = ClipRect;
  const int64 left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  int64 r;
  if (!ZBitmapShapeRows::CornerRadius(rect, radius, r)) return;
  const int64 cx1 = left + r, cx2 = right - r;
  const auto band = [&](int64 y0, int64 y1, int64 x0, int64 x1) {
    y0 = std::max<int64>(y0, clip.top);
    y1 = std::min<int64>(y1, clip.bottom);
    x0 = std::max<int64>(x0, clip.left);
    x1 = std::min<int64>(x1, clip.right);
    if (y1 < y0 || x1 < x0) return;
    for (int64 y = y0; y <= y1; ++y) ZRasterRows::Fill<Op>(&At(int(x0), int(y)), int(x1 - x0 + 1), op.Color);
  };
  band(top, top + r - 1, cx1, cx2 - 1);
  if (r == 0)
    band(bottom, bottom, left, right);
  else
    band(bottom - r, bottom, cx1, cx2 - 1);
  band(top + r, bottom - r - 1, left, right);
  if (r <= 0) return;
  const float fr = float(r);
  const float r2 = float(r * r);
  const auto paint = [&](int64 x, int64 y, int coverage) {
    if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
      Op::Apply(At(int(x), int(y)), op.Color, ZColorOp::CoverageWeight(op.Color.A, coverage));
  };
  const auto span = [&](int64 d) {
    const float t = std::fabs(float(d)) - 0.5f;
    return int64(std::sqrt(r2 - t * t) + 0.99f);
  };
  const auto edgeRow = [&](int64 y) {
    if (y < clip.top || y > clip.bottom) return;
    const int64 n = span(r);
    for (int64 dx = -n; dx <= -1; ++dx) paint(cx1 + dx, y, ZBitmapShapeRows::DiscCoverage(fr, dx * dx + r * r));
    for (int64 dx = 0; dx <= n; ++dx) paint(cx2 + dx, y, ZBitmapShapeRows::DiscCoverage(fr, dx * dx + r * r));
  };
  const auto cornerRow = [&](int64 y, int64 dy) {
    if (y < clip.top || y > clip.bottom) return;
    const int64 n = span(dy);
    const int e = ZBitmapShapeRows::DiscCoverage(fr, n * n + dy * dy);
    paint(cx1 - n, y, e);
    // The full runs cut to the clip once.
    const auto run = [&](int64 x0, int64 x1) {
      x0 = std::max<int64>(x0, clip.left);
      x1 = std::min<int64>(x1, clip.right);
      if (x1 >= x0) ZRasterRows::Fill<Op>(&At(int(x0), int(y)), int(x1 - x0 + 1), op.Color);
    };
    run(cx1 - n + 1, cx1 - 1);
    run(cx2, cx2 + n - 1);
    paint(cx2 + n, y, e);
  };
  edgeRow(top);
  for (int64 dy = 1 - r; dy <= -1; ++dy) cornerRow(top + r + dy, dy);
  for (int64 dy = 0; dy <= r - 1; ++dy) cornerRow(bottom - r + dy, dy);
  edgeRow(bottom);
}

template <class Op>
void ZBitmap::RoundRectangle(ZRectT<int> rect, int radius, Op op) {
  if (!GetPixels()) return;
  const ZRectT<int> clip = ClipRect;
  const int64 left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  int64 r;
  if (!ZBitmapShapeRows::CornerRadius(rect, radius, r)) return;
  const auto hRun = [&](int64 y, int64 x0, int64 x1) {
    if (y < clip.top || y > clip.bottom) return;
    x0 = std::max<int64>(x0, clip.left);
    x1 = std::min<int64>(x1, clip.right);
    if (x1 >= x0) ZRasterRows::Fill<Op>(&At(int(x0), int(y)), int(x1 - x0 + 1), op.Color);
  };
  const auto vRun = [&](int64 x, int64 y0, int64 y1) {
    if (x < clip.left || x > clip.right) return;
    y0 = std::max<int64>(y0, clip.top);
    y1 = std::min<int64>(y1, clip.bottom);
    for (int64 y = y0; y <= y1; ++y) Op::Apply(At(int(x), int(y)), op.Color, op.Color.A);
  };
  if (r == 0) {
    // Every border pixel once, corners and one-pixel sides included.
    hRun(top, left, right);
    if (bottom != top) hRun(bottom, left, right);
    vRun(left, top + 1, bottom - 1);
    if (right != left) vRun(right, top + 1, bottom - 1);
    return;
  }
  const int64 xL = left + r, xR = right - r, yT = top + r, yB = bottom - r;
  const auto paint = [&](int64 x, int64 y, int coverage) {
    if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
      Op::Apply(At(int(x), int(y)), op.Color, ZColorOp::CoverageWeight(op.Color.A, coverage));
  };
  hRun(top, xL, xR - 1);
  hRun(bottom, xL, xR - 1);
  vRun(left, yT, yB - 1);
  vRun(right, yT, yB - 1);
  paint(xR, bottom, 255);
  paint(xR, top, 255);
  paint(right, yB, 255);
  paint(left, yB, 255);
  ZBitmapShapeRows::WalkArcs(r * r, xL, xR, yT, yB, paint);
}

// --- Polygons ---------------------------------------------------------------------------------

template <class Op>
void ZBitmap::FillPolygonProcessing(ZStaticList<PolygonEdge, 0>& edges, ZStaticList<PolygonEdge, 0>&, Op op) {
  using ZBitmapShapeRows::Ceil16;
  using ZBitmapShapeRows::Floor16;
  const int count = edges.GetCount();
  if (count <= 0 || !GetPixels()) return;
  const ZRectT<int> clip = ClipRect;
  if (clip.right < clip.left || clip.bottom < clip.top) return;
  auto byTop = [](const PolygonEdge& a, const PolygonEdge& b) {
    if (a.yTop != b.yTop) return a.yTop < b.yTop ? -1 : 1;
    if (a.xFixed != b.xFixed) return a.xFixed < b.xFixed ? -1 : 1;
    if (a.xBottom != b.xBottom) return a.xBottom < b.xBottom ? -1 : 1;
    if (a.xTop != b.xTop) return a.xTop < b.xTop ? -1 : 1;
    return 0;
  };
  edges.MergeSort(byTop);
  const PolygonEdge* list = &edges[0];
  // x of an edge on row y, from its end points (never accumulated).
  const auto xAt = [](const PolygonEdge& e, int64 y) {
    const int64 rows = int64(e.yBottom) - e.yTop;
    if (rows == 0) return int64(e.xTop) * 65536;
    const __int128 step = __int128(int64(e.xBottom) - e.xTop) * (y - e.yTop) * 65536 / rows;
    return int64(e.xTop) * 65536 + int64(step);
  };
  std::vector<PolygonEdgeWorking> active;
  active.reserve(16);
  int64 y = list[0].yTop;
  int next = 0;
  if (y > clip.bottom) return;
  if (y < clip.top) {
    // Rows above the clip paint nothing: jump to its top row, keeping the
    // walk's end at the first row after which no edge is active.
    int64 reach = y - 1;
    while (next < count && list[next].yTop <= clip.top) {
      if (list[next].yTop > reach + 1) return;
      reach = std::max<int64>(reach, list[next].yBottom);
      ++next;
    }
    if (reach < clip.top) return;
    // The order the walk's stable sorts leave: by x on the row above for
    // the edges already active there, the edges starting on the clip's row
    // appended after them, then by x on the clip's row.
    const auto byX = [](const PolygonEdgeWorking& a, const PolygonEdgeWorking& b) { return a.xFixed < b.xFixed; };
    for (int i = 0; i < next; ++i) {
      if (list[i].yBottom < clip.top || list[i].yTop == clip.top) continue;
      PolygonEdgeWorking e = list[i];
      e.xFixed = xAt(list[i], int64(clip.top) - 1);
      active.push_back(e);
    }
    std::stable_sort(active.begin(), active.end(), byX);
    for (int i = 0; i < next; ++i)
      if (list[i].yTop == clip.top) active.push_back(list[i]);
    y = clip.top;
    for (PolygonEdgeWorking& e : active) e.xFixed = xAt(e, y);
    std::stable_sort(active.begin(), active.end(), byX);
  } else {
    while (next < count && list[next].yTop == y) active.push_back(list[next++]);
  }
  const auto weight = [](const PolygonEdgeWorking& e, int64 row) {
    return row == e.yTop || row == e.yBottom ? e.direction : 2 * e.direction;
  };
  for (;;) {
    if (y >= clip.top) {
      int64 bound = clip.left;
      ZColor* row = &At(0, int(y));
      const int n = int(active.size());
      for (int i = 0; i < n;) {
        const int64 first = std::max(Ceil16(active[i].xFixed), bound);
        if (first > clip.right) break;
        int s = weight(active[i], y);
        int j = i + 1;
        // A span whose weights never return to zero ends at the last edge.
        while (j < n - 1 && s != 0) {
          s += weight(active[j], y);
          if (s == 0) break;
          ++j;
        }
        if (j >= n) j = n - 1;
        int64 last = Floor16(active[j].xFixed);
        if (last < clip.left) {
          bound = first;
        } else {
          last = std::min<int64>(last, clip.right);
          if (last < first) last = first;
          ZRasterRows::Fill<Op>(row + first, int(last - first + 1), op.Color);
          bound = last + 1;
        }
        i = j + 1;
      }
    }
    // Advance: retire finished edges, move the others to the next row.
    size_t kept = 0;
    for (size_t k = 0; k < active.size(); ++k) {
      if (y >= active[k].yBottom) continue;
      active[kept] = active[k];
      active[kept].xFixed = xAt(active[kept], y + 1);
      ++kept;
    }
    active.resize(kept);
    while (next < count && list[next].yTop == y + 1) active.push_back(list[next++]);
    // Insertion sort: stable, and rows are nearly sorted already.
    for (size_t k = 1; k < active.size(); ++k) {
      const PolygonEdgeWorking e = active[k];
      size_t m = k;
      for (; m > 0 && active[m - 1].xFixed > e.xFixed; --m) active[m] = active[m - 1];
      active[m] = e;
    }
    if (active.empty() || y >= clip.bottom) return;
    ++y;
  }
}

namespace ZBitmapShapeRows {

// Appends the edge from p to q (already moved) unless it is horizontal.
inline void AddPolygonEdge(ZStaticList<ZBitmap::PolygonEdge, 0>& edges, ZStaticList<ZBitmap::PolygonEdge, 0>& all,
                           ZVector2DT<int> p, ZVector2DT<int> q) {
  const bool down = p.y <= q.y;
  const ZVector2DT<int> top = down ? p : q, bottom = down ? q : p;
  const ZBitmap::PolygonEdge edge{int64(top.x) * 65536, top.x, top.y, bottom.x, bottom.y, down ? 1 : -1};
  all.Add(edge);
  if (top.y != bottom.y) edges.Add(edge);
}

// A point of an int polygon moved by the offset.
inline bool MovedPoint(const ZVector2DT<int>& p, const ZVector2DT<int>& offset, ZVector2DT<int>& out) {
  out = ZVector2DT<int>(int(uint32(p.x) + uint32(offset.x)), int(uint32(p.y) + uint32(offset.y)));
  return true;
}

// A point of a double polygon moved by the offset and truncated toward
// zero; not finite draws nothing, and far points are held at +-2^30.
inline bool MovedPoint(const ZVector2DT<double>& p, const ZVector2DT<int>& offset, ZVector2DT<int>& out) {
  const double x = double(offset.x) + p.x, y = double(offset.y) + p.y;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  constexpr double limit = 1073741824.0;
  out = ZVector2DT<int>(int(std::clamp(x, -limit, limit)), int(std::clamp(y, -limit, limit)));
  return true;
}

}  // namespace ZBitmapShapeRows

template <class Op>
void ZBitmap::FillPolygon(const ZArray<ZVector2DT<int>, 3, 0>& points, Op op) {
  ZStaticList<PolygonEdge, 0> edges, all;
  ZVector2DT<int> previous = points[2];
  for (int k = 0; k < 3; ++k) {
    ZBitmapShapeRows::AddPolygonEdge(edges, all, previous, points[k]);
    previous = points[k];
  }
  FillPolygonProcessing(edges, all, op);
}

template <class Op, class Offset, class Polygon>
void ZBitmap::FillPolygon(const Polygon& polygon, const Offset& offset, Op op) {
  ZStaticList<PolygonEdge, 0> edges, all;
  const int n = polygon.GetCount();
  if (n > 0) {
    ZVector2DT<int> previous, current;
    if (!ZBitmapShapeRows::MovedPoint(polygon[n - 1], offset, previous)) return;
    for (int k = 0; k < n; ++k) {
      if (!ZBitmapShapeRows::MovedPoint(polygon[k], offset, current)) return;
      ZBitmapShapeRows::AddPolygonEdge(edges, all, previous, current);
      previous = current;
    }
  }
  FillPolygonProcessing(edges, all, op);
}

// --- Horizontal graphs ----------------------------------------------------------------------

namespace ZBitmapGraphFill {

// The area of a curve with one point per column, x0, x0 + 1, ..., its rows
// rows[0 .. n-1], closed by the baseline row base: what the polygon fill
// paints for the curve with (last x, base) and (first x, base) appended,
// provided no step of the curve spans more than 65536 rows. Column k then
// gets the rows from rows[k] to base, both included, except the baseline
// pixel of a column lying on the baseline with both neighbours (the end
// columns count as their own outer neighbours): there the outline has no
// inside. Each pixel is painted once, in row runs; allocates its column
// stack.
template <class Op>
void Fill(ZBitmap& bitmap, int x0, const int32* rows, int n, int base, Op op) {
  if (!bitmap.GetPixels() || n < 2) return;
  const ZRectT<int> clip = bitmap.ClipRect;
  if (clip.right < clip.left || clip.bottom < clip.top) return;
  // The columns inside the clip.
  const int64 first = std::max<int64>(0, int64(clip.left) - x0), last = std::min<int64>(n - 1, int64(clip.right) - x0);
  if (last < first) return;
  const int k0 = int(first), m = int(last - first) + 1;
  const int left = x0 + k0;
  const auto span = [&](int y, int c0, int c1) {
    ZRasterRows::Fill<Op>(&bitmap.At(left + c0, y), c1 - c0 + 1, op.Color);
  };
  // A histogram of m columns, column c covering `height(c)` rows from the
  // anchor row away from the baseline (step -1 upwards, +1 downwards), as
  // row runs: the stack keeps open runs of rising height.
  struct Open {
    int Column, Height;
  };
  std::vector<Open> stack;
  stack.reserve(64);
  const auto histogram = [&](int anchor, int step, auto height) {
    stack.clear();
    for (int c = 0; c <= m; ++c) {
      const int h = c < m ? height(c) : 0;
      int start = c;
      while (!stack.empty() && stack.back().Height > h) {
        const Open top = stack.back();
        stack.pop_back();
        const int below = std::max(h, stack.empty() ? 0 : stack.back().Height);
        for (int t = below; t < top.Height; ++t) span(anchor + step * t, top.Column, c - 1);
        start = top.Column;
      }
      if (h > 0 && (stack.empty() || stack.back().Height < h)) stack.push_back({start, h});
    }
  };
  // Above the baseline: rows max(rows[k], clip top) ... min(base - 1, clip bottom).
  const int64 upper = std::min<int64>(int64(base) - 1, clip.bottom);
  if (upper >= clip.top)
    histogram(int(upper), -1, [&](int c) {
      const int64 y = std::max<int64>(rows[k0 + c], clip.top);
      return y <= upper ? int(upper - y + 1) : 0;
    });
  // Below it: rows max(base + 1, clip top) ... min(rows[k], clip bottom).
  const int64 lower = std::max<int64>(int64(base) + 1, clip.top);
  if (lower <= clip.bottom)
    histogram(int(lower), 1, [&](int c) {
      const int64 y = std::min<int64>(rows[k0 + c], clip.bottom);
      return y >= lower ? int(y - lower + 1) : 0;
    });
  // The baseline row itself.
  if (base < clip.top || base > clip.bottom) return;
  const auto flat = [&](int k) {
    return rows[k] == base && rows[k > 0 ? k - 1 : k] == base && rows[k < n - 1 ? k + 1 : k] == base;
  };
  int runStart = -1;
  for (int c = 0; c <= m; ++c) {
    const bool painted = c < m && !flat(k0 + c);
    if (painted && runStart < 0) runStart = c;
    if (!painted && runStart >= 0) {
      span(base, runStart, c - 1);
      runStart = -1;
    }
  }
}

}  // namespace ZBitmapGraphFill
