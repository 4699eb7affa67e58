#pragma once
// ZColorButton: a push button showing a colour, held in the button or in
// an owner's variable; ZColorSelectButton the one whose click will pick a
// colour with the colour editor. For now the button and its colour
// storage; the swatch, the colour keys and the pick come with the colour
// editor. User-interface thread.
#include "graphics/ZColor.h"
#include "gui/ZContent.h"
#include "gui/ZTypeStorage.h"
#include "gui/controls/ZButton.h"

using ZColorStorage = ZTypeStorage<ZColor, const ZColor&>;

class ZColorButton : public ZButton {
public:
  // Shows no text. A storage bound to a variable binds the button to it;
  // an own one gives its colour only when its changed flag is set, else the
  // button starts opaque white. The changed flag is copied.
  ZColorButton(ZControl& parent, const ZStringT<60>& id, ZColorStorage color)
      : ZButton(parent, id, ZContent(ZStringT<60>(), 24)),
        Color(ZColor(255, 255, 255, 255), color.IsChanged() ? 1 : 0) {
    if (color.IsBound())
      Color.Rebind(*color.GetTarget());
    else if (color.IsChanged())
      Color.Write(color.Get());
  }

  ZColorStorage Color;
};

class ZColorSelectButton : public ZColorButton {
public:
  using ZColorButton::ZColorButton;
};
