#pragma once
// ZOrientation: the direction of a gradient, a splitter or a slider.
#include "core/ZTypes.h"

struct ZOrientation {
  enum Enum : int32 { Horizontal = 1, Vertical = 2 };
};
