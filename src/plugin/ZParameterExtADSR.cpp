/*
 * Connects one ADSR generator to the plug-in's parameter system. Create points binders at the
 * generator's edited and processing fields and hooks change events. AddParametersToPlugin
 * registers them in a fixed host order with place-holders between. GetVoiceValue reads a setting's
 * processing value per voice through its binder's modulation processor. Create must run first,
 * because registration reads option bits that Create may clear.
 */
#include "plugin/ZParameterExtADSR.h"

#include "plugin/ZModulationProcessor.h"
#include "plugin/modulation/ZModulationProcessorData.h"

namespace {

// Names of the place-holders with OptionExtended: each number is the
// place-holder's position among the set's registered parameters.
const char* const ReservedNames[ZParameterExtADSR::ReservedCount] = {
    "Reserved 6", "Reserved 11", "Reserved 12", "Reserved 16", "Reserved 17", "Reserved 19", "Reserved 20"};

// The settings that take a processing value of their own when their
// parameters are missing.
constexpr ZADSR::Setting ExtendedSettings[] = {ZADSR::TremoloFadeIn, ZADSR::HoldLevel, ZADSR::Tremolo,
                                               ZADSR::TremoloRate};

}  // namespace

ZParameterExtADSR::~ZParameterExtADSR() = default;

void ZParameterExtADSR::Create(ZAudioPluginBase& plugin, ZADSR& generator, const ZStringT<60>& sectionName,
                               char registerWithPlugin, ZModulationManager* manager) {
  // Generator is assigned before any binder is set up. Each binder's SetDX copies it, and only a
  // binder holding it sets the changed flag and forwards OnChangeGUI to the generator's change
  // event.
  Generator = &generator;
  generator.ParameterExt = this;
  generator.VoiceValues = this;
  SectionName = sectionName;
  Manager = manager;
  if (registerWithPlugin) plugin.GetRegisteredParameterSets().Add(this);
  // A set that is not host-exposed has no place-holders, so AddParametersToPlugin registers none
  // for it.
  if (!HostExposed) Options &= uint8(~OptionReserved);
  const bool extended = (Options & OptionExtended) != 0;
  const bool exposed = HostExposed != 0;

  // One binder over the generator's field pair and the change event of its
  // setting, with or without a range.
  auto bind = [&](auto& binder, ZADSR::Setting setting, const char* name, const char* identifier, double rangeA,
                  double rangeB) {
    // Range form: the generator's current edited value becomes the binder's default, and the two
    // ends may come in either order.
    binder.SetDX(*this, name, identifier, rangeA, rangeB, generator.Edited(setting), generator.Processing(setting),
                 &generator.OnSettingChange[setting]);
    binder.SetSetting(ZParameter::HostVisible, exposed);
  };
  // Without a range the binder keeps its value type's range, as Sustain and Smoothing do.
  auto noRange = [&](auto& binder, ZADSR::Setting setting, const char* name, const char* identifier) {
    binder.SetDX(*this, name, identifier, generator.Edited(setting), generator.Processing(setting),
                 &generator.OnSettingChange[setting]);
    binder.SetSetting(ZParameter::HostVisible, exposed);
  };

  // The five times share 0..10. Without OptionExtended the binders of TremoloFadeIn, HoldLevel,
  // Tremolo and TremoloRate are never bound to the generator.
  bind(Delay, ZADSR::Delay, "Delay", "", 0, 10);
  bind(Attack, ZADSR::Attack, "Attack", "", 0, 10);
  bind(Hold, ZADSR::Hold, "Hold", "", 0, 10);
  bind(Decay, ZADSR::Decay, "Decay", "", 0, 10);
  bind(Release, ZADSR::Release, "Release", "", 0, 10);
  if (extended) bind(TremoloFadeIn, ZADSR::TremoloFadeIn, "Tremolo fade-in", "TremoloFadeIn", 0, 10);
  noRange(Sustain, ZADSR::Sustain, "Sustain", "");
  noRange(Smoothing, ZADSR::Smoothing, "Smoothing", "");
  if (extended) {
    noRange(HoldLevel, ZADSR::HoldLevel, "Hold level", "HoldLevel");
    noRange(Tremolo, ZADSR::Tremolo, "Tremolo", "");
  }
  bind(AttackShape, ZADSR::AttackShape, "Attack shape", "AttackShape", -1, 1);
  bind(DecayShape, ZADSR::DecayShape, "Decay shape", "DecayShape", -1, 1);
  bind(ReleaseShape, ZADSR::ReleaseShape, "Release shape", "ReleaseShape", -1, 1);
  if (extended) {
    bind(TremoloRate, ZADSR::TremoloRate, "Tremolo rate", "TremoloRate", ZADSR::MinTremoloRate,
         ZADSR::MaxTremoloRate);
  } else {
    // Edits of these settings in the generator's editor reach the
    // processing side through the set.
    for (ZADSR::Setting setting : ExtendedSettings)
      generator.OnSettingChange[setting].Add(this, &ZParameterExtADSR::OnInitializeByEdited);
  }

  if (Options & OptionReserved) {
    if (extended) {
      // With OptionExtended all seven get numbered names; without it only Reserved[0] is named,
      // the one place-holder registered in that case.
      for (int i = 0; i < ReservedCount; ++i) Reserved[i].SetDX(*this, ReservedNames[i], "~");
    } else {
      Reserved[0].SetDX(*this, "Reserved", "~");
    }
    for (ZPercentParameter& reserved : Reserved) reserved.SetSetting(ZParameter::HostVisible, exposed);
  }

  if (manager) {
    // All fourteen get a processor, whatever the option bits.
    ZParameterDoubleBase* const modulated[] = {&Delay,         &Attack,     &Hold,        &Decay,      &Release,
                                               &Sustain,       &Smoothing,  &HoldLevel,   &AttackShape,
                                               &DecayShape,    &ReleaseShape, &TremoloFadeIn, &Tremolo,
                                               &TremoloRate};
    for (ZParameterDoubleBase* parameter : modulated) parameter->EnableModulation(*manager);
    // The shape-forming settings drift a little by default.
    ZParameterDoubleBase* const drifting[] = {&Attack,  &Hold,        &Decay,      &Release,
                                              &Sustain, &AttackShape, &DecayShape, &ReleaseShape};
    // Only binders that got a processor are touched. The drift default becomes 0.1, and the value
    // becomes 0.1 clamped to the drift range: with a range of 0..0.05 the value is 0.05 while the
    // default stays 0.1.
    for (ZParameterDoubleBase* parameter : drifting) {
      if (ZModulationProcessor* processor = parameter->GetModulationProcessor()) {
        auto& drift = processor->GetData().Drift;
        drift.Value.Default = 0.1;
        drift.SetEditedAndProcessing(ZPrivate::ZLimitDoubleToRange(0.1, drift.Value.Min, drift.Value.Max));
      }
    }
  }
}

void ZParameterExtADSR::AddParametersToPlugin(ZAudioPluginBase& plugin) {
  const bool extended = (Options & OptionExtended) != 0;
  const bool reserved = (Options & OptionReserved) != 0;
  auto add = [&](ZParameterDoubleBase& parameter) { parameter.AddParametersToPlugin(plugin, SectionName); };
  // Spans are inclusive. With OptionReserved off nothing is added, so the other parameters keep
  // their relative order.
  auto addReserved = [&](int first, int last) {
    if (!reserved) return;
    for (int i = first; i <= last; ++i) plugin.AddParameter(Reserved[i], SectionName);
  };

  // Counting one entry per call from zero with both options set, the place-holders land at 6, 11,
  // 12, 16, 17, 19 and 20, the numbers in their names.
  add(Delay);
  add(Attack);
  add(Hold);
  add(Decay);
  add(Release);
  if (extended) {
    add(TremoloFadeIn);
    addReserved(0, 0);
  }
  add(Sustain);
  add(Smoothing);
  if (extended) {
    add(HoldLevel);
    add(Tremolo);
    addReserved(1, 2);
  }
  add(AttackShape);
  add(DecayShape);
  add(ReleaseShape);
  if (extended) {
    addReserved(3, 4);
    add(TremoloRate);
    addReserved(5, 6);
  } else {
    addReserved(0, 0);
  }
}

void ZParameterExtADSR::OnInitializeByEdited(ZOnNotifyParams& params) {
  (void)params;
  // Before Create there is no generator, so the event does nothing.
  if (!Generator) return;
  // The whole edited block is copied, not only the setting that fired, and Changed makes the
  // generator pick up the new values.
  Generator->Current = Generator->Settings;
  Generator->Changed = 1;
}

ZParameterDoubleBase& ZParameterExtADSR::GetSettingParameter(ZADSR::Setting setting) {
  // The setting indexes this table directly, so the table must follow ZADSR::Setting's numeric
  // order, and setting must lie in 0..SettingCount-1.
  ZParameterDoubleBase* const parameters[ZADSR::SettingCount] = {
      &Delay,   &Attack,    &Hold,    &Decay,       &Release,    &TremoloFadeIn, &Sustain,
      &Smoothing, &HoldLevel, &Tremolo, &AttackShape, &DecayShape, &ReleaseShape,  &TremoloRate};
  return *parameters[setting];
}

namespace {

template <class B>
double VoiceValue(B& binder, double value, const ZVoiceInfo& voice, bool& modulated) {
  ZModulationProcessor* processor = binder.GetModulationProcessor();
  // With no processor, a disabled one, or neither sources nor analog drift, the plain processing
  // value is returned unmodulated.
  modulated = processor && processor->IsEnabled() &&
              (processor->GetSlotCount() > 0 || processor->IsAnalogDriftEnabled());
  if (!modulated) return value;
  const double min = double(binder.Value.Min), max = double(binder.Value.Max);
  const double range = max - min;
  // On a 0..10 range, 2.5 gives 0.25 and 12 is clamped to 1. An empty range gives 0, so the result
  // is min.
  double fraction = range > 0 ? (value - min) / range : 0.0;
  fraction = fraction < 0 ? 0.0 : (fraction > 1 ? 1.0 : fraction);
  // Modulation acts on the control-curve position, using the processor's domain and circular flag.
  // ConvertRatioBack returns the result to a fraction, which is rescaled to the range.
  const double position =
      ZModulationProcessor::ModulatePosition(binder.Value.ConvertRatio(fraction), processor->GetModulationValue(voice, 0),
                                             processor->GetDomain(), processor->IsCircular());
  return min + range * binder.Value.ConvertRatioBack(position);
}

}  // namespace

double ZParameterExtADSR::GetVoiceValue(int setting, const ZVoiceInfo& voice, bool& modulated) {
  // modulated is cleared first, so the early return for a missing generator or out-of-range
  // setting reports no modulation and 0.
  modulated = false;
  if (!Generator || setting < 0 || setting >= ZADSR::SettingCount) return 0;
  const double value = Generator->Processing(ZADSR::Setting(setting));
  switch (setting) {
    case ZADSR::Delay: return VoiceValue(Delay, value, voice, modulated);
    case ZADSR::Attack: return VoiceValue(Attack, value, voice, modulated);
    case ZADSR::Hold: return VoiceValue(Hold, value, voice, modulated);
    case ZADSR::Decay: return VoiceValue(Decay, value, voice, modulated);
    case ZADSR::Release: return VoiceValue(Release, value, voice, modulated);
    case ZADSR::TremoloFadeIn: return VoiceValue(TremoloFadeIn, value, voice, modulated);
    case ZADSR::Sustain: return VoiceValue(Sustain, value, voice, modulated);
    case ZADSR::Smoothing: return VoiceValue(Smoothing, value, voice, modulated);
    case ZADSR::HoldLevel: return VoiceValue(HoldLevel, value, voice, modulated);
    case ZADSR::Tremolo: return VoiceValue(Tremolo, value, voice, modulated);
    case ZADSR::AttackShape: return VoiceValue(AttackShape, value, voice, modulated);
    case ZADSR::DecayShape: return VoiceValue(DecayShape, value, voice, modulated);
    case ZADSR::ReleaseShape: return VoiceValue(ReleaseShape, value, voice, modulated);
    // Every in-range setting not matched above reaches this default and reads TremoloRate's
    // binder.
    default: return VoiceValue(TremoloRate, value, voice, modulated);
  }
}
