#pragma once
// ZKeyboardControl: a keyboard on screen for typing into an edit field with
// the mouse. It shows the key groups the filter can take (letters with a
// space bar, a numeric pad, for a filter that takes symbols too (mask bit
// 0x10: free text and formulas) the operator, bracket and comma keys, and
// Backspace, Delete and, multi-line, Tab and Enter); keys the filter
// rejects are disabled. Each key sends the bound
// edit the character or the key-down and key-up events a real keyboard
// would, so the edit's own rules apply; letters are capitalised by their
// place in a sentence. Every key is a button holding its code under tag 0.
// User-interface thread only; building throws std::bad_alloc only.
#include "core/ZCharFilter.h"
#include "graphics/ZAlphaMask.h"
#include "gui/ZControl.h"

class ZEdit;
class ZLayout;

class ZKeyboardControl : public ZControl {
public:
  // filter null: every character (letters, pad, operators, special keys).
  ZKeyboardControl(ZControl& parent, const ZStringT<60>& id, ZCharFilter::Interface* filter, char multiLine);
  ~ZKeyboardControl() override;

  // A row "ButtonLine" of character keys in parent's last layout, held
  // leftIndent and rightIndent from the row's sides.
  void CreateButtonLine(ZControl& parent, const char* characters, ZCharFilter::Interface* filter, int leftIndent,
                        int rightIndent);
  // Key handlers: a character (the space bar too), and a special key.
  void OnPressCharacter(ZOnClickParams& params);
  void OnPressKey(ZOnClickParams& params);

  // The code a key holds under tag 0.
  static int GetKeyCode(const ZControl& key);

  ZAlphaMask EnterIcon;
  ZAlphaMask BackspaceIcon;
  ZLayout* EditPlace = nullptr;
  ZLayout* ButtonPlace = nullptr;
  ZEdit* BoundEdit = nullptr;  // borrowed

private:
  // A key with the code and handler, placed in layout.
  ZControl* AddKey(ZControl& parent, ZLayout& layout, const ZStringT<60>& id, const ZContent& content, int code,
                   bool character);
  // The pointer and modifiers the window system reports now.
  ZSystemEventParams CurrentInput(int32 type) const;
};
