#include "gui/shapes/ZOscillatorEnvelopeEditor.h"

#include <algorithm>

ZOscillatorEnvelopeEditor::ZOscillatorEnvelopeEditor(ZControl& parent, ZOscillator& oscillator)
    : ZEnvelopeEditor(parent, ZStringT<60>("SignalGenerator_EnvelopeEditor"), ZStringT<60>("Edit the signal shape"),
                      oscillator.Normal.CustomShape),
      Oscillator(&oscillator),
      MusicalAxis(std::make_unique<ZAxisRendererMusical>()) {
  SetHelpMessage(ZStringT<60>(
      "<name>Signal generator custom shape editor</name> controls the custom shape. You can edit virtually any "
      "shape that you can imagine and then blend it with the standard shapes, the step sequencer etc."));
  // Nothing was read under the envelope library's name yet, so renaming
  // leaves no cached library behind.
  PresetManager.Name = ZStringT<60>("DrawnShapes");
  // The caption is longer than the envelope editor's: room for it beside
  // the caption buttons.
  Editor->MinClientSize.x = std::max(Editor->MinClientSize.x, 480);
  if (!oscillator.HFO) {
    Editor->XAxisRenderer = MusicalAxis.get();
    Editor->SetXUnitCallback(ZGraphEditor::NumberUnitNameCallback);
    Editor->RangeMinX = 1;
    Editor->RangeMaxX = 5;
  }
}

ZOscillatorEnvelopeEditor::~ZOscillatorEnvelopeEditor() = default;
