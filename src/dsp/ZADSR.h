#pragma once
// ZADSR: the envelope generator (delay, attack, hold, decay, sustain,
// release, tremolo, tempo sync). Its settings build one shape envelope (x in
// samples) shared by all voices; each voice walks it with its own State.
//
// Threads: settings, documents and presets change on the user-interface
// thread; the owner's processing thread rebuilds (Initialize when Changed is
// set, SetTempo under sync), starts, stops and steps voices. There the
// owner's lock is only tried (busy: the old shape plays on and Changed stays
// set) and nothing is allocated once the generator and its voice states are
// set up (ReserveStorage, PrepareState size the storage).
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/ZEvent.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "dsp/ZEnvelope.h"
#include "dsp/ZOscillator.h"
#include "gui/presets/ZPresetManager.h"

class ZParameterExtADSR;
class ZXmlStore;
struct ZVoiceInfo;

template <char V>
struct ZBoolValue {
  static constexpr bool Value = V != 0;
};

// The framework's tempo-sync values of a rate.
struct ZTempoSync {
  enum Enum : int32 { Off = 0, Count = 25 };
  static constexpr const char* Names[Count] = {
      "Off",  "32",   "32 T",  "16",  "16 T",   "8",    "8 T",    "4",    "4 T",
      "2",    "2 T",  "1",     "1 T", "1/2",    "1/2 T", "1/4",   "1/4 T", "1/8",
      "1/8 T", "1/16", "1/16 T", "1/32", "1/32 T", "1/64", "1/64 T"};
  // Cycles per whole note of the straight values, index (value - 1) / 2;
  // the "T" values (even ones) take 1.5 times as many.
  static constexpr double Values[12] = {0.03125, 0.0625, 0.125, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64};
  static int Resolve(const ZStringT<60>& name);
};

// How the envelope's times follow the tempo.
struct ZADSRTempoSync {
  enum Enum : int32 {
    Off,
    Straight,
    Triplets4,
    Triplets8,
    Triplets16,
    Grid16,
    Grid8,
    Grid4,
    Count
  };
  static constexpr const char* Names[Count] = {"Off",  "Straight", "Straight & Triplets (4)", "Straight & Triplets (8)",
                                               "Straight & Triplets (16)", "1/16", "1/8", "1/4"};
  static int Resolve(const ZStringT<60>& name);
};

// Per-voice values of the settings, from whoever exposes them to
// modulation (the parameter set). Processing thread; no allocation.
class ZADSRVoiceValues {
public:
  // The setting's processing value modulated for the voice; modulated is
  // set when the setting has voice modulation at all.
  virtual double GetVoiceValue(int setting, const ZVoiceInfo& voice, bool& modulated) = 0;

protected:
  ~ZADSRVoiceValues() = default;
};

class ZADSR : public ZPresetBaseWithStore {
public:
  // The fourteen settings: times in seconds, levels as linear gain,
  // smoothing and tremolo as fractions, shapes -1 .. 1, the tremolo rate as
  // the decimal logarithm of Hz.
  struct ParameterSet {
    double Delay = 0;
    double Attack = 0.01;
    double Hold = 0;
    double Decay = 0.01;
    double Release = 0.05;
    double TremoloFadeIn = 0;
    double Sustain = 0.5;
    double Smoothing = 0;
    double HoldLevel = 1;
    double Tremolo = 0;
    double AttackShape = 0;
    double DecayShape = 0;
    double ReleaseShape = 0;
    double TremoloRate = DefTremoloRate;
  };

  // Indexes of the settings in ParameterSet order.
  enum Setting : int {
    Delay,
    Attack,
    Hold,
    Decay,
    Release,
    TremoloFadeIn,
    Sustain,
    Smoothing,
    HoldLevel,
    Tremolo,
    AttackShape,
    DecayShape,
    ReleaseShape,
    TremoloRate,
    SettingCount
  };

  // Range of the tremolo rate (0.01 Hz to 100 Hz) and its default, 6 Hz.
  static inline double MinTremoloRate = -2;
  static inline double MaxTremoloRate = 2;
  static inline double DefTremoloRate = 0.7781512503836436;

  // What all voices share: the built stage ends (samples) and steps, and
  // the evaluator of the shape.
  struct ZSharedState {
    ZSharedState();
    // End of delay, attack, hold, decay, sustain, release.
    double StageEnd[6];
    double FadeInStep;
    double ReleaseStep;
    double TremoloStep;
    double TremoloDepth;
    ZEnvelopeComputer Computer;
    uint8 TremoloActive = 0;
    uint8 PerVoice = 0;
    double TremoloRateCopy = 0;
    double TremoloCopy = 0;
    double SustainCopy = 0;
    double TremoloFadeInCopy = 0;
  };

  // One voice walking the shape.
  struct State : ZSharedState {
    uint8 Released = 0;
    uint8 ReleaseRequested = 0;
    uint8 Finished = 0;
    uint8 FadeInRising = 0;
    // A voice never started counts as finished.
    double Position = -1e10;
    double ReleaseCountdown = 1e50;
    double ReleaseScale = 1;
    double TremoloPhase = 0;
    double TremoloFade = 0;
    ParameterSet VoiceSet;
  };

  ZADSR();
  ~ZADSR() override;
  ZADSR(const ZADSR&) = delete;
  ZADSR& operator=(const ZADSR&) = delete;

  // One setting of a copy by index.
  static double& Field(ParameterSet& set, Setting setting) { return set.*Fields[setting]; }
  double& Edited(Setting setting) { return Field(Settings, setting); }
  double& Processing(Setting setting) { return Field(Current, setting); }

  // Sizes the point and item storage for the current custom envelopes (and
  // the standard shape), so that rebuilding allocates nothing. Set-up and
  // loading paths; editors call it after adding custom points.
  void ReserveStorage();
  // Sizes a voice state's storage likewise. Set-up paths.
  void PrepareState(State& state);

  // Builds the shape from the current set into the shared state, then its
  // evaluator and the tremolo values. Tries the lock: false (Changed set
  // again) when it is busy. Any thread; allocates nothing once set up.
  bool Initialize();
  // Builds shape and the stage ends of state from set under the lock
  // (tried; false when busy).
  bool Initialize(ZSharedState& state, ZEnvelope& shape, ParameterSet& set);
  // Stores the tempo; a change of 1e-10 or more rebuilds under sync and
  // queues OnTempoChange; then the tremolo values of state. Processing
  // thread.
  void SetTempo(ZSharedState& state, double tempo);

  // Starts or retriggers a voice; it waits startOffset samples first.
  // voice (may be null) gives per-voice values and the random phase.
  void Start(State& state, double startOffset, const ZVoiceInfo* voice);
  // Asks for the release offset samples from now.
  void Stop(State& state, double offset, char allowImmediate, const ZVoiceInfo* voice);
  // The level of a voice, advancing it dx samples. No lock, no allocation.
  template <class A = ZBoolValue<1>, class B = ZBoolValue<1> >
  double GetT(State& state, double dx);

  // The document form (both directions).
  void Store(ZXmlStore& store) override;
  // After a random preset: keeps the tremolo in one draw of three.
  void RandomizeUsingPresets() override;

  // The processing copy: the values the shape is built from; the parameter
  // set writes it (the audio thread for automation).
  ParameterSet Current;
  // The edited copy: the stored settings, written by editors and by the
  // parameter set's edited side.
  ParameterSet Settings;
  ZSharedState Shared;
  double SampleRate = 0;
  double Tempo = 120;
  int32 TempoSync = 0;
  // The built shape: x in samples, y level.
  ZEnvelope Shape;
  uint8 CustomShape = 0;
  // Free attack and release shapes over x 0 .. 1.
  ZEnvelope EnvelopeAttack;
  ZEnvelope EnvelopeRelease;
  // The owner's lock; null: none.
  ZSynchronizer* Synchronizer = nullptr;
  uint8 ImmediateRelease = 1;
  uint8 TremoloInDecayStage = 0;
  uint8 TremoloInReleaseStage = 0;
  uint8 TremoloRandomPhase = 0;
  uint8 TremoloBySustain = 0;
  int32 ADSRTempoSync = 0;
  uint8 ParametersAdded = 0;
  // The tremolo shape (made with the generator, so voices never allocate).
  std::unique_ptr<ZOscillator> TremoloOscillator;
  ZPresetManager PresetManager;

  // Raised by the generator's editor or store when that setting changed,
  // in ParameterSet order.
  ZEvent<ZOnNotifyParams> OnSettingChange[SettingCount];
  // Raised with the user interface whenever any setting changed.
  ZEvent<ZOnNotifyParams> OnChange;
  // A tempo change.
  ZEvent<ZOnNotifyParams> OnTempoChange;
  // The shared shapes must be rebuilt; the owner clears it on its audio
  // thread and rebuilds. A plain byte written without a lock.
  uint8 Changed = 0;
  // The parameter set that exposes the generator; null until its Create.
  ZParameterExtADSR* ParameterExt = nullptr;
  // Per-voice values (the parameter set); null: voices share the shape.
  ZADSRVoiceValues* VoiceValues = nullptr;

private:
  double Quantize(double t) const;
  double SustainGap() const;
  void BuildStandard(ZSharedState& state, ZEnvelope& shape, const ParameterSet& set);
  void BuildCustom(ZSharedState& state, ZEnvelope& shape, const ParameterSet& set);
  void SetPoints(ZEnvelope& envelope, int count);
  void ResetCustomEnvelopes();
  void FillVoiceSet(State& state, const ZVoiceInfo& voice, bool releaseOnly, bool& modulated);
  double ShapeValue(State& state, double x) { return state.Computer.GetCached(x); }
  const float* TremoloTable() const { return TremoloOscillator->Interpolator.Table; }

  // Point objects not in use by the shapes, so rebuilding reuses them.
  ZList<ZEnvelopeItem, 8> SparePoints;
  // Scratch shapes: the custom release while it is built, a voice's shape.
  ZEnvelope ReleaseScratch;
  ZEnvelope VoiceShape;

  static constexpr double ParameterSet::*Fields[SettingCount] = {
      &ParameterSet::Delay,       &ParameterSet::Attack,       &ParameterSet::Hold,
      &ParameterSet::Decay,       &ParameterSet::Release,      &ParameterSet::TremoloFadeIn,
      &ParameterSet::Sustain,     &ParameterSet::Smoothing,    &ParameterSet::HoldLevel,
      &ParameterSet::Tremolo,     &ParameterSet::AttackShape,  &ParameterSet::DecayShape,
      &ParameterSet::ReleaseShape, &ParameterSet::TremoloRate};
};

// The step, in the header so the owner's per-sample loop can inline it.
template <class A, class B>
double ZADSR::GetT(State& state, double dx) {
  if (state.Position < 0) {
    state.Position += dx;
    return 0;
  }
  double v = ShapeValue(state, state.Position);
  auto tremolo = [&]() {
    const float* table = TremoloTable();
    double f = state.TremoloPhase * 8192.0;
    if (!(f >= 0 && f < 8192.0)) f = 0;
    const int i = int(f);
    const double s = table[i] + (double(table[i + 1]) - table[i]) * (f - i);
    state.TremoloPhase += state.TremoloStep * dx;
    // Whole cycles are dropped so the phase keeps its precision.
    state.TremoloPhase -= std::floor(state.TremoloPhase);
    return s;
  };
  if (state.Released) {
    state.Position += dx;
    double r = state.ReleaseScale * v;
    if (state.TremoloActive && TremoloInReleaseStage) {
      const double fade = state.TremoloFade;
      r -= state.TremoloDepth * fade * tremolo();
      if (state.FadeInRising) {
        state.TremoloFade += state.FadeInStep * dx;
        if (state.TremoloFade >= 1) {
          state.TremoloFade = 1;
          state.FadeInRising = 0;
        }
      } else {
        state.TremoloFade = std::max(0.0, state.TremoloFade - state.ReleaseStep * dx);
      }
    }
    return std::max(r, 0.0);
  }
  const bool wasSustaining = state.Position >= state.StageEnd[3];
  if (state.Position < state.StageEnd[3]) state.Position = std::min(state.Position + dx, state.StageEnd[4]);
  double g = 0;
  bool applied = false;
  if (state.TremoloActive && (wasSustaining || (TremoloInDecayStage && state.Position >= state.StageEnd[2]))) {
    g = state.TremoloDepth * state.TremoloFade * tremolo();
    state.TremoloFade = std::min(1.0, state.TremoloFade + state.FadeInStep * dx);
    v -= g;
    applied = true;
  }
  if (state.ReleaseRequested) {
    state.ReleaseCountdown -= dx;
    if (state.ReleaseCountdown < 0) {
      state.Released = 1;
      state.Position = state.StageEnd[4];
      const double m = ShapeValue(state, state.Position);
      state.ReleaseScale = m > 1e-5 ? (TremoloInReleaseStage ? v + g : v) / m : 1;
    }
  }
  return applied ? std::max(v, 0.0) : v;
}
