#pragma once
// ZListItemState: the state of a list, menu or tree row as item views hand
// it to the style's item painting. Tree items keep their flags in exactly
// this layout. One byte, passed by value.
#include "core/ZSet.h"
#include "core/ZTypes.h"

struct ZListItemState {
  // CheckMask: the check value (0 off, 1 on, 2 undetermined; 3 is passed on
  // unchanged).
  enum Enum : uint8 { CheckMask = 3, Enabled = 4, Selected = 8, Open = 16, HasCheckBox = 32 };
  using Set = ZSet<uint8>;
};
