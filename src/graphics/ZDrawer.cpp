#include "graphics/ZDrawer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>

#include "core/ZException.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZFont.h"

namespace {

ZVector2DT<double> DrawerOriginF(const ZVector2DT<int>& origin) { return ZVector2DT<double>(origin.x, origin.y); }

ZRectT<int> DrawerRect(int l, int t, int r, int b) { return ZRectT<int>(l, t, r, b); }

}  // namespace

// --- Forwarding -------------------------------------------------------------------------

int ZDrawer::GetWidth() { return Width != 0 || !Parent ? Width : Parent->GetWidth() - Origin.x; }
int ZDrawer::GetHeight() { return Height != 0 || !Parent ? Height : Parent->GetHeight() - Origin.y; }
ZAlphaMask* ZDrawer::GetIcon(ZStdIcon::Enum icon) { return Parent ? Parent->GetIcon(icon) : nullptr; }
ZBitmap* ZDrawer::GetBitmap(ZStdBitmap::Enum bitmap) { return Parent ? Parent->GetBitmap(bitmap) : nullptr; }
ZFont* ZDrawer::GetFont(ZStdFont::Enum font) { return Parent ? Parent->GetFont(font) : nullptr; }
ZColor ZDrawer::GetColor(ZStdColor::Enum colour) { return Parent ? Parent->GetColor(colour) : ZColor(); }
ZColor ZDrawer::AdjustColor(ZColor colour) { return Parent ? Parent->AdjustColor(colour) : colour; }
int ZDrawer::GetMetrics(ZStyleMetrics::Enum metric) { return Parent ? Parent->GetMetrics(metric) : 0; }
int ZDrawer::ConvertStandardX(int v) { return Parent ? Parent->ConvertStandardX(v) : v; }
int ZDrawer::ConvertStandardY(int v) { return Parent ? Parent->ConvertStandardY(v) : v; }
ZControlState::Set ZDrawer::GetControlState() const {
  return Parent ? Parent->GetControlState() : ZControlState::Set();
}
void ZDrawer::SetControlState(ZControlState::Set state) {
  if (Parent) Parent->SetControlState(state);
}

ZRectT<int> ZDrawer::GetClipRect() const {
  if (!Parent) return ZRectT<int>::Empty();
  const ZRectT<int> r = Parent->GetClipRect();
  return ZRectT<int>(r.left - Origin.x, r.top - Origin.y, r.right - Origin.x, r.bottom - Origin.y);
}
void ZDrawer::SetClipRect(const ZRectT<int>& rect) {
  if (Parent) Parent->SetClipRect(Moved(rect));
}

void ZDrawer::PatBltFromRect(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) {
  if (Parent) Parent->PatBltFromRect(Moved(dest), bitmap, src, alpha, op);
}
void ZDrawer::BitBlt(ZRectT<int> dest, ZBitmap& bitmap, ZVector2DT<int> sourcePos, uint8 alpha,
                     ZColorOp::Enum op) {
  if (Parent) Parent->BitBlt(Moved(dest), bitmap, sourcePos, alpha, op);
}
void ZDrawer::AlphaMask(ZRectT<int> dest, ZAlphaMask& mask, ZVector2DT<int> maskPos, ZColor colour,
                        ZColorOp::Enum op) {
  if (Parent) Parent->AlphaMask(Moved(dest), mask, maskPos, colour, op);
}
void ZDrawer::StretchBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) {
  if (Parent) Parent->StretchBlt(Moved(dest), bitmap, src, alpha, op);
}
void ZDrawer::StretchBltF(ZRectT<double> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) {
  if (!Parent) return;
  const ZVector2DT<double> o = DrawerOriginF(Origin);
  Parent->StretchBltF(ZRectT<double>(dest.left + o.x, dest.top + o.y, dest.right + o.x, dest.bottom + o.y), bitmap,
                      src, alpha, op);
}
void ZDrawer::BitBltImage(ZRectT<int> dest, ZBitmap& bitmap, ZVector2DT<int> sourcePos, uint8 alpha,
                          ZColorOp::Enum op) {
  BitBlt(dest, bitmap, sourcePos, alpha, op);
}
void ZDrawer::BitBltImage(ZRectT<int> dest, ZAlphaMask& mask, ZVector2DT<int> maskPos, ZColor colour,
                          ZColorOp::Enum op) {
  AlphaMask(dest, mask, maskPos, colour, op);
}
void ZDrawer::StretchBltH(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) {
  if (Parent) Parent->StretchBltH(Moved(dest), bitmap, src, alpha, op);
}
void ZDrawer::StretchBltV(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) {
  if (Parent) Parent->StretchBltV(Moved(dest), bitmap, src, alpha, op);
}
void ZDrawer::RotatedBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, float angle, uint8 alpha,
                         ZColorOp::Enum op) {
  if (Parent) Parent->RotatedBlt(Moved(dest), bitmap, src, angle, alpha, op);
}
void ZDrawer::StretchBltArc(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, double angle1, double angle2,
                            uint8 alpha, ZColorOp::Enum op) {
  if (Parent) Parent->StretchBltArc(Moved(dest), bitmap, src, angle1, angle2, alpha, op);
}
void ZDrawer::AlignedTextOutCore(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags,
                                 ZColor colour, ZColorOp::Enum op) {
  if (Parent) Parent->AlignedTextOutCore(font, rect, text, flags, colour, op);
}
void ZDrawer::LineTo(const ZVector2DT<int>& point, const ZLineParams& params) {
  if (Parent) Parent->LineTo(point + Origin, params);
}
void ZDrawer::Line(const ZVector2DT<int>& from, const ZVector2DT<int>& to, const ZLineParams& params) {
  if (Parent) Parent->Line(from + Origin, to + Origin, params);
}
void ZDrawer::LineToF(const ZVector2DT<double>& point, const ZLineParams& params) {
  if (Parent) Parent->LineToF(point + DrawerOriginF(Origin), params);
}
void ZDrawer::LineF(const ZVector2DT<double>& from, const ZVector2DT<double>& to, const ZLineParams& params) {
  if (Parent) Parent->LineF(from + DrawerOriginF(Origin), to + DrawerOriginF(Origin), params);
}
void ZDrawer::LineFinish() {
  if (Parent) Parent->LineFinish();
}
void ZDrawer::Rectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) {
  if (Parent) Parent->Rectangle(Moved(rect), colour, op);
}
void ZDrawer::FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) {
  if (Parent) Parent->FillRectangle(Moved(rect), colour, op);
}
void ZDrawer::FillRectangleGradient(ZRectT<int> rect, ZColor first, ZColor second, ZOrientation::Enum orientation,
                                    ZColorOp::Enum op) {
  if (Parent) Parent->FillRectangleGradient(Moved(rect), first, second, orientation, op);
}
void ZDrawer::RoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum op) {
  if (Parent) Parent->RoundRectangle(Moved(rect), radius, colour, op);
}
void ZDrawer::FillRoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum op) {
  if (Parent) Parent->FillRoundRectangle(Moved(rect), radius, colour, op);
}
void ZDrawer::Circle(ZVector2DT<int> centre, int radius, ZColor colour, ZColorOp::Enum op) {
  if (Parent) Parent->Circle(centre + Origin, radius, colour, op);
}
void ZDrawer::FillCircle(ZVector2DT<int> centre, int radius, ZColor colour, ZColorOp::Enum op) {
  if (Parent) Parent->FillCircle(centre + Origin, radius, colour, op);
}
void ZDrawer::FillTriangle(ZVector2DT<int> a, ZVector2DT<int> b, ZVector2DT<int> c, ZColor colour,
                           ZColorOp::Enum op) {
  if (Parent) Parent->FillTriangle(a + Origin, b + Origin, c + Origin, colour, op);
}
void ZDrawer::PolyLine(ZPolygonT<ZVector2DT<int> >& polygon, const ZLineParams& params,
                       const ZVector2DT<int>& offset) {
  if (Parent) Parent->PolyLine(polygon, params, offset + Origin);
}
void ZDrawer::PolyLineF(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                        const ZVector2DT<int>& offset) {
  if (Parent) Parent->PolyLineF(polygon, params, offset + Origin);
}
void ZDrawer::FillPolygon(ZPolygonT<ZVector2DT<int> >& polygon, ZColor colour, ZColorOp::Enum op,
                          const ZVector2DT<int>& offset) {
  if (Parent) Parent->FillPolygon(polygon, colour, op, offset + Origin);
}
void ZDrawer::FillPolygonF(ZPolygonT<ZVector2DT<double> >& polygon, ZColor colour, ZColorOp::Enum op,
                           const ZVector2DT<int>& offset) {
  if (Parent) Parent->FillPolygonF(polygon, colour, op, offset + Origin);
}
void ZDrawer::PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                                      const ZVector2DT<int>& offset) {
  if (Parent) Parent->PaintHorizontalPolyLine(polygon, params, offset + Origin);
}
void ZDrawer::PaintHorizontalGraph(ZPolygonT<ZVector2DT<double> >& polygon, int baseY, ZGraphColors& colours,
                                   ZColorOp::Enum op, const ZVector2DT<int>& offset) {
  if (Parent) Parent->PaintHorizontalGraph(polygon, baseY, colours, op, offset + Origin);
}
void ZDrawer::PaintHorizontalIntervalGraph(ZPolygonT<ZVector2DT<double> >& upper,
                                           ZPolygonT<ZVector2DT<double> >& lower, ZColor colour, ZColorOp::Enum op,
                                           const ZVector2DT<int>& offset) {
  if (Parent) Parent->PaintHorizontalIntervalGraph(upper, lower, colour, op, offset + Origin);
}
void ZDrawer::SetPixel(const ZVector2DT<int>& point, ZColor colour) {
  if (Parent) Parent->SetPixel(point + Origin, colour);
}

// --- Text and placement ------------------------------------------------------------------

void ZDrawer::AlignedTextOut(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags,
                             ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawer::AlignedTextOut", [&] {
    if (colour.A == 0 || !font.Processor) return;
    // Every origin of the chain, so text through nested sub-drawers lands
    // where the other operations land (the forwarding core adds none).
    for (const ZDrawer* d = this; d; d = d->Parent) rect = d->Moved(rect);
    const int shadow = ((colour.A + 1) * TextShadowAlpha) >> 8;
    if (font.Processor->LineHeight >= 11 && shadow != 0) {
      const ZColor dark(uint8(255 - colour.R), uint8(255 - colour.G), uint8(255 - colour.B), uint8(shadow));
      AlignedTextOutCore(font, DrawerRect(rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1), text,
                         flags, dark, op);
    }
    AlignedTextOutCore(font, rect, text, flags, colour, op);
  });
}

template <class Image, class Value>
void ZDrawer::AlignedBlt(const ZRectT<int>& dest, Image& image, const ZRectT<int>& src, ZSet<unsigned char> layout,
                         Value value, ZColorOp::Enum op, ZVector2DT<int> size) {
  int sw = size.x < 0 ? src.right - src.left : size.x - 1;
  int sh = size.x < 0 ? src.bottom - src.top : size.y - 1;
  if (sw < 1 || sh < 1) return;
  const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  if (dw < 1 || dh < 1) return;
  // Shrink only, keeping the aspect (products in 64 bits).
  if (sw > dw || sh > dh) {
    if (int64(dh) * sw < int64(dw) * sh) {
      sw = int(int64(dh) * sw / sh);
      sh = dh;
    } else {
      sh = int(int64(dw) * sh / sw);
      sw = dw;
    }
  }
  const unsigned char bits = layout.GetBits();
  int x, y;
  if (bits & 4) {
    sw = dw, x = dest.left;
  } else if (bits & 1) {
    x = dest.left;
  } else if (bits & 2) {
    x = dest.right - sw;
  } else {
    x = dest.left + (dw - sw + 1) / 2;
  }
  if (bits & 0x20) {
    sh = dh, y = dest.top;
  } else if (bits & 8) {
    y = dest.top;
  } else if (bits & 0x10) {
    y = dest.bottom - sh;
  } else {
    y = dest.top + (dh - sh + 1) / 2;
  }
  const ZRectT<int> target(x, y, x + sw, y + sh);
  const bool exact = sw == src.right - src.left && sh == src.bottom - src.top;
  if constexpr (std::is_same_v<Image, ZAlphaMask>) {
    if (exact) {
      BitBltImage(target, image, ZVector2DT<int>(src.left, src.top), value, op);
    } else if (ZBitmap* coloured = image.GetBitmap(value)) {
      StretchBlt(target, *coloured, src, 255, op);
    }
  } else {
    if (exact)
      BitBltImage(target, image, ZVector2DT<int>(src.left, src.top), value, op);
    else
      StretchBlt(target, image, src, value, op);
  }
}

template void ZDrawer::AlignedBlt<ZBitmap, unsigned char>(const ZRectT<int>&, ZBitmap&, const ZRectT<int>&,
                                                         ZSet<unsigned char>, unsigned char, ZColorOp::Enum,
                                                         ZVector2DT<int>);
template void ZDrawer::AlignedBlt<ZAlphaMask, ZColor>(const ZRectT<int>&, ZAlphaMask&, const ZRectT<int>&,
                                                     ZSet<unsigned char>, ZColor, ZColorOp::Enum, ZVector2DT<int>);

// --- Composite helpers ---------------------------------------------------------------------

void ZDrawer::StretchBltCenter(ZVector2DT<int> centre, ZBitmap& bitmap, ZVector2DT<int> size, uint8 alpha,
                               ZColorOp::Enum op) {
  const int left = centre.x - size.x / 2, top = centre.y - size.y / 2;
  StretchBlt(DrawerRect(left, top, left + size.x - 1, top + size.y - 1), bitmap,
             DrawerRect(0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1), alpha, op);
}

void ZDrawer::StretchBltBottomStretch(ZRectT<int> rect, ZBitmap& bitmap, int rows, ZColor colour, uint8 alpha,
                                      ZColorOp::Enum op) {
  const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
  // An empty bitmap has no height at any width.
  if (w < 1 || h < 1) return;
  const int scaled = int(int64(h) * (int64(rect.right) - rect.left + 1) / w);
  int y1 = rect.top + scaled - 1, sb = h - 1;
  if (rows > 0) {
    y1 -= int(int64(scaled) * rows / h);
    sb -= rows;
  }
  StretchBlt(DrawerRect(rect.left, rect.top, rect.right, y1), bitmap, DrawerRect(0, 0, w - 1, sb), alpha, op);
  if (rect.right < rect.left || y1 >= rect.bottom) return;
  const ZRectT<int> rest(rect.left, y1 + 1, rect.right, rect.bottom);
  if (rows > 0) {
    StretchBlt(rest, bitmap, DrawerRect(0, sb + 1, w - 1, h - 1), alpha, op);
  } else if (colour.A != 0) {
    colour.A = uint8(((colour.A + 1) * alpha) >> 8);
    FillRectangle(rest, colour, op);
  }
}

void ZDrawer::FillBlt(const ZRectT<int>& dest, ZBitmap& bitmap, const ZRectT<int>& src, ZSet<char> fill, uint8 alpha,
                      ZColorOp::Enum op) {
  if (bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1 || (fill.GetBits() & 4)) return;
  switch (uint8(fill.GetBits())) {
    case ZBitmapFill::Stretch: StretchBlt(dest, bitmap, src, alpha, op); break;
    case ZBitmapFill::HPattern: StretchBltV(dest, bitmap, src, alpha, op); break;
    case ZBitmapFill::VPattern: StretchBltH(dest, bitmap, src, alpha, op); break;
    case ZBitmapFill::Pattern: PatBltFromRect(dest, bitmap, src, alpha, op); break;
    default: throw ZException("", "Invalid bitmap layout flags specified for processing.", 0);
  }
}

double ZDrawer::StretchBltWithCorners(const ZRectT<int>& dest, ZBitmap& bitmap, const ZRectT<int>& src,
                                      ZVector2DT<int> corner, ZSet<char> centreFill, ZSet<char> edgeFillTB,
                                      ZSet<char> edgeFillLR, uint8 alpha, ZColorOp::Enum op, double scale) {
  const int W = bitmap.GetWidth(), H = bitmap.GetHeight();
  if (W < 1 || H < 1) return 1.0;
  const int l = dest.left, t = dest.top, r = dest.right, b = dest.bottom;
  const int sl = src.left, st = src.top, sr = src.right, sb = src.bottom;
  // Extents in 64 bits: a rectangle may span the whole int range.
  const int64 dw = int64(r) - l, dh = int64(b) - t;
  const bool unscaled = std::fabs(scale - 1) < 1e-10;
  if (dw == int64(sr) - sl && dh == int64(sb) - st && ((corner.x == 0 && corner.y == 0) || unscaled)) {
    BitBlt(dest, bitmap, ZVector2DT<int>(sl, st), alpha, op);
    return 1.0;
  }
  // A negative corner is no corner (a definition may give any int).
  const int cw = std::max(0, std::min(corner.x, (W - 1) / 2)), ch = std::max(0, std::min(corner.y, (H - 1) / 2));
  if (cw <= 0 && ch <= 0) {
    FillBlt(dest, bitmap, src, centreFill, alpha, op);
    return 1.0;
  }
  int dx, dy;
  double result;
  const bool copy = dw + 1 >= 2 * int64(cw) && dh + 1 >= 2 * int64(ch) && unscaled;
  if (copy) {
    dx = cw, dy = ch;
    result = scale;
  } else {
    double s = scale;
    if (cw > 0) s = std::min(s, double(dw) / (2.0 * cw));
    if (ch > 0) s = std::min(s, double(dh) / (2.0 * ch));
    // A negative (or NaN) factor from a definition draws no corners.
    if (!(s > 0)) s = 0;
    dx = int(std::trunc(cw * s));
    dy = int(std::trunc(ch * s));
    result = s;
  }
  if (dy > 0) {
    FillBlt(DrawerRect(l + dx, t, r - dx, t + dy - 1), bitmap, DrawerRect(sl + cw, st, sr - cw, st + ch - 1),
            edgeFillTB, alpha, op);
    FillBlt(DrawerRect(l + dx, b - dy + 1, r - dx, b), bitmap, DrawerRect(sl + cw, sb - ch + 1, sr - cw, sb),
            edgeFillTB, alpha, op);
  }
  if (dy > 0 && dx > 0) {
    const ZRectT<int> to[4] = {DrawerRect(l, t, l + dx - 1, t + dy - 1), DrawerRect(l, b - dy + 1, l + dx - 1, b),
                               DrawerRect(r - dx + 1, t, r, t + dy - 1), DrawerRect(r - dx + 1, b - dy + 1, r, b)};
    if (copy) {
      const ZVector2DT<int> from[4] = {{sl, st}, {sl, sb - dy + 1}, {sr - dx + 1, st}, {sr - dx + 1, sb - dy + 1}};
      for (int i = 0; i < 4; ++i) BitBlt(to[i], bitmap, from[i], alpha, op);
    } else {
      const ZRectT<int> from[4] = {
          DrawerRect(sl, st, sl + cw - 1, st + ch - 1), DrawerRect(sl, sb - ch + 1, sl + cw - 1, sb),
          DrawerRect(sr - cw + 1, st, sr, st + ch - 1), DrawerRect(sr - cw + 1, sb - ch + 1, sr, sb)};
      for (int i = 0; i < 4; ++i) StretchBlt(to[i], bitmap, from[i], alpha, op);
    }
  }
  if (dx > 0) {
    FillBlt(DrawerRect(l, t + dy, l + dx - 1, b - dy), bitmap, DrawerRect(sl, st + ch, sl + cw - 1, sb - ch),
            edgeFillLR, alpha, op);
    FillBlt(DrawerRect(r - dx + 1, t + dy, r, b - dy), bitmap, DrawerRect(sr - cw + 1, st + ch, sr, sb - ch),
            edgeFillLR, alpha, op);
  }
  FillBlt(DrawerRect(l + dx, t + dy, r - dx, b - dy), bitmap, DrawerRect(sl + cw, st + ch, sr - cw, sb - ch),
          centreFill, alpha, op);
  return result;
}

double ZDrawer::StretchBltWithCornersSubSampled(const ZRectT<int>& dest, ZBitmap& bitmap,
                                                const ZVector2DT<int>& design, ZVector2DT<int> corner, uint8 alpha,
                                                ZColorOp::Enum op, double scale) {
  const int W = bitmap.GetWidth(), H = bitmap.GetHeight();
  // Design sizes come from skin documents: below 1 they count as 1.
  const int designX = std::max(1, design.x), designY = std::max(1, design.y);
  const double f = double(designX) / double(std::max(1, W));
  const ZVector2DT<int> inBitmap(int(int64(corner.x) * W / designX), int(int64(corner.y) * H / designY));
  return StretchBltWithCorners(dest, bitmap, DrawerRect(0, 0, W - 1, H - 1), inBitmap, 0, 0, 0, alpha, op,
                               scale * f) /
         f;
}

ZColor ZDrawer::GradientColor(ZColor first, ZColor second, int64 offset, int n) {
  const int t = uint8(offset * 255 / (n >= 2 ? n : 1));
  if (t == 0) return first;
  if (t == 255) return second;
  const auto channel = [t](int a, int b) { return uint8((b * t + a * (255 - t)) >> 8); };
  return ZColor(channel(first.R, second.R), channel(first.G, second.G), channel(first.B, second.B),
                channel(first.A, second.A));
}

void ZDrawer::FillRectangleGradientDefault(ZRectT<int> rect, ZColor first, ZColor second,
                                           ZOrientation::Enum orientation, ZColorOp::Enum op) {
  if (rect.IsEmpty()) return;
  ForEachGradientStrip(rect, GetClipRect(), first, second, orientation,
                       [&](ZRectT<int> strip, ZColor colour) { FillRectangle(strip, colour, op); });
}

void ZDrawer::FillRectangleGradientFull(ZRectT<int> rect, ZColor first, ZColor second, ZGradientType::Enum type,
                                        ZColorOp::Enum op) {
  const auto H = ZOrientation::Horizontal, V = ZOrientation::Vertical;
  switch (type) {
    case ZGradientType::Vertical: FillRectangleGradient(rect, first, second, V, op); break;
    case ZGradientType::VerticalInverted: FillRectangleGradient(rect, second, first, V, op); break;
    case ZGradientType::VerticalDouble: FillRectangleGradientDouble(rect, first, second, V, op); break;
    case ZGradientType::VerticalDoubleInverted: FillRectangleGradientDouble(rect, second, first, V, op); break;
    case ZGradientType::Horizontal: FillRectangleGradient(rect, first, second, H, op); break;
    case ZGradientType::HorizontalInverted: FillRectangleGradient(rect, second, first, H, op); break;
    case ZGradientType::HorizontalDouble: FillRectangleGradientDouble(rect, first, second, H, op); break;
    case ZGradientType::HorizontalDoubleInverted: FillRectangleGradientDouble(rect, second, first, H, op); break;
    default: break;
  }
}

void ZDrawer::FillRectangleGradientDouble(ZRectT<int> rect, ZColor first, ZColor second,
                                          ZOrientation::Enum orientation, ZColorOp::Enum op) {
  if (orientation == ZOrientation::Vertical) {
    const int m = (rect.top + rect.bottom) / 2;
    FillRectangleGradient(DrawerRect(rect.left, rect.top, rect.right, m), first, second, orientation, op);
    FillRectangleGradient(DrawerRect(rect.left, m + 1, rect.right, rect.bottom), second, first, orientation, op);
  } else {
    const int m = (rect.left + rect.right) / 2;
    FillRectangleGradient(DrawerRect(rect.left, rect.top, m, rect.bottom), first, second, orientation, op);
    FillRectangleGradient(DrawerRect(m + 1, rect.top, rect.right, rect.bottom), second, first, orientation, op);
  }
}

void ZDrawer::PaintRectangleBordersLR(const ZRectangleDrawParams& p, int inset, char left, char right) {
  const ZRectT<int>& r = p.Rect;
  const int w = p.BorderWidth;
  if (left) FillRectangle(DrawerRect(r.left, r.top + inset, r.left + w - 1, r.bottom - inset), p.BorderColor, p.BorderOp);
  if (right)
    FillRectangle(DrawerRect(r.right - w + 1, r.top + inset, r.right, r.bottom - inset), p.BorderColor, p.BorderOp);
}

void ZDrawer::PaintRectangleBordersUD(const ZRectangleDrawParams& p, int inset, char top, char bottom) {
  const ZRectT<int>& r = p.Rect;
  const int w = p.BorderWidth;
  if (top) FillRectangle(DrawerRect(r.left + inset, r.top, r.right - inset, r.top + w - 1), p.BorderColor, p.BorderOp);
  if (bottom)
    FillRectangle(DrawerRect(r.left + inset, r.bottom - w + 1, r.right - inset, r.bottom), p.BorderColor,
                  p.BorderOp);
}

void ZDrawer::PaintRectangle(const ZRectangleDrawParams& p) {
  const bool border = p.BorderColor.A != 0, fill = p.FillColor.A != 0;
  if (!border && !fill) return;
  const int l = p.Rect.left, t = p.Rect.top, r = p.Rect.right, b = p.Rect.bottom;
  const int w = p.BorderWidth, R = p.Radius;
  const ZCornerType::Enum corner = p.CornerType;

  if (corner == ZCornerType::Round && R > 0) {
    if (fill) FillRoundRectangle(p.Rect, R, p.FillColor, p.FillOp);
    if (border) RoundRectangle(p.Rect, R, p.BorderColor, p.BorderOp);
    return;
  }

  if (corner == ZCornerType::Triangle && R > 0 && w < R) {
    using Point = ZVector2DT<int>;
    ZPolygonT<Point> polygon;
    const ZVector2DT<int> none;
    const auto add = [&polygon](std::initializer_list<Point> points) {
      polygon.Clear();
      for (const Point& q : points) polygon.Add(q);
    };
    if (w <= 1) {
      add({{l, t + R}, {l, b - R}, {l + R, b}, {r - R, b}, {r, b - R}, {r, t + R}, {r - R, t}, {l + R, t}});
      if (fill) FillPolygon(polygon, p.FillColor, p.FillOp, none);
      if (border) {
        polygon.Add(polygon[0]);
        PolyLine(polygon, ZLineParams{p.BorderColor, 1, p.BorderOp}, none);
      }
      return;
    }
    if (fill) {
      add({{l + w, t + R}, {l + w, b - R}, {l + R, b - w}, {r - R, b - w}, {r - w + 1, b - R}, {r - w + 1, t + R},
           {r - R, t + w - 1}, {l + R, t + w - 1}});
      FillPolygon(polygon, p.FillColor, p.FillOp, none);
    }
    if (border) {
      add({{l, t + R}, {l + w, t + R}, {l + R + 1, t + w}, {l + R + 1, t}});
      FillPolygon(polygon, p.BorderColor, p.BorderOp, none);
      add({{l, b - R - 1}, {l + w, b - R - 1}, {l + R + 1, b - w}, {l + R + 1, b}});
      FillPolygon(polygon, p.BorderColor, p.BorderOp, none);
      add({{r, b - R - 1}, {r - w, b - R - 1}, {r - R, b - w}, {r - R, b}});
      FillPolygon(polygon, p.BorderColor, p.BorderOp, none);
      add({{r, t + R}, {r - w, t + R}, {r - R, t + w}, {r - R, t}});
      FillPolygon(polygon, p.BorderColor, p.BorderOp, none);
      PaintRectangleBordersLR(p, R + 1, 1, 1);
      PaintRectangleBordersUD(p, R + 1, 1, 1);
    }
    return;
  }

  if (fill) {
    const ZRectT<int> inner = border ? DrawerRect(l + w, t + w, r - w, b - w) : p.Rect;
    if (p.FillColor == p.FillColor2)
      FillRectangle(inner, p.FillColor, p.FillOp);
    else
      FillRectangleGradientFull(inner, p.FillColor, p.FillColor2, p.GradientType, p.FillOp);
  }
  if (!border) return;
  switch (corner) {
    case ZCornerType::RoundExterior:
      if (w <= 1) break;
      {
        const ZRectT<int> squares[4] = {DrawerRect(l, t, l + w - 1, t + w - 1), DrawerRect(l, b - w + 1, l + w - 1, b),
                                        DrawerRect(r - w + 1, b - w + 1, r, b), DrawerRect(r - w + 1, t, r, t + w - 1)};
        const ZVector2DT<int> centres[4] = {{l + w, t + w}, {l + w, b - w}, {r - w, b - w}, {r - w, t + w}};
        for (int i = 0; i < 4; ++i) {
          ZClipRect guard(*this, squares[i], 1);
          if (!guard.Empty) FillCircle(centres[i], w, p.BorderColor, p.BorderOp);
        }
      }
      PaintRectangleBordersLR(p, w, 1, 1);
      PaintRectangleBordersUD(p, w, 1, 1);
      return;
    case ZCornerType::TriangleExterior:
      if (w <= 1) break;
      for (int k = 0; k < w; ++k) {
        const int x1 = l + w - 1 - k, x2 = r - w + k;
        FillRectangle(DrawerRect(std::min(x1, x2), t + k, std::max(x1, x2), t + k), p.BorderColor, p.BorderOp);
        FillRectangle(DrawerRect(std::min(x1, x2), b - k, std::max(x1, x2), b - k), p.BorderColor, p.BorderOp);
      }
      PaintRectangleBordersLR(p, w, 1, 1);
      return;
    case ZCornerType::RoundLeftLine: PaintRectangleBordersLR(p, w, 1, 0); return;
    case ZCornerType::RoundRightLine: PaintRectangleBordersLR(p, w, 0, 1); return;
    case ZCornerType::RoundLeftRightLine: PaintRectangleBordersLR(p, w, 1, 1); return;
    case ZCornerType::RoundTopLine: PaintRectangleBordersUD(p, w, 1, 0); return;
    case ZCornerType::RoundBottomLine: PaintRectangleBordersUD(p, w, 0, 1); return;
    case ZCornerType::RoundTopBottomLine: PaintRectangleBordersUD(p, w, 1, 1); return;
    case ZCornerType::Triangle:
      if (R > 0 && w >= R) return;
      break;
    default: break;
  }
  if (w <= 1) {
    Rectangle(p.Rect, p.BorderColor, p.BorderOp);
  } else {
    PaintRectangleBordersLR(p, 0, 1, 1);
    PaintRectangleBordersUD(p, w, 1, 1);
  }
}

void ZDrawer::DrawSelection(ZRectT<int> rect, ZStdColor::Enum colour) {
  const ZRectT<int> r(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                      std::max(rect.left, rect.right), std::max(rect.top, rect.bottom));
  ZColor c = GetColor(colour);
  c.A = uint8((c.A * 50 + 50) >> 8);
  FillRectangle(r, c, ZColorOp::AlphaBlend);
  c.A = 255;
  Rectangle(r, c, ZColorOp::AlphaBlend);
}

// --- ZClipRect -------------------------------------------------------------------------------

ZClipRect::ZClipRect(ZDrawer& drawer, const ZRectT<int>& rect, char intersect) : Drawer(drawer) {
  Saved = Drawer.GetClipRect();
  Set(rect, intersect);
}

void ZClipRect::Set(const ZRectT<int>& rect, char intersect) {
  ZRectT<int> r = rect;
  if (intersect) {
    r.left = std::max(r.left, Saved.left);
    r.top = std::max(r.top, Saved.top);
    r.right = std::min(r.right, Saved.right);
    r.bottom = std::min(r.bottom, Saved.bottom);
  }
  if (r.IsEmpty()) {
    Empty = true;
    return;
  }
  Empty = false;
  Restore = true;
  Drawer.SetClipRect(r);
}

ZClipRect::~ZClipRect() {
  if (Restore) {
    Drawer.SetClipRect(Saved);
    Restore = false;
  }
}
