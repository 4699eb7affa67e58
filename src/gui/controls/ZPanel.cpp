// The colour box and the progress bar.
#include "gui/controls/ZPanel.h"

#include <cmath>
#include <string>

#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZFont.h"

// --- Colour box

ZColorBox::ZColorBox(ZControl& parent, const ZStringT<60>& id)
    : ZControlContent(parent, id, ZContent(ZStringT<60>(), 24)) {
  TabStop = false;
  DefersToParent = true;
  ControlType = ZControlType::NoBackground;
}

bool ZColorBox::ContentShows() {
  const ZContent content = GetContent(nullptr, ZVector2DT<int>());
  const ZContentData& data = content.GetData();
  if (data.Flags & (ZContentData::HasImage | ZContentData::HasSTML)) return true;
  return (data.Flags & ZContentData::HasText) && !content.GetText().IsEmpty();
}

void ZColorBox::GetMinimalClientAreaSize(int& x, int& y) {
  if (ContentShows()) {
    ZControlContent::GetMinimalClientAreaSize(x, y);
    return;
  }
  x = y = 1;
}

void ZColorBox::Paint(ZDrawer& drawer) {
  // Painted as they are, never inverted.
  Inverted = InvertedSaved = false;
  const ZRectT<int> area(ClientRect.left + Margin, ClientRect.top + Margin, ClientRect.right - Margin,
                         ClientRect.bottom - Margin);
  ZColor colour = Color.A != 0 ? Color : drawer.GetColor(StdColor);
  const int shapeAlpha = drawer.GetColor(ZStdColor::Shape).A;
  colour.A = uint8((((((colour.A + 1) * Alpha) >> 8) + 1) * shapeAlpha) >> 8);
  if (area.right >= area.left && area.bottom >= area.top) {
    if (Radius > 0)
      drawer.FillRoundRectangle(area, Radius, colour, ZColorOp::AlphaBlend);
    else
      drawer.FillRectangle(area, colour, ZColorOp::AlphaBlend);
  }
  if (ContentShows()) ZControlContent::Paint(drawer);
}

int ZColorBox::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  if (!(Options & LinkCursor)) return ZControlContent::GetCursor(pos, cursor);
  return ZStdCursor::Link;
}

// --- Progress bar

void ZProgressBar::LoadDefinition(ZXmlItem& item) {
  ZControl::LoadDefinition(item);
  if (item.HasAttribute("min")) Minimum = item.GetAttribute().GetDouble();
  if (item.HasAttribute("max")) Maximum = item.GetAttribute().GetDouble();
  if (item.HasAttribute("value")) Value = item.GetAttribute().GetDouble();
}

double ZProgressBar::GetRatio(double value) const {
  if (Minimum == Maximum) return 1.0;
  return (value - Minimum) / (Maximum - Minimum);
}

ZStringT<60> ZProgressBar::GetPercentText() const {
  double p = Minimum == Maximum ? 100.0 : (Value - Minimum) * 100.0 / (Maximum - Minimum);
  p = std::nearbyint(p);
  // Values from a document may be anything: NaN shows 0, the rest is held
  // to what a 64-bit integer can show.
  if (!(p == p)) p = 0;
  if (p > 9.2e18) p = 9.2e18;
  if (p < -9.2e18) p = -9.2e18;
  return ZStringT<60>((std::to_string(static_cast<long long>(p)) + "%").c_str());
}

void ZProgressBar::GetMinimalClientAreaSize(int& x, int& y) {
  x = y = 0;
  ZStyle* style = GetWindowStyle();
  ZFont* font = style ? style->GetFont(Font, this, GetControlState()) : nullptr;
  if (!font) return;
  const ZVector2DT<int> size = font->GetTextSize(ZStringT<60>("100%"));
  x = size.x;
  y = size.y;
}

void ZProgressBar::Paint(ZDrawer& drawer) {
  ZStyle* style = GetWindowStyle();
  ZFont* font = style ? style->GetFont(Font, this, GetControlState()) : nullptr;
  if (!font) return;
  ZColor colour = drawer.GetColor(ZStdColor::Shape);
  const int unitAlpha = style->GetMetrics(ZStyleMetrics::UnitAlphaProgressBar);
  colour.A = uint8(((colour.A + 1) * unitAlpha) >> 8);
  drawer.AlignedTextOut(*font, ClientRect, GetPercentText(), ZSet<char>(char(25)), colour, ZColorOp::AlphaBlend);
}

void ZProgressBar::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, ZStringT<60>("Progress-bar"));
  item.SetAttribute(HelpInfoControlAttribute,
                    ZStringT<60>("Progress bar shows the state during a time-consuming operation. The operation is "
                                 "finished when the progress percentage reaches 100%."));
}
