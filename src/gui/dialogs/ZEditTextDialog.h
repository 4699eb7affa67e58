#pragma once
// ZEditTextDialog: the small window for typing or viewing a text. Mode 0
// is one line ("Editor") over its on-screen keyboard, mode 1 a multi-line
// "Editor", mode 2 a one-line "Editor" above a multi-line info edit (also
// "Editor"); below them an empty container other code may fill (the value
// editors put their panels there) and "Ok" (default) and, when asked for,
// "Cancel". Closed with ok after ShowModal (CloseWindow), it fires OnText
// at once with the main edit's text; a DoModal run ends without it, its
// caller reads the edits. The window id names its saved position (and, for
// the read-only viewer, its size); a dialog placed over a plain control
// saves no position.
//
// User-interface thread. Building throws what making a window throws; the
// helpers pass on what the run throws, with the cursor restored and their
// local dialog gone.
#include "core/ZCharFilter.h"
#include "core/ZOnStringParams.h"
#include "gui/ZControl.h"

class ZButton;
class ZContainer;
class ZEdit;

class ZEditTextDialog : public ZWindow {
public:
  // A hidden window of parent's module owned by parent's window; placed
  // over parent when that is not itself a window. The filter must outlive
  // the dialog. mode: 0, 1 or 2 (any other counts as 0). readOnly makes the
  // main edit a viewer at least a quarter of the screen wide; password
  // shows it as "#" characters.
  ZEditTextDialog(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& caption, const ZStringT<60>& text,
                  char cancelButton, ZCharFilter::Interface& filter, char password, int mode, char readOnly);
  ~ZEditTextDialog() override;

  // Queues OnClose as every control does, then with the modal value ok
  // fires OnText at once with the main edit's text.
  void ExecuteOnClose() override;

  // Fills the value types' panel hooks (piano, tempo sync); done once by
  // this file's start-up, callable again (tests that replaced them).
  static void InstallHooks();

  ZButton* OkButton = nullptr;
  ZButton* CancelButton = nullptr;  // null without one
  ZContainer* Container = nullptr;
  ZEvent<ZOnStringParams> OnText;
  ZEdit* Edit = nullptr;      // the main edit
  ZEdit* InfoEdit = nullptr;  // mode 2 only
};

// Window ids of the helpers' dialogs, one saved state each.
inline constexpr char ZEditDialogID[] = "EditDialog";
inline constexpr char ZEditDialogMultiLineID[] = "EditDialogMultiLine";
inline constexpr char ZEditDialogWithInfoID[] = "EditDialogWithInfo";

// Asks for one line of text, modally. True when ended with ok; text then
// holds what was typed, else it is unchanged.
bool ZShowEditText(ZControl& control, const ZStringT<60>& caption, ZStringT<60>& text, char cancelButton,
                   ZCharFilter::Interface& filter, char password);
// The same dialog shown without waiting; handler hears the accepted text.
// The dialog is a window under the module's root control, returned for
// the caller to keep (and delete when done).
ZEditTextDialog* ZShowEditText(ZControl& control, const ZStringT<60>& caption, const ZStringT<60>& text,
                               ZEvent<ZOnStringParams>::Handler handler, char cancelButton,
                               ZCharFilter::Interface& filter, char password);
// As the modal ZShowEditText with a multi-line edit.
bool ZShowEditTextMultiLine(ZControl& control, const ZStringT<60>& caption, ZStringT<60>& text, char cancelButton,
                            ZCharFilter::Interface& filter, char password);
// Shows a long text that cannot be edited, with Ok alone, modally.
void ZShowEditTextMultiLineReadOnly(ZControl& control, const ZStringT<60>& caption, ZStringT<60> text);
// A line of text and below it a multi-line info text captioned infoCaption.
// True when ended with ok; both texts then hold what was typed, else both
// are unchanged.
bool ZShowEditTextAndInfo(ZControl& control, const ZStringT<60>& caption, ZStringT<60>& text,
                          ZStringT<60> infoCaption, ZStringT<60>& info, char cancelButton,
                          ZCharFilter::Interface& filter, char password);
