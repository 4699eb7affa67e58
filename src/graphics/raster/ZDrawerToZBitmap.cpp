#include "graphics/ZDrawerToZBitmap.h"

#include <algorithm>
#include <cmath>

#include "core/ZException.h"
#include "graphics/raster/ZBitmapRaster.h"

namespace {

// Corners put in order: left <= right, top <= bottom.
ZRectT<int> SortedCorners(const ZRectT<int>& r) {
  return ZRectT<int>(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                     std::max(r.top, r.bottom));
}

// The blit's operator colour: white with the call's alpha.
ZColor BlitOperatorColour(uint8 alpha) { return ZColor(255, 255, 255, alpha); }

// A double rounded to the nearest int (halves to even), kept in range.
int RoundedCoordinate(double v) {
  const double r = std::nearbyint(v);
  if (!(r > -2147483648.0)) return std::isnan(r) ? 0 : INT32_MIN;
  return r < 2147483647.0 ? int(r) : INT32_MAX;
}

}  // namespace

ZDrawerToZBitmap::~ZDrawerToZBitmap() = default;

int ZDrawerToZBitmap::GetWidth() { return Target ? Target->GetWidth() : 0; }
int ZDrawerToZBitmap::GetHeight() { return Target ? Target->GetHeight() : 0; }
ZRectT<int> ZDrawerToZBitmap::GetClipRect() const { return Target ? Target->ClipRect : ZRectT<int>::Empty(); }
void ZDrawerToZBitmap::SetClipRect(const ZRectT<int>& rect) {
  if (Target) Target->SetClipRect(rect);
}

// --- Blits -----------------------------------------------------------------------------------

void ZDrawerToZBitmap::PatBltFromRect(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha,
                                      ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::PatBlt", [&] {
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
  ZGuard("ZDrawerToZBitmap::StretchBltF", [&] {
    StretchBlt(ZRectT<int>(RoundedCoordinate(dest.left), RoundedCoordinate(dest.top), RoundedCoordinate(dest.right),
                           RoundedCoordinate(dest.bottom)),
               bitmap, src, alpha, op);
  });
}

// Scaled blits come with their own loops; until then they draw nothing.
void ZDrawerToZBitmap::StretchBlt(ZRectT<int>, ZBitmap&, ZRectT<int>, uint8, ZColorOp::Enum) {}
void ZDrawerToZBitmap::StretchBltH(ZRectT<int>, ZBitmap&, ZRectT<int>, uint8, ZColorOp::Enum) {}
void ZDrawerToZBitmap::StretchBltV(ZRectT<int>, ZBitmap&, ZRectT<int>, uint8, ZColorOp::Enum) {}
void ZDrawerToZBitmap::RotatedBlt(ZRectT<int>, ZBitmap&, ZRectT<int>, float, uint8, ZColorOp::Enum) {}
void ZDrawerToZBitmap::StretchBltArc(ZRectT<int>, ZBitmap&, ZRectT<int>, double, double, uint8, ZColorOp::Enum) {}

// --- Lines -----------------------------------------------------------------------------------

void ZDrawerToZBitmap::LineTo(const ZVector2DT<int>& point, const ZLineParams& params) {
  ZGuard("ZDrawerToZBitmap::LineTo", [&] {
    if (!Target) return;
    if (LinePointCount <= 0) {
      Target->PenPosition = point;
    } else if (point != Target->PenPosition) {
      if (ZColorOp::Dispatch(params.Op, params.Color,
                             [&](auto o) { Target->Line(Target->PenPosition, point, o); }))
        Target->PenPosition = point;
    }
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

void ZDrawerToZBitmap::LineFinish() { LinePointCount = 0; }

// --- Rectangles ------------------------------------------------------------------------------

void ZDrawerToZBitmap::Rectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::Rectangle", [&] {
    if (!Target) return;
    const ZRectT<int> r = SortedCorners(rect);
    ZColorOp::Dispatch(op, colour, [&](auto o) { Target->Rectangle(r, o); });
  });
}

void ZDrawerToZBitmap::FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::FillRectangle", [&] {
    if (!Target) return;
    const ZRectT<int> r = SortedCorners(rect);
    // Opaque fills need no blending: the block fill, which marks the bitmap
    // changed.
    if (op == ZColorOp::Copy || (op == ZColorOp::AlphaBlend && colour.A == 255)) {
      Target->FillRectangleFast(r, colour);
      return;
    }
    ZColorOp::Dispatch(op, colour, [&](auto o) { Target->FillRectangle(r, o); });
  });
}

void ZDrawerToZBitmap::FillRectangleGradient(ZRectT<int> rect, ZColor first, ZColor second,
                                             ZOrientation::Enum orientation, ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::FillRectangleGradient", [&] {
    if (!Target || op <= ZColorOp::None || op > ZColorOp::DarkenByContrast) return;
    FillRectangleGradientDefault(SortedCorners(rect), first, second, orientation, op);
  });
}

// --- Polylines -------------------------------------------------------------------------------

void ZDrawerToZBitmap::PolyLine(ZPolygonT<ZVector2DT<int> >& polygon, const ZLineParams& params,
                                const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerToZBitmap::PolyLine", [&] {
    if (!Target || polygon.GetCount() < 2) return;
    ZColorOp::Dispatch(params.Op, params.Color, [&](auto o) {
      ZVector2DT<int> p = offset + polygon[0];
      Target->PenPosition = p;
      for (int i = 1; i < polygon.GetCount(); ++i) {
        const ZVector2DT<int> q = offset + polygon[i];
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
      ZVector2DT<double> p = shift + polygon[0];
      Target->PenPositionF = p;
      for (int i = 1; i < polygon.GetCount(); ++i) {
        const ZVector2DT<double> q = shift + polygon[i];
        if (std::fabs(q.x - p.x) < 1e-10 && std::fabs(q.y - p.y) < 1e-10) continue;
        Target->LineF(p, q, o);
        Target->PenPositionF = q;
        p = q;
      }
    });
  });
}

// Rounded rectangles, circles, polygons, graphs and single pixels come with
// their own loops; until then they draw nothing.
void ZDrawerToZBitmap::RoundRectangle(ZRectT<int>, int, ZColor, ZColorOp::Enum) {}
void ZDrawerToZBitmap::FillRoundRectangle(ZRectT<int>, int, ZColor, ZColorOp::Enum) {}
void ZDrawerToZBitmap::Circle(ZVector2DT<int>, int, ZColor, ZColorOp::Enum) {}
void ZDrawerToZBitmap::FillCircle(ZVector2DT<int>, int, ZColor, ZColorOp::Enum) {}
void ZDrawerToZBitmap::FillTriangle(ZVector2DT<int>, ZVector2DT<int>, ZVector2DT<int>, ZColor, ZColorOp::Enum) {}
void ZDrawerToZBitmap::FillPolygon(ZPolygonT<ZVector2DT<int> >&, ZColor, ZColorOp::Enum, const ZVector2DT<int>&) {}
void ZDrawerToZBitmap::FillPolygonF(ZPolygonT<ZVector2DT<double> >&, ZColor, ZColorOp::Enum,
                                    const ZVector2DT<int>&) {}
void ZDrawerToZBitmap::PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double> >&, const ZLineParams&,
                                               const ZVector2DT<int>&) {}
void ZDrawerToZBitmap::PaintHorizontalGraph(ZPolygonT<ZVector2DT<double> >&, int, ZGraphColors&, ZColorOp::Enum,
                                            const ZVector2DT<int>&) {}
void ZDrawerToZBitmap::PaintHorizontalIntervalGraph(ZPolygonT<ZVector2DT<double> >&,
                                                    ZPolygonT<ZVector2DT<double> >&, ZColor, ZColorOp::Enum,
                                                    const ZVector2DT<int>&) {}
void ZDrawerToZBitmap::SetPixel(const ZVector2DT<int>&, ZColor) {}
