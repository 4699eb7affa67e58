#pragma once
// ZOscillatorEnvelopeEditor: the envelope editor window over an
// oscillator's custom shape, with its own preset library "DrawnShapes".
// An oscillator below audio rate shows musical positions along X (1.00 at
// the left edge to 5.00 at the right); an audio-rate one keeps the percent
// axes.
//
// User-interface thread. Construction allocates and throws what the
// envelope editor window throws. The oscillator belongs to the caller and
// must outlive the window.
#include <memory>

#include "dsp/ZOscillator.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/shapes/ZEnvelopeEditor.h"

class ZOscillatorEnvelopeEditor : public ZEnvelopeEditor {
public:
  ZOscillatorEnvelopeEditor(ZControl& parent, ZOscillator& oscillator);
  // The musical renderer goes first, then the envelope editor.
  ~ZOscillatorEnvelopeEditor() override;

  ZOscillator& GetOscillator() { return *Oscillator; }

  ZOscillator* Oscillator;
  std::unique_ptr<ZAxisRendererMusical> MusicalAxis;
};
