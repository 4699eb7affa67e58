// The bar meter control and its range painters.
#include "gui/meters/ZBarMeter.h"

#include <algorithm>
#include <cmath>

#include "graphics/ZDrawer.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZButton.h"
#include "gui/style/ZStyle.h"

namespace {

// Saturates instead of wrapping, so a style alpha that scales past 255 ends fully opaque.
uint8 ZBarMeterByte(int64 v) { return uint8(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The segment styles' second colour: a little darker for light colours,
// a little lighter for dark ones.
ZColor ZBarMeterShaded(ZColor colour) {
  // The brightest channel moves by 32 and the others keep their proportion to it, so the hue
  // stays. (200, 100, 50) has c = 200 and scaled = 168, giving (168, 84, 42).
  const int c = std::max({int(colour.R), int(colour.G), int(colour.B)});
  // Black has no brightest channel to scale by; without this case the division by c below would be
  // by zero.
  if (c == 0) return ZColor(32, 32, 32, colour.A);
  const int scaled = c >= 128 ? c - 32 : c + 32;
  return ZColor(uint8(colour.R * scaled / c), uint8(colour.G * scaled / c), uint8(colour.B * scaled / c), colour.A);
}

}  // namespace

ZBarMeter::ZBarMeter(ZControl& parent, const ZStringT<60>& id, char withText, char textOnRight, ZStdFont::Enum font,
                     int textWidth, int textHeight)
    : ZControl(parent, id) {
  ControlType = ZControlType::NoBackground;
  TabStop = false;
  // Without a text the constructor ends here, so TextButton stays null and OnTextClick is never
  // raised by the bar.
  if (!withText) return;
  TextButton = new ZButton(*this, ZStringT<60>("text"), ZContent(ZStringT<60>(" "), 24));
  TextButton->SetShowBackground(0);
  TextButton->SetFont(font);
  TextButton->LayoutRatio = ZVector2DT<int>(0, 0);
  TextButton->OnButtonClick.Add(this, &ZBarMeter::OnTextButtonClick);
  if (textOnRight) {
    TextButton->MinClientSize.x = textWidth;
    (new ZLayoutRight(*this))->Add(*TextButton);
  } else {
    TextButton->MinClientSize.y = textHeight;
    (new ZLayoutBottom(*this))->Add(*TextButton);
  }
}

ZBarMeter::~ZBarMeter() = default;

void ZBarMeter::OnTextButtonClick(ZOnClickParams&) { OnTextClick.ExecuteImmediately(ZOnNotifyParams(this)); }

void ZBarMeter::GetMinimalClientAreaSize(int& x, int& y) { x = y = 10; }

ZSet<char> ZBarMeter::DetectResizability() { return ZSet<char>(3); }

ZColor ZBarMeter::GetRangeColor(ZDrawer& drawer, int32 index, ZColor custom) {
  ZColor base;
  // Index 1 is the only one the window style may override; without a style it falls back to the
  // drawer's shape colour.
  if (index == 1) {
    ZStyle* style = GetWindowStyle();
    base = style ? style->GetBarMeterColor(*this) : drawer.GetColor(ZStdColor::Shape);
  } else {
    base = drawer.GetColor(ZStdColor::Enum(index));
  }
  if (custom.A == 0) return base;
  // The + 1 makes a custom alpha of 255 leave the base alpha unchanged; 127 over a base of 200
  // gives 128 * 200 / 256 = 100.
  return ZColor(custom.R, custom.G, custom.B, uint8((int(custom.A) + 1) * int(base.A) / 256));
}

void ZBarMeter::Paint(ZDrawer& drawer) {
  ZColor background = drawer.GetColor(ZStdColor::Shape);
  const int64 s = drawer.GetMetrics(ZStyleMetrics::BarMeterBackgroundAlpha);
  // Without a style value the background takes an eighth of the shape's alpha, at most 32: 255
  // gives 256 / 8 = 32.
  background.A = s > 0 ? ZBarMeterByte(s * (background.A + 1) / 256) : uint8(std::min(32, (background.A + 1) / 8));
  PaintLines(drawer, Minimum, Maximum, background);
  // Snapshots are taken in a pass of their own, since PaintMeter reads only PaintedFrom and
  // PaintedTo; a range painted without it would show its previous values.
  for (int i = 0; i < Ranges.GetCount(); ++i)
    if (Ranges[i]->Enabled) Ranges[i]->PreparePaint();
  for (int i = 0; i < Ranges.GetCount(); ++i)
    if (Ranges[i]->Enabled) Ranges[i]->PaintMeter(*this, drawer);
}

void ZBarMeter::PaintLines(ZDrawer& drawer, double from, double to, ZColor& colour) {
  // The small tolerance lets a span of zero length through. The range painters rely on this test
  // to drop a part whose end lies below its start.
  if (to - 0.000001 < from) return;
  // An empty or reversed scale has no pixels to map to; a ratio that is not
  // a number has no place on it.
  if (!(Maximum > Minimum)) return;
  double a = (from - Minimum) / (Maximum - Minimum);
  double b = (to - Minimum) / (Maximum - Minimum);
  if (std::isnan(a) || std::isnan(b)) return;
  // Drops spans wholly off the scale before clamping, which would otherwise pin them to an end and
  // paint a segment there. A span ending at the minimum paints nothing.
  if (a - 1e-10 > 1 || b <= 1e-10) return;
  a = std::clamp(a, 0.0, 1.0);
  b = std::clamp(b, 0.0, 1.0);

  const ZRectT<int> r = ClientRect;
  // A square client area counts as vertical in automatic mode. The 64-bit differences can't
  // overflow.
  const bool horizontal = Orientation == 1 || (Orientation != 2 && int64(r.bottom) - r.top < int64(r.right) - r.left);
  int size = LineSize;
  if (size <= 0) size = std::max(1, drawer.GetMetrics(ZStyleMetrics::BarMeterLineSize));
  const int64 step = size < 2 ? 1 : std::max(1, drawer.ConvertStandardY(size));

  const int64 m = drawer.GetMetrics(ZStyleMetrics::BarMeterAlpha);
  // Must come before the shaded colour is made, which copies this alpha. With no style value, only
  // the solid bar is dimmed, 255 becoming 200; segments keep their alpha.
  if (m > 0)
    colour.A = ZBarMeterByte(m * (colour.A + 1) / 256);
  else if (step == 1)
    colour.A = uint8((colour.A + 1) * 200 / 256);
  const ZColor shaded = ZBarMeterShaded(colour);
  constexpr ZColorOp::Enum op = ZColorOp::AlphaBlend;

  // Ratios are within 0..1 here, so the products fit; halves go to the even
  // neighbour under the default rounding mode.
  const int64 n = horizontal ? (int64(r.right) - r.left) / step : (int64(r.bottom) - r.top) / step;
  // Spans that meet at one ratio round to the same index. With n = 50, a ratio of 0.25 gives 12.5
  // and so 12.
  const int64 i0 = int64(std::nearbyint(a * double(n)));
  const int64 i1 = int64(std::nearbyint(b * double(n)));
  if (horizontal) {
    const int64 x0 = r.left + step * i0, x1 = r.left + step * i1;
    // Limits the number of fills; a longer span is not painted at all.
    if (x1 - x0 > 9999) return;
    if (step == 1) {
      drawer.FillRectangle(ZRectT<int>(int(x0), r.top, int(x1), r.bottom), colour, op);
    } else if (step == 2) {
      for (int64 x = x0; x <= x1; x += 2) drawer.FillRectangle(ZRectT<int>(int(x), r.top, int(x), r.bottom), colour, op);
    } else {
      // Each segment's right edge stays 2 short of the next start, which keeps them apart: step 6
      // from 0 gives 0 to 4, then 6 to 10. The end is inclusive, so equal indices still paint one
      // segment.
      for (int64 x = x0; x <= x1; x += step)
        drawer.FillRectangleGradient(ZRectT<int>(int(x), r.top, int(x + step - 2), r.bottom), colour, shaded,
                                     ZOrientation::Horizontal, op);
    }
    return;
  }
  // Pixel rows grow downwards, so the higher ratio gives the smaller y. With bottom 100 and step
  // 4, index 10 lies at y = 60.
  const int64 y0 = r.bottom - step * i0, y1 = r.bottom - step * i1;
  if (y0 - y1 > 9999) return;
  const auto row = [&](int64 y, ZColor c) { drawer.FillRectangle(ZRectT<int>(r.left, int(y), r.right, int(y)), c, op); };
  if (step == 1) {
    drawer.FillRectangle(ZRectT<int>(r.left, int(y1), r.right, int(y0)), colour, op);
  } else if (step == 2) {
    for (int64 y = y1; y <= y0; y += 2) row(y, colour);
  } else if (step == 4) {
    // Three rows per segment, shaded at the edges, with the fourth left free. y0 - y1 is a
    // multiple of the step, so the loop lands exactly on y0.
    for (int64 y = y1; y <= y0; y += 4) {
      row(y - 2, shaded);
      row(y - 1, colour);
      row(y, shaded);
    }
  } else {
    for (int64 y = y1; y <= y0; y += step)
      drawer.FillRectangleGradient(ZRectT<int>(r.left, int(y - step + 2), r.right, int(y)), colour, shaded,
                                   ZOrientation::Vertical, op);
  }
}

void ZBarMeter::Range2Colors::PaintMeter(ZBarMeter& bar, ZDrawer& drawer) {
  const double f = PaintedFrom, t = PaintedTo;
  ZColor first = bar.GetRangeColor(drawer, ColorIndex1, CustomColor1);
  // PaintLines changes the alpha of the colour it is given, so each part fetches its own.
  bar.PaintLines(drawer, f, std::min(Split, t), first);
  if (t > Split) {
    ZColor second = bar.GetRangeColor(drawer, ColorIndex2, CustomColor2);
    // From 0 to 0.8 with a split of 0.5 paints 0 to 0.5 in the first colour and 0.5 to 0.8 in the
    // second.
    bar.PaintLines(drawer, std::max(f, Split), t, second);
  }
}

void ZBarMeter::Range3Colors::PaintMeter(ZBarMeter& bar, ZDrawer& drawer) {
  const double f = PaintedFrom, t = PaintedTo;
  ZColor first = bar.GetRangeColor(drawer, ColorIndex1, CustomColor1);
  // When the range starts above the lower split, the end passed here lies below the start and
  // PaintLines paints nothing.
  bar.PaintLines(drawer, f, std::min(LowerSplit, t), first);
  if (t > LowerSplit) {
    ZColor second = bar.GetRangeColor(drawer, ColorIndex2, CustomColor2);
    bar.PaintLines(drawer, std::max(f, LowerSplit), std::min(t, UpperSplit), second);
  }
  if (t > UpperSplit) {
    ZColor third = bar.GetRangeColor(drawer, ColorIndex3, CustomColor3);
    // Reached only when the value passes the upper split; starting at the larger of f and the
    // split keeps a range that begins higher from being extended down.
    bar.PaintLines(drawer, std::max(f, UpperSplit), t, third);
  }
}
