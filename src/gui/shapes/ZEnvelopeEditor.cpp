#include "gui/shapes/ZEnvelopeEditor.h"

#include "core/ZLock.h"
#include "gui/controls/ZButton.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/shapes/ZEnvelopeEditorControl.h"

ZEnvelopeEditor::ZEnvelopeEditor(ZControl& parent, const ZStringT<60>& name, const ZStringT<60>& caption,
                                 ZEnvelope& envelope)
    : ZWindow(ZDialogRoot(parent), name), Edited(envelope) {
  MakeWindow(parent.IsModuleRoot ? nullptr : &parent, caption, 1, ZVector2DT<int>(0, 0), ZVector2DT<int>(1, 1), 0);
  XAxisRenderer.Initialize(ZEnvelopeEditorPercent(envelope.MinX), ZEnvelopeEditorPercent(envelope.MaxX), 20);
  YAxisRenderer.Initialize(ZEnvelopeEditorPercent(envelope.MinY), ZEnvelopeEditorPercent(envelope.MaxY), 20);
  Indicator.Color = ZColor(255, 255, 255, 255);
  Indicator.Opacity = 0.5f;
  Indicator.LinkedGraph = &Graph;
  Graph.SetEnvelope(&envelope, 0);
  Init();
}

ZEnvelopeEditor::~ZEnvelopeEditor() = default;

void ZEnvelopeEditor::Init() {
  SetCaptionType(ZCaptionType::Normal);
  Backup = Edited;
  Edited.OnItemChanged.Add(this, &ZEnvelopeEditor::OnEnvelopeItemChanged);

  // A child: the control's base deletes it when a later step throws.
  Editor = new ZGraphEditor(*this, ZStringT<60>("EnvelopeEditorGraph"));
  Editor->SetHelpMessage(ZStringT<60>("<name>Graph editor</name> lets you edit the envelope graph."));
  Editor->AddGraph(Graph, 1);
  Editor->MinClientSize = ZVector2DT<int>(400, 400);
  Editor->XAxisRenderer = &XAxisRenderer;
  Editor->YAxisRenderer = &YAxisRenderer;
  SetClientLayout(Editor);
  Edited.OnChanged.AddAvoidDuplicates(Editor, &ZControl::OnPerformInvalidate);

  CancelButton = CreateOkCancelButtons(0, &OkButton, ZContent(), ZContent());
  OkButton->OnButtonClick.Add(this, &ZEnvelopeEditor::OnOk);
  CancelButton->OnButtonClick.Add(this, &ZEnvelopeEditor::OnCancel);

  PresetManager.Initialize(Graph, this);
  PresetManager.CreateCaptionButton(*this, 1, false, true, true);
  PresetManager.CreateCaptionButtonsCopyPaste(*this);
}

void ZEnvelopeEditor::OnOk(ZOnClickParams&) {}

void ZEnvelopeEditor::OnCancel(ZOnClickParams&) {
  {
    // The processing side reads the points under the lock: replacing them
    // takes it like every other edit.
    ZLockerT<1> lock(Edited.Synchronizer, true, 1);
    // Copying clears the parameter exposure and sets Assignable; neither is
    // an edit the window can make, so the envelope keeps its own.
    const uint8 exposed = uint8(Edited.Settings & ZEnvelope::ParametersExposed);
    const uint8 assignable = Edited.Assignable;
    Edited = Backup;
    Edited.Settings = uint8(Edited.Settings | exposed);
    Edited.Assignable = assignable;
    Edited.RepairFull();
    Edited.BumpChangeCounter();
  }
  ExecuteOnChangeImmediately();
}

void ZEnvelopeEditor::OnEnvelopeItemChanged(ZOnItemParams<int>&) { ExecuteOnChange(); }
