/*
 * Puts drawing calls on the bitmap in Target. A typical call puts the corners in order, lets
 * ZColorOp::Dispatch turn the run-time operator into a typed one, and hands that to the matching
 * template of the bitmap, so the pixel loops never test the operator. With no Target nothing is
 * drawn. LineTo and LineToF build a chain over several calls: LinePointCount lives here, the pen
 * positions live in the bitmap, and LineFinish must end one chain before the next. The graph
 * painters close the caller's curve for a moment with extra points and fill it through
 * FillPolygonF.
 */
#include "graphics/ZDrawerToZBitmap.h"

#include <algorithm>
#include <cmath>

#include "core/ZException.h"
#include "dsp/ZGraphColors.h"
#include "graphics/raster/ZBitmapRaster.h"
#include "graphics/raster/ZBitmapShapes.h"
#include "graphics/raster/ZBitmapStretch.h"

namespace {

// Corners put in order: left <= right, top <= bottom.
ZRectT<int> SortedCorners(const ZRectT<int>& r) {
  // The arguments are left, top, right, bottom, so (10, 5, 2, 9) becomes (2, 5, 10, 9). Both edges
  // belong to the rectangle, so swapping them loses no row or column.
  return ZRectT<int>(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                     std::max(r.top, r.bottom));
}

// The blit's operator colour: white with the call's alpha.
ZColor BlitOperatorColour(uint8 alpha) { return ZColor(255, 255, 255, alpha); }

// A double rounded to the nearest int (halves to even), kept in range.
int RoundedCoordinate(double v) {
  // The result follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(v);
  // The negated comparison is also true for NaN, which becomes 0, while values at or below the int
  // minimum stop there. The limits must come before the cast, because converting an out-of-range
  // double to int is undefined.
  if (!(r > -2147483648.0)) return std::isnan(r) ? 0 : INT32_MIN;
  return r < 2147483647.0 ? int(r) : INT32_MAX;
}

}  // namespace

ZDrawerToZBitmap::~ZDrawerToZBitmap() = default;

int ZDrawerToZBitmap::GetWidth() { return Target ? Target->GetWidth() : 0; }
int ZDrawerToZBitmap::GetHeight() { return Target ? Target->GetHeight() : 0; }
ZRectT<int> ZDrawerToZBitmap::GetClipRect() const { return Target ? Target->ClipRect : ZRectT<int>::Empty(); }
// With no Target the rectangle is dropped, not remembered, so a clip has to be set after the
// target is.
void ZDrawerToZBitmap::SetClipRect(const ZRectT<int>& rect) {
  if (Target) Target->SetClipRect(rect);
}

// --- Blits -----------------------------------------------------------------------------------

void ZDrawerToZBitmap::PatBltFromRect(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha,
                                      ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::PatBlt", [&] {
    // This return leaves only the lambda given to ZGuard, as do the others of its kind below.
    if (!Target || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return;
    ZColorOp::Dispatch(op, BlitOperatorColour(alpha), [&](auto o) {
      Target->PatBltFromRect(dest, bitmap, src, o, dest.left, dest.top);
    });
  });
}

void ZDrawerToZBitmap::BitBlt(ZRectT<int> dest, ZBitmap& bitmap, ZVector2DT<int> sourcePos, uint8 alpha,
                              ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::BitBlt", [&] {
    if (!Target) return;
    // Copy takes the fast path, which is not given the alpha, so for this operator the alpha
    // argument has no effect.
    if (op == ZColorOp::Copy) {
      Target->BitBltFast(dest, bitmap, sourcePos);
      return;
    }
    ZColorOp::Dispatch(op, BlitOperatorColour(alpha), [&](auto o) { Target->BitBlt(dest, bitmap, sourcePos, o); });
  });
}

void ZDrawerToZBitmap::AlphaMask(ZRectT<int> dest, ZAlphaMask& mask, ZVector2DT<int> maskPos, ZColor colour,
                                 ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::AlphaMask", [&] {
    if (!Target) return;
    ZColorOp::Dispatch(op, colour, [&](auto o) { Target->AlphaMask(dest, mask, maskPos, o, 0); });
  });
}

void ZDrawerToZBitmap::StretchBltF(ZRectT<double> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha,
                                   ZColorOp::Enum op) {
  // Only the destination is fractional, and each edge is rounded on its own: left 2.5 and right
  // 7.5 become 2 and 8. The width can therefore differ from the rounded width of the original
  // rectangle.
  ZGuard("ZDrawerToZBitmap::StretchBltF", [&] {
    StretchBlt(ZRectT<int>(RoundedCoordinate(dest.left), RoundedCoordinate(dest.top), RoundedCoordinate(dest.right),
                           RoundedCoordinate(dest.bottom)),
               bitmap, src, alpha, op);
  });
}

void ZDrawerToZBitmap::StretchBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha,
                                  ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::StretchBlt", [&] {
    if (!Target) return;
    // The stretch loops take the operator's type and the alpha of its colour, so the white never
    // acts as a tint. With alpha 128 an opaque sample gets the weight ((255 + 1) * 128) >> 8 =
    // 128.
    ZColorOp::Dispatch(op, BlitOperatorColour(alpha), [&](auto o) {
      Target->StretchBlt(dest, bitmap, float(src.left), float(src.top), float(src.right), float(src.bottom), o, 1);
    });
  });
}

void ZDrawerToZBitmap::StretchBltH(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha,
                                   ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::StretchBltH", [&] {
    if (!Target || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return;
    // Columns are scaled, hence the float left and right, while rows repeat, hence the int top and
    // bottom. Source rows 2 to 4 over destination rows 0 to 6 are read as 2, 3, 4, 2, 3, 4, 2.
    ZColorOp::Dispatch(op, BlitOperatorColour(alpha), [&](auto o) {
      Target->StretchBltH(dest, bitmap, float(src.left), src.top, float(src.right), src.bottom, o);
    });
  });
}

void ZDrawerToZBitmap::StretchBltV(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha,
                                   ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::StretchBltV", [&] {
    if (!Target || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return;
    // The mirror case of StretchBltH: rows are scaled and columns repeat from dest.left. With
    // source columns 0 to 3, dest.left 10 and a clip starting at 15, the first pixel drawn reads
    // column 5 % 4 = 1, so clipping does not shift the pattern.
    ZColorOp::Dispatch(op, BlitOperatorColour(alpha), [&](auto o) {
      Target->StretchBltV(dest, bitmap, src.left, float(src.top), src.right, float(src.bottom), o);
    });
  });
}

void ZDrawerToZBitmap::RotatedBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, float angle, uint8 alpha,
                                  ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::RotatedBlt", [&] {
    if (!Target || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return;
    ZColorOp::Dispatch(op, BlitOperatorColour(alpha), [&](auto o) {
      Target->RotatedBlt(dest, bitmap, float(src.left), float(src.top), float(src.right), float(src.bottom), angle, o);
    });
  });
}

// The angles are in radians and may come in either order; both ends are included. Zero points
// towards growing y, pi / 2 towards smaller x, pi towards smaller y and 3 * pi / 2 towards larger
// x. A pixel's angle lies between 0 and 2 * pi and the limits are not wrapped, so a sector across
// zero takes two calls.
void ZDrawerToZBitmap::StretchBltArc(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, double angle1,
                                     double angle2, uint8 alpha, ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::StretchBltArc", [&] {
    if (!Target || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return;
    ZColorOp::Dispatch(op, BlitOperatorColour(alpha), [&](auto o) {
      Target->StretchBltArc(dest, bitmap, float(src.left), float(src.top), float(src.right), float(src.bottom),
                            angle1, angle2, o);
    });
  });
}

// --- Lines -----------------------------------------------------------------------------------

void ZDrawerToZBitmap::LineTo(const ZVector2DT<int>& point, const ZLineParams& params) {
  ZGuard("ZDrawerToZBitmap::LineTo", [&] {
    if (!Target) return;
    // The first point of a chain only places the pen. PenPosition belongs to the bitmap, so a
    // PolyLine between two LineTo calls moves the start of the next segment.
    if (LinePointCount <= 0) {
      Target->PenPosition = point;
    } else if (point != Target->PenPosition) {
      // The pen advances only when Dispatch reports success; otherwise the next segment still
      // starts from the old point.
      if (ZColorOp::Dispatch(params.Op, params.Color,
                             [&](auto o) { Target->Line(Target->PenPosition, point, o); }))
        Target->PenPosition = point;
    }
    // Counted even when the point repeats the pen position and draws nothing, so the chain stays
    // open.
    ++LinePointCount;
  });
}

void ZDrawerToZBitmap::Line(const ZVector2DT<int>& from, const ZVector2DT<int>& to, const ZLineParams& params) {
  ZGuard("ZDrawerToZBitmap::Line", [&] {
    if (!Target) return;
    ZColorOp::Dispatch(params.Op, params.Color, [&](auto o) { Target->Line(from, to, o); });
  });
}

void ZDrawerToZBitmap::LineToF(const ZVector2DT<double>& point, const ZLineParams& params) {
  ZGuard("ZDrawerToZBitmap::LineToF", [&] {
    if (!Target) return;
    // A reference, so the assignments below move the bitmap's own pen. This pen is separate from
    // the one of LineTo, yet both share LinePointCount: switching between the two calls without
    // LineFinish would draw from an outdated position.
    ZVector2DT<double>& pen = Target->PenPositionF;
    if (LinePointCount <= 0) {
      pen = point;
    } else if (std::fabs(pen.x - point.x) >= 1e-10 || std::fabs(pen.y - point.y) >= 1e-10) {
      if (ZColorOp::Dispatch(params.Op, params.Color, [&](auto o) { Target->LineF(pen, point, o); })) pen = point;
    }
    ++LinePointCount;
  });
}

void ZDrawerToZBitmap::LineF(const ZVector2DT<double>& from, const ZVector2DT<double>& to,
                             const ZLineParams& params) {
  ZGuard("ZDrawerToZBitmap::Line", [&] {
    if (!Target) return;
    ZColorOp::Dispatch(params.Op, params.Color, [&](auto o) { Target->LineF(from, to, o); });
  });
}

// The pen positions stay as they are; the next LineTo or LineToF overwrites its own before
// drawing.
void ZDrawerToZBitmap::LineFinish() { LinePointCount = 0; }

// --- Rectangles ------------------------------------------------------------------------------

void ZDrawerToZBitmap::Rectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::Rectangle", [&] {
    if (!Target) return;
    const ZRectT<int> r = SortedCorners(rect);
    ZColorOp::Dispatch(op, colour, [&](auto o) { Target->Rectangle(r, o); });
  });
}

// Needs a Target and ordered corners, and checks neither; its callers have done both.
void ZDrawerToZBitmap::FillSorted(ZRectT<int> r, ZColor colour, ZColorOp::Enum op) {
  // Opaque fills need no blending: the block fill, which marks the bitmap
  // changed.
  if (op == ZColorOp::Copy || (op == ZColorOp::AlphaBlend && colour.A == 255)) {
    Target->FillRectangleFast(r, colour);
    return;
  }
  ZColorOp::Dispatch(op, colour, [&](auto o) { Target->FillRectangle(r, o); });
}

void ZDrawerToZBitmap::FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::FillRectangle", [&] {
    if (!Target) return;
    FillSorted(SortedCorners(rect), colour, op);
  });
}

void ZDrawerToZBitmap::FillRectangleGradient(ZRectT<int> rect, ZColor first, ZColor second,
                                             ZOrientation::Enum orientation, ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::FillRectangleGradient", [&] {
    // The range test relies on the order of the enum: an operator added after DarkenByContrast
    // would draw no gradient until this bound is moved.
    if (!Target || op <= ZColorOp::None || op > ZColorOp::DarkenByContrast) return;
    const ZRectT<int> r = SortedCorners(rect);
    if (r.IsEmpty()) return;
    // The strips go straight to the bitmap, as FillRectangle would fill
    // them, without a virtual call each.
    ForEachGradientStrip(r, GetClipRect(), first, second, orientation,
                         [&](ZRectT<int> strip, ZColor colour) { FillSorted(strip, colour, op); });
  });
}

// --- Polylines -------------------------------------------------------------------------------

void ZDrawerToZBitmap::PolyLine(ZPolygonT<ZVector2DT<int> >& polygon, const ZLineParams& params,
                                const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerToZBitmap::PolyLine", [&] {
    // Too short a polyline returns before the pen is touched.
    if (!Target || polygon.GetCount() < 2) return;
    ZColorOp::Dispatch(params.Op, params.Color, [&](auto o) {
      ZVector2DT<int> p = offset + polygon[0];
      Target->PenPosition = p;
      for (int i = 1; i < polygon.GetCount(); ++i) {
        const ZVector2DT<int> q = offset + polygon[i];
        // A repeated point adds no segment: (1, 1), (1, 1), (4, 1) draws one line. The pen keeps
        // the moved coordinates, offset included.
        if (q == p) continue;
        Target->Line(p, q, o);
        Target->PenPosition = q;
        p = q;
      }
    });
  });
}

void ZDrawerToZBitmap::PolyLineF(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                                 const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerToZBitmap::PolyLine", [&] {
    if (!Target || polygon.GetCount() < 2) return;
    ZColorOp::Dispatch(params.Op, params.Color, [&](auto o) {
      const ZVector2DT<double> shift(offset.x, offset.y);
      // The lambda moves each point as it is asked for, so the polygon is neither copied nor
      // changed. The returned position becomes the pen from which a later LineToF may go on.
      Target->PenPositionF = ZBitmapFractionalLine::DrawPolyline(
          *Target, polygon.GetCount(), [&](int i) { return shift + polygon[i]; }, o, true);
    });
  });
}

// --- Rounded rectangles and circles ------------------------------------------------------------

void ZDrawerToZBitmap::RoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::RoundRectangle", [&] {
    if (!Target) return;
    const ZRectT<int> r = SortedCorners(rect);
    ZColorOp::Dispatch(op, colour, [&](auto o) { Target->RoundRectangle(r, radius, o); });
  });
}

void ZDrawerToZBitmap::FillRoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::FillRoundRectangle", [&] {
    if (!Target) return;
    const ZRectT<int> r = SortedCorners(rect);
    // Half the smaller side, in 64 bits: the sides may span the int range.
    const int64 side = std::min(int64(r.right) - r.left, int64(r.bottom) - r.top);
    // For the rectangle (0, 0, 20, 9) the smaller side is 9, so a radius of 6 is cut to 4. Ordered
    // corners keep the side from being negative, and the result fits an int.
    const int limited = int(std::min<int64>(radius, side / 2));
    ZColorOp::Dispatch(op, colour, [&](auto o) { Target->FillRoundRectangle(r, limited, o); });
  });
}

void ZDrawerToZBitmap::Circle(ZVector2DT<int> centre, int radius, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::Circle", [&] {
    if (!Target) return;
    ZColorOp::Dispatch(op, colour, [&](auto o) { Target->Circle(centre, radius, o); });
  });
}

void ZDrawerToZBitmap::FillCircle(ZVector2DT<int> centre, int radius, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::FillCircle", [&] {
    if (!Target) return;
    ZColorOp::Dispatch(op, colour, [&](auto o) { Target->FillCircle(centre, radius, o); });
  });
}

// --- Polygons and graphs ------------------------------------------------------------------------

void ZDrawerToZBitmap::FillTriangle(ZVector2DT<int> a, ZVector2DT<int> b, ZVector2DT<int> c, ZColor colour,
                                    ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::FillTriangle", [&] {
    if (!Target) return;
    ZArray<ZVector2DT<int>, 3, 0> points;
    points[0] = a;
    points[1] = b;
    points[2] = c;
    ZColorOp::Dispatch(op, colour, [&](auto o) { Target->FillPolygon(points, o); });
  });
}

void ZDrawerToZBitmap::FillPolygon(ZPolygonT<ZVector2DT<int> >& polygon, ZColor colour, ZColorOp::Enum op,
                                   const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerToZBitmap::FillPolygon", [&] {
    if (!Target) return;
    ZColorOp::Dispatch(op, colour, [&](auto o) { Target->FillPolygon(polygon, offset, o); });
  });
}

namespace {

// The outline of a horizontal graph: a curve whose points, moved and
// truncated as the fill moves them, fall on consecutive columns from x0,
// no step spanning more than 65536 rows, closed by two points on one row
// (the base), below its last and then its first point. Gives the curve's
// rows; false for any other outline.
bool GraphColumns(const ZPolygonT<ZVector2DT<double> >& polygon, const ZVector2DT<int>& offset,
                  std::vector<int32>& rows, int& x0, int& base) {
  // The last two points are the closing ones. The curve (0, 5), (1, 7), (2, 6) closed by (2, 10),
  // (0, 10) gives count 3, x0 0, base 10 and the rows 5, 7, 6.
  const int count = polygon.GetCount() - 2;
  if (count < 2) return false;
  ZVector2DT<int> p, q;
  if (!ZBitmapShapeRows::MovedPoint(polygon[count], offset, p) ||
      !ZBitmapShapeRows::MovedPoint(polygon[count + 1], offset, q) || p.y != q.y)
    return false;
  base = p.y;
  const int lastX = p.x;
  x0 = q.x;
  // A cheap test of the ends before any row is stored: n points on consecutive columns span n - 1.
  // A curve running from right to left fails here.
  if (int64(lastX) - x0 != count - 1) return false;
  rows.resize(std::size_t(count));
  for (int k = 0; k < count; ++k) {
    if (!ZBitmapShapeRows::MovedPoint(polygon[k], offset, p) || p.x != int64(x0) + k) return false;
    // A failure here leaves rows partly filled, so after false the caller must not use the
    // outputs.
    if (k > 0 && std::abs(int64(p.y) - rows[std::size_t(k - 1)]) > 65536) return false;
    rows[std::size_t(k)] = p.y;
  }
  return true;
}

}  // namespace

void ZDrawerToZBitmap::FillPolygonF(ZPolygonT<ZVector2DT<double> >& polygon, ZColor colour, ZColorOp::Enum op,
                                    const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerToZBitmap::FillPolygon", [&] {
    if (!Target) return;
    // The outline of a graph of one point per column is filled column by
    // column: the pixels of the scan below without its edge lists.
    int x0 = 0, base = 0;
    // GraphRows is a member used as scratch space: each outline that reaches the resize overwrites
    // it, and its capacity can be reused by the next fill.
    if (GraphColumns(polygon, offset, GraphRows, x0, base)) {
      const int count = polygon.GetCount() - 2;
      ZColorOp::Dispatch(op, colour, [&](auto o) { ZBitmapGraphFill::Fill(*Target, x0, GraphRows.data(), count, base, o); });
      return;
    }
    ZColorOp::Dispatch(op, colour, [&](auto o) { Target->FillPolygon(polygon, offset, o); });
  });
}

void ZDrawerToZBitmap::PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                                               const ZVector2DT<int>& offset) {
  // Drawn like any other polyline, so it moves PenPositionF too.
  PolyLineF(polygon, params, offset);
}

namespace {

// Gives a borrowed curve its point count back when the fill is done, also
// when appending to it failed half-way.
struct RestoredPointCount {
  ZPolygonT<ZVector2DT<double> >& Polygon;
  int Count;
  ~RestoredPointCount() {
    // Points are only ever appended after Count was taken, so deleting from the end leaves the
    // caller's own points untouched.
    auto& points = Polygon.GetPoints();
    while (points.GetCount() > Count) points.Delete(points.GetCount() - 1, 0, 1);
  }
};

}  // namespace

void ZDrawerToZBitmap::PaintHorizontalGraph(ZPolygonT<ZVector2DT<double> >& polygon, int baseY,
                                            ZGraphColors& colours, ZColorOp::Enum op, const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerToZBitmap::PaintHorizontalGraph", [&] {
    const int count = polygon.GetCount();
    if (count < 2) return;
    // Must exist before the first Add, so that its destructor covers every way out.
    const RestoredPointCount restore{polygon, count};
    const double lastX = polygon[count - 1].x, firstX = polygon[0].x;
    // The order matters: first below the last point, then below the first, as GraphColumns
    // expects. For (0, 5), (1, 7) and baseY 10 this adds (1, 10) and (0, 10). The fill applies the
    // offset to these points too, so baseY is given before the move.
    polygon.Add(ZVector2DT<double>(lastX, double(baseY)));
    polygon.Add(ZVector2DT<double>(firstX, double(baseY)));
    FillPolygonF(polygon, colours.GetColorBase(0), op, offset);
  });
}

void ZDrawerToZBitmap::PaintHorizontalIntervalGraph(ZPolygonT<ZVector2DT<double> >& upper,
                                                    ZPolygonT<ZVector2DT<double> >& lower, ZColor colour,
                                                    ZColorOp::Enum op, const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerToZBitmap::PaintHorizontalIntervalGraph", [&] {
    const int count = upper.GetCount();
    if (count < 2) return;
    const RestoredPointCount restore{upper, count};
    // The lower curve may be the upper one itself: only its points from
    // before the call are read.
    const int lowerCount = &lower == &upper ? count : lower.GetCount();
    // Walking the lower curve backwards makes one closed outline: upper A, B and lower C, D give
    // A, B, D, C. Each point is copied before Add, since with a shared curve it lies in the very
    // array being extended.
    for (int i = lowerCount - 1; i >= 0; --i) upper.Add(ZVector2DT<double>(lower[i]));
    FillPolygonF(upper, colour, op, offset);
  });
}

void ZDrawerToZBitmap::SetPixel(const ZVector2DT<int>& point, ZColor colour) {
  if (!Target || !Target->GetPixels()) return;
  const ZRectT<int>& clip = Target->ClipRect;
  // The clip edges are inclusive. This is the only bounds test before the write, so it relies on
  // ClipRect lying within the bitmap.
  if (point.x < clip.left || point.x > clip.right || point.y < clip.top || point.y > clip.bottom) return;
  // Stored as given, alpha included, with no blending.
  Target->At(point.x, point.y) = colour;
}
