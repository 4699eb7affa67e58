#pragma once
// Empty space in a layout: a plain control whose maker sets its ControlType,
// MinClientSize and LayoutRatio.
#include "gui/ZControl.h"

class ZSpacer : public ZControl {
public:
  using ZControl::ZControl;
};
