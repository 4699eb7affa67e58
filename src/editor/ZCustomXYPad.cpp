#include "editor/ZCustomXYPad.h"

#include <algorithm>
#include <cmath>

#include "core/ZException.h"
#include "editor/ZCustomKnob.h"
#include "graphics/ZColorizationSettings.h"
#include "graphics/ZDrawer.h"
#include "plugin/ZParameter.h"

ZCustomXYPad::ZCustomXYPad(ZControl& parent, const ZStringT<60>& id, ZValue* x, ZValue* y)
    : ZXYPad(parent, id, ZStringT<60>(), x, ZStringT<60>(), y, 0, 0, 4) {
  ControlType = ZControlType::NoBackground;
  ShowHoverState = true;
}

void ZCustomXYPad::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) {
  const ZColorizationSettings handleColours = ZReadColorization(item);
  ZColorizationSettings bgColours;
  if (ZXmlItem* child = item.GetExistingSubItem(ZStringT<60>("colorizebg"))) bgColours = ZReadColorization(*child);
  const auto load = [&](ZBitmapSet& set, const char* key, const ZColorizationSettings& colours) {
    ZLoadCustomSet(set, item.GetAttribute(ZStringAndHashT<24>(key), ZStringT<60>()), repository, colours);
  };
  load(Image, "image", handleColours);
  if (Image.Members.empty()) throw ZException(ZStringT<60>(), ZStringT<60>("No images are available for an XY pad."));
  load(ImageDisabled, "imagedisabled", handleColours);
  load(ImageBg, "imagebg", bgColours);
  load(ImageBgDisabled, "imagebgdisabled", bgColours);
  ZReadVector2D(item, "corner", Corner);
  DisabledAlpha = ZLoadDisabledAlpha(item);
  ZReadVector2D(item, "border", Border);
  BgColor = ZDefinitionColor(item, "colorbg", BgColor);
  LineColor = ZDefinitionColor(item, "colorlines", LineColor);
  if (ZHasDefinitionKey(item, "handlesize")) {
    const int size = ZDefinitionInt(item, "handlesize", 1);
    HandleSize = ZVector2DT<int>(size, size);
  } else {
    HandleSize = ZNominalSize(Image);
  }
  Resize = ZDefinitionDouble(item, "resize", 1);
  ResizeBg = ZDefinitionDouble(item, "resizebg", 1);
  if (ZHasDefinitionKey(item, "circle")) {
    if (ZDefinitionInt(item, "circle", 0) != 0)
      PadFlags |= Circular;
    else
      PadFlags &= uint16(~Circular);
  }
  ColoredLines = ZDefinitionFlag(item, "coloredlines", true);
  PaintLines = ZDefinitionFlag(item, "paintlines", false);
  BitmapAlpha = uint8(ZDefinitionInt(item, "bitmapalpha", 255));
  BitmapAlphaBg = uint8(ZDefinitionInt(item, "bitmapalphabg", 255));
  Size = ZReadVector2D(item.GetExistingAttribute(ZStringAndHashT<24>("size")).GetString());
  LoadFontDefinition(item);
  UnitsInside = uint8(ZDefinitionInt(item, "unitsinside", 0));
  UnitsColor = ZDefinitionColor(item, "unitsinsidecolor", UnitsColor);
  UnitsBgColor = ZDefinitionColor(item, "unitsinsidebgcolor", UnitsBgColor);
  ZReadVector2D(item, "unitsinsideborder", UnitsBorder);
}

ZStringT<60> ZCustomXYPad::GetUnitsText(int axis) {
  ZValue* value = axis == 0 ? Value : MaxValue;
  const ZStringT<60> shown = UnitsParameters[axis] ? UnitsParameters[axis]->GetParameterValueText()
                                                   : (value ? value->GetText() : ZStringT<60>());
  ZStringT<60> text = UnitsNames[axis];
  if (!text.IsEmpty() && !shown.IsEmpty()) text << ZStringT<60>(" ");
  text << shown;
  return text;
}

// Two boxes side by side along the top edge: X at the left, Y at the right.
void ZCustomXYPad::PaintUnitsInside(ZDrawer& drawer, int w) {
  UpdateFont(GuiScale);
  ZColor colour = UnitsColor, background = UnitsBgColor;
  if (!IsEnabled()) {
    colour.A = ZCustomAlpha(colour.A, DisabledAlpha);
    background.A = ZCustomAlpha(background.A, DisabledAlpha);
  }
  const int bx = ZCustomRound(UnitsBorder.x * GuiScale.x), by = ZCustomRound(UnitsBorder.y * GuiScale.y);
  const int half = w / 2;
  for (int axis = 0; axis < 2; ++axis) {
    const ZStringT<60> text = GetUnitsText(axis);
    if (text.IsEmpty()) continue;
    // Half a line of room around the text, and never less than the text.
    const int height = std::max(ZCustomRound(FontHeight * 1.5 * GuiScale.y), TextFont.GetTextSize(text).y + 2);
    const int left = axis == 0 ? bx : half + bx / 2, right = axis == 0 ? half - 1 - bx / 2 : w - 1 - bx;
    const ZRectT<int> rect(left, by, right, by + height - 1);
    if (rect.right <= rect.left) continue;
    if (background.A != 0) drawer.FillRectangle(rect, background, ZColorOp::AlphaBlend);
    if (colour.A != 0)
      drawer.AlignedTextOut(TextFont, rect, ProcessText(text), FontLayout, colour,
                            ZColorOp::AlphaBlend);
  }
}

void ZCustomXYPad::ConfigureCircularPad(int n) {
  if (n == 4) return;
  PadFlags |= Circular;
  ZXYPad::ConfigureCircularPad(n);
}

// The margin follows the scale the pad is laid out at, not the last
// paint's: a drag measured before the pad is painted at its current scale
// would otherwise move the values over a wider field than the one the
// handle is then drawn in, and the handle would lag behind the pointer.
ZVector2DT<int> ZCustomXYPad::CurrentHandleMargin() const {
  const int ax = ZCustomRound(ZCustomRound(HandleSize.x * GuiScale.x) * Resize);
  const int ay = ZCustomRound(ZCustomRound(HandleSize.y * GuiScale.y) * Resize);
  return ZVector2DT<int>((ax + 1) / 2 + ZCustomRound(Border.x * GuiScale.x),
                         (ay + 1) / 2 + ZCustomRound(Border.y * GuiScale.y));
}

ZRectT<int> ZCustomXYPad::GetFieldRect() {
  HandleMargin = CurrentHandleMargin();
  const ZRectT<int> field = ZXYPad::GetFieldRect();
  return ZRectT<int>(ZClampToInt(int64(field.left) + HandleMargin.x), ZClampToInt(int64(field.top) + HandleMargin.y),
                     ZClampToInt(int64(field.right) - HandleMargin.x),
                     ZClampToInt(int64(field.bottom) - HandleMargin.y));
}

int ZCustomXYPad::ScaleX(int n) { return ZCustomRound(n * GuiScale.x); }

void ZCustomXYPad::Paint(ZDrawer& drawer) {
  const int w = Size.x, h = Size.y;
  const double sx = GuiScale.x, sy = GuiScale.y;
  const bool enabled = IsEnabled();
  const uint8 a = enabled ? 255 : DisabledAlpha;
  const ZVector2DT<int> nominal = ZNominalSize(Image);
  const int hw = ZCustomRound(ZCustomRound(nominal.x * sx) * Resize);
  const int hh = ZCustomRound(Resize * ZCustomRound(nominal.y * sy));
  if (BgColor.A != 0) {
    ZColor c = BgColor;
    c.A = uint8(((c.A + 1) * a) >> 8);
    drawer.FillRectangle(ZRectT<int>(0, 0, w - 1, h - 1), c, ZColorOp::AlphaBlend);
  }
  const auto choose = [&](ZBitmapSet& normal, ZBitmapSet& disabled, uint8& state) -> ZBitmapSet& {
    state = 255;
    if (enabled) return normal;
    if (!disabled.Members.empty()) return disabled;
    state = DisabledAlpha;
    return normal;
  };
  if (!ImageBg.Members.empty() && w > 0 && h > 0) {
    uint8 state;
    ZBitmapSet& set = choose(ImageBg, ImageBgDisabled, state);
    ZBitmap* bitmap =
        Corner.x == 0 ? set.GetBitmap(w, 1) : set.GetBitmap(ZCustomRound(ZNominalSize(set).x * ResizeBg * sx), 0);
    if (bitmap)
      drawer.StretchBltWithCornersSubSampled(ZRectT<int>(0, 0, w - 1, h - 1), *bitmap, ZNominalSize(set), Corner,
                                             uint8(((BitmapAlphaBg + 1) * state) >> 8), ZColorOp::AlphaBlend,
                                             ResizeBg * sx);
  }
  uint8 state;
  ZBitmap* handle = choose(Image, ImageDisabled, state).GetBitmap(hw, 1);
  HandleMargin = CurrentHandleMargin();
  ZVector2DT<int> p;
  if ((PadFlags & Circular) && PaintLines) {
    p = PaintXYPad(drawer, LineColor, char(ColoredLines), 0);
  } else {
    const ZVector2DT<double> q = GetPointPos();
    const auto whole = [](double v) { return v == v ? int(std::clamp(v, -1e9, 1e9)) : 0; };
    p = ZVector2DT<int>(whole(q.x), whole(q.y));
  }
  if (!handle || hw < 1 || hh < 1) return;
  const int left = p.x - hw / 2, top = p.y - hh / 2;
  drawer.StretchBlt(ZRectT<int>(left, top, left + hw - 1, top + hh - 1), *handle,
                    ZRectT<int>(0, 0, handle->GetWidth() - 1, handle->GetHeight() - 1),
                    uint8((state * (BitmapAlpha + 1)) >> 8), ZColorOp::AlphaBlend);
  if (UnitsInside) PaintUnitsInside(drawer, w);
}

void ZCustomXYPad::GetHelpInfo(ZXmlItem& item) {
  ZXYPad::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, ZVariant(ZStringT<60>("XY pad")));
}
