// The text dialog and the helpers that show it.
#include "gui/dialogs/ZEditTextDialog.h"

#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZWaitCursor.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZKeyboardControl.h"
#include "gui/controls/ZPanel.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/values/ZValue.h"
#include "gui/values/ZValueTextEditorPanels.h"

namespace {

constexpr uint8 ZEditDialogButtonFlags = ZContentData::DefaultTextFlags | ZContentData::OneLine;

ZButton* ZEditTextDialogButton(ZControl& dialog, ZLayout& row, const char* text, ZModalValue value) {
  auto* button = new ZButton(dialog, ZStringT<60>(text), ZContent(ZStringT<60>(text), ZEditDialogButtonFlags));
  button->ClickModalValue = value;
  button->MinClientSize.y = 24;
  row.Add(*button);
  return button;
}

// A change of edit becomes the dialog's own change.
void ZChainChange(ZControl& edit, ZControl& dialog) {
  edit.OnChange.Add(&dialog.OnChange, &ZEvent<ZOnNotifyParams>::OnEvent);
}

}  // namespace

ZEditTextDialog::ZEditTextDialog(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& caption,
                                 const ZStringT<60>& text, char cancelButton, ZCharFilter::Interface& filter,
                                 char password, int mode, char readOnly)
    : ZWindow(ZDialogRoot(parent), id) {
  MakeWindow(parent.IsModuleRoot ? nullptr : &parent, caption, 1, ZVector2DT<int>(0, 0), ZVector2DT<int>(1, 1), 0);
  if (readOnly)
    MinClientSize.x = GetScreenSizeDPI().x / 4;
  else
    SaveWindowSize = false;
  SaveSubControlState = false;
  // A press nobody takes moves the window.
  MoveByCaptionOnly = false;
  if (caption.GetLength() == 0) SetCaptionType(ZCaptionType::None);

  auto* buttons = new ZLayoutBottom(*this);
  new ZLayoutOccupyBorder(*this, 0, 0, 0, 8);

  if (mode != 1 && mode != 2) {
    Edit = new ZEdit(*this, ZStringT<60>("Editor"), text);
    Edit->LayoutBorder = ZVector2DT<int>(5, 5);
    Edit->SetCharFilter(filter);
    ZChainChange(*Edit, *this);
    SetClientLayout(Edit->CreateVirtualKeyboard(*this));
    Container = new ZContainer(*this, ZStringT<60>());
    Container->LayoutRatio.y = 0;
    (new ZLayoutBottom(*this))->Add(*Container);
    (new ZLayoutTop(*this))->Add(*Edit);
  } else {
    auto* column = new ZLayoutVertical(*this);
    if (mode == 2) {
      Edit = new ZEdit(*this, ZStringT<60>("Editor"), text);
      Edit->MinClientSize = ZVector2DT<int>(20, 20);
      Edit->LayoutRatio.y = 0;
      Edit->LayoutBorder = ZVector2DT<int>(5, 5);
      column->Add(*Edit);
      InfoEdit = new ZEditMultiLine(*this, ZStringT<60>("Editor"), text);
      InfoEdit->SetCharFilter(filter);
      InfoEdit->LayoutBorder = ZVector2DT<int>(5, 5);
      InfoEdit->MinClientSize = ZVector2DT<int>(200, 200);
      ZChainChange(*InfoEdit, *this);
      column->Add(*InfoEdit);
    } else {
      Edit = new ZEditMultiLine(*this, ZStringT<60>("Editor"), text);
      Edit->LayoutBorder = ZVector2DT<int>(5, 5);
      Edit->MinClientSize = ZVector2DT<int>(200, 200);
      column->Add(*Edit);
    }
    ZChainChange(*Edit, *this);
    if (!readOnly) {
      Edit->SetCharFilter(filter);
      ZKeyboardControl* keyboard = Edit->CreateVirtualKeyboard(*this);
      keyboard->LayoutRatio.y = 0;
      column->Add(*keyboard);
    }
    Container = new ZContainer(*this, ZStringT<60>());
    Container->LayoutRatio.y = 0;
    column->Add(*Container);
  }

  if (readOnly)
    Edit->SetReadOnly(true);
  else
    Edit->SetSelection(0, MaxInt);
  if (password) Edit->MaskChar = u'#';

  OkButton = ZEditTextDialogButton(*this, *buttons, "Ok", ZModalOk);
  OkButton->SetDefault();
  if (cancelButton) CancelButton = ZEditTextDialogButton(*this, *buttons, "Cancel", ZModalCancel);
  Edit->SetFocus();
  if (!parent.IsModuleRoot && !parent.IsTopLevel()) PlaceWindowOverControl(parent, 1);
}

ZEditTextDialog::~ZEditTextDialog() = default;

void ZEditTextDialog::ExecuteOnClose() {
  ZControl::ExecuteOnClose();
  if (ModalValue == ZModalOk) OnText.ExecuteImmediately(ZOnStringParams(this, 0, Edit->GetText()));
}

void ZEditTextDialog::InstallHooks() {
  ZValueHooks::AddPianoPanel = [](ZEditTextDialog& dialog, double lowestHz, double highestHz) {
    new ZValueFrequencyTextEditorPiano(dialog, lowestHz, highestHz);
  };
  ZValueHooks::AddTempoSyncPanel = [](ZEditTextDialog& dialog) { new ZValueTimeMSTextEditor(dialog); };
}

namespace {
// Every program that can open a text dialog gets the value types' panels.
const bool ZEditTextDialogHooksInstalled = (ZEditTextDialog::InstallHooks(), true);

// Runs a helper's dialog modally under the normal cursor; true for ok.
bool ZRunEditTextDialog(ZEditTextDialog& dialog, ZControl& control) {
  ZNormalCursor cursor(control);
  return dialog.DoModal() == ZModalOk;
}

}  // namespace

bool ZShowEditText(ZControl& control, const ZStringT<60>& caption, ZStringT<60>& text, char cancelButton,
                   ZCharFilter::Interface& filter, char password) {
  ZEditTextDialog dialog(control, ZStringT<60>(ZEditDialogID), caption, text, cancelButton, filter, password, 0, 0);
  if (!ZRunEditTextDialog(dialog, control)) return false;
  text = dialog.Edit->GetText();
  return true;
}

ZEditTextDialog* ZShowEditText(ZControl& control, const ZStringT<60>& caption, const ZStringT<60>& text,
                               ZEvent<ZOnStringParams>::Handler handler, char cancelButton,
                               ZCharFilter::Interface& filter, char password) {
  auto* dialog =
      new ZEditTextDialog(control, ZStringT<60>(ZEditDialogID), caption, text, cancelButton, filter, password, 0, 0);
  try {
    if (handler.Target) dialog->OnText.AddHandler(handler);
    dialog->ShowModal();
  } catch (...) {
    delete dialog;
    throw;
  }
  return dialog;
}

bool ZShowEditTextMultiLine(ZControl& control, const ZStringT<60>& caption, ZStringT<60>& text, char cancelButton,
                            ZCharFilter::Interface& filter, char password) {
  ZEditTextDialog dialog(control, ZStringT<60>(ZEditDialogMultiLineID), caption, text, cancelButton, filter,
                         password, 1, 0);
  if (!ZRunEditTextDialog(dialog, control)) return false;
  text = dialog.Edit->GetText();
  return true;
}

void ZShowEditTextMultiLineReadOnly(ZControl& control, const ZStringT<60>& caption, ZStringT<60> text) {
  ZEditTextDialog dialog(control, ZStringT<60>(ZEditDialogMultiLineID), caption, text, 0, ZCharFilter::All, 0, 1,
                         1);
  ZRunEditTextDialog(dialog, control);
}

bool ZShowEditTextAndInfo(ZControl& control, const ZStringT<60>& caption, ZStringT<60>& text,
                          ZStringT<60> infoCaption, ZStringT<60>& info, char cancelButton,
                          ZCharFilter::Interface& filter, char password) {
  ZEditTextDialog dialog(control, ZStringT<60>(ZEditDialogWithInfoID), caption, text, cancelButton, filter,
                         password, 2, 0);
  dialog.InfoEdit->SetCaption(infoCaption, ZCaptionType::Small);
  dialog.InfoEdit->SetText(info);
  if (!ZRunEditTextDialog(dialog, control)) return false;
  text = dialog.Edit->GetText();
  info = dialog.InfoEdit->GetText();
  return true;
}
