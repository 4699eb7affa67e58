#pragma once
// ZDrawerToZBitmap: the software painter. Every drawing operation of ZDrawer
// is carried out on the pixels of a target bitmap with the blend operator's
// integer rule (graphics/ZColorOp.h), clipped to the target's clip rectangle
// (the drawer's own clip rectangle is the bitmap's). Coordinates are the
// bitmap's pixels. The operations are defined in the raster library
// (graphics/raster). Scaled blits take integer source rectangles whose
// edges are pixel centres (StretchBlt samples bilinearly); the graph fills
// borrow the caller's curve and give it back with its points unchanged.
//
// The target is borrowed, never freed; without one (a drawer made only for
// style queries and measuring) every drawing operation draws nothing. Each
// operation catches every exception: a ZException ends it silently, any
// other is reported to ZFATALEXCEPTION as "SYSTEM EXCEPTION! <operation>".
// One painting thread at a time; nothing locks; the pixel loops allocate
// nothing. Only the unblended copy and fill paths mark the target changed.
#include <vector>

#include "graphics/ZDrawer.h"

class ZDrawerToZBitmap : public ZDrawer {
public:
  ZDrawerToZBitmap() = default;
  explicit ZDrawerToZBitmap(ZBitmap* target) : Target(target) {}
  ~ZDrawerToZBitmap() override;

  int GetWidth() override;
  int GetHeight() override;
  ZRectT<int> GetClipRect() const override;
  void SetClipRect(const ZRectT<int>& rect) override;
  void PatBltFromRect(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) override;
  // Copy copies the source's four bytes unchanged, whatever the alpha.
  void BitBlt(ZRectT<int> dest, ZBitmap& bitmap, ZVector2DT<int> sourcePos, uint8 alpha,
              ZColorOp::Enum op) override;
  void AlphaMask(ZRectT<int> dest, ZAlphaMask& mask, ZVector2DT<int> maskPos, ZColor colour,
                 ZColorOp::Enum op) override;
  void StretchBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) override;
  // Rounds dest to the nearest integers (halves to even) and calls
  // StretchBlt.
  void StretchBltF(ZRectT<double> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) override;
  void StretchBltH(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) override;
  void StretchBltV(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) override;
  void RotatedBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, float angle, uint8 alpha,
                  ZColorOp::Enum op) override;
  void StretchBltArc(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, double angle1, double angle2, uint8 alpha,
                     ZColorOp::Enum op) override;
  void AlignedTextOutCore(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum op) override;
  // The pens of LineTo and LineToF live in the target bitmap; the point
  // count here. A coordinate that is not finite draws nothing.
  void LineTo(const ZVector2DT<int>& point, const ZLineParams& params) override;
  void Line(const ZVector2DT<int>& from, const ZVector2DT<int>& to, const ZLineParams& params) override;
  void LineToF(const ZVector2DT<double>& point, const ZLineParams& params) override;
  void LineF(const ZVector2DT<double>& from, const ZVector2DT<double>& to, const ZLineParams& params) override;
  void LineFinish() override;
  void Rectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) override;
  void FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) override;
  // The strips of ZDrawer's gradient, filled on the bitmap here (not
  // through a FillRectangle a subclass may override).
  void FillRectangleGradient(ZRectT<int> rect, ZColor first, ZColor second, ZOrientation::Enum orientation,
                             ZColorOp::Enum op) override;
  void RoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum op) override;
  void FillRoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum op) override;
  void Circle(ZVector2DT<int> centre, int radius, ZColor colour, ZColorOp::Enum op) override;
  void FillCircle(ZVector2DT<int> centre, int radius, ZColor colour, ZColorOp::Enum op) override;
  void FillTriangle(ZVector2DT<int> a, ZVector2DT<int> b, ZVector2DT<int> c, ZColor colour,
                    ZColorOp::Enum op) override;
  void PolyLine(ZPolygonT<ZVector2DT<int> >& polygon, const ZLineParams& params,
                const ZVector2DT<int>& offset) override;
  void PolyLineF(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                 const ZVector2DT<int>& offset) override;
  void FillPolygon(ZPolygonT<ZVector2DT<int> >& polygon, ZColor colour, ZColorOp::Enum op,
                   const ZVector2DT<int>& offset) override;
  void FillPolygonF(ZPolygonT<ZVector2DT<double> >& polygon, ZColor colour, ZColorOp::Enum op,
                    const ZVector2DT<int>& offset) override;
  void PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                               const ZVector2DT<int>& offset) override;
  void PaintHorizontalGraph(ZPolygonT<ZVector2DT<double> >& polygon, int baseY, ZGraphColors& colours,
                            ZColorOp::Enum op, const ZVector2DT<int>& offset) override;
  void PaintHorizontalIntervalGraph(ZPolygonT<ZVector2DT<double> >& upper, ZPolygonT<ZVector2DT<double> >& lower,
                                    ZColor colour, ZColorOp::Enum op, const ZVector2DT<int>& offset) override;
  void SetPixel(const ZVector2DT<int>& point, ZColor colour) override;

  ZBitmap* Target = nullptr;
  int32 LinePointCount = 0;

private:
  // The rows of a graph curve of one point per column, kept between
  // paints.
  std::vector<int32> GraphRows;
  // FillRectangle's body for a sorted rectangle; gradients fill their
  // strips through it, not through the virtual FillRectangle.
  void FillSorted(ZRectT<int> r, ZColor colour, ZColorOp::Enum op);
};
