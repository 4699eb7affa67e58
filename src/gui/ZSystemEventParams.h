#pragma once
// ZSystemEventParams: one input or window event as it travels into a
// control tree. Builders clear the whole record before filling it; fields
// an event does not use stay zero. An observer of OnSystemEvent that sets
// its copy's type to Consumed takes the event. User-interface thread.
#include <cstdint>

#include "core/ZTypes.h"
#include "graphics/ZVector2D.h"

class ZControl;

struct ZSystemEventParams {
  // Event kinds (type). Kinds up to MouseLeave are the mouse kinds: only
  // they are hit-tested and routed by position.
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
    MouseEnter = 11,
    MouseLeave = 12,
    KeyDown = 13,
    KeyUp = 14,
    Character = 15,
    FocusGained = 16,
    FocusLost = 17,
    Activation = 18,
    Hidden = 19,
    PopupClosed = 21
  };
  // Bits of flags: buttons held, then modifier keys (0x08 and 0x80 unused).
  enum : int32 {
    ButtonLeft = 1,
    ButtonOther = 2,
    ButtonRight = 4,
    ButtonMask = ButtonLeft | ButtonOther | ButtonRight,
    ModifierCommand = 1 << 4,
    ModifierOption = 1 << 5,
    ModifierShift = 1 << 6
  };
  // Key codes of the special keys (key); other keys carry their character,
  // letters in upper case.
  enum : int32 {
    KeyHome = 1,
    KeyEnd = 4,
    KeyInsert = 5,
    KeyBackspace = 8,
    KeyTab = 9,
    KeyPageUp = 11,
    KeyPageDown = 12,
    KeyReturn = 13,
    KeyEscape = 27,
    KeyArrowLeft = 28,
    KeyArrowRight = 29,
    KeyArrowUp = 30,
    KeyArrowDown = 31,
    KeySpace = 32,
    KeyHelp = 114,
    KeyDelete = 127,
    KeyPad0 = 256,
    KeyPadMultiply = 266,
    KeyPadPlus = 267,
    KeyPadMinus = 268,
    KeyPadDecimal = 269,
    KeyPadDivide = 270,
    KeyF1 = 300,
    KeyF12 = 311,
    KeyPrint = 321
  };
  // Wheel delta of one platform unit.
  static constexpr int32 WheelStep = 120;

  static bool IsMouseKind(int32 type) { return type >= LeftButtonDown && type <= MouseLeave; }
  // Wheel steps of a delta: whole notches, or its sign below one notch.
  static int WheelSteps(int32 delta) {
    if (delta >= WheelStep || delta <= -WheelStep) return delta / WheelStep;
    return delta > 0 ? 1 : (delta < 0 ? -1 : 0);
  }

  // The control the event was raised for: the view's window control for
  // platform events, enter and leave; the control itself for focus events;
  // the owner window for a deactivation caused by another window.
  ZControl* control = nullptr;
  int32 type = 0;
  // Window pixels from the top-left corner of the client area.
  ZVector2DT<int> position;
  // Button and modifier bits above.
  uint8 flags = 0;
  int32 key = 0;
  char16_t character = 0;
  int32 wheelDelta = 0;
  // 0 for the mouse pointer; above 0 pointer input that is not the mouse
  // (no hover, focus or capture from it; the pointer is never moved for it).
  int32 pointerDevice = 0;
  // Activation: the first byte is the active flag. Pop-up closed: the
  // pop-up window (null when sent by an activation).
  intptr_t context = 0;
  // Activation raised by another window: that window. Pop-up closed: the
  // closed pop-up's modal value (1 when sent by an activation).
  int64 value = 0;

  char GetActive() const { return char(context & 0xFF); }
  void SetActive(char active) { context = intptr_t(uint8(active)); }
  ZControl* GetPopup() const { return reinterpret_cast<ZControl*>(context); }
};
