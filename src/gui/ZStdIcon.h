#pragma once
// ZStdIcon: the standard icons that menus, buttons and windows show. Only
// the icons the plug-in core asks for are named here; the widget toolkit
// completes the table. Values are the icons' numbers.
#include "core/ZTypes.h"

struct ZStdIcon {
  enum Enum : int32 {
    help = 30,
    checkboxoff = 92,
    checkboxon = 93,
    reset = 116,
  };
};
