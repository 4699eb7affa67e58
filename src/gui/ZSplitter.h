#pragma once
// ZSplitter: a grid of cells separated by draggable bars. For now the
// control as definitions make it (without background); cells, bars,
// dragging and the saved sizes come with the item views.
// User-interface thread.
#include "gui/ZControl.h"

class ZSplitter : public ZControl {
public:
  ZSplitter(ZControl& parent, const ZStringT<60>& id, char background) : ZControl(parent, id) {
    if (!background) ControlType = ZControlType::NoBackground;
  }

  bool HasHelpInfo() const override { return true; }
};
