#pragma once
// ZEdit: a one-line text field. For now its text, the modified mark and the
// character filter it will type through; editing, the caret, selections and
// painting come with the edit controls. User-interface thread.
#include "core/ZCharFilter.h"
#include "core/ZString.h"
#include "gui/ZControl.h"

class ZEdit : public ZControl {
public:
  ZEdit(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text = ZStringT<60>())
      : ZControl(parent, id), Text(text) {
    ControlType = ZControlType::Edit;
  }
  ZStringT<60> GetText() const { return Text; }
  // Nothing for the current text (case counts); otherwise replaces it, marks
  // the field modified and repaints.
  void SetText(const ZStringT<60>& text) {
    if (Text.CompareCS(text) == 0) return;
    Text = text;
    Modified = true;
    Invalidate();
  }
  // Not owned; it must outlive the field.
  void SetCharFilter(ZCharFilter::Interface& filter) { CharFilter = &filter; }
  ZCharFilter::Interface& GetCharFilter() const { return *CharFilter; }

  bool Modified = false;

private:
  ZStringT<60> Text;
  ZCharFilter::Interface* CharFilter = &ZCharFilter::All;
};
