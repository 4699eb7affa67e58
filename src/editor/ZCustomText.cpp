#include "editor/ZCustomText.h"

#include "graphics/ZDrawer.h"

ZCustomText::ZCustomText(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {
  ControlType = ZControlType::NoBackground;
  IgnoresMouse = true;
}

void ZCustomText::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository*) {
  LoadFontDefinition(item);
  Text = ProcessText(item.GetAttribute(ZStringAndHashT<24>("text"), ZStringT<60>()));
  Size = ZReadVector2D(item.GetExistingAttribute(ZStringAndHashT<24>("size")).GetString());
}

bool ZCustomText::PaintBackground(ZDrawer& drawer) {
  if (Text.IsEmpty()) return false;
  UpdateFont(GuiScale);
  ZColor colour = Color;
  if (!IsEnabled()) colour.A = ZCustomAlpha(colour.A, DisabledAlpha);
  const int x = ZCustomRound(FontShift.x * GuiScale.x), y = ZCustomRound(FontShift.y * GuiScale.y);
  drawer.AlignedTextOut(TextFont, ZRectT<int>(x, y, x + Size.x - 1, y + Size.y - 1), Text, FontLayout, colour,
                        ZColorOp::AlphaBlend);
  return false;
}
