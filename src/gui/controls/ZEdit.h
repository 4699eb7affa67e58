#pragma once
// ZEdit: a one-line text field. For now its text, the modified mark, the
// character filter it will type through, the selection and the Return
// notification; editing, the caret and painting come with the edit
// controls. User-interface thread.
#include "core/ZCharFilter.h"
#include "core/ZEvent.h"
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
  // the field modified, clears the selection and repaints.
  void SetText(const ZStringT<60>& text);
  // Not owned; it must outlive the field.
  void SetCharFilter(ZCharFilter::Interface& filter) { CharFilter = &filter; }
  ZCharFilter::Interface& GetCharFilter() const { return *CharFilter; }

  // Selects from start up to (not including) end, in either order; an end
  // beyond the text (0x7FFFFFFF) selects to its end. Repaints on a change.
  void SetSelection(int start, int end);
  // The selected characters as an inclusive pair clipped to the text; first
  // is negative without a selection.
  void GetSelection(int& first, int& last) const;

  // Return down: OnEnter is queued and the key consumed when it has
  // handlers, else passed on (to default buttons); the release likewise.
  int Event(const ZSystemEventParams& event) override;

  bool Modified = false;
  // A selection exists while SelectionEnd is 0 or more.
  int SelectionStart = 0;
  int SelectionEnd = -1;
  // Return was pressed in the field; queued with the field as sender.
  ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals> OnEnter;

  // --- Least additions the password and combo edits build on, until the
  // edit field is complete: the key-button flag (no button yet), the mask
  // character and the text as shown.
  ZEdit(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text, char keyButton);
  // The text, or one mask character per character while a mask is set.
  ZStringT<60> GetDisplayedText() const;
  ZChar MaskCharacter = 0;
  // --- End of the least additions

private:
  ZStringT<60> Text;
  ZCharFilter::Interface* CharFilter = &ZCharFilter::All;
};
