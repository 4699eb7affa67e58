#include "gui/shapes/ZEnvelopeEditorControl.h"

#include <cmath>

#include "dsp/ZEnvelope.h"

int ZEnvelopeEditorPercent(double v) {
  const double p = std::rint(100.0 * v);
  if (!(p == p)) return 0;
  if (p >= 2147483647.0) return 2147483647;
  if (p <= -2147483648.0) return -2147483647 - 1;
  return int(p);
}

ZEnvelopeEditorControl::ZEnvelopeEditorControl(ZControl& parent, const ZStringT<60>& name, ZEnvelope* envelope,
                                               int minimalSize, int captionOption)
    : ZControl(parent, name) {
  ControlType = ZControlType::Display;
  if (envelope) {
    XAxisRenderer.Initialize(ZEnvelopeEditorPercent(envelope->MinX), ZEnvelopeEditorPercent(envelope->MaxX), 20);
    YAxisRenderer.Initialize(ZEnvelopeEditorPercent(envelope->MinY), ZEnvelopeEditorPercent(envelope->MaxY), 20);
  } else {
    XAxisRenderer.Initialize(0, 100, 20);
    YAxisRenderer.Initialize(0, 100, 20);
  }
  // A child: the control's base deletes it when a later step throws.
  Editor = new ZGraphEditor(*this, ZStringT<60>("EnvelopeEditorGraph"));
  Editor->SetHelpMessage(ZStringT<60>("<name>Graph editor</name> lets you edit the envelope graph."));
  Editor->ControlType = ZControlType::NoBackground;
  if (minimalSize > 0) Editor->MinClientSize = ZVector2DT<int>(minimalSize, minimalSize);
  if (envelope) {
    Editor->XAxisRenderer = &XAxisRenderer;
    Editor->YAxisRenderer = &YAxisRenderer;
  }
  SetClientLayout(Editor);
  ZEnvelope* current = Graph.GetPresetEnvelope();
  if (envelope != current) {
    if (current) current->OnChanged.Delete(Editor);
    if (envelope) {
      Graph.SetEnvelope(envelope, 0);
      SetEnabled(true);
    } else {
      Graph.CreateEnvelope();
      SetEnabled(false);
    }
    Graph.GetPresetEnvelope()->OnChanged.AddAvoidDuplicates(Editor, &ZControl::OnPerformInvalidate);
  }
  if (envelope) envelope->OnItemChanged.Add(this, &ZEnvelopeEditorControl::OnEnvelopeItemChanged);
  Editor->AddGraph(Graph, 1);
  PresetManager.Initialize(Graph, this);
  PresetManager.CreateCaptionButton(*this, captionOption, false, true, true);
}

ZEnvelopeEditorControl::~ZEnvelopeEditorControl() = default;

void ZEnvelopeEditorControl::OnEnvelopeItemChanged(ZOnItemParams<int>&) { ExecuteOnChange(); }
