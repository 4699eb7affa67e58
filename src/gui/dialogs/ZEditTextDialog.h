#pragma once
// ZEditTextDialog: the small modal window for typing a text: the edit field
// "Editor", an empty container other code may fill (the value editors put
// their panels there), and "Ok" (default) and, when asked for, "Cancel".
// Closed with ok (CloseWindow after ShowModal), it fires OnText at once with
// the edit field's text; a DoModal run ends without it (its caller reads the
// field). The single-line form only: the multi-line, info, read-only and
// password forms and the on-screen keyboard come with the dialogs' issue.
// User-interface thread; building throws what making a window throws.
#include "core/ZCharFilter.h"
#include "core/ZOnStringParams.h"
#include "gui/ZControl.h"

class ZButton;
class ZContainer;
class ZEdit;

class ZEditTextDialog : public ZWindow {
public:
  // A window of parent's module owned by parent's window, not shown; over
  // parent when that is not itself a window. The filter must outlive the
  // dialog. password, mode and readOnly are taken for the forms to come and
  // must be 0 for now.
  ZEditTextDialog(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& caption, const ZStringT<60>& text,
                  char cancelButton, ZCharFilter::Interface& filter, char password, int mode, char readOnly);
  ~ZEditTextDialog() override;

  // Queues OnClose as every control does, then with the modal value ok
  // fires OnText at once with the edit field's text.
  void ExecuteOnClose() override;

  // Fills the value types' panel hooks (piano, tempo sync); done once by
  // this file's start-up, callable again (tests that replaced them).
  static void InstallHooks();

  ZButton* OkButton = nullptr;
  ZButton* CancelButton = nullptr;  // null without one
  ZContainer* Container = nullptr;
  ZEvent<ZOnStringParams> OnText;
  ZEdit* Edit = nullptr;
};

// The single-line text dialog "EditDialog" shown without waiting over
// control; handler hears the accepted text. The caller owns the dialog.
ZEditTextDialog* ZShowEditText(ZControl& control, const ZStringT<60>& caption, const ZStringT<60>& text,
                               ZEvent<ZOnStringParams>::Handler handler, char cancelButton,
                               ZCharFilter::Interface& filter, char password);

// The name-and-information window "EditDialogWithInfo" run modally over
// control: text and info in and out (written back on Ok only), the second
// field labelled infoLabel. True on Ok.
bool ZShowEditTextAndInfo(ZControl& control, const ZStringT<60>& caption, ZStringT<60>& text,
                          const ZStringT<60>& infoLabel, ZStringT<60>& info, char cancelButton,
                          ZCharFilter::Interface& filter, char password);
