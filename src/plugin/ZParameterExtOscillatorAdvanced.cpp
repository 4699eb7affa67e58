/*
 * Ties an oscillator's advanced parameters to its edited and processing values and events
 * (BindAdvanced), registers them with a plug-in under named section groups (AddAdvancedToPlugin),
 * and reports whether any registered one is attached to the plug-in (IsAdvancedAttached). Every
 * method checks the same feature switches (AutomateStepSequencer, AutomateCustomShape,
 * AutomateTransform, AutomateShapeHarmonics, AutomateHarmonics) and option bits before touching a
 * group. The three envelope sets get an empty section name when bound and their group name only
 * when registered, so binding an envelope set after registering it clears its group name.
 */
#include "plugin/ZParameterExtOscillatorAdvanced.h"

#include "core/ZStringFormatter.h"

namespace {

// Release numbers the advanced parameters appeared in.
constexpr int VersionSteps = 78;
// Each constant is passed as the last argument of the matching Set call in BindAdvanced.
constexpr int VersionInvert = 150000;
constexpr int VersionCustomSample = 130300;
constexpr int VersionPostProcessing = 110500;
constexpr int VersionEnvelopes = 90000;
// The generator's: audio-rate oscillators had it earlier.
constexpr int VersionGeneratorHFO = 78;
// BindAdvanced picks between this and VersionGeneratorHFO by the oscillator's HFO flag.
constexpr int VersionGenerator = 90000;

// The generator settings bound with the range -1 .. 1 (the others keep
// 0 .. 1 and their constructed default).
constexpr bool GeneratorBipolar[ZParameterExtOscillator::ZAdvanced::GeneratorCount] = {
    true, true, false, false, false, true, false, false, false, false};

// "prefix" followed by number.
ZStringT<60> Numbered(const char* prefix, int number) {
  // The formatter replaces "{0}" with the number, so Numbered("Value ", 3) gives "Value 3".
  ZStringT<60> pattern(prefix);
  pattern << ZStringT<60>("{0}");
  return ZStringFormatter(pattern).arg((long long)number).GetString();
}

}  // namespace

// The index is shared with GeneratorBipolar, so indices 0, 1 and 5 ("Harmonicity", "Slope",
// "Sharpen") are the -1 .. 1 settings.
const char* const ZParameterExtOscillator::ZAdvanced::GeneratorNames[GeneratorCount] = {
    "Harmonicity", "Slope", "Fullness", "Fundamental minimum", "Sample ratio",
    "Sharpen",     "Noise", "Clean",    "Compress",            "Harmonize"};

// Oscillator stays null for envelope sets that bindEnvelope never reached, and for those the
// render request is skipped.
void ZParameterExtOscillator::ZParameterOscillatorEnvelope::SetParameterProcessing(int index, double ratio) {
  ZParameterExtEnvelope::SetParameterProcessing(index, ratio);
  if (Oscillator) Oscillator->RequestRender(false);
}

// Each SetDX call hands a parameter its name, optional range, the edited and processing doubles of
// the oscillator, an optional change event, a notify event, an exposure flag and a version.
void ZParameterExtOscillator::BindAdvanced(ZAdvanced& advanced) {
  ZOscillator& oscillator = *Oscillator;
  ZOscillator::ParameterSetNormal& edited = oscillator.EditedNormal;
  ZOscillator::ParameterSetNormal& processing = oscillator.ProcessingNormal;
  // all is the exposure flag for most groups; harmonicExposed also needs OptionHarmonicExposure
  // and covers the shape harmonics, Scale and Offset.
  const char all = AdvancedExposed != 0;
  const char harmonicExposed = all && (Options & OptionHarmonicExposure) != 0;

  if (AutomateStepSequencer) {
    // Step values: the range -1 .. 1 with the default 0, not the
    // oscillator's values.
    for (int i = 0; i < ZAdvanced::StepCount; ++i)
      advanced.StepValues[i].SetDXWithDefault(*this, Numbered("Value ", i + 1), -1, 1, 0, edited.Item[i],
                                              processing.Item[i], nullptr, oscillator.OnStepSequencerNotify, all,
                                              VersionSteps);
    // BindAdvanced may run more than once, and AddAvoidDuplicates keeps this handler from being
    // added again.
    oscillator.OnItemChange.AddAvoidDuplicates(this, &ZParameterExtOscillator::OnStepSequencerChange);

    // Step shapes: one int of the oscillator serves both sides.
    for (int i = 0; i < ZAdvanced::StepCount; ++i) {
      ZStepShapeParameter& shape = advanced.StepShapes[i];
      shape.Oscillator = &oscillator;
      shape.SetNames(ZOscillator::StepSequencerTypeNames, ZOscillator::StepSequencerTypeCount);
      shape.SetE(nullptr, Numbered("Shape ", i + 1), "~", ZStringT<4>(), 0);
      SetCommon(shape, *this, all, VersionSteps);
      // The shape's value reads and writes the oscillator's own type entry for step i, so no
      // separate edited and processing copies exist.
      shape.Value.Storage = ZTypeStorage<int>::Bind(oscillator.Normal.Types[i], 1);
      // A stored shape number outside the list is pulled into it.
      shape.Value.EnsureRange();
      // A GUI change of a shape fires the same notify event the step values pass to
      // SetDXWithDefault.
      shape.OnChangeGUI.Add(&oscillator.OnStepSequencerNotify, &ZNotifyEvent::OnEvent);
    }
    oscillator.OnTypeChange.AddAvoidDuplicates(this, &ZParameterExtOscillator::OnStepSequencerTypeChange);
  }

  ZNotifyEvent& operations = oscillator.OnShapeOperationsNotify;
  // All four shape operations and Invert share OnShapeOperationsNotify, each with its own change
  // event.
  advanced.Phase.SetDX(*this, "Phase", -1, 1, edited.Phase, processing.Phase, &oscillator.OnPhaseChange, operations,
                       all, VersionSteps);
  advanced.Skew.SetDX(*this, "Skew", -1, 1, edited.Skew, processing.Skew, &oscillator.OnSkewChange, operations, all,
                      VersionSteps);
  advanced.FullSkew.SetDX(*this, "Full skew", -1, 1, edited.FullSkew, processing.FullSkew,
                          &oscillator.OnFullSkewChange, operations, all, VersionSteps);
  advanced.Halve.SetDX(*this, "Halve", -1, 1, edited.Halve, processing.Halve, &oscillator.OnHalveChange, operations,
                       all, VersionSteps);
  advanced.Invert.SetBX(*this, "Invert", oscillator.Invert, 0, &oscillator.OnInvertChange, operations, all,
                        VersionInvert);
  // CustomSample is passed 0 for exposure whatever AdvancedExposed says, and keeps the range 0 ..
  // 1.
  advanced.CustomSample.SetDX(*this, "Custom sample", 0, 1, edited.CustomSampleDepth, processing.CustomSampleDepth,
                              &oscillator.OnCustomSampleDepthChange, operations, 0, VersionCustomSample);

  // The envelope sets, bound without joining the plug-in's set list.
  auto bindEnvelope = [&](ZParameterOscillatorEnvelope& set, ZEnvelope& envelope) {
    set.Oscillator = &oscillator;
    set.Version = VersionEnvelopes;
    set.HostExposed = all && (Options & OptionEnvelopeExposure) != 0;
    set.Plugin = Plugin;
    set.Envelope = &envelope;
    // Cleared here and set to a group name by AddAdvancedToPlugin's addEnvelope.
    set.SectionName = ZStringT<60>();
    envelope.OnItemChanged.Add(&set, &ZParameterExtEnvelope::OnEnvelopeChange);
    // Runs last, after Envelope, Plugin and exposure are set.
    set.UpdateParameterSet();
  };
  if (AutomateCustomShape) bindEnvelope(advanced.CustomShape, oscillator.Normal.CustomShape);
  if (AutomateTransform) {
    bindEnvelope(advanced.ShapeTransformation, oscillator.Normal.Transform);
    bindEnvelope(advanced.ShapeAmplitudeTransformation, oscillator.Normal.AmplitudeTransform);
  }

  if (AutomateShapeHarmonics) {
    for (int k = 0; k < ZAdvanced::ShapeHarmonicCount; ++k) {
      // The loop calls AddAvoidDuplicates on every pass, but only the first call adds the handler.
      // The phases use the SetDX overload without a range.
      advanced.ShapeHarmonicLevels[k].SetDX(*this, Numbered("Level ", k + 1), -1, 1, edited.Harmonic[k],
                                            processing.Harmonic[k], nullptr, operations, harmonicExposed,
                                            VersionSteps);
      oscillator.OnHarmonicChange.AddAvoidDuplicates(this, &ZParameterExtOscillator::OnShapeHarmonicsChange);
      advanced.ShapeHarmonicPhases[k].SetDX(*this, Numbered("Phase ", k + 1), edited.HarmonicPhase[k],
                                            processing.HarmonicPhase[k], nullptr, operations, harmonicExposed,
                                            VersionSteps);
      oscillator.OnHarmonicPhaseChange.AddAvoidDuplicates(this,
                                                          &ZParameterExtOscillator::OnShapeHarmonicPhasesChange);
    }
  }

  // Scale and Offset are bound even without AutomateShapeHarmonics, yet use its exposure flag.
  advanced.Scale.SetDX(*this, "Scale", 0, 10, edited.PostScale, processing.PostScale, &oscillator.OnPostScaleChange,
                       operations, harmonicExposed, VersionPostProcessing);
  advanced.Offset.SetDX(*this, "Offset", -1, 1, edited.PostAdd, processing.PostAdd, &oscillator.OnPostAddChange,
                        operations, harmonicExposed, VersionPostProcessing);

  // Without OptionGenerator both the generator settings and the 64 harmonics stay unbound,
  // whatever AutomateHarmonics says.
  if (!(Options & OptionGenerator)) return;
  const int version = oscillator.HFO ? VersionGeneratorHFO : VersionGenerator;
  for (int i = 0; i < ZAdvanced::GeneratorCount; ++i) {
    ZGeneratorParameter& parameter = advanced.Generator[i];
    double& editedSetting = oscillator.EditedHarmonics.Generator(i);
    double& processingSetting = oscillator.ProcessingHarmonics.Generator(i);
    // For example, i = 5 ("Sharpen") is bound with -1 .. 1, while i = 6 ("Noise") goes through the
    // overload that keeps its constructed range.
    if (GeneratorBipolar[i])
      parameter.SetDX(*this, ZAdvanced::GeneratorNames[i], -1, 1, editedSetting, processingSetting,
                      &oscillator.OnGeneratorChange[i], oscillator.OnGeneratorNotify, all, version);
    else
      parameter.SetDX(*this, ZAdvanced::GeneratorNames[i], editedSetting, processingSetting,
                      &oscillator.OnGeneratorChange[i], oscillator.OnGeneratorNotify, all, version);
  }
  if (!AutomateHarmonics) return;
  for (int k = 0; k < ZAdvanced::HarmonicCount; ++k) {
    // Levels and phases share OnHarmonicsNotify and the HFO-dependent version. Their change events
    // are subscribed once, after the loop.
    advanced.HarmonicLevels[k].SetDX(*this, Numbered("Level ", k + 1), oscillator.EditedHarmonics.Magnitudes[k],
                                     oscillator.ProcessingHarmonics.Magnitudes[k], nullptr,
                                     oscillator.OnHarmonicsNotify, all, version);
    advanced.HarmonicPhases[k].SetDX(*this, Numbered("Phase ", k + 1), oscillator.EditedHarmonics.Phases[k],
                                     oscillator.ProcessingHarmonics.Phases[k], nullptr, oscillator.OnHarmonicsNotify,
                                     all, version);
  }
  oscillator.OnMagnitudeChange.AddAvoidDuplicates(this, &ZParameterExtOscillator::OnHarmonicsChange);
  oscillator.OnMagnitudePhaseChange.AddAvoidDuplicates(this, &ZParameterExtOscillator::OnHarmonicPhasesChange);
}

// Registration order decides the order in which parameters reach the plug-in; only CustomSample
// goes straight under SectionName and not under a group.
void ZParameterExtOscillator::AddAdvancedToPlugin(ZAudioPluginBase& plugin) {
  ZAdvanced& advanced = *Advanced;
  plugin.AddParameter(advanced.CustomSample, SectionName);
  auto group = [&](const char* name) { return ZParameter::AppendSectionName(SectionName, name); };
  auto addAll = [&](const ZStringT<60>& section, std::initializer_list<ZParameter*> parameters) {
    for (ZParameter* parameter : parameters) plugin.AddParameter(*parameter, section);
  };
  auto addEnvelope = [&](ZParameterOscillatorEnvelope& set, const char* name) {
    // The envelope set then registers its own parameters under that group.
    set.SectionName = group(name);
    set.AddParametersToPlugin(plugin);
  };

  if (AutomateStepSequencer) {
    const ZStringT<60> section = group("Step sequencer");
    for (auto& value : advanced.StepValues) plugin.AddParameter(value, section);
    for (auto& shape : advanced.StepShapes) plugin.AddParameter(shape, section);
  }
  addAll(group("Transformations"),
         {&advanced.Phase, &advanced.Skew, &advanced.FullSkew, &advanced.Halve, &advanced.Invert});
  // The envelope groups need this registration bit on top of their feature switch, unlike in
  // IsAdvancedAttached.
  const bool envelopes = (Options & OptionEnvelopeRegistration) != 0;
  if (AutomateCustomShape && envelopes) addEnvelope(advanced.CustomShape, "Custom shape");
  if (AutomateTransform && envelopes) {
    addEnvelope(advanced.ShapeTransformation, "Shape transformation");
    addEnvelope(advanced.ShapeAmplitudeTransformation, "Shape amplitude transformation");
  }
  if (AutomateShapeHarmonics) {
    const ZStringT<60> section = group("Shape harmonics");
    // Levels and phases are interleaved: Level 1, Phase 1, Level 2, Phase 2, and so on.
    for (int k = 0; k < ZAdvanced::ShapeHarmonicCount; ++k)
      addAll(section, {&advanced.ShapeHarmonicLevels[k], &advanced.ShapeHarmonicPhases[k]});
  }
  addAll(group("Shape post-processing"), {&advanced.Scale, &advanced.Offset});
  if (!(Options & OptionGenerator)) return;
  const ZStringT<60> generator = group("Generator");
  const ZStringT<60> postProcessor = group("Post-processor");
  for (int i = 0; i < ZAdvanced::GeneratorCount; ++i)
    plugin.AddParameter(advanced.Generator[i], i < 5 ? generator : postProcessor);
  if (!AutomateHarmonics) return;
  const ZStringT<60> section = group("Harmonics");
  for (int k = 0; k < ZAdvanced::HarmonicCount; ++k)
    addAll(section, {&advanced.HarmonicLevels[k], &advanced.HarmonicPhases[k]});
}

// Returns true at the first attached parameter it finds, checking groups behind the same switches
// BindAdvanced uses.
bool ZParameterExtOscillator::IsAdvancedAttached(ZAudioPluginBase& plugin) {
  ZAdvanced& advanced = *Advanced;
  auto any = [&](std::initializer_list<ZParameter*> parameters) {
    for (ZParameter* parameter : parameters)
      if (plugin.IsParameterAttached(*parameter)) return true;
    return false;
  };
  if (AutomateStepSequencer) {
    for (auto& value : advanced.StepValues)
      if (plugin.IsParameterAttached(value)) return true;
    for (auto& shape : advanced.StepShapes)
      if (plugin.IsParameterAttached(shape)) return true;
  }
  if (any({&advanced.Phase, &advanced.Skew, &advanced.FullSkew, &advanced.Halve, &advanced.Invert,
           &advanced.CustomSample}))
    return true;
  // The envelope sets answer for themselves, without checking OptionEnvelopeRegistration.
  if (AutomateCustomShape && advanced.CustomShape.IsAttached(plugin)) return true;
  if (AutomateTransform &&
      (advanced.ShapeTransformation.IsAttached(plugin) || advanced.ShapeAmplitudeTransformation.IsAttached(plugin)))
    return true;
  // Of the harmonics only the levels count, not their phases.
  if (AutomateShapeHarmonics)
    for (auto& level : advanced.ShapeHarmonicLevels)
      if (plugin.IsParameterAttached(level)) return true;
  if (any({&advanced.Scale, &advanced.Offset})) return true;
  // Without the generator bit, neither the generator settings nor the harmonic levels are checked.
  if (!(Options & OptionGenerator)) return false;
  for (auto& setting : advanced.Generator)
    if (plugin.IsParameterAttached(setting)) return true;
  // As with the shape harmonics, only levels are checked here.
  if (AutomateHarmonics)
    for (auto& level : advanced.HarmonicLevels)
      if (plugin.IsParameterAttached(level)) return true;
  return false;
}
