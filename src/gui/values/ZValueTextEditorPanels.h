#pragma once
// The panels values add to their text dialog (ZValue::CustomizeTextEditor):
// a piano that writes the frequency of a clicked key, with the tuning of A
// and octave buttons, and a tempo-sync selector that writes the
// milliseconds of a note length at the host tempo. They only write the
// dialog's edit field; the value changes when the dialog is confirmed. Each
// is a child of the dialog's container and dies with the dialog.
// User-interface thread; building throws std::bad_alloc only.
#include "gui/controls/ZPanel.h"
#include "gui/values/ZValueEditors.h"
#include "gui/values/ZValueList.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"

class ZEditTextDialog;
class ZPiano;
class ZSelector;
class ZValueButton;

class ZValueFrequencyTextEditorPiano : public ZContainer {
public:
  // The piano row and the tuning row, the key of the field's frequency
  // selected. The range is the value's in hertz (the panel does not limit
  // its results to it).
  ZValueFrequencyTextEditorPiano(ZEditTextDialog& dialog, double lowestHz, double highestHz);
  ~ZValueFrequencyTextEditorPiano() override;

  // The field's number (times 1000 with "kHz") within 0.00001..20000 Hz.
  double GetFrequency() const;
  // The piano's key event: the field becomes that key's frequency.
  void OnNoteChange(ZOnNotifyParams& params);
  // An octave button (its direction under tag 0): the field's frequency
  // doubled or halved.
  void OnOctaveChange(ZOnClickParams& params);
  // After the dialog's saved state: the key follows the field again.
  void LoadState(ZXmlItem& item) override;

  ZEditTextDialog* Dialog;
  ZPiano* Piano = nullptr;
  // The frequency of A (note 69).
  ZValueScaleLogT<ZValueFrequencyLinear> Tuning;
  ZValueButton* TuningButton = nullptr;

private:
  void SelectKeyOfField();
};

class ZValueTimeMSTextEditor : public ZContainer {
public:
  // The "Sync" selector of note lengths in three columns, at "1/4".
  explicit ZValueTimeMSTextEditor(ZEditTextDialog& dialog);
  ~ZValueTimeMSTextEditor() override;

  // The field becomes the milliseconds of the chosen length at the host
  // tempo; nothing without a choice or without a tempo above 0.
  void OnSyncChange(ZOnNotifyParams& params);

  ZEditTextDialog* Dialog;
  // The names table SyncValue reads through.
  const char* const* SyncNames = ZValueTextEditors::SyncNames;
  ZValueStaticStringList SyncValue;
  ZSelector* Selector = nullptr;
};
