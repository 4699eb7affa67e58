#pragma once
// ZEdit: a one-line text field. For now its text only; editing, the caret
// and painting come with the edit controls. User-interface thread.
#include "core/ZString.h"
#include "gui/ZControl.h"

class ZEdit : public ZControl {
public:
  ZEdit(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text = ZStringT<60>())
      : ZControl(parent, id), Text(text) {}
  const ZStringT<60>& GetText() const { return Text; }
  void SetText(const ZStringT<60>& text) {
    Text = text;
    Invalidate();
  }

private:
  ZStringT<60> Text;
};
