#pragma once
// The four sides of a rectangle, for side layouts and a content's text
// beside its image.
#include "core/ZTypes.h"

struct ZSide {
  enum Enum : int32 { Left = 0, Right = 1, Top = 2, Bottom = 3 };
};
