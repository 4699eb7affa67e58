// The text dialog and the helper that shows it without waiting.
#include "gui/dialogs/ZEditTextDialog.h"

#include "gui/controls/ZButton.h"
#include "gui/controls/ZEdit.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/controls/ZPanel.h"
#include "gui/values/ZValue.h"
#include "gui/values/ZValueTextEditorPanels.h"

namespace {

// Chooses the control the window is created under: the root of the parent's module. A parent that
// is that root already, or has no module, is used itself.
ZControl& ZEditTextDialogRoot(ZControl& parent) {
  return parent.Module && !parent.IsModuleRoot ? parent.Module->GetRootControl() : parent;
}

// The value given here becomes the button's ClickModalValue; ExecuteOnClose later looks for
// ZModalOk to decide whether the text counts.
ZButton* ZEditTextDialogButton(ZControl& dialog, ZLayout& row, const char* text, ZModalValue value) {
  auto* button = new ZButton(dialog, ZStringT<60>(text), ZContent(text, 24));
  button->ClickModalValue = value;
  button->MinClientSize.y = 24;
  row.Add(*button);
  return button;
}

}  // namespace

ZEditTextDialog::ZEditTextDialog(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& caption,
                                 const ZStringT<60>& text, char cancelButton, ZCharFilter::Interface& filter,
                                 char password, int mode, char readOnly)
    : ZWindow(ZEditTextDialogRoot(parent), id) {
  (void)password;
  (void)mode;
  (void)readOnly;
  // A module root is not passed on as the owner, so a dialog opened from it gets none.
  MakeWindow(parent.IsModuleRoot ? nullptr : &parent, caption, 1, ZVector2DT<int>(0, 0), ZVector2DT<int>(1, 1), 0);
  SaveWindowSize = false;
  SaveSubControlState = false;
  if (caption.GetLength() == 0) SetCaptionType(ZCaptionType::None);

  // Bottom rows stack upwards in the order they are made, so the button row has to be created
  // before the container's row to lie below it.
  auto* buttons = new ZLayoutBottom(*this);
  new ZLayoutOccupyBorder(*this, 0, 0, 0, 8);

  Edit = new ZEdit(*this, ZStringT<60>("Editor"), text);
  Edit->LayoutBorder = ZVector2DT<int>(5, 5);
  Edit->SetCharFilter(filter);
  Container = new ZContainer(*this, ZStringT<60>());
  Container->LayoutRatio.y = 0;
  (new ZLayoutBottom(*this))->Add(*Container);
  (new ZLayoutTop(*this))->Add(*Edit);

  OkButton = ZEditTextDialogButton(*this, *buttons, "Ok", ZModalOk);
  OkButton->SetDefault();
  // Without a cancel button the pointer stays null, so code using it must test it first.
  if (cancelButton) CancelButton = ZEditTextDialogButton(*this, *buttons, "Cancel", ZModalCancel);
  Edit->SetFocus();
  if (!parent.IsModuleRoot && !parent.IsTopLevel()) PlaceWindowOverControl(parent, 1);
}

ZEditTextDialog::~ZEditTextDialog() = default;

void ZEditTextDialog::ExecuteOnClose() {
  ZControl::ExecuteOnClose();
  // The handlers run inside this call, while Edit is still there to be read. Closing with any
  // other modal value drops the typed text.
  if (ModalValue == ZModalOk) OnText.ExecuteImmediately(ZOnStringParams(this, 0, Edit->GetText()));
}

void ZEditTextDialog::InstallHooks() {
  // Each hook builds its panel with the dialog as its parent and keeps no pointer to it. Assigning
  // the hooks again just replaces them, so repeated calls do no harm.
  ZValueHooks::AddPianoPanel = [](ZEditTextDialog& dialog, double lowestHz, double highestHz) {
    new ZValueFrequencyTextEditorPiano(dialog, lowestHz, highestHz);
  };
  ZValueHooks::AddTempoSyncPanel = [](ZEditTextDialog& dialog) { new ZValueTimeMSTextEditor(dialog); };
}

namespace {
// Every program that can open a text dialog gets the value types' panels.
const bool ZEditTextDialogHooksInstalled = (ZEditTextDialog::InstallHooks(), true);
}  // namespace

ZEditTextDialog* ZShowEditText(ZControl& control, const ZStringT<60>& caption, const ZStringT<60>& text,
                               ZEvent<ZOnStringParams>::Handler handler, char cancelButton,
                               ZCharFilter::Interface& filter, char password) {
  auto* dialog =
      new ZEditTextDialog(control, ZStringT<60>("EditDialog"), caption, text, cancelButton, filter, password, 0, 0);
  // Until the return the caller has no pointer to the dialog, so a failure in adding the handler
  // or in showing the window must delete it here before the exception goes on.
  try {
    // A handler without a target is left out, which lets a caller open the dialog without
    // listening. It is added before the window is shown, so no accepted text can be missed.
    if (handler.Target) dialog->OnText.AddHandler(handler);
    dialog->ShowModal();
  } catch (...) {
    delete dialog;
    throw;
  }
  return dialog;
}

// Stand-in until the window with the information field exists: answers as
// a cancelled window, leaving both texts as they were.
bool ZShowEditTextAndInfo(ZControl& control, const ZStringT<60>& caption, ZStringT<60>& text,
                          const ZStringT<60>& infoLabel, ZStringT<60>& info, char cancelButton,
                          ZCharFilter::Interface& filter, char password) {
  (void)control;
  (void)caption;
  (void)text;
  (void)infoLabel;
  (void)info;
  (void)cancelButton;
  (void)filter;
  (void)password;
  return false;
}
