#include "gui/controls/ZEdit.h"

#include <algorithm>
#include <string>

void ZEdit::SetText(const ZStringT<60>& text) {
  if (Text.CompareCS(text) == 0) return;
  Text = text;
  Modified = true;
  SelectionStart = 0;
  SelectionEnd = -1;
  Invalidate();
}

void ZEdit::SetSelection(int start, int end) {
  if (start == SelectionStart && end == SelectionEnd) return;
  SelectionStart = start;
  SelectionEnd = end;
  Invalidate();
}

void ZEdit::GetSelection(int& first, int& last) const {
  const int length = Text.GetLength();
  first = std::min(std::min(SelectionStart, SelectionEnd), length - 1);
  last = std::min(int(std::max<int64>(SelectionStart, SelectionEnd) - 1), length - 1);
}

int ZEdit::Event(const ZSystemEventParams& event) {
  if (event.key == ZSystemEventParams::KeyReturn) {
    if (event.type == ZSystemEventParams::KeyDown && OnEnter.Execute(ZEventProcessor::Global, ZOnNotifyParams(this)))
      return 1;
    if (event.type == ZSystemEventParams::KeyUp && OnEnter.GetHandlerCount() > 0) return 1;
  }
  return ZControl::Event(event);
}

// --- Least additions for the password and combo edits

ZEdit::ZEdit(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text, char)
    : ZEdit(parent, id, text) {}

ZStringT<60> ZEdit::GetDisplayedText() const {
  if (MaskCharacter == 0) return Text;
  const std::u16string masked(size_t(Text.GetLength()), MaskCharacter);
  return ZStringT<60>(masked.data(), int(masked.size()));
}
