#pragma once
// ZCustomText: a fixed label of the plug-in editor in the definition's
// font. It shows no value and the mouse passes through it.
//
// User-interface thread.
#include "editor/ZCustomControlWithFont.h"

class ZBitmapRepository;
class ZDrawer;

class ZCustomText : public ZControl, public ZCustomControlWithFont {
public:
  ZCustomText(ZControl& parent, const ZStringT<60>& id);
  ~ZCustomText() override = default;

  // The text in the font and layout, shifted by "fontshift"; nothing for an
  // empty text. False (no default content).
  bool PaintBackground(ZDrawer& drawer) override;
  // The font keys, "text" (processed) and "size", which is required: its
  // absence throws "Could not find required attribute (size).".
  virtual void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository);

  ZStringT<60> Text;
  ZVector2DT<double> GuiScale = ZVector2DT<double>(1, 1);
};
