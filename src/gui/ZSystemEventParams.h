#pragma once
// ZSystemEventParams: one mouse, keyboard or activation event as the view
// sends it into the control tree. Fields an event does not use stay zero. A
// handler that sets Type to Consumed takes the event.
#include "core/ZTypes.h"
#include "graphics/ZVector2D.h"

class ZControl;

struct ZSystemEventParams {
  enum : int32 {
    Consumed = -1,
    LeftButtonDown = 0,
    RightButtonDown = 1,
    OtherButtonDown = 2,
    LeftButtonUp = 3,
    RightButtonUp = 4,
    OtherButtonUp = 5,
    LeftDoubleClick = 6,
    RightDoubleClick = 7,
    OtherDoubleClick = 8,
    MouseMove = 9,
    MouseWheel = 10,
    KeyDown = 13,
    KeyUp = 14,
    Character = 15,
    Activation = 18
  };
  // Bits of the state byte: buttons held, then modifier keys.
  enum : int32 {
    ButtonLeft = 1,
    ButtonOther = 2,
    ButtonRight = 4,
    ModifierCommand = 1 << 4,
    ModifierOption = 1 << 5,
    ModifierShift = 1 << 6
  };
  // Wheel delta of one step.
  static constexpr int32 WheelStep = 120;

  ZControl* Control = nullptr;
  int32 Type = 0;
  // Window pixels from the top-left.
  ZVector2DT<int> Position;
  // The state byte (button and modifier bits above).
  int32 Modifiers = 0;
  int32 KeyCode = 0;
  char16_t Char = 0;
  int32 WheelDelta = 0;
  // Type Activation: 1 activated, 0 deactivated.
  int32 Active = 0;
};
