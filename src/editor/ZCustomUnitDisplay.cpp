#include "editor/ZCustomUnitDisplay.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "editor/ZCustomKnob.h"
#include "graphics/ZDrawer.h"
#include "gui/values/ZValue.h"
#include "plugin/ZParameter.h"

ZCustomUnitDisplay::ZCustomUnitDisplay(ZControl& parent, const ZStringT<60>& id, ZParameter& parameter)
    : ZControlValueVerticalDragging(parent, id, parameter.GetValue(), 0), Parameter(&parameter) {
  ControlType = ZControlType::NoBackground;
}

void ZCustomUnitDisplay::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) {
  LoadFontDefinition(item);
  const ZColorizationSettings colours = ZReadColorization(item);
  ZLoadCustomSet(Image, item.GetAttribute(ZStringAndHashT<24>("image"), ZStringT<60>()), repository, colours);
  ZLoadCustomSet(ImageDisabled, item.GetAttribute(ZStringAndHashT<24>("imagedisabled"), ZStringT<60>()), repository,
                 colours);
  ZReadVector2D(item, "corner", Corner);
  if (!ZReadVector2D(item, "hlcorner", HighlightCorner)) HighlightCorner = Corner;
  ZReadVector2D(item, "hloffset", HighlightOffset);
  ZReadVector2D(item, "hlborder", HighlightBorder);
  Resize = ZDefinitionDouble(item, "resize", 1);
  BitmapAlpha = uint8(ZDefinitionInt(item, "bitmapalpha", 255));
  if (ZDefinitionInt(item, "hl", 0) != 0) {
    if (ZHasDefinitionKey(item, "hlcolor")) {
      HighlightColor = ZDefinitionColor(item, "hlcolor", ZColor(0, 0, 0, 0));
    } else {
      const int alpha = uint8(ZDefinitionInt(item, "hlalpha", 52));
      HighlightColor = ZColor(Color.R, Color.G, Color.B, uint8((alpha * (Color.A + 1)) / 256));
    }
    HighlightRound = ZDefinitionInt(item, "hlround", 0);
  } else {
    HighlightColor.A = 0;
  }
  ZVector2DT<int> size;
  if (ZReadVector2D(item, "size", size))
    Size = size;
  else
    Size = ZNominalSize(Image);
}

ZCustomUnitDisplay::Bar ZCustomUnitDisplay::GetHighlightBar(int w, int h, double s) const {
  const ZVector2DT<double> g = GuiScale;
  const int hx = ZCustomRound(HighlightCorner.x * s), hy = ZCustomRound(HighlightCorner.y * s);
  const int ox = ZCustomRound(HighlightOffset.x * g.x), oy = ZCustomRound(HighlightOffset.y * g.y);
  const int bx = ZCustomRound(HighlightBorder.x * g.x), by = ZCustomRound(HighlightBorder.y * g.y);
  Bar bar;
  bar.Track = ZRectT<int>(hx + ox + bx, hy + oy + by, (w - 1 - hx) + ox - bx, (h - 1 - hy) + oy - by);
  const auto ratio = [](double v) { return v == v ? std::clamp(v, 0.0, 1.0) : 0.0; };
  const double r = Value ? ratio(Value->GetRatioVisual()) : 0, o = Value ? ratio(Value->GetOrigin()) : 0;
  const int left = bar.Track.left, right = bar.Track.right, span = right - left;
  const auto edge = [&](double v) { return std::clamp(left + ZCustomRound(v * span), std::min(left, right), right); };
  const int value = edge(r), origin = edge(o);
  bar.From = std::min(value, origin);
  bar.To = std::max(value, origin);
  return bar;
}

bool ZCustomUnitDisplay::PaintBackground(ZDrawer& drawer) {
  const ZStringT<60> text = Parameter->GetParameterValueText();
  if (text.IsEmpty()) return false;
  const int w = Size.x, h = Size.y;
  const ZVector2DT<double> g = GuiScale;
  double s = Resize * g.x;
  const bool enabled = IsEnabled();
  if (!Image.Members.empty() && w > 0 && h > 0) {
    const ZVector2DT<int> nominal = ZNominalSize(Image);
    uint8 state = 255;
    ZBitmapSet* set = ZImageForState(Image, ImageDisabled, enabled, DisabledAlpha, state);
    ZBitmap* bitmap = Corner.x != 0 ? set->GetBitmap(ZCustomRound(nominal.x * s), 0) : set->GetBitmap(w, 1);
    // The scale the corners got, in nominal pixels, places the highlight.
    if (bitmap)
      s = drawer.StretchBltWithCornersSubSampled(ZRectT<int>(0, 0, w - 1, h - 1), *bitmap, nominal, Corner,
                                                 ZCustomAlpha(BitmapAlpha, state), ZColorOp::AlphaBlend, s);
  }
  UpdateFont(g);
  ZColor colour = Color;
  if (!enabled) colour.A = ZCustomAlpha(colour.A, DisabledAlpha);
  if (Value && HighlightColor.A != 0) {
    const Bar bar = GetHighlightBar(w, h, s);
    const ZRectT<int> rect(bar.From, bar.Track.top, bar.To, bar.Track.bottom);
    ZColor highlight = HighlightColor;
    if (!enabled) highlight.A = ZCustomAlpha(highlight.A, DisabledAlpha);
    if (HighlightRound == 0) {
      drawer.FillRectangle(rect, highlight, ZColorOp::AlphaBlend);
    } else {
      // Rounded ends only where the bar reaches the ends of the track.
      ZClipRect clip(drawer, rect, 1);
      if (!clip.Empty)
        drawer.FillRoundRectangle(bar.Track, ZCustomRound(HighlightRound * s), highlight, ZColorOp::AlphaBlend);
    }
  }
  const int tx = ZCustomRound(FontShift.x * g.x), ty = ZCustomRound(FontShift.y * g.y);
  drawer.AlignedTextOut(TextFont, ZRectT<int>(tx, ty, tx + w - 1, ty + h - 1), ProcessText(text), FontLayout, colour,
                        ZColorOp::AlphaBlend);
  return false;
}

void ZCustomUnitDisplay::GetHelpInfo(ZXmlItem& item) {
  ZControlValueVerticalDragging::GetHelpInfo(item);
  SetHelpNames(item, "Value display", "Value displays show the value of a macro control as text with its unit.");
}
