/*
 * Builds and keeps up one oscillator's parameter set. Create binds the four base binders to the
 * oscillator's edited and processing fields, then UpdateParameterSet creates or deletes the
 * advanced block according to assignability. AddParametersToPlugin registers the base binders
 * before the advanced ones, and DetectAssignable may clear the oscillator's assignable flag, which
 * lets a later UpdateParameterSet drop the advanced block. The item handlers forward editor
 * changes to the matching parameter and ignore indices outside its table or a missing advanced
 * block.
 */
#include "plugin/ZParameterExtOscillator.h"

#include "plugin/ZParameterExtOscillatorAdvanced.h"

ZParameterExtOscillator::~ZParameterExtOscillator() { Advanced.reset(); }

void ZParameterExtOscillator::Create(ZAudioPluginBase& plugin, ZOscillator& oscillator,
                                     const ZStringT<60>& sectionName, char registerWithPlugin) {
  Plugin = &plugin;
  Oscillator = &oscillator;
  SectionName = sectionName;
  if (registerWithPlugin) plugin.GetRegisteredParameterSets().Add(this);

  // The switches are read once here, before UpdateParameterSet runs; later changes to the shared
  // flags are not seen.
  const ZPluginShared& shared = plugin.GetShared();
  AutomateStepSequencer = shared.OscAutomateStepSequencer;
  AutomateCustomShape = shared.OscAutomateCustomShape;
  AutomateTransform = shared.OscAutomateTransform;
  AutomateShapeHarmonics = shared.OscAutomateShapeHarmonics;
  AutomateHarmonics = shared.OscAutomateHarmonics;

  // The binders keep pointers to these fields, so the oscillator must outlive the set.
  ZOscillator::ParameterSetNormal& edited = oscillator.EditedNormal;
  ZOscillator::ParameterSetNormal& processing = oscillator.ProcessingNormal;
  // Version 0 means the set's version applies. All four binders share OnShapeNotify as their
  // notification, each with its own change event.
  Shape.SetDX(*this, "Shape", edited.Value, processing.Value, &oscillator.OnValueChange, oscillator.OnShapeNotify,
              BaseExposed, 0);
  CustomMorph.SetDX(*this, "Custom morph", edited.EnvelopeDepth, processing.EnvelopeDepth,
                    &oscillator.OnEnvelopeDepthChange, oscillator.OnShapeNotify, BaseExposed, 0);
  StepSequencer.SetDX(*this, "Step sequencer", edited.StepDepth, processing.StepDepth, &oscillator.OnStepDepthChange,
                      oscillator.OnShapeNotify, BaseExposed, 0);
  Smoothness.SetDX(*this, "Smoothness", edited.Smoothness, processing.Smoothness, &oscillator.OnSmoothnessChange,
                   oscillator.OnShapeNotify, BaseExposed, 0);
  UpdateParameterSet();
}

char ZParameterExtOscillator::UpdateParameterSet() {
  // The same rule as the envelope sets use: assignable, or compatibility mode on.
  const bool wanted = (Oscillator && Oscillator->Assignable) || ZAudioPluginBase::AutomationCompatibilityMode > 0;
  if (!wanted) {
    if (!Advanced) return 0;
    Advanced.reset();
    return 1;
  }
  if (!Advanced) {
    // Bound before it is kept: a failure frees it and keeps nothing.
    auto advanced = std::make_unique<ZAdvanced>();
    BindAdvanced(*advanced);
    Advanced = std::move(advanced);
  }
  return 1;
}

void ZParameterExtOscillator::AddParametersToPlugin(ZAudioPluginBase& plugin) {
  // Set before registration, so the oscillator already knows its set when the parameters are
  // added.
  if (Oscillator) Oscillator->ParameterSet = this;
  // Fixed order: the base parameters register first, then the advanced ones.
  ZParameter* const base[] = {&Shape, &CustomMorph, &StepSequencer, &Smoothness};
  for (ZParameter* parameter : base) plugin.AddParameter(*parameter, SectionName);
  if (Advanced) AddAdvancedToPlugin(plugin);
}

bool ZParameterExtOscillator::DetectAssignable(ZAudioPluginBase& plugin) {
  // Without the advanced parameters (the caller skipped UpdateParameterSet)
  // nothing can be asked; the flag stays as it is.
  if (!Oscillator || !Oscillator->Assignable || !Advanced) return false;
  // When the flag is cleared, a later UpdateParameterSet deletes the advanced block unless
  // compatibility mode is on.
  if (IsAdvancedAttached(plugin)) return true;
  Oscillator->Assignable = false;
  return false;
}

// --- Item handlers ---------------------------------------------------------------------

void ZParameterExtOscillator::OnStepSequencerChange(ZOnItemParams<int>& params) {
  // Items outside 0 .. StepCount - 1 are ignored, as is every item while the advanced block is
  // missing.
  const int i = params.Item;
  if (Advanced && i >= 0 && i < ZAdvanced::StepCount) PassOn(Advanced->StepValues[i]);
}

void ZParameterExtOscillator::OnStepSequencerTypeChange(ZOnItemParams<int>& params) {
  const int i = params.Item;
  if (Advanced && i >= 0 && i < ZAdvanced::StepCount) PassOn(Advanced->StepShapes[i]);
}

void ZParameterExtOscillator::OnShapeHarmonicsChange(ZOnItemParams<int>& params) {
  const int i = params.Item;
  if (Advanced && i >= 0 && i < ZAdvanced::ShapeHarmonicCount) PassOn(Advanced->ShapeHarmonicLevels[i]);
}

void ZParameterExtOscillator::OnShapeHarmonicPhasesChange(ZOnItemParams<int>& params) {
  const int i = params.Item;
  if (Advanced && i >= 0 && i < ZAdvanced::ShapeHarmonicCount) PassOn(Advanced->ShapeHarmonicPhases[i]);
}

void ZParameterExtOscillator::OnHarmonicsChange(ZOnItemParams<int>& params) {
  // The null pointers for a missing Oscillator are never used, because PassOnHarmonic returns
  // first in that case.
  PassOnHarmonic(params.Item, Advanced ? Advanced->HarmonicLevels : nullptr,
                 Oscillator ? Oscillator->EditedHarmonics.Magnitudes : nullptr,
                 Oscillator ? Oscillator->ProcessingHarmonics.Magnitudes : nullptr);
}

void ZParameterExtOscillator::OnHarmonicPhasesChange(ZOnItemParams<int>& params) {
  PassOnHarmonic(params.Item, Advanced ? Advanced->HarmonicPhases : nullptr,
                 Oscillator ? Oscillator->EditedHarmonics.Phases : nullptr,
                 Oscillator ? Oscillator->ProcessingHarmonics.Phases : nullptr);
}

void ZParameterExtOscillator::PassOnHarmonic(int index, ZFloatParameter* parameters, const float* edited,
                                             float* processing) {
  // Bounded by the oscillator's harmonic count. Harmonics past the advanced table, or every
  // harmonic when no advanced block exists, take the direct copy below.
  if (index < 0 || index >= ZOscillator::HarmonicCount || !Oscillator) return;
  if (parameters && index < ZAdvanced::HarmonicCount) {
    PassOn(parameters[index]);
    return;
  }
  // A harmonic without a parameter goes to the processing side directly.
  processing[index] = edited[index];
  // False: no generator result is pending, only the copied value.
  Oscillator->RequestRender(false);
}
