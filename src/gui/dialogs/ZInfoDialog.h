#pragma once
// The modal message windows: an error note, an information note, a yes/no
// question and a question with three buttons of the caller's choice. Each
// helper builds a ZMessageDialogWindow, runs it modally under a normal
// cursor and destroys it; the message may be any content (callers mostly
// pass styled text). User-interface thread. Nothing is caught: what
// building or running the window throws passes to the caller, with the
// cursor restored and the window gone. Without a window system a run ends
// at once with cancel.
#include "core/ZString.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"

class ZButton;
class ZLayout;
class ZStatic;

// The parent of the toolkit's dialog windows: the module's root control of
// parent (parent itself when it has no module or is that root).
ZControl& ZDialogRoot(ZControl& parent);

// The message in the static "Info", filling what the button row leaves;
// the buttons "Button0", "Button1", ... stand in a bottom row, in index
// order. Built hidden, as a window of the module owned by the parent's
// window; neither resizable, nor closed by deactivation, nor saving its
// state, and without help or collapse buttons in its caption.
class ZMessageDialogWindow : public ZWindow {
public:
  static constexpr int MaxButtons = 8;

  // buttons is limited to 0 .. MaxButtons. Each button starts as an empty
  // one-line text with the modal value ok; the caller sets contents and
  // values. defaultButton outside 0 .. buttons - 1: no default button.
  ZMessageDialogWindow(ZControl& parent, const ZStringT<60>& caption, ZContent message, int buttons,
                       int defaultButton);
  ~ZMessageDialogWindow() override;

  ZStatic* Message = nullptr;
  ZButton* Buttons[MaxButtons] = {};
  int ButtonCount = 0;
  // A second bottom row, kept empty.
  ZLayout* SecondRow = nullptr;
};

// "Close" with the close icon on its right; caption "Error" when empty.
void ZShowError(ZControl& parent, const ZContent& message, const ZStringT<60>& caption);
// "Close"; caption "Information" when empty.
void ZShowInfo(ZControl& parent, const ZContent& message, const ZStringT<60>& caption);
// "Yes" and "No" (Yes the default when yesIsDefault is non-zero, else No);
// caption "Question" when empty. Escape does nothing here. True exactly when
// Yes ended the window.
bool ZShowYesNo(ZControl& parent, const ZContent& message, char yesIsDefault, const ZStringT<60>& caption);
// Three buttons with the given contents, answering 1, 2 and 3; the button of
// defaultButton (0 .. 2, others: none) is the default. Caption "Question"
// when empty. A window ended otherwise (Escape, the close box) answers 0, so
// that no caller takes it for the second button.
int ZShowWindowWith3Buttons(ZControl& parent, const ZContent& message, const ZContent& first,
                            const ZContent& second, const ZContent& third, int defaultButton,
                            const ZStringT<60>& caption);
