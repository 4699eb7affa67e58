#pragma once
// The advanced parameters of an oscillator parameter set: everything beyond
// the four base parameters (the step sequencer's steps, the shape
// operations, the three shape envelopes, the shape harmonics,
// post-processing, the harmonic generator and its 64 harmonics). The set
// creates one ZAdvanced when the oscillator is assignable (or the
// compatibility mode is on), binds the members its feature switches and
// option bits ask for and deletes it again when neither asks for it.
// Members of groups that are not bound keep their own storage, have no
// oscillator and are never registered.
//
// Threads as ZParameterExtOscillator.
#include "plugin/ZParameterExtEnvelope.h"
#include "plugin/ZParameterExtOscillator.h"

// The envelope set of one of the oscillator's shape envelopes: a processing
// change also asks the oscillator for a render.
class ZParameterExtOscillator::ZParameterOscillatorEnvelope : public ZParameterExtEnvelope {
public:
  // As the envelope set's (the fast copy's point, when it exists, under a
  // tried lock), then a render request whether or not anything was written.
  void SetParameterProcessing(int index, double ratio) override;

  // The oscillator to re-render (not owned).
  ZOscillator* Oscillator = nullptr;
};

class ZParameterExtOscillator::ZAdvanced {
public:
  static constexpr int StepCount = ZOscillator::StepCount;
  static constexpr int ShapeHarmonicCount = ZOscillator::ShapeHarmonicCount;
  static constexpr int HarmonicCount = 64;
  static constexpr int GeneratorCount = ZOscillator::GeneratorSettingCount;
  // The generator settings in ParameterSetHarmonics order: "Harmonicity",
  // "Slope", "Fullness", "Fundamental minimum", "Sample ratio", then the
  // post-processor's "Sharpen", "Noise", "Clean", "Compress", "Harmonize".
  static const char* const GeneratorNames[GeneratorCount];

  ZParameterExtOscillator::ZPercentParameter StepValues[StepCount];
  ZParameterExtOscillator::ZStepShapeParameter StepShapes[StepCount];
  ZParameterExtOscillator::ZPercentParameter Phase;
  ZParameterExtOscillator::ZPercentParameter Skew;
  ZParameterExtOscillator::ZPercentParameter FullSkew;
  ZParameterExtOscillator::ZPercentParameter Halve;
  ZParameterExtOscillator::ZPercentParameter CustomSample;
  ZParameterExtOscillator::ZSwitchParameter Invert;
  ZParameterOscillatorEnvelope CustomShape;
  ZParameterOscillatorEnvelope ShapeTransformation;
  ZParameterOscillatorEnvelope ShapeAmplitudeTransformation;
  ZParameterExtOscillator::ZPercentParameter ShapeHarmonicLevels[ShapeHarmonicCount];
  ZParameterExtOscillator::ZPercentParameter ShapeHarmonicPhases[ShapeHarmonicCount];
  ZParameterExtOscillator::ZPercentParameter Scale;
  ZParameterExtOscillator::ZPercentParameter Offset;
  ZParameterExtOscillator::ZGeneratorParameter Generator[GeneratorCount];
  ZParameterExtOscillator::ZFloatParameter HarmonicLevels[HarmonicCount];
  ZParameterExtOscillator::ZFloatParameter HarmonicPhases[HarmonicCount];
};
