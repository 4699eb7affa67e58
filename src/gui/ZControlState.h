#pragma once
// ZControlState: the state bits a control paints with, passed to the style
// queries so the style can choose a look. One byte, passed by value.
#include "core/ZSet.h"
#include "core/ZTypes.h"

struct ZControlState {
  enum Enum : uint8 { Enabled = 1, Focused = 2, Hot = 4, Pushed = 8 };
  using Set = ZSet<uint8>;
};
