#pragma once
// ZColorEditor: picks one colour with alpha. For now the control with the
// colour it edits, held in the editor or in an owner's variable (the
// storage's rule); the field, trackers, palettes and presets come with
// the colour editor. User-interface thread.
#include "gui/controls/ZColorButton.h"
#include "gui/ZControl.h"

class ZColorEditor : public ZControl {
public:
  ZColorEditor(ZControl& parent, const ZStringT<60>& id, const ZColorStorage& color)
      : ZControl(parent, id), Color(color) {}

  ZColorStorage Color;
};
