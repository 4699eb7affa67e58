#pragma once
// ZDrawer: the one drawing interface of every paint function. The painters
// (the software drawer ZDrawerToZBitmap, the OpenGL drawer) implement its
// virtual operations; an instance of the base class itself is a sub-drawer
// that forwards every operation to its parent with the coordinates moved by
// its origin, so a control paints in its own coordinates. ZDrawerUsingStyle
// (graphics/ZDrawerUsingStyle.h) adds the style queries of one control.
//
// Integer rectangles are inclusive; a rectangle with right < left or
// bottom < top is empty and draws nothing. Blits take an opacity byte (255 =
// the source unchanged), shapes, lines and text a ZColor; every drawing
// operation names its blend operator. A drawer chain is used by the one
// thread that paints; nothing locks. A sub-drawer owns neither its parent nor
// anything else and lives for one paint call; forwarding allocates nothing.
// Painters catch every exception of a drawing operation (a ZException is
// dropped, any other reported to ZFATALEXCEPTION); the composite helpers
// pass FillBlt's ZException on.
#include <algorithm>

#include "core/ZKeywordResolver.h"
#include "core/ZSet.h"
#include "core/ZString.h"
#include "graphics/ZColor.h"
#include "graphics/ZColorOp.h"
#include "graphics/ZOrientation.h"
#include "graphics/ZPolygon.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"
#include "gui/ZControlState.h"
#include "gui/ZStdIcon.h"
#include "gui/style/ZStyle.h"

class ZAlphaMask;
class ZBitmap;
class ZFont;
class ZGraphColors;

// Colour, width and operator of a line. The software drawer's lines are one
// pixel wide whatever the width.
struct ZLineParams {
  ZColor Color;
  int Width = 1;
  ZColorOp::Enum Op = ZColorOp::AlphaBlend;
};

// How FillBlt covers a rectangle with a bitmap. As bits: 1 repeats
// horizontally, 2 vertically, 4 draws nothing.
struct ZBitmapFill {
  enum Enum : int32 { Stretch = 0, HPattern = 1, VPattern = 2, Pattern = 3, Disabled = 4 };
  static constexpr int Count = 5;
  static constexpr const char* Names[Count] = {"Stretch", "HPattern", "VPattern", "Pattern", "Disabled"};
};

struct ZGradientType {
  enum Enum : int32 {
    Vertical = 0,
    VerticalInverted,
    VerticalDouble,
    VerticalDoubleInverted,
    Horizontal,
    HorizontalInverted,
    HorizontalDouble,
    HorizontalDoubleInverted,
  };
  static constexpr int Count = 8;
  static constexpr const char* Names[Count] = {"Vertical",   "Vertical inverted",   "Vertical double",
                                               "Vertical double inverted", "Horizontal", "Horizontal inverted",
                                               "Horizontal double", "Horizontal double inverted"};
};

struct ZCornerType {
  enum Enum : int32 {
    Normal = 0,
    Round,
    RoundExterior,
    RoundLeftLine,
    RoundRightLine,
    RoundLeftRightLine,
    RoundTopLine,
    RoundBottomLine,
    RoundTopBottomLine,
    Triangle,
    TriangleExterior,
  };
  static constexpr int Count = 11;
  static constexpr const char* Names[Count] = {"Normal",           "Round",           "Round exterior",
                                               "Round left line",  "Round right line", "Round left & right line",
                                               "Round top line",   "Round bottom line", "Round top & bottom line",
                                               "Triangle",         "Triangle exterior"};
  static constexpr Enum Fallback = Round;
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZCornerType>(text); }
};

// A filled rectangle with a border: alpha 0 in a colour leaves that part out;
// a second fill colour unlike the first makes the fill a gradient.
struct ZRectangleDrawParams {
  ZRectT<int> Rect;
  ZColorOp::Enum BorderOp = ZColorOp::AlphaBlend;
  ZColorOp::Enum FillOp = ZColorOp::AlphaBlend;
  int BorderWidth = 1;
  int Radius = 0;
  ZColor BorderColor;
  ZColor FillColor;
  ZColor FillColor2;
  ZGradientType::Enum GradientType = ZGradientType::Vertical;
  ZCornerType::Enum CornerType = ZCornerType::Normal;
};

class ZDrawer {
public:
  ZDrawer() = default;
  // A sub-drawer of parent: coordinates moved by origin; a width or height of
  // 0 means the parent's less the origin.
  ZDrawer(ZDrawer* parent, ZVector2DT<int> origin, int width = 0, int height = 0, uint8 textShadowAlpha = 0)
      : Parent(parent), Origin(origin), Width(width), Height(height), TextShadowAlpha(textShadowAlpha) {}
  ZDrawer(const ZDrawer&) = delete;
  ZDrawer& operator=(const ZDrawer&) = delete;
  virtual ~ZDrawer() = default;

  // --- Size and style queries (a sub-drawer asks its parent; without a
  // parent the queries answer null, 0 or the value unchanged).
  virtual int GetWidth();
  virtual int GetHeight();
  virtual ZAlphaMask* GetIcon(ZStdIcon::Enum icon);
  virtual ZBitmap* GetBitmap(ZStdBitmap::Enum bitmap);
  // -1 asks for the control's own standard font.
  virtual ZFont* GetFont(ZStdFont::Enum font);
  virtual ZColor GetColor(ZStdColor::Enum colour);
  virtual ZColor AdjustColor(ZColor colour);
  virtual int GetMetrics(ZStyleMetrics::Enum metric);
  virtual int ConvertStandardX(int v);
  virtual int ConvertStandardY(int v);
  virtual ZControlState::Set GetControlState() const;
  virtual void SetControlState(ZControlState::Set state);

  // --- Clip rectangle, in this drawer's coordinates. SetClipRect replaces it
  // (no intersection with the old one); ZClipRect narrows it for a scope.
  virtual ZRectT<int> GetClipRect() const;
  virtual void SetClipRect(const ZRectT<int>& rect);

  // --- Blits (source-pixel form of the operators).
  // dest filled by repeating src of the bitmap.
  virtual void PatBltFromRect(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op);
  // 1:1 from sourcePos onto dest's top-left corner.
  virtual void BitBlt(ZRectT<int> dest, ZBitmap& bitmap, ZVector2DT<int> sourcePos, uint8 alpha,
                      ZColorOp::Enum op);
  // The colour through the mask's coverage (coverage form).
  virtual void AlphaMask(ZRectT<int> dest, ZAlphaMask& mask, ZVector2DT<int> maskPos, ZColor colour,
                         ZColorOp::Enum op);
  virtual void StretchBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op);
  virtual void StretchBltF(ZRectT<double> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op);
  // BitBlt and AlphaMask of this same drawer, for pictures at their own size.
  virtual void BitBltImage(ZRectT<int> dest, ZBitmap& bitmap, ZVector2DT<int> sourcePos, uint8 alpha,
                           ZColorOp::Enum op);
  virtual void BitBltImage(ZRectT<int> dest, ZAlphaMask& mask, ZVector2DT<int> maskPos, ZColor colour,
                           ZColorOp::Enum op);
  virtual void StretchBltH(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op);
  virtual void StretchBltV(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op);
  virtual void RotatedBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, float angle, uint8 alpha,
                          ZColorOp::Enum op);
  virtual void StretchBltArc(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, double angle1, double angle2,
                             uint8 alpha, ZColorOp::Enum op);
  // Text laid out in rect; paint code calls AlignedTextOut instead. A
  // sub-drawer forwards it unmoved.
  virtual void AlignedTextOutCore(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags,
                                  ZColor colour, ZColorOp::Enum op);

  // --- Lines and shapes (coverage form). LineTo and LineToF continue a run
  // of lines that LineFinish ends; the first point of a run only places it.
  virtual void LineTo(const ZVector2DT<int>& point, const ZLineParams& params);
  virtual void Line(const ZVector2DT<int>& from, const ZVector2DT<int>& to, const ZLineParams& params);
  virtual void LineToF(const ZVector2DT<double>& point, const ZLineParams& params);
  virtual void LineF(const ZVector2DT<double>& from, const ZVector2DT<double>& to, const ZLineParams& params);
  virtual void LineFinish();
  virtual void Rectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op);
  virtual void FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op);
  // Orientation 1 changes the colour along x, any other value along y.
  virtual void FillRectangleGradient(ZRectT<int> rect, ZColor first, ZColor second,
                                     ZOrientation::Enum orientation, ZColorOp::Enum op);
  virtual void RoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum op);
  virtual void FillRoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum op);
  virtual void Circle(ZVector2DT<int> centre, int radius, ZColor colour, ZColorOp::Enum op);
  virtual void FillCircle(ZVector2DT<int> centre, int radius, ZColor colour, ZColorOp::Enum op);
  virtual void FillTriangle(ZVector2DT<int> a, ZVector2DT<int> b, ZVector2DT<int> c, ZColor colour,
                            ZColorOp::Enum op);
  // Polygons are left as they are; offset is added to every point.
  virtual void PolyLine(ZPolygonT<ZVector2DT<int> >& polygon, const ZLineParams& params,
                        const ZVector2DT<int>& offset);
  virtual void PolyLineF(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                         const ZVector2DT<int>& offset);
  virtual void FillPolygon(ZPolygonT<ZVector2DT<int> >& polygon, ZColor colour, ZColorOp::Enum op,
                           const ZVector2DT<int>& offset);
  virtual void FillPolygonF(ZPolygonT<ZVector2DT<double> >& polygon, ZColor colour, ZColorOp::Enum op,
                            const ZVector2DT<int>& offset);
  virtual void PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                                       const ZVector2DT<int>& offset);
  virtual void PaintHorizontalGraph(ZPolygonT<ZVector2DT<double> >& polygon, int baseY, ZGraphColors& colours,
                                    ZColorOp::Enum op, const ZVector2DT<int>& offset);
  virtual void PaintHorizontalIntervalGraph(ZPolygonT<ZVector2DT<double> >& upper,
                                            ZPolygonT<ZVector2DT<double> >& lower, ZColor colour,
                                            ZColorOp::Enum op, const ZVector2DT<int>& offset);
  virtual void SetPixel(const ZVector2DT<int>& point, ZColor colour);

  // --- Text and placement
  // Draws text through AlignedTextOutCore with the origins of the whole
  // chain added, and first its shadow (inverted colour moved by (1, 1)) when
  // the font's line height is at least 11 and ((alpha + 1) * text shadow
  // alpha) >> 8 is not 0. Nothing for colour alpha 0 or a font without a
  // processor. Never throws.
  void AlignedTextOut(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                      ZColorOp::Enum op);
  // Fits a picture (its source rectangle, or size when size.x >= 0) into
  // dest, shrinking only and keeping its aspect. Layout bits: 1 left, 2
  // right, 4 full width, 8 top, 0x10 bottom, 0x20 full height; none centres.
  // A picture at its own size is blitted, any other stretched. Image is
  // ZBitmap (Value: the opacity byte) or ZAlphaMask (Value: the colour).
  template <class Image, class Value>
  void AlignedBlt(const ZRectT<int>& dest, Image& image, const ZRectT<int>& src, ZSet<unsigned char> layout,
                  Value value, ZColorOp::Enum op, ZVector2DT<int> size);

  // --- Composite helpers: they only call this drawer's virtual operations.
  // The whole bitmap stretched into size, centred on centre.
  void StretchBltCenter(ZVector2DT<int> centre, ZBitmap& bitmap, ZVector2DT<int> size, uint8 alpha,
                        ZColorOp::Enum op);
  // The bitmap at rect's width; its last rows (rows > 0) or the colour fill
  // the rest of the height.
  void StretchBltBottomStretch(ZRectT<int> rect, ZBitmap& bitmap, int rows, ZColor colour, uint8 alpha,
                               ZColorOp::Enum op);
  // src covered into dest by the ZBitmapFill value fill. Throws "Invalid
  // bitmap layout flags specified for processing." for a value of 4 or more
  // without the bit 4.
  void FillBlt(const ZRectT<int>& dest, ZBitmap& bitmap, const ZRectT<int>& src, ZSet<char> fill, uint8 alpha,
               ZColorOp::Enum op);
  // The nine-slice blit: corners of corner pixels unscaled (or uniformly
  // scaled), edges and centre filled by their fills. Returns the corner
  // scale used.
  double StretchBltWithCorners(const ZRectT<int>& dest, ZBitmap& bitmap, const ZRectT<int>& src,
                               ZVector2DT<int> corner, ZSet<char> centreFill, ZSet<char> edgeFillTB,
                               ZSet<char> edgeFillLR, uint8 alpha, ZColorOp::Enum op, double scale);
  // The same for a bitmap holding a picture designed at size design.
  double StretchBltWithCornersSubSampled(const ZRectT<int>& dest, ZBitmap& bitmap, const ZVector2DT<int>& design,
                                         ZVector2DT<int> corner, uint8 alpha, ZColorOp::Enum op, double scale);
  // Gradients as one-pixel strips through FillRectangle, only those inside
  // the clip rectangle.
  void FillRectangleGradientDefault(ZRectT<int> rect, ZColor first, ZColor second, ZOrientation::Enum orientation,
                                    ZColorOp::Enum op);
  // The strips of that gradient (rect sorted, not empty) inside clip, each
  // with its colour, to fill(strip, colour): drawers filling them without
  // the virtual call share the colours.
  template <class Fill>
  static void ForEachGradientStrip(ZRectT<int> rect, ZRectT<int> clip, ZColor first, ZColor second,
                                   ZOrientation::Enum orientation, Fill&& fill) {
    if (orientation == ZOrientation::Horizontal) {
      const int last = std::min(rect.right, clip.right);
      for (int i = std::max(rect.left, clip.left); i <= last; ++i)
        fill(ZRectT<int>(i, rect.top, i, rect.bottom), GradientColor(first, second, i - rect.left, rect.right - rect.left));
    } else {
      const int last = std::min(rect.bottom, clip.bottom);
      for (int i = std::max(rect.top, clip.top); i <= last; ++i)
        fill(ZRectT<int>(rect.left, i, rect.right, i), GradientColor(first, second, i - rect.top, rect.bottom - rect.top));
    }
  }
  // The colour offset strips into a gradient spanning n + 1 strips.
  static ZColor GradientColor(ZColor first, ZColor second, int64 offset, int n);
  void FillRectangleGradientFull(ZRectT<int> rect, ZColor first, ZColor second, ZGradientType::Enum type,
                                 ZColorOp::Enum op);
  void FillRectangleGradientDouble(ZRectT<int> rect, ZColor first, ZColor second, ZOrientation::Enum orientation,
                                   ZColorOp::Enum op);
  void PaintRectangleBordersLR(const ZRectangleDrawParams& params, int inset, char left, char right);
  void PaintRectangleBordersUD(const ZRectangleDrawParams& params, int inset, char top, char bottom);
  void PaintRectangle(const ZRectangleDrawParams& params);
  // A translucent fill and an opaque outline in the style's colour.
  void DrawSelection(ZRectT<int> rect, ZStdColor::Enum colour);

  ZDrawer* Parent = nullptr;
  ZVector2DT<int> Origin;
  int Width = 0;
  int Height = 0;
  uint8 TextShadowAlpha = 0;

private:
  // Held to the int range: a control may be as large as the range.
  ZRectT<int> Moved(const ZRectT<int>& r) const {
    return ZRectT<int>(ZClampToInt(int64(r.left) + Origin.x), ZClampToInt(int64(r.top) + Origin.y),
                       ZClampToInt(int64(r.right) + Origin.x), ZClampToInt(int64(r.bottom) + Origin.y));
  }
};

// Narrows a drawer's clip rectangle for a scope and restores it. An empty
// result is never made current: the guard reports Empty instead, and paint
// code skips drawing.
class ZClipRect {
public:
  // rect, or rect within the current clip when intersect is set.
  ZClipRect(ZDrawer& drawer, const ZRectT<int>& rect, char intersect);
  ~ZClipRect();
  ZClipRect(const ZClipRect&) = delete;
  ZClipRect& operator=(const ZClipRect&) = delete;
  // Again, intersecting with the rectangle saved at construction.
  void Set(const ZRectT<int>& rect, char intersect);

  ZDrawer& Drawer;
  ZRectT<int> Saved = ZRectT<int>::Empty();
  bool Empty = false;
  bool Restore = false;
};
