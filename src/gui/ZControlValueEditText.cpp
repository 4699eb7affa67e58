// Edit as text of the value controls: the text dialog and its answer.
#include "gui/ZControlValue.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/ZWaitCursor.h"

void ZControlValue::DestroyEditDialog() {
  delete EditDialog;
  EditDialog = nullptr;
}

void ZControlValue::ShowEditText(char forMax) {
  ZNormalCursor cursor(*this);
  const ZStringT<60> name = GetValueName(forMax);
  ZStringT<60> suffix;
  if (name.GetLength() > 0) suffix << ZStringT<60>(" : ") << name;
  if (forMax) {
    if (!MaxValue) return;
    ZStringT<60> prompt("Enter new maximum value");
    prompt << suffix;
    ZEditTextDialog* dialog =
        ZShowEditText(*this, prompt, MaxValue->GetText(),
                      ZEvent<ZOnStringParams>::Handler::Make(this, &ZControlValue::OnEditTextMax, {}), 1,
                      *MaxValue->GetCharFilter(), 0);
    DestroyEditDialog();
    EditDialog = dialog;
    return;
  }
  if (!Value) return;
  ZStringT<60> prompt("Enter new value");
  prompt << suffix;
  auto* dialog = new ZEditTextDialog(*this, ZStringT<60>("ValueByText"), prompt, Value->GetText(), 1,
                                     *Value->GetCharFilter(), 0, 0, 0);
  DestroyEditDialog();
  EditDialog = dialog;
  Value->CustomizeTextEditor(*dialog);
  dialog->PlaceWindowOverControl(*this, 1);
  dialog->OnText.Add(this, &ZControlValue::OnEditText);
  dialog->ShowModal();
}

namespace {

// The accepted text of a dialog into one of the control's values.
void ZValueTakeText(ZControlValue& control, ZValue* value, const ZStringT<60>& text) {
  if (!value) return;
  value->SetText_(text);
  value->EnsureRange();
  control.ExecuteOnChangeImmediately();
  control.Actualise();
}

}  // namespace

void ZControlValue::OnEditText(ZOnStringParams& params) { ZValueTakeText(*this, Value, params.Text); }

void ZControlValue::OnEditTextMax(ZOnStringParams& params) { ZValueTakeText(*this, MaxValue, params.Text); }
