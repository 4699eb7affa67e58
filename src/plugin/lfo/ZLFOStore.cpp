// The modulator's settings document (settings pass and target pass), its
// binding's "ValueBackup", its parameter set and its host parameters.
#include <algorithm>
#include <cmath>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/lfo/ZLFODynamics.h"
#include "plugin/midi/ZMIDIStore.h"

namespace {
// Only attributes and children are checked; a text value alone does not keep the item.
void ZLFORemoveIfEmpty(ZXmlItem& item) {
  if (item.GetAttributes().IsEmpty() && item.GetChildren().IsEmpty()) item.Delete();
}

// An enumeration by name: always written; absent loads the default, an
// unknown or empty name the first enumerator.
template <class E>
void ZLFOStoreEnum(ZXmlStore& store, const char* key, int32& value, int32 defaultValue) {
  const ZStringAndHashT<24> name(key);
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    // An out-of-range value is saved under the first name, so saving always writes a name that can
    // be loaded.
    const int32 index = value >= 0 && value < E::Count ? value : 0;
    item.SetAttribute(name, ZVariant(ZStringT<60>(E::Names[index])));
  } else {
    value = item.GetAttributeEnum<E>(name, typename E::Enum(defaultValue));
  }
}

// A child's store, created when missing.
ZXmlStore ZLFOChildStore(ZXmlStore& store, const char* name) {
  // GetSubItem creates the child if it is missing, so both saving and loading get an item to work
  // on.
  return ZXmlStore(store, store.GetItem().GetSubItem(ZStringT<60>(name)));
}

// The three parameters of a source and its projection switch.
void ZLFOStoreProjection(ZXmlStore& store, ZLFOSourceSettings& settings) {
  // Projection is on by default here, which matches the reset done by ZLFOResetSource below.
  ZStoreMIDIFlag(store, "Project", settings.Project, true);
  settings.Phase.StoreValue(store, ZStringT<60>("PhaseShift"), 0.75);
  settings.IntervalSize.StoreValue(store, ZStringT<60>("IntervalSize"), 0.5);
}

// A parameter back at its own default, limited to its range.
template <class P>
void ZLFOResetParameter(P& parameter) {
  // The default is limited to the range because a default can lie outside the range set later.
  parameter.SetEditedAndProcessing(
      ZPrivate::ZLimitDoubleToRange(double(parameter.Value.Default), double(parameter.Value.Min),
                                    double(parameter.Value.Max)));
}

// The follower's release-time mode by name: always written; absent loads
// "Manual", an unknown name the first entry (also "Manual").
void ZLFOStoreReleaseTimeMode(ZXmlStore& store, int32& mode) {
  using Names = ZDynamicsProcessorFollower::ZReleaseTimeProcessor::Mode;
  static const ZStringAndHashT<24> key("ReleaseTimeMode");
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    item.SetAttribute(key, ZVariant(ZStringT<60>(Names::Names[mode >= 0 && mode < Names::Count ? mode : 0])));
  } else {
    // A missing attribute gives 0, and a negative parse result is raised to 0.
    mode = item.HasAttribute(key) ? std::max(Names::ParseString(item.GetAttribute().GetString()), 0) : 0;
  }
}

// A parameter stored against its own default.
template <class P>
void ZLFOStoreOwn(ZXmlStore& store, P& parameter, const char* key) {
  parameter.StoreValue(store, ZStringT<60>(key), double(parameter.Value.Default));
}

void ZLFOResetSource(ZLFOSourceSettings& settings) {
  ZLFOResetParameter(settings.LFOModulation);
  // Reset turns projection on, the same value ZLFOStoreProjection uses when the attribute is
  // missing.
  settings.Project = true;
  ZLFOResetParameter(settings.Phase);
  ZLFOResetParameter(settings.IntervalSize);
}

void ZLFOResetBandPass(ZLFODetectorSettings& settings) {
  ZLFOResetParameter(settings.BandPassMin);
  ZLFOResetParameter(settings.BandPassMax);
  ZLFOResetParameter(settings.BandPassQ);
}
}  // namespace

// --- Binding ------------------------------------------------------------------------------------

void ZAudioPlugin::ZLFOParameter::Store(ZXmlStore& store, ZAudioPlugin& plugin) {
  // The base binding fields are stored first, on both saving and loading.
  ZParameterAccess::Store(store, plugin);
  static const ZStringAndHashT<24> key("ValueBackup");
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    // -1 means no backup, so it is not written; a load without the attribute gives -1 again.
    if (std::fabs(ValueBackup + 1) >= 1e-10) item.SetAttribute(key, ZVariant(ValueBackup));
    return;
  }
  ValueBackup = item.HasAttribute(key) ? item.GetAttribute().GetDouble() : -1.0;
  // A damaged number would become a target's value on restore.
  if (!std::isfinite(ValueBackup)) ValueBackup = -1.0;
}

// --- Settings pass ------------------------------------------------------------------------------

void ZAudioPlugin::ZLFO::StoreSettings(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  const bool inputs = Owner->GetInputBusCount() != 0;

  static const ZStringAndHashT<24> frequencyKey("Frequency");
  if (saving) {
    const double hertz = Frequency.GetFrequency();
    // The 0.1 Hz default is omitted; a load without the attribute returns to 0.1.
    if (std::fabs(hertz - 0.1) >= 1e-10) item.SetAttribute(frequencyKey, ZVariant(hertz));
  } else {
    // The project clamps what it loads; NaN loads the document's default.
    const double stored = item.HasAttribute(frequencyKey) ? item.GetAttribute().GetDouble() : 0.1;
    Frequency.SetFrequency(stored == stored ? stored : 0.1);
  }
  // Runs after both saving and loading, so the processing side always matches the edited
  // frequency.
  Frequency.InitializeByEdited();

  ZStoreMIDIFlag(store, "RestoreWhenDisabled", RestoreWhenDisabled, false);
  ZStoreMIDIInt(store, "PhaseSyncGroup", PhaseSyncGroup, 0);
  ZLFOStoreEnum<ZLFOMode>(store, "Mode", Mode, ZLFOMode::Normal);
  // The side-chain switch exists only with exactly two input buses.
  if (Owner->GetInputBusCount() == 2) {
    bool sideChain = SideChain.IsOn();
    ZStoreMIDIFlag(store, "SideChain", sideChain, false);
    if (!saving) SideChain.SetOn(sideChain);
  }

  {
    ZXmlItem& child = item.GetSubItem(ZStringT<60>("MIDIReset"));
    ZXmlStore sub(store, child);
    ZMIDIResetProcessor::Store(sub);
    // ArpReset is stored only when the plug-in has an arpeggiator; its child is removed when
    // empty.
    if (Owner->GetArp()) ZStoreMIDIFlag(sub, "ArpReset", ArpReset, false);
    ZLFORemoveIfEmpty(child);
  }

  if (inputs) {
    ZXmlItem& child = item.GetSubItem(ZStringT<60>("Envelope"));
    ZXmlStore sub(store, child);
    static const ZStringAndHashT<24> legacyKey("Enabled");
    // An older document's "Enabled" attribute decides the mode. It is read before StoreFollower
    // and the mode checks below, which all depend on Mode.
    if (!saving && child.HasAttribute(legacyKey))
      Mode = child.GetAttribute().GetInt8() != 0 ? ZLFOMode::Envelope : ZLFOMode::Normal;
    StoreFollower(store, sub);
    if (Mode == ZLFOMode::Envelope || Mode == ZLFOMode::MIDIEnvelope) {
      // The detector object is created on demand, before StoreAdvanced dereferences it.
      if (!mDynamics) mDynamics = std::make_unique<ZLFODynamics>(*Owner);
      PitchModulation.StoreValue(store, ZStringT<60>("PitchModulation"), 0.0);
      TransientModulation.StoreValue(store, ZStringT<60>("TransientModulation"), 0.0);
      ZLFOStoreEnum<ZLFOTransientMode>(store, "TransientMode", TransientMode, ZLFOTransientMode::Enhanced);
      StoreAdvanced(sub);
    } else if (!saving) {
      ZLFOResetParameter(PitchModulation);
      ZLFOResetParameter(TransientModulation);
      TransientMode = ZLFOTransientMode::Enhanced;
      // Pitch mode starts from feedback channel 0 on every load.
      if (Mode == ZLFOMode::Pitch) FeedbackChannel = 0;
      if (mDynamics) {
        mDynamics->FollowerSettings.InitDefaults();
        mDynamics->Follower.InitDefaults();
        if (mDynamics->Preprocessor) mDynamics->Preprocessor->InitDefaults();
      }
    }
    if (Owner->HasOption(ZAudioPlugin::OptionFeedbackBus)) ZStoreMIDIInt(sub, "FeedbackChannel", FeedbackChannel, 0);
    // Removed only when saving, so a load does not alter the document it reads.
    if (saving) ZLFORemoveIfEmpty(child);
  }

  ZLFOEnvelopeSettings& envelope = EnvelopeSettings;
  if (Mode == ZLFOMode::MIDIEnvelope) {
    // The MIDI envelope and the audio envelope use separate children, "MIDIEnvelope" and
    // "AudioEnvelope".
    ZXmlStore midi = ZLFOChildStore(store, "MIDIEnvelope");
    envelope.Envelope.Store(midi);
    ZLFOStoreEnum<ZLFOEnvelopeAction>(midi, "ActionOn", envelope.ActionOn, ZLFOEnvelopeAction::StartSingle);
    ZLFOStoreEnum<ZLFOEnvelopeAction>(midi, "ActionOff", envelope.ActionOff, ZLFOEnvelopeAction::StopSingle);
    ZStoreMIDIInt(midi, "MIDIChannel", envelope.MIDIChannel, 0);
    ZStoreMIDIInt(midi, "MIDINoteMin", envelope.MIDINoteMin, 0);
    ZStoreMIDIInt(midi, "MIDINoteMax", envelope.MIDINoteMax, 127);
    ZXmlStore audio = ZLFOChildStore(store, "AudioEnvelope");
    envelope.LFOModulation.StoreValue(audio, ZStringT<60>("LFOModulation"), 0.0);
    envelope.Trigger.StoreValue(audio, ZStringT<60>("Trigger"), false);
    if (inputs) {
      // The envelope mode is stored under the key "Threshold".
      ZLFOStoreEnum<ZLFOEnvelopeMode>(audio, "Threshold", envelope.Mode, ZLFOEnvelopeMode::Audio);
      ZLFOStoreOwn(audio, envelope.ThresholdOn, "ThresholdOn");
      ZLFOStoreOwn(audio, envelope.ThresholdOff, "ThresholdOff");
      ZLFOStoreOwn(audio, envelope.Attack, "Attack");
      ZLFOStoreOwn(audio, envelope.Release, "Release");
      ZLFOStoreReleaseTimeMode(audio, envelope.ReleaseTimeMode);
      ZLFOStoreOwn(audio, envelope.Hold, "Hold");
      ZLFOStoreOwn(audio, envelope.RMSLength, "RMSLength");
      ZLFOStoreOwn(audio, envelope.BandPassMin, "BandPassMin");
      ZLFOStoreOwn(audio, envelope.BandPassMax, "BandPassMax");
      envelope.BandPassQ.StoreValue(audio, ZStringT<60>("BandPassQ"), 0.7071067811865476);
    }
    ZLFOStoreProjection(audio, envelope);
    envelope.MeterPanel.Store(audio);
  } else if (!saving) {
    // Any other mode resets the envelope on load; saving writes nothing for it.
    envelope.ActionOn = ZLFOEnvelopeAction::StartSingle;
    envelope.ActionOff = ZLFOEnvelopeAction::StopSingle;
    ZLFOResetSource(envelope);
    envelope.Trigger.SetOn(false);
    if (inputs) {
      envelope.Mode = ZLFOEnvelopeMode::Audio;
      // A fold expression that resets each parameter passed to it.
      const auto reset = [](auto&... parameters) { (ZLFOResetParameter(parameters), ...); };
      reset(envelope.ThresholdOn, envelope.ThresholdOff, envelope.Attack, envelope.Release, envelope.Hold,
            envelope.RMSLength);
      envelope.ReleaseTimeMode = 0;
      ZLFOResetBandPass(envelope);
    }
  }

  ZLFORandomSettings& random = RandomSettings;
  if (Mode == ZLFOMode::Random) {
    ZXmlStore sub = ZLFOChildStore(store, "Random");
    random.LFOModulation.StoreValue(sub, ZStringT<60>("LFOModulation"), 0.0);
    random.Speed.StoreValue(sub, ZStringT<60>("Speed"), 0.0);
    random.Smoothness.StoreValue(sub, ZStringT<60>("Smoothness"), 1.0);
    ZLFOStoreEnum<ZLFORandomMode>(sub, "Mode", random.Mode, ZLFORandomMode::Smooth);
    ZStoreMIDIFlag(sub, "SyncToLFO", random.SyncToLFO, false);
    ZStoreMIDIFlag(sub, "EachTargetDifferent", random.EachTargetDifferent, false);
    ZLFOStoreProjection(sub, random);
    // TrueRandom is stored in the Random child and is reset with the other random settings.
    ZStoreMIDIFlag(sub, "TrueRandom", TrueRandom, false);
  } else if (!saving) {
    ZLFOResetSource(random);
    ZLFOResetParameter(random.Speed);
    ZLFOResetParameter(random.Smoothness);
    random.Mode = ZLFORandomMode::Smooth;
    random.SyncToLFO = false;
    random.EachTargetDifferent = false;
    TrueRandom = false;
  }

  if (inputs) StorePitch(store);
  // Loading runs under the plug-in's processing and state locks.
  if (!saving && inputs && mDynamics) InitializeDetector();

  {
    // Signal and Sync are stored in every mode.
    ZXmlStore sub = ZLFOChildStore(store, "Signal");
    Signal.Store(sub);
  }
  {
    ZXmlStore sub = ZLFOChildStore(store, "Sync");
    Sync.Store(sub);
  }
  // Called after everything else has been loaded.
  if (!saving) Owner->Panic();

  static const ZStringAndHashT<24> rangesKey("ParameterRangesEnabled");
  if (saving) {
    // Written only when off, as a zero char; the default (on) is not written.
    if (!ParameterRangesEnabled) item.SetAttribute(rangesKey, ZVariant(char(0)));
  } else {
    // A missing attribute means on, but ranges are turned off when the document has no "Parameter"
    // child.
    ParameterRangesEnabled = !item.HasAttribute(rangesKey) || item.GetAttribute().GetInt8() != 0;
    if (ParameterRangesEnabled && !item.HasSubItem(ZStringT<60>("Parameter"))) ParameterRangesEnabled = false;
  }
}

void ZAudioPlugin::ZLFO::StoreFollower(ZXmlStore& store, ZXmlStore& sub) {
  (void)store;
  ZLFOFollowerSettings& follower = FollowerSettings;
  // In other modes, saving writes nothing for the follower and loading resets it.
  if (Mode != ZLFOMode::Envelope) {
    if (sub.IsSaving()) return;
    const auto reset = [](auto&... parameters) { (ZLFOResetParameter(parameters), ...); };
    ZLFOResetSource(follower);
    reset(follower.Attack, follower.Release, follower.Hold, follower.RMSLength, follower.Delay, follower.LevelMin,
          follower.LevelMax, follower.Threshold);
    ZLFOResetBandPass(follower);
    follower.ReleaseTimeMode = 0;
    follower.Maximize = false;
    follower.FollowerMode = ZLFOFollowerMode::Linear;
    return;
  }
  follower.LFOModulation.StoreValue(sub, ZStringT<60>("LFOModulation"), 0.0);
  follower.Attack.StoreValue(sub, ZStringT<60>("Attack"), 0.01);
  follower.Release.StoreValue(sub, ZStringT<60>("Release"), 0.1);
  ZLFOStoreReleaseTimeMode(sub, follower.ReleaseTimeMode);
  follower.Hold.StoreValue(sub, ZStringT<60>("Hold"), 0.0);
  follower.RMSLength.StoreValue(sub, ZStringT<60>("RMSLength"), 0.01);
  follower.Delay.StoreValue(sub, ZStringT<60>("Delay"), 0.0);
  ZLFOStoreProjection(sub, follower);
  ZStoreMIDIFlag(sub, "Maximize", follower.Maximize, false);
  ZLFOStoreEnum<ZLFOFollowerMode>(sub, "FollowerMode", follower.FollowerMode, ZLFOFollowerMode::Linear);
  follower.LevelMin.StoreValue(sub, ZStringT<60>("LevelMin"), -50.0);
  follower.LevelMax.StoreValue(sub, ZStringT<60>("LevelMax"), 0.0);
  follower.Threshold.StoreValue(sub, ZStringT<60>("Threshold"), 0.025);
  follower.MeterPanel.Store(sub);
  ZLFOStoreOwn(sub, follower.BandPassMin, "BandPassMin");
  ZLFOStoreOwn(sub, follower.BandPassMax, "BandPassMax");
  follower.BandPassQ.StoreValue(sub, ZStringT<60>("BandPassQ"), 0.7071067811865476);
}

void ZAudioPlugin::ZLFO::StoreAdvanced(ZXmlStore& envelope) {
  // The caller must have created mDynamics; StoreSettings does so before calling here.
  ZLFODynamics& dynamics = *mDynamics;
  const ZStringT<60> name("Advanced");
  // A load without an "Advanced" child resets to the defaults. Saving, and loading with that
  // child, both go through the child.
  if (!envelope.IsSaving() && !envelope.GetItem().HasSubItem(name)) {
    dynamics.FollowerSettings.InitDefaults();
    dynamics.Follower.InitDefaults();
    if (dynamics.Preprocessor) dynamics.Preprocessor->InitDefaults();
  } else {
    ZXmlStore advanced = ZLFOChildStore(envelope, "Advanced");
    dynamics.FollowerSettings.Store(advanced);
    using Shape = ZDynamicsProcessorFollower::ZAttackReleaseProcessor::Mode;
    // Custom attack and release shapes are stored only when their modes are custom.
    if (dynamics.FollowerSettings.AttackMode >= Shape::Custom) {
      ZXmlStore shape = ZLFOChildStore(advanced, "CustomAttackShape");
      dynamics.Follower.attackShape.Store(shape, 1);
    }
    if (dynamics.FollowerSettings.ReleaseMode >= Shape::Custom) {
      ZXmlStore shape = ZLFOChildStore(advanced, "CustomReleaseShape");
      dynamics.Follower.releaseShape.Store(shape, 1);
    }
    if (dynamics.Preprocessor) dynamics.Preprocessor->Store(advanced);
  }
  // Runs after either path, so the side-chain filter follows the loaded or reset settings.
  if (dynamics.Preprocessor) dynamics.Preprocessor->InitializeSideChainEq();
}

void ZAudioPlugin::ZLFO::StorePitch(ZXmlStore& store) {
  ZLFOPitchSettings& pitch = PitchSettings;
  // Same rule as the follower: in other modes, saving writes nothing and loading resets.
  if (Mode != ZLFOMode::Pitch) {
    if (store.IsSaving()) return;
    const auto reset = [](auto&... parameters) { (ZLFOResetParameter(parameters), ...); };
    reset(pitch.LFOModulation, pitch.ShiftCents, pitch.MinFrequency, pitch.MaxFrequency, pitch.MinRecognized,
          pitch.MaxRecognized, pitch.Stabilization, pitch.Speed, pitch.Threshold, pitch.Accuracy, pitch.AutoTuneSpeed,
          pitch.AutoTuneDepth);
    // Set directly through storage rather than reset to a default.
    pitch.ShiftOctaves.Value.Storage.Set(0);
    pitch.ShiftSemitones.Value.Storage.Set(0);
    pitch.DetectionMode.Value.Storage.Set(ZPitchDetectionMode::Robust);
    pitch.AutoTune = false;
    return;
  }
  ZXmlStore sub = ZLFOChildStore(store, "Pitch");
  pitch.LFOModulation.StoreValue(sub, ZStringT<60>("LFOModulation"), 0.0);
  pitch.ShiftOctaves.StoreValue(sub, ZStringT<60>("ShiftOctaves"), 0);
  pitch.ShiftSemitones.StoreValue(sub, ZStringT<60>("ShiftSemitones"), 0);
  pitch.ShiftCents.StoreValue(sub, ZStringT<60>("ShiftCents"), 0.0);
  pitch.MinFrequency.StoreValue(sub, ZStringT<60>("MinFrequency"), 1.3010299956639813);
  pitch.MaxFrequency.StoreValue(sub, ZStringT<60>("MaxFrequency"), 4.301029995663981);
  pitch.MinRecognized.StoreValue(sub, ZStringT<60>("MinFrequencyRec"), 1.6989700043360187);
  pitch.MaxRecognized.StoreValue(sub, ZStringT<60>("MaxFrequencyRec"), 4.301029995663981);
  // The integer parameter goes through an int32 copy for the enum store; the loaded value is
  // written back only when loading.
  int32 mode = pitch.DetectionMode.GetInt();
  ZLFOStoreEnum<ZPitchDetectionMode>(sub, "PitchDetectionMode", mode, ZPitchDetectionMode::Robust);
  if (!store.IsSaving()) pitch.DetectionMode.Value.Storage.Set(mode);
  pitch.Stabilization.StoreValue(sub, ZStringT<60>("Stabilization"), 0.0);
  pitch.Speed.StoreValue(sub, ZStringT<60>("Speed"), 1.0);
  pitch.Threshold.StoreValue(sub, ZStringT<60>("Threshold"), 0.0);
  pitch.Accuracy.StoreValue(sub, ZStringT<60>("Accuracy"), 0.8);
  pitch.FFTSize.StoreValue(sub, ZStringT<60>("FFTSize"), 12);
  ZStoreMIDIFlag(sub, "AutoTuneEnable", pitch.AutoTune, false);
  pitch.AutoTuneSpeed.StoreValue(sub, ZStringT<60>("AutoTuneSpeed"), 0.5);
  pitch.AutoTuneDepth.StoreValue(sub, ZStringT<60>("AutoTuneDepth"), 0.5);
  // Loading runs under the plug-in's processing and state locks.
  if (!store.IsSaving()) PreparePitchDetector();
}

// --- Target pass --------------------------------------------------------------------------------

void ZAudioPlugin::ZLFO::StoreParameters(ZXmlStore& store) {
  // Enabled goes through a local copy so that the MIDI flag helper can store a bool.
  bool enabled = Enabled.IsOn();
  ZStoreMIDIFlag(store, "Enabled", enabled, false);
  if (!store.IsSaving()) {
    // Stored directly: the load is no switch by the user.
    Enabled.SetOn(enabled);
    // Stored as the previous state as well, so the two agree after the load.
    mPreviousEnabled = enabled;
  }
  // The binding list is stored after the enable switch.
  StoreParameterList(store);
}

// --- Parameter set ------------------------------------------------------------------------------

bool ZAudioPlugin::ZLFO::UpdateParameterSet() {
  // Both updates run (there is no short circuit), so the shape set is refreshed even when the
  // binding set reports a change.
  const bool set = ZParameterAccessSetT<ZLFOParameter>::UpdateParameterSet();
  const bool shape = ShapeParameters.UpdateParameterSet() != 0;
  return set || shape;
}

void ZAudioPlugin::ZLFO::DetectAssignable() {
  ZParameterAccessSetT<ZLFOParameter>::DetectAssignable();
  ZAudioPlugin* root = Owner;
  while (root->GetParentPlugin()) root = root->GetParentPlugin();
  ShapeParameters.DetectAssignable(*root);
}

void ZAudioPlugin::ZLFO::AddAutomation() {
  ZAudioPlugin& plugin = *Owner;
  ZStringT<60> number;
  // Numbers from 1: index 0 becomes "Mod 1".
  number.InitializeInt(Index + 1, 10);
  ZStringT<60> modulator("Mod ");
  modulator << number;
  const ZStringT<60> section = ZParameter::AppendSectionName(ZStringT<60>("Modulators"), modulator);
  const auto sub = [&](const char* name) { return ZParameter::AppendSectionName(section, ZStringT<60>(name)); };
  // The version tag is never lowered. Example: Version 80 with tag 75 gives 80; tag 110000 gives
  // 110000.
  const auto larger = [&](int tag) { return Version > tag ? Version : tag; };
  // Tag rule: the larger of the version tag and tag, kept when larger.
  const auto add = [&](ZParameter& parameter, const ZStringT<60>& where, int tag) {
    plugin.AddParameter(parameter, where, larger(tag), -1, 1);
  };

  Enabled.SetVersion(Version);
  plugin.AddParameter(Enabled, section);
  if (RangeProxies) {
    for (int g = 0; g < Proxies::Groups; ++g) {
      for (int k = 0; k < Proxies::Kinds; ++k) {
        ZParameter& proxy = RangeProxies->Proxies[g][k];
        // Group 0 uses Version, except kind 1, which gets at least 3; the later groups get at
        // least 71.
        proxy.SetVersion(g > 0 ? larger(71) : (k == 1 ? larger(3) : Version));
        plugin.AddParameter(proxy, section);
      }
    }
  }
  add(Frequency, section, 0);
  add(Sync.Enabled, section, 110000);
  add(Sync.Length, section, 75);
  add(Sync.Type, section, 75);
  add(Sync.Phase, section, 75);
  // Sync.Count is added with other arguments than those used by add.
  plugin.AddParameter(Sync.Count, section, larger(100200), 1, 0);
  // MIDIResetParameter uses a fixed tag of 120000, not the larger of the two.
  plugin.AddParameter(MIDIResetParameter, section, 120000, -1, 1);

  ShapeParameters.SectionName = sub("Shape");
  // Sets or clears the envelope-registration option from the shared setting before the shape
  // parameters are added.
  if (plugin.GetShared().ModulatorAutomateShape)
    ShapeParameters.Options |= ZParameterExtOscillator::OptionEnvelopeRegistration;
  else
    ShapeParameters.Options &= uint8(~ZParameterExtOscillator::OptionEnvelopeRegistration);
  ShapeParameters.AddParametersToPlugin(plugin);

  const bool inputs = plugin.GetInputBusCount() != 0;
  if (inputs) {
    add(SideChain, section, 120000);
    ZLFOFollowerSettings& follower = FollowerSettings;
    const ZStringT<60> followerSection = sub("Follower");
    const std::pair<ZParameter*, int> followerTags[] = {
        {&follower.LFOModulation, 10}, {&follower.Attack, 5},       {&follower.Release, 5},
        {&follower.Hold, 62},          {&follower.RMSLength, 62},   {&follower.Delay, 100300},
        {&follower.Phase, 5},          {&follower.IntervalSize, 5}, {&follower.Threshold, 5},
        {&follower.LevelMin, 9},       {&follower.LevelMax, 9},     {&follower.BandPassMin, 6},
        {&follower.BandPassMax, 6},    {&follower.BandPassQ, 6},    {&PitchModulation, 90000},
        {&TransientModulation, 90000}};
    // Each follower parameter is added under "Follower" with its own minimum tag.
    for (const auto& [parameter, tag] : followerTags) add(*parameter, followerSection, tag);
  }

  ZLFOEnvelopeSettings& envelope = EnvelopeSettings;
  const ZStringT<60> envelopeSection = sub("Envelope");
  add(envelope.LFOModulation, envelopeSection, 10);
  // The trigger is added with or without inputs; the gate levels and detector settings that follow
  // need inputs.
  add(envelope.Trigger, envelopeSection, 140000);
  if (inputs) {
    const std::pair<ZParameter*, int> gateTags[] = {
        {&envelope.ThresholdOn, 5},    {&envelope.ThresholdOff, 5},   {&envelope.Attack, 90000},
        {&envelope.Release, 90000},    {&envelope.Hold, 90000},       {&envelope.RMSLength, 5},
        {&envelope.BandPassMin, 90000}, {&envelope.BandPassMax, 90000}, {&envelope.BandPassQ, 90000}};
    for (const auto& [parameter, tag] : gateTags) add(*parameter, envelopeSection, tag);
  }
  add(envelope.Phase, envelopeSection, 5);
  add(envelope.IntervalSize, envelopeSection, 5);
  envelope.EnvelopeParameters.SectionName = envelopeSection;
  // The ADSR parameters go into the same "Envelope" section.
  envelope.EnvelopeParameters.AddParametersToPlugin(plugin);

  ZLFORandomSettings& random = RandomSettings;
  const ZStringT<60> randomSection = sub("Randomizer");
  // All five random parameters share tag 10.
  for (ZParameter* parameter : {static_cast<ZParameter*>(&random.LFOModulation), static_cast<ZParameter*>(&random.Speed),
                                static_cast<ZParameter*>(&random.Smoothness), static_cast<ZParameter*>(&random.Phase),
                                static_cast<ZParameter*>(&random.IntervalSize)})
    add(*parameter, randomSection, 10);

  // The pitch parameters exist only on a plug-in with inputs.
  if (!inputs) return;
  ZLFOPitchSettings& pitch = PitchSettings;
  const ZStringT<60> pitchSection = sub("Pitch");
  const std::pair<ZParameter*, int> pitchTags[] = {
      {&pitch.LFOModulation, 50}, {&pitch.ShiftOctaves, 50},  {&pitch.ShiftSemitones, 50}, {&pitch.ShiftCents, 50},
      {&pitch.MinFrequency, 50},  {&pitch.MaxFrequency, 50},  {&pitch.MinRecognized, 54},  {&pitch.MaxRecognized, 54}};
  for (const auto& [parameter, tag] : pitchTags) add(*parameter, pitchSection, tag);
  // DetectionMode uses a fixed tag of 160500, not the larger of the two.
  plugin.AddParameter(pitch.DetectionMode, pitchSection, 160500, -1, 1);
  const std::pair<ZParameter*, int> laterTags[] = {{&pitch.Stabilization, 55}, {&pitch.Speed, 74},
                                                   {&pitch.Threshold, 51},     {&pitch.Accuracy, 51},
                                                   {&pitch.FFTSize, 150000},   {&pitch.AutoTuneSpeed, 50},
                                                   {&pitch.AutoTuneDepth, 50}};
  // These pitch parameters are added after DetectionMode, each with its own minimum tag.
  for (const auto& [parameter, tag] : laterTags) add(*parameter, pitchSection, tag);
}
