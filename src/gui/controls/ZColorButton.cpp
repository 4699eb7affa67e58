#include "gui/controls/ZColorButton.h"

#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"

ZColorButton::ZColorButton(ZControl& parent, const ZStringT<60>& id, ZColorStorage color)
    : ZButton(parent, id, ZContent(ZStringT<60>(), ZContentData::DefaultTextFlags | ZContentData::OneLine)),
      Color(ZColorStorage::TakeOver(color, ZColor(255, 255, 255, 255))) {}

bool ZColorButton::SetColor(const ZColor& colour) {
  Color.SetChanged();
  if (Color.Get() == colour) return false;
  Color.Write(colour);
  Invalidate();
  return true;
}

void ZColorButton::LoadDefinition(ZXmlItem& item) {
  ZButton::LoadDefinition(item);
  if (!item.HasAttribute("color")) return;
  ZColor colour;
  colour.ParseString(item.GetAttribute().GetString());
  SetColor(colour);
}

void ZColorButton::GetMinimalClientAreaSize(int& x, int& y) {
  ZStyle* style = GetWindowStyle();
  x = style ? style->ConvertStandardX(32) : 32;
  y = style ? style->ConvertStandardY(16) : 16;
}

void ZColorButton::Paint(ZDrawer& drawer) {
  const ZColor shape = ZControl::GetColor(ZStdColor::Shape);
  const ZRectT<int>& r = ClientRect;
  drawer.Rectangle(ZRectT<int>(r.left + 4, r.top + 4, r.right - 4, r.bottom - 4), shape, ZColorOp::AlphaBlend);
  ZColor fill = Color.Get();
  fill.A = shape.A;
  drawer.FillRectangle(ZRectT<int>(r.left + 5, r.top + 5, r.right - 5, r.bottom - 5), fill, ZColorOp::AlphaBlend);
}

bool ZColorButton::SaveState(ZXmlItem& item) {
  ZControl::SaveState(item);
  item.SetAttribute("color", ZVariant(Color.Get().GetString()));
  return true;
}

void ZColorButton::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  ZColor colour;
  colour.ParseString(item.GetAttribute(ZStringAndHashT<24>("color"), Color.Get().GetString()));
  SetColor(colour);
}
