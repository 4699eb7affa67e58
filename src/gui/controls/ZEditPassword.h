#pragma once
// ZEditPassword: an edit field that shows one "#" per character instead of
// the text, with a "Show" toggle at its right edge that reveals it. Typing,
// the clipboard and the stored text are those of any edit. User-interface
// thread.
#include "gui/controls/ZEdit.h"

class ZButton;

class ZEditPassword : public ZEdit {
public:
  // As the edit (keyButton asks for the on-screen-keyboard button), plus the
  // "Show" toggle. Throws std::bad_alloc only.
  ZEditPassword(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text, char keyButton);

  // The "Show" button's click: the mask off while the text is shown, "#"
  // again when hidden. It neither notifies nor repaints: the field shows
  // the new mask when it is next painted.
  void OnChangeShowPassword(ZOnClickParams& params);

  // Bound to the "Show" button's switched state.
  char ShowPassword = 0;
  ZButton* ShowButton = nullptr;  // a child
};
