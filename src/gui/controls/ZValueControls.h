#pragma once
// The value controls beside the knob and the value button: the rotator (a
// knob in a larger font), the vertical tracker (a dragged slider), the
// horizontal tracker (one value, or an interval of two) and the switcher
// (a value stepped by two arrow buttons). User-interface thread; every
// change a user makes fires OnChange at once.
#include "gui/ZControlValue.h"

class ZRepeaterButton;

// A knob under its own control type and font.
class ZRotator : public ZKnob {
public:
  ZRotator(ZControl& parent, const ZStringT<60>& id, ZValue* value = nullptr, char ownsValue = 0);
};

// A vertical slider operated like a knob; its handle is its text area.
// Bind the value with SetValue: the drag steps stay one unit each.
class ZVTracker : public ZControlValueVerticalDragging {
public:
  ZVTracker(ZControl& parent, const ZStringT<60>& id);
  ZSet<char> DetectResizability() override { return ZSet<char>(1); }
  void GetHelpInfo(ZXmlItem& item) override;
  // Inside the style's handle, bounds included.
  char IsTextArea(ZVector2DT<int> position) override;
};

// A horizontal slider. The left button drags the first value to the
// pointer, the right button the second (an interval tracker) or resets a
// lone value; Command or the middle button drag finely by vertical motion;
// Escape or Backspace during a drag restore the value its press saved.
class ZTracker : public ZControlValue {
public:
  // Marks of a drag: Fine (vertical, relative), RatioDrag (the pointer sets
  // the ratio); SavedSecond: SavedRatio was taken from MaxValue.
  enum : uint8 { Fine = 1, RatioDrag = 2, SavedSecond = 4 };

  ZTracker(ZControl& parent, const ZStringT<60>& id, ZValue* value = nullptr, char ownsValue = 0,
           ZValue* maxValue = nullptr, char ownsMaxValue = 0);

  ZSet<char> DetectResizability() override { return ZSet<char>(1); }
  bool HasHelpInfo() const override { return true; }
  void GetHelpInfo(ZXmlItem& item) override;
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;

  ZVector2DT<int> Reference;
  uint8 DragMarks = 0;
  double SavedRatio = 0;

private:
  bool InButtonArea(ZVector2DT<int> position);
  double RatioOf(int x);
  // Saves the ratio of Value (second false) or MaxValue for Escape.
  void SaveRatio(bool second);
  int LeftDown(const ZSystemEventParams& event, ZVector2DT<int> position, bool option);
  int RightDown(const ZSystemEventParams& event, ZVector2DT<int> position);
  int Move(const ZSystemEventParams& event, ZVector2DT<int> position);
  int KeyDown(const ZSystemEventParams& event);
};

// A value shown as text with two repeating arrow buttons that step it; a
// click shows the menu of all values. Without a bound value the wheel, Up
// and Down pass on and the arrows do nothing.
class ZSwitcher : public ZControlValue {
public:
  // With arrows, the children "Right" (up) and "Left" (down), each in its
  // own right-side layout.
  ZSwitcher(ZControl& parent, const ZStringT<60>& id, ZValue* value = nullptr, char ownsValue = 0, char arrows = 1);

  ZSet<char> DetectResizability() override { return ZSet<char>(1); }
  bool HasHelpInfo() const override { return true; }
  void GetHelpInfo(ZXmlItem& item) override;
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;

  void OnUpButtonClick(ZOnClickParams& params);
  void OnDownButtonClick(ZOnClickParams& params);

  // Children (null without arrows).
  ZRepeaterButton* UpButton = nullptr;
  ZRepeaterButton* DownButton = nullptr;

private:
  void Step(int direction);
  ZRepeaterButton* MakeArrow(const char* id, ZStdIcon::Enum icon, void (ZSwitcher::*handler)(ZOnClickParams&));
};
