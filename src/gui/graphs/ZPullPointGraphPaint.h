/*
 * Draws the graph's points and their handles into the editor's field, under Lock. Paint first sets
 * PointRadius, which the bars and the hit tests of the editing side use, then walks the list
 * backwards and draws for each point its lines, bars, ring and body. The rubber band and the drag
 * text come last and lie on top. What is being dragged is read from the Contact of the first
 * pointer, so gestures of other pointers show no band or text.
 */
#pragma once
// The painting side of ZPullPointGraph: axis lines, width and height bars,
// selection rings, the points, the rubber band and the text of a drag.
// Included by the source that instantiates a graph (see ZPullPointGraph.h
// for threads and errors).
#include <algorithm>
#include <cmath>

#include "graphics/ZBitmap.h"
#include "graphics/ZDrawer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/graphs/ZPullPointGraphEdit.h"

// Picks the point's colour from the owner's palette, which repeats when there are more points than
// colours, and brings its strongest channel to the brightness of the style's shape colour, held to
// 50 to 200. With a brightness of 200, (100, 50, 0) becomes (200, 100, 0). A missing palette or an
// entry with alpha 0 gives the graph colour.
template <class L>
ZColor ZPullPointGraph<L>::PointColour(int index, ZDrawer& drawer, ZColor graph) const {
  const ZColor shape = drawer.GetColor(ZStdColor::Shape);
  const int b = std::clamp(int(std::max({shape.R, shape.G, shape.B})), 50, 200);
  const ZColor c = PointColors && PointColorCount > 0 ? PointColors[index % PointColorCount] : ZColor(0, 0, 0, 0);
  if (c.A == 0) return graph;
  const int m = std::max({c.R, c.G, c.B});
  // Black has no strongest channel to divide by and becomes a grey of the wanted brightness.
  const auto scale = [b, m](int channel) { return uint8(m == 0 ? b : channel * b / m); };
  return ZColor(scale(c.R), scale(c.G), scale(c.B), c.A);
}

// Draws lines from the point to the chosen edges of the field. Opposite directions share one
// rectangle, so the blended colour is not laid twice over the point's own pixel.
template <class L>
void ZPullPointGraph<L>::PaintPointAxisLines(ZGraphEditor&, ZDrawer& drawer, Point&, ZRectT<int> field,
                                             ZVector2DT<int> pixel, ZColor graphColour, ZColor pointColour) {
  const ZColor colour = (Options & PaintPoints) ? graphColour : pointColour;
  const int px = pixel.x, py = pixel.y;
  const bool left = (Options & AxisLeft) != 0, right = (Options & AxisRight) != 0;
  if (left || right)
    drawer.FillRectangle(ZRectT<int>(left ? field.left : px, py, right ? field.right : px, py), colour,
                         ZColorOp::AlphaBlend);
  const bool top = (Options & AxisTop) != 0, bottom = (Options & AxisBottom) != 0;
  if (top || bottom)
    drawer.FillRectangle(ZRectT<int>(px, top ? field.top : py, px, bottom ? field.bottom : py), colour,
                         ZColorOp::AlphaBlend);
}

// Draws the bar as a shaft starting at the point's radius and a cross piece at its end; t and e
// are half the thickness and half the length of that piece. The length runs from s at q = 0 to l
// at q = 1: with 10 and 50, a q of 0.5 gives 30.
template <class L>
void ZPullPointGraph<L>::PaintWidthBar(ZDrawer& drawer, const Point& point, ZVector2DT<int> at, int s, int l,
                                       int t, int e, ZColor colour) {
  using ZPullPointGraphDetail::Rounded;
  const int px = at.x, py = at.y, r = PointRadius;
  const double q = point.q;
  const int hl = Rounded(q * (l - s) + s);
  int xl = px - hl, xr = px + hl;
  bool left = true, right = true;
  if (Options & WidthOneSided) {
    left = (Options & WidthLeft) != 0;
    right = (Options & WidthRight) != 0;
    // With both sides allowed, a one-sided bar shows q as a swing from the middle. At 0.5 both
    // stubs are short; 0.75 gives 30 pixels to the right and 0.25 gives 30 to the left, with
    // lengths of 10 and 50. With one side allowed, the plain length above is kept.
    if (left && right) {
      if (std::fabs(q - 0.5) < 0.001) {
        xl = px - s;
        xr = px + s;
      } else if (q >= 0.5) {
        left = false;
        xr = px + Rounded((q - 0.5) * 2 * (l - s) + s);
      } else {
        right = false;
        xl = px - Rounded(l - q * 2 * (l - s));
      }
    }
  }
  if (left) {
    drawer.FillRectangle(ZRectT<int>(xl + t, py - t, px - r, py + t), colour, ZColorOp::AlphaBlend);
    drawer.FillRectangle(ZRectT<int>(xl - t, py - e, xl + t, py + e), colour, ZColorOp::AlphaBlend);
  }
  if (right) {
    drawer.FillRectangle(ZRectT<int>(px + r, py - t, xr - t, py + t), colour, ZColorOp::AlphaBlend);
    drawer.FillRectangle(ZRectT<int>(xr - t, py - e, xr + t, py + e), colour, ZColorOp::AlphaBlend);
  }
}

// Works like PaintWidthBar turned upright, with the height range of -24 to 24 mapped to 0 to 1. In
// the one-sided form with both halves allowed, 12 gives a bar halfway between s and l above the
// point, and -12 the same below.
template <class L>
void ZPullPointGraph<L>::PaintHeightBar(ZDrawer& drawer, const Point& point, ZVector2DT<int> at, int s, int l,
                                        int t, int e, ZColor colour) {
  using ZPullPointGraphDetail::Rounded;
  const int px = at.x, py = at.y, r = PointRadius;
  const double v = point.HeightRange() / 48.0, u = v + 0.5;
  const int hl = Rounded(u * (l - s) + s);
  int yt = py - hl, yb = py + hl;
  bool upper = true, lower = true;
  if (Options & HeightOneSided) {
    upper = (Options & HeightAbove) != 0;
    lower = (Options & HeightBelow) != 0;
    if (upper && lower) {
      if (std::fabs(v) < 0.001) {
        yt = py - s;
        yb = py + s;
      } else if (u < 0.5) {
        upper = false;
        yb = py + Rounded(l - u * 2 * (l - s));
      } else {
        lower = false;
        yt = py - Rounded(v * 2 * (l - s) + s);
      }
    }
  }
  if (upper) {
    drawer.FillRectangle(ZRectT<int>(px - t, yt + t, px + t, py - r), colour, ZColorOp::AlphaBlend);
    drawer.FillRectangle(ZRectT<int>(px - e, yt - t, px + e, yt + t), colour, ZColorOp::AlphaBlend);
  }
  if (lower) {
    drawer.FillRectangle(ZRectT<int>(px - t, py + r, px + t, yb - t), colour, ZColorOp::AlphaBlend);
    drawer.FillRectangle(ZRectT<int>(px - e, yb - t, px + e, yb + t), colour, ZColorOp::AlphaBlend);
  }
}

// Shows the values being dragged, choosing the target in the same order as Move. Without a drag of
// a point or bar it leaves the text alone.
template <class L>
void ZPullPointGraph<L>::PaintDragText(ZGraphEditor& editor, ZDrawer& drawer, ZVector2DT<int> at) {
  const Contact& contact = Contacts[0];
  const int count = this->List.GetCount();
  ZStringT<60> text;
  const ZStringT<60> newline("\n");
  if (contact.Point >= 0 && contact.Point < count) {
    Point& point = this->List[contact.Point];
    text = editor.GetPositionText(ZVector2DT<double>(point.X, point.Y));
    if ((Options & WidthBars) && point.HasWidth()) text << newline << point.GetWidthText();
    if ((Options & HeightHandles) && point.HasHeight()) text << newline << point.GetHeightText();
  } else if (contact.WidthPoint >= 0 && contact.WidthPoint < count) {
    text = this->List[contact.WidthPoint].GetWidthText();
  } else if (contact.HeightPoint >= 0 && contact.HeightPoint < count) {
    text = this->List[contact.HeightPoint].GetHeightText();
  } else {
    return;
  }
  editor.PaintCursorText(drawer, text, ZColor(0, 0, 0, 0));
  // The text of a dragged point goes next to the point, which a fine drag
  // moves away from the held pointer.
  if (contact.Point >= 0) editor.CursorTextPos = at;
}

template <class L>
void ZPullPointGraph<L>::Paint(ZGraphEditor& editor, ZDrawer& drawer) {
  using ZPullPointGraphDetail::Rounded;
  const int count = this->List.GetCount();
  if (count == 0) return;
  ZClipRect clip(drawer, editor.Field, 1);
  if (clip.Empty) return;
  const ZColor graph = this->GetColorValue(editor, drawer);
  const int a = graph.A;
  const int pointAlpha = drawer.GetMetrics(ZStyleMetrics::PointGraphAlpha);
  const int axisAlpha = drawer.GetMetrics(ZStyleMetrics::PointGraphAxisAlpha);
  const int t = Scaled(editor, 3) / 2, e = Scaled(editor, 6) / 2;
  // The hit tests read this radius too, so they match the size last painted.
  PointRadius = Scaled(editor, PointSize);
  ZStyle* style = editor.GetWindowStyle();
  ZLockerT<1> guard(Lock, true, 1);
  ZVector2DT<int> dragAt(2147483647, 2147483647);
  // Going from the last point to the first puts low indexes on top, where PointAtPos also looks
  // first.
  for (int i = count - 1; i >= 0; --i) {
    Point& point = this->List[i];
    ZBitmap* bitmap = point.Bitmap;
    int w = 0, h = 0;
    const bool image = bitmap && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0;
    if (image) {
      const int f = std::max(1, int(bitmap->PixelScale));
      w = Scaled(editor, bitmap->GetWidth()) / f;
      h = (style ? style->ConvertStandardY(bitmap->GetHeight()) : bitmap->GetHeight()) / f;
      PointSize = PointRadius = w / 2;
    }
    const int r = PointRadius;
    const int s = ShortBar(editor), l = LongBar(editor);
    const ZColor band = PointColour(i, drawer, graph);
    // A disabled point keeps about a fifth of the alpha: 255 becomes 50. It also gets no lines or
    // bars.
    const int ea = point.Enabled ? a : (a * 51) >> 8;
    // Multiplies the alphas of style, graph and palette. Adding 1 before the shift by 8 lets 255
    // stand for full: three times 255 gives 255 again.
    const int pa = (((((pointAlpha + 1) * ea) >> 8) & 255) * (band.A + 1)) >> 8;
    const ZColor bandColour(band.R, band.G, band.B, uint8(pa));
    const ZVector2DT<int> at = PixelRounded(point);
    if (i == Contacts[0].Point) dragAt = at;
    if (point.Enabled) {
      const ZColor axis(graph.R, graph.G, graph.B, uint8(((a + 1) * axisAlpha) >> 8));
      PaintPointAxisLines(editor, drawer, point, editor.Field, at, axis, bandColour);
      if ((Options & WidthBars) && point.HasWidth()) PaintWidthBar(drawer, point, at, s, l, t, e, bandColour);
      if ((Options & HeightHandles) && point.HasHeight()) PaintHeightBar(drawer, point, at, s, l, t, e, bandColour);
    }
    if (!(Options & PaintPoints)) continue;
    if (point.Selected) {
      const int ring = drawer.ConvertStandardX(8) + r;
      const int size = 2 * ring + 1;
      // The mask is kept between points and paints and rebuilt only when its size changes. The
      // inner circle must be cut after the outer one is filled, which leaves a ring around the
      // body.
      if (SelectionMask.GetWidth() != size) {
        SelectionMask.Create(ZVector2DT<int>(size, size));
        SelectionMask.Fill(0);
        SelectionMask.FillCircle(ZVector2DT<int>(ring, ring), ring, ZAlphaOp::Set{255});
        SelectionMask.FillCircle(ZVector2DT<int>(ring, ring), r, ZAlphaOp::Set{0});
      }
      drawer.AlphaMask(ZRectT<int>(at.x - ring, at.y - ring, at.x + ring, at.y + ring), SelectionMask,
                       ZVector2DT<int>(0, 0), ZColor(band.R, band.G, band.B, uint8(((pa + 1) * 60) >> 8)),
                       ZColorOp::AlphaBlend);
    }
    if (!image) {
      // Bitmaps are drawn with ea instead, so the palette's and the style's point alpha do not
      // affect them.
      drawer.FillCircle(at, r, bandColour, ZColorOp::AlphaBlend);
    } else if (bitmap->GetWidth() == w && bitmap->GetHeight() == h) {
      // The right and bottom edges are part of the rectangle, hence the -1: a width of 16 runs
      // from 8 pixels left of the centre to 7 right of it.
      drawer.BitBlt(ZRectT<int>(at.x - w / 2, at.y - h / 2, at.x - w / 2 + w - 1, at.y - h / 2 + h - 1), *bitmap,
                    ZVector2DT<int>(0, 0), uint8(ea), ZColorOp::AlphaBlend);
    } else {
      drawer.StretchBltCenter(at, *bitmap, ZVector2DT<int>(w, h), uint8(ea), ZColorOp::AlphaBlend);
    }
  }
  if (Contacts[0].RubberBand) {
    const int x1 = Rounded(this->XToPixel(RubberBandStart.x)), x2 = Rounded(this->XToPixel(RubberBandEnd.x));
    const int y1 = Rounded(this->YToPixel(RubberBandStart.y)), y2 = Rounded(this->YToPixel(RubberBandEnd.y));
    // The band can be pulled in any direction, so its corners are put in order first.
    const ZRectT<int> box(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    ZColor green = drawer.GetColor(ZStdColor::Green);
    // Leaves about a fifth of the colour's alpha, 50 out of 255, so the points stay visible
    // through the band.
    green.A = uint8(((green.A * 50) + 50) >> 8);
    drawer.FillRectangle(box, green, ZColorOp::AlphaBlend);
    drawer.Rectangle(box, ZColor(3, 0, 0, 255), ZColorOp::AlphaBlend);
  }
  PaintDragText(editor, drawer, dragAt);
}
