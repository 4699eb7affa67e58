#pragma once
// ZTabSet: a row of tab buttons over pages. For now the least the
// definition loader needs: the control with its "fitallbuttons" option;
// tabs, pages, painting and input come with the item views.
// User-interface thread.
#include "gui/ZControl.h"

class ZTabSet : public ZControl {
public:
  enum : int { FitAllButtons = 0x01 };

  ZTabSet(ZControl& parent, const ZStringT<60>& id, int flags) : ZControl(parent, id), Flags(flags) {
    ControlType = ZControlType::TabSet;
  }

  // Buttons that fit the width leave the width to the layout.
  ZSet<char> DetectResizability() override { return ZSet<char>((Flags & FitAllButtons) ? 0 : 3); }
  bool HasHelpInfo() const override { return true; }

  int Flags;
};
