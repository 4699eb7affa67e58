// The modulator object: construction, set-up, the "Enabled" handler and
// MIDI. Processing is in ZLFOProcess.cpp, the document and the host
// parameters in ZLFOStore.cpp.
#include "plugin/lfo/ZLFO.h"
#include "plugin/lfo/ZLFODynamics.h"

#include "core/ZGlobals.h"
#include "core/ZLock.h"
#include "core/ZNoWaitScope.h"
#include "core/ZRand.h"

namespace {
using ZLFORand = ZRandT<ZRandBase, unsigned int>;

// A draw of the global generator as a value 0..1 (all ones counting as 0).
double ZLFODrawUnit() {
  const uint32 draw = ZLFORand::Next();
  return draw == 0xFFFFFFFFu ? 0.0 : double(draw) / 4294967295.0;
}
}  // namespace

// --- Settings objects ---------------------------------------------------------------------------

void ZAudioPlugin::ZLFORandomSettings::SetUndefined() {
  DefineSource("<name>LFO modulation</name> defines the amount of LFO modulation applied in addition to the "
               "random generator.");
  ZSetUpLFOParameter(Speed, "Speed",
                     "<name>Speed</name> defines the speed of the random changes proportional to the current "
                     "tempo. 0% means that the speed is the same as your song's tempo.",
                     -10.0, 10.0, 0.0);
  ZSetUpLFOParameter(Smoothness, "Smoothness",
                     "<name>Smoothness</name> defines the amount of smoothing of the randomizer curve in order to "
                     "minimize abrupt edges.",
                     0.0, 1.0, 1.0);
  Mode = ZLFORandomMode::Smooth;
  EachTargetDifferent = false;
  SyncToLFO = false;
}

void ZAudioPlugin::ZLFOFollowerSettings::SetUndefined() {
  DefineSource("<name>LFO modulation</name> defines the amount of LFO modulation applied in addition to the "
               "follower.");
  // These four share the documentation's entries with the dynamics modules.
  const ZGlobals& globals = ZGlobalsInstance;
  ZSetUpLFOParameter(Attack, "Attack", globals.LoadDocumentation("D_Attack"), 0.0, 1.0, 0.01);
  ZSetUpLFOParameter(Release, "Release", globals.LoadDocumentation("D_Release"), 0.0, 10.0, 0.1);
  ZSetUpLFOParameter(Hold, "Hold", globals.LoadDocumentation("D_PeakHold"), 0.0, 10.0, 0.0);
  ZSetUpLFOParameter(RMSLength, "RMS length", globals.LoadDocumentation("D_RMSLength"), 0.0, 1.0, 0.01);
  ZSetUpLFOParameter(Delay, "Delay",
                     "<name>Delay</name> defines how much the follower output should be delayed. It is a powerful "
                     "way to keep attacks intact for example.",
                     0.0, 10.0, 0.0);
  Maximize = false;
  FollowerMode = ZLFOFollowerMode::Logarithmic;
  static constexpr const char* levelHelp =
      "<name>Level min</name> and <name>Level max</name> define the range of levels the follower maps to the "
      "output. For example with -50 dB and -20 dB a level of -50 dB or less gives the minimum and -20 dB or more "
      "the maximum.";
  ZSetUpLFOParameter(LevelMin, "Level min", levelHelp, -120.0, 0.0, -50.0);
  ZSetUpLFOParameter(LevelMax, "Level max", levelHelp, -120.0, 0.0, 0.0);
  ZSetUpLFOParameter(Threshold, "Threshold",
                     "<name>Maximize</name> enables threshold-based maximization. Every sample whose level reaches "
                     "<name>Threshold</name> counts as full level, every other one as silence.",
                     0.0, 1.0, 0.025);
  DefineBandPass();
}

ZAudioPlugin::ZLFOEnvelopeSettings::ZLFOEnvelopeSettings() { ResetState(); }

void ZAudioPlugin::ZLFOEnvelopeSettings::SetUndefined(bool inputs) {
  DefineSource("<name>LFO modulation</name> defines the amount of LFO modulation applied in addition to the "
               "envelope.");
  Trigger.SetB(nullptr, "Trigger", "~",
               "<name>Trigger</name> button servers for manual triggering. It can be associated to other "
               "modulators as well for example, so it enables you to trigger the envelope pretty much any way.",
               false);
  PreviousTrigger = false;
  Mode = inputs ? ZLFOEnvelopeMode::Audio : ZLFOEnvelopeMode::MIDI;
  ActionOn = ZLFOEnvelopeAction::StartSingle;
  ActionOff = ZLFOEnvelopeAction::StopSingle;
  const std::pair<ZADSR::Setting, double> reset[] = {
      {ZADSR::Attack, 0.02}, {ZADSR::Release, 0.2}, {ZADSR::Sustain, 1.0}};
  for (const auto& [setting, value] : reset) {
    Envelope.Edited(setting) = value;
    Envelope.Processing(setting) = value;
  }
  Envelope.ImmediateRelease = 0;
  Envelope.Changed = 1;
  if (!inputs) return;
  static constexpr const char* thresholdHelp =
      "The envelope starts when the level rises above <name>Threshold on</name>, stays in its sustain stage until "
      "the level falls below <name>Threshold off</name>, then releases.";
  ZSetUpLFOParameter(ThresholdOn, "Threshold on", thresholdHelp, -80.0, 0.0, -40.0);
  ZSetUpLFOParameter(ThresholdOff, "Threshold off", thresholdHelp, -80.0, 0.0, -60.0);
  ZSetUpLFOParameter(Attack, "Detector Attack", "<name>Attack</name> defines how fast the detector reacts.", 0.0,
                     1.0, 0.01);
  Attack.SetShortName("Attack");
  ZSetUpLFOParameter(Release, "Detector Release", "<name>Release</name> defines how fast the detector falls back.",
                     0.0, 10.0, 0.01);
  Release.SetShortName("Release");
  ZSetUpLFOParameter(Hold, "Detector Hold", "<name>Hold</name> defines how long the detector holds a peak.", 0.0,
                     10.0, 0.02);
  ZSetUpLFOParameter(RMSLength, "RMS length",
                     "<name>RMS length</name>: a longer window smooths the input against separate peaks, at the "
                     "cost of some delay.",
                     0.0, 1.0, 0.02);
  DefineBandPass();
}

void ZAudioPlugin::ZLFOEnvelopeSettings::ResetState() {
  State.Released = 0;
  State.ReleaseRequested = 0;
  State.Finished = 0;
  State.FadeInRising = State.TremoloFade < 0.5 ? 1 : 0;
  State.Position = -1e50;
  State.ReleaseCountdown = 1e50;
  State.ReleaseScale = 1;
  State.TremoloPhase = 0;
  State.TremoloFade = 0;
}

// --- Construction -------------------------------------------------------------------------------

ZAudioPlugin::ZLFO::ZLFO(ZAudioPlugin& plugin) : ZParameterAccessSetT<ZLFOParameter>(plugin) {
  ZLFO::SetUndefined();
  BindDetectorHandlers();
  Sync.Options |= ZAudioPluginHostSync::OptionCount;
  Sync.InitParameters(nullptr);
  Sync.Update();
}

ZAudioPlugin::ZLFO::~ZLFO() {
  // Handlers of this object leave the events of its members first.
  Clear();
}

void ZAudioPlugin::ZLFO::InitializeSubSystem() {
  ShapeParameters.Version = Version > 5 ? Version : 5;
  ShapeParameters.Options &= uint8(~(ZParameterExtOscillator::OptionGenerator |
                                     ZParameterExtOscillator::OptionEnvelopeExposure |
                                     ZParameterExtOscillator::OptionHarmonicExposure));
  ShapeParameters.Create(*Owner, Signal, ZStringT<60>(), 0);
  EnvelopeSettings.EnvelopeParameters.Create(*Owner, EnvelopeSettings.Envelope, ZStringT<60>(), 0, nullptr);
}

void ZAudioPlugin::ZLFO::SetUndefined() {
  ClearParameters();
  Enabled.SetB(nullptr, "Enabled", "~", "", false);
  mPreviousEnabled = false;
  if (!mHandlersBound) {
    // Once: every load without this modulator's data resets it again.
    Enabled.OnChangeProcessing.AddAvoidDuplicates(Owner, &ZAudioPlugin::OnUpdateAnyLFOProcessing);
    Enabled.OnChangeProcessing.AddAvoidDuplicates(this, &ZLFO::OnLFOEnableChanged);
    mHandlersBound = true;
  }
  Signal.Assignable = false;
  RestoreWhenDisabled = false;
  PhaseSyncGroup = 0;
  ZSetUpLFOParameter(Frequency, "Frequency", "<name>Frequency</name> defines the modulation speed.", 0.001, 100.0,
                     1.0);
  Phase = 1.0;
  DetectorValue = 0;
  EnvelopeValue = 0;
  SideChain.SetB(nullptr, "Side-chain", "~",
                 "<name>Side-chain input</name> makes the modulator analyze the side-chain input instead of the "
                 "regular input.",
                 false, ZParameterButtonType(1));
  FeedbackChannel = 0;
  MIDIResetParameter.SetB(nullptr, "MIDI reset parameter", "~", "", false);
  mPreviousReset = false;
  ArpReset = false;
  Mode = ZLFOMode::Normal;
  TransientMode = ZLFOTransientMode::Enhanced;
  const bool inputs = Owner->GetInputBusCount() != 0;
  if (inputs) {
    ZSetUpLFOParameter(PitchModulation, "Pitch modulation", "", 0.0, 1.0, 0.0);
    ZSetUpLFOParameter(TransientModulation, "Transient modulation", "", 0.0, 1.0, 0.0);
  }
  EnvelopeSettings.SetUndefined(inputs);
  if (inputs) {
    PitchSettings.SetUndefined();
    if (mDynamics) {
      mDynamics->FollowerSettings.InitDefaults();
      mDynamics->Follower.InitDefaults();
      if (mDynamics->Preprocessor) mDynamics->Preprocessor->InitDefaults();
    }
    FollowerSettings.SetUndefined();
  }
  RandomSettings.SetUndefined();
  mEnableChangePending.store(false, std::memory_order_relaxed);
}

void ZAudioPlugin::ZLFO::Initialize() {
  ZSynchronizer* lock = &Owner->GetStateLock();
  Signal.Synchronizer = lock;
  // The table is read from the first block on.
  Signal.RenderPending = false;
  Signal.Initialize();
  Phase = 1.0;
  DetectorValue = 0;
  EnvelopeValue = 0;

  ZADSR& envelope = EnvelopeSettings.Envelope;
  envelope.SampleRate = Owner->GetSampleRate();
  envelope.Synchronizer = lock;
  if (envelope.TremoloOscillator) envelope.TremoloOscillator->Synchronizer = lock;
  envelope.ReserveStorage();
  envelope.PrepareState(EnvelopeSettings.State);
  EnvelopeSettings.ResetState();
  EnvelopeSettings.NoteCounter = 0;
  EnvelopeSettings.PreviousTrigger = EnvelopeSettings.Trigger.IsOn();
  envelope.Initialize();

  PitchSettings.LastPitch = 0;
  PreparePitchDetector();
  FollowerSettings.MeterPanel.Initialize(Owner->GetSampleRate(), lock);
  EnvelopeSettings.MeterPanel.Initialize(Owner->GetSampleRate(), lock);
  if (Owner->GetInputBusCount() != 0) {
    if (mDynamics) mDynamics->Initialize(*Owner);
    InitializeDetector();
    mFollowerInitialization.store(false, std::memory_order_relaxed);
    mEnvelopeInitialization.store(false, std::memory_order_relaxed);
  }

  FreeClock = 0;
  const uint64 seed = ZLFORand::Next();
  for (uint64& stored : StoredSeeds) stored = seed;
  NoteValue = ZLFODrawUnit();
  StoredStepIndex = 0;
}

void ZAudioPlugin::ZLFO::PreparePitchDetector() {
  // "Envelope" and "MIDI Envelope" may blend the pitch into the level.
  const bool needed = Mode == ZLFOMode::Pitch || Mode == ZLFOMode::Envelope || Mode == ZLFOMode::MIDIEnvelope;
  if (Owner->GetInputBusCount() != 0 && (needed || PitchSettings.Detector))
    PitchSettings.UpdateDetector(Owner->GetSampleRate());
}

void ZAudioPlugin::ZLFO::SetMode(int mode) {
  ZLockerT<1> processing(Owner->GetProcessingLock(), true, 1);
  ZLockerT<1> state(Owner->GetStateLock(), true, 1);
  Mode = mode;
  PreparePitchDetector();
  InitializeDetector();
}

// --- "Enabled" ----------------------------------------------------------------------------------

void ZAudioPlugin::ZLFO::OnLFOEnableChanged(ZOnNotifyParams& params) {
  (void)params;
  const bool on = Enabled.IsOn();
  if (on == mPreviousEnabled) return;
  if (!RestoreWhenDisabled) {
    mPreviousEnabled = on;
    return;
  }
  if (ApplyEnableChange(on))
    mPreviousEnabled = on;
  else
    mEnableChangePending.store(true, std::memory_order_release);
}

void ZAudioPlugin::ZLFO::RunPendingEnableChange() {
  if (!mEnableChangePending.load(std::memory_order_acquire)) return;
  const bool on = Enabled.IsOn();
  if (on == mPreviousEnabled || !RestoreWhenDisabled || ApplyEnableChange(on)) {
    mPreviousEnabled = on;
    mEnableChangePending.store(false, std::memory_order_relaxed);
  }
}

bool ZAudioPlugin::ZLFO::ApplyEnableChange(bool on) {
  // The audio thread (host automation of "Enabled") only tries the lock.
  if (!Lock.Enter(!ZIsNoWaitThread(), 1, 0)) return false;
  const int count = Owner->GetAutomatonCount();
  for (ZLFOParameter* binding : Bindings) {
    const bool valid = binding->TargetIndex >= 0 && binding->TargetIndex < count;
    ZParameter* target = valid ? Owner->GetParameter(binding->TargetIndex) : nullptr;
    if (on) {
      binding->ValueBackup = target ? target->GetParameterEdited() : 0.0;
    } else if (binding->Enabled && binding->ValueBackup >= 0 && target) {
      if (target->SetParameterEdited(binding->ValueBackup)) target->SetParameterProcessing(binding->ValueBackup);
    }
  }
  Lock.Exit(1);
  return true;
}

// --- MIDI ---------------------------------------------------------------------------------------

void ZAudioPlugin::ZLFO::ProcessNote(ZMIDINoteParams& note) {
  if (!Enabled.IsOn()) return;
  ZMIDIResetProcessor::ProcessNote(note);
  const bool noteOn = note.State == 1;
  if (Mode == ZLFOMode::Random) {
    if (noteOn && RandomSettings.Mode == ZLFORandomMode::ChangeOnMIDINote) NoteValue = ZLFODrawUnit();
  } else if (Mode == ZLFOMode::MIDIEnvelope && EnvelopeSettings.Mode == ZLFOEnvelopeMode::MIDI) {
    ProcessEnvelopeNote(note);
  }
}

void ZAudioPlugin::ZLFO::MIDIReset() {
  if (Enabled.IsOn()) Phase = ZMIDIResetProcessor::Phase;
}

void ZAudioPlugin::ZLFO::TriggerEnvelope(bool on) {
  PerformEnvelopeAction(on ? EnvelopeSettings.ActionOn : EnvelopeSettings.ActionOff, 0.0);
}

void ZAudioPlugin::ZLFO::PerformEnvelopeAction(int action, double time) {
  ZLFOEnvelopeSettings& settings = EnvelopeSettings;
  switch (action) {
    case ZLFOEnvelopeAction::StartForced:
      settings.ResetState();
      [[fallthrough]];
    case ZLFOEnvelopeAction::StartSingle:
    case ZLFOEnvelopeAction::Start:
    case ZLFOEnvelopeAction::StartLegato: settings.Envelope.Start(settings.State, time, nullptr); break;
    case ZLFOEnvelopeAction::StopSingle:
    case ZLFOEnvelopeAction::Stop: settings.Envelope.Stop(settings.State, time, 1, nullptr); break;
    default: break;
  }
}

void ZAudioPlugin::ZLFO::ProcessEnvelopeNote(const ZMIDINoteParams& note) {
  ZLFOEnvelopeSettings& settings = EnvelopeSettings;
  if (settings.MIDIChannel > 0 && settings.MIDIChannel != note.Channel + 1) return;
  if (note.Key < settings.MIDINoteMin) return;
  const bool single = [&](int action) {
    return action == ZLFOEnvelopeAction::StartSingle || action == ZLFOEnvelopeAction::StopSingle;
  }(note.State == 1 ? settings.ActionOn : settings.ActionOff);
  int& counter = settings.NoteCounter;
  if (note.State == 1) {
    const int action = settings.ActionOn;
    if (single) {
      if (note.ChannelCount > 1) return;
      if (counter++ != 0) return;
    } else if (action == ZLFOEnvelopeAction::StartLegato) {
      if (note.ChannelCount <= 1) return;
    } else {
      counter = 0;
    }
    PerformEnvelopeAction(action, note.Offset);
  } else if (note.State == 0) {
    if (single) {
      if (note.ChannelCount > 0) return;
      counter = (counter > 1 ? counter : 1) - 1;
      if (counter != 0) return;
    } else {
      counter = 0;
    }
    PerformEnvelopeAction(settings.ActionOff, note.Offset);
  }
}
