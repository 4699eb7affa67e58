#pragma once
// ZColorButton: a push button showing a colour swatch. The colour lives in
// the button or in a ZColor variable of its owner, which the button reads
// at every paint and writes when a colour is set. Definitions and states
// keep it as "color" (eight hexadecimal digits, red first, alpha last).
// User-interface thread; nothing here throws but std::bad_alloc.
#include "graphics/ZColor.h"
#include "gui/values/ZTypeStorage.h"
#include "gui/controls/ZButton.h"

using ZColorStorage = ZTypeStorage<ZColor, const ZColor&>;

class ZColorButton : public ZButton {
public:
  // Shows no text and has no click handler of its own. A storage bound to
  // a variable binds the button to it (the variable must outlive the
  // button); an own one gives its colour only when its changed flag is
  // set, else the button starts opaque white. The changed flag is copied.
  ZColorButton(ZControl& parent, const ZStringT<60>& id, ZColorStorage color);

  ZColor GetColor() const { return Color.Get(); }
  // Marks the colour set and stores it; only a different colour repaints.
  // Raises no change event. True when the colour changed.
  bool SetColor(const ZColor& colour);

  // The button's keys, then "color" when present.
  void LoadDefinition(ZXmlItem& item) override;
  // 32 x 16 standard units.
  void GetMinimalClientAreaSize(int& x, int& y) override;
  // An outline in the shape colour 4 pixels inside the client area and the
  // colour's red, green and blue inside it, at the shape colour's alpha
  // (so a transparent colour still shows as a swatch).
  void Paint(ZDrawer& drawer) override;
  // "color" is always written.
  bool SaveState(ZXmlItem& item) override;
  // "color" when present; an absent one keeps the colour.
  void LoadState(ZXmlItem& item) override;

  ZColorStorage Color = ZColorStorage(ZColor(255, 255, 255, 255), 0);
};
