/*
 * Loads a picture and an optional disabled picture from a definition item, then stretches the one
 * matching the enabled state over the whole control. Loading fixes Size, which painting uses as
 * its target, so it has to come first. The rule for choosing a picture and the loading of a set
 * are the same functions the knob's source file defines.
 */
#include "editor/ZCustomImage.h"

#include "editor/ZCustomKnob.h"
#include "graphics/ZDrawer.h"

ZCustomImage::ZCustomImage(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {
  ControlType = ZControlType::Static;
  TabStop = false;
  IgnoresMouse = true;
  ShowHoverState = false;
}

void ZCustomImage::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) {
  const ZColorizationSettings plain;
  ZLoadCustomSet(Image, item.GetAttribute(ZStringAndHashT<24>("image"), ZStringT<60>()), repository, plain);
  ZLoadCustomSet(ImageDisabled, item.GetAttribute(ZStringAndHashT<24>("imagedisabled"), ZStringT<60>()), repository,
                 plain);
  Alpha = uint8(ZDefinitionInt(item, "alpha", 255));
  DisabledAlpha = ZLoadDisabledAlpha(item);
  Size = !Image.Members.empty()           ? ZNominalSize(Image)
         : !ImageDisabled.Members.empty() ? ZNominalSize(ImageDisabled)
                                          : ZVector2DT<int>(0, 0);
}

bool ZCustomImage::PaintBackground(ZDrawer& drawer) {
  const int w = Size.x, h = Size.y;
  uint8 state = 255;
  ZBitmapSet* set = ZImageForState(Image, ImageDisabled, IsEnabled(), DisabledAlpha, state);
  // An item with only a disabled picture has a size, yet its chosen set is empty while enabled.
  if (set->Members.empty() || w <= 0 || h <= 0) return false;
  if (ZBitmap* bitmap = set->GetBitmap(w, 1))
    drawer.StretchBlt(ZRectT<int>(0, 0, w - 1, h - 1), *bitmap,
                      ZRectT<int>(0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1), ZCustomAlpha(Alpha, state),
                      ZColorOp::AlphaBlend);
  return false;
}
