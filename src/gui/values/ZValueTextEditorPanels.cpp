// The piano and tempo-sync panels of the value text dialog.
#include "gui/values/ZValueTextEditorPanels.h"

#include "core/ZGlobalTempo.h"
#include "gui/controls/ZButton.h"
#include "gui/ZControlContent.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZEdit.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZPiano.h"
#include "gui/controls/ZSelector.h"
#include "gui/values/ZValueEditors.h"

namespace {

// The octave buttons keep their direction as the reference under this tag.
constexpr int32 ZOctaveDirectionTag = 0;

ZButton* ZPianoOctaveButton(ZControl& parent, ZLayout& row, const char* text, intptr_t direction) {
  auto* button = new ZButton(parent, ZStringT<60>(), ZContent(text, ZValue::TextContentFlags));
  button->Tags.SetReference(ZOctaveDirectionTag, reinterpret_cast<void*>(direction));
  row.Add(*button);
  return button;
}

}  // namespace

// --- Piano

ZValueFrequencyTextEditorPiano::ZValueFrequencyTextEditorPiano(ZEditTextDialog& dialog, double lowestHz,
                                                               double highestHz)
    : ZContainer(*dialog.Container, ZStringT<60>("NoteToFrequency")),
      Dialog(&dialog),
      Tuning(ZTypeStorage<double>(440.0, 1), 400.0, 480.0) {
  (void)lowestHz;
  (void)highestHz;
  ControlType = ZControlType::Empty;
  Piano = new ZPiano(*this, ZStringT<60>("Piano"), ZPianoScrollMode::Zoomer);
  SetClientLayout(Piano);
  Piano->OnClick.Add(this, &ZValueFrequencyTextEditorPiano::OnNoteChange);
  SelectKeyOfField();

  ZContainer& container = *dialog.Container;
  (new ZLayoutTop(container))->Add(*this);
  auto* row = new ZLayoutTop(container);
  TuningButton = new ZValueButton(container, ZStringT<60>("Tuning"), &Tuning, 0);
  container.CreateLabelForControl<ZLabel>(ZContent("Tuning", ZValue::TextContentFlags), *TuningButton);
  ZPianoOctaveButton(container, *row, "Octave down", -1)
      ->OnButtonClick.Add(this, &ZValueFrequencyTextEditorPiano::OnOctaveChange);
  ZPianoOctaveButton(container, *row, "Octave up", 1)
      ->OnButtonClick.Add(this, &ZValueFrequencyTextEditorPiano::OnOctaveChange);
  dialog.Initialize();
}

// The tuning button sits beside the panel in the container and may outlive
// it there: it goes first, as it shows Tuning.
ZValueFrequencyTextEditorPiano::~ZValueFrequencyTextEditorPiano() { delete TuningButton; }

double ZValueFrequencyTextEditorPiano::GetFrequency() const {
  return ZValueTextEditors::FrequencyOfText(Dialog->Edit->GetText());
}

void ZValueFrequencyTextEditorPiano::SelectKeyOfField() {
  const int key = ZValueTextEditors::NoteOfFrequency(GetFrequency(), Tuning.GetValue());
  Piano->SetSelected(ZTypeStorage<int, int>(key, 1), 1);
  Piano->PianoFlags |= ZPiano::ScrollToSelected;
  Piano->EnableSaveState = false;
}

void ZValueFrequencyTextEditorPiano::OnNoteChange(ZOnNotifyParams&) {
  const double hz = ZValueTextEditors::FrequencyOfNote(Piano->GetSelected(), Tuning.GetValue());
  Dialog->Edit->SetText(ZValueTextEditors::Format(hz));
}

void ZValueFrequencyTextEditorPiano::OnOctaveChange(ZOnClickParams& params) {
  if (!params.Control) return;
  const intptr_t direction = reinterpret_cast<intptr_t>(params.Control->Tags.Get(ZOctaveDirectionTag));
  const double hz = GetFrequency();
  Dialog->Edit->SetText(ZValueTextEditors::Format(direction > 0 ? hz * 2 : hz * 0.5));
}

void ZValueFrequencyTextEditorPiano::LoadState(ZXmlItem& item) {
  ZContainer::LoadState(item);
  SelectKeyOfField();
}

// --- Tempo sync

ZValueTimeMSTextEditor::ZValueTimeMSTextEditor(ZEditTextDialog& dialog)
    : ZContainer(*dialog.Container, ZStringT<60>("NoteToFrequency")), Dialog(&dialog) {
  ControlType = ZControlType::Empty;
  SyncValue.SetNamesReference(&SyncNames);
  SyncValue.Count = ZValueTextEditors::SyncCount;
  SyncValue.Default = ZValueTextEditors::SyncDefault;
  SyncValue.Storage.Set(ZValueTextEditors::SyncDefault);

  new ZLayoutTop(*this);
  Selector = new ZSelector(*this, ZStringT<60>("Sync"), &SyncValue, 0, 1);
  CreateLabelForControl<ZLabel>(ZContent("Sync", ZValue::TextContentFlags), *Selector);
  Selector->ColumnCount = 3;
  Selector->SelectorFlags |= ZSelector::Vertical;
  Selector->OnChange.Add(this, &ZValueTimeMSTextEditor::OnSyncChange);

  (new ZLayoutTop(*dialog.Container))->Add(*this);
  dialog.Initialize();
}

// The selector (a child) outlives SyncValue by a little: it lets go first.
ZValueTimeMSTextEditor::~ZValueTimeMSTextEditor() { Selector->Value = nullptr; }

void ZValueTimeMSTextEditor::OnSyncChange(ZOnNotifyParams&) {
  const int index = SyncValue.GetIndex();
  if (index == -1) return;
  double milliseconds;
  if (!ZValueTextEditors::SyncMilliseconds(index, ZGlobalTempo.load(std::memory_order_relaxed), milliseconds)) return;
  Dialog->Edit->SetText(ZValueTextEditors::Format(milliseconds));
}
