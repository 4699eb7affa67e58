#include "gui/shapes/ZEnvelopeEditorControl.h"

ZEnvelopeEditorControl::ZEnvelopeEditorControl(ZControl& parent, const ZStringT<60>& id, ZEnvelope* envelope,
                                               int first, int second)
    : ZGraphEditor(parent, id), ConstructionOptions{first, second}, Envelope(envelope), OwnsEnvelope(false) {
  if (!Envelope && ZEnvelopeEditorHooks::MakeEnvelope) {
    Envelope = ZEnvelopeEditorHooks::MakeEnvelope();
    OwnsEnvelope = true;
  }
}

ZEnvelopeEditorControl::~ZEnvelopeEditorControl() {
  // Made through the hooks, so they are installed.
  if (OwnsEnvelope) ZEnvelopeEditorHooks::DeleteEnvelope(Envelope);
}

void ZEnvelopeEditorControl::AddEnvelopePoints(double yStart, double yEnd) {
  if (Envelope && ZEnvelopeEditorHooks::AddEnvelopePoints)
    ZEnvelopeEditorHooks::AddEnvelopePoints(*Envelope, yStart, yEnd);
}
