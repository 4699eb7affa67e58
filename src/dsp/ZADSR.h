#pragma once
// ZADSR: the envelope generator (delay, attack, hold, decay, sustain,
// release, tremolo). So far it holds what its parameter set needs of it:
// the fourteen settings in an edited and a processing copy, one change
// event per setting, the general change event, the changed flag and the
// pointer to its parameter set. The shape building, the voice run time, the
// tempo handling and the document form come with the generator itself.
#include "core/ZEvent.h"
#include "core/ZTypes.h"

class ZParameterExtADSR;

class ZADSR : public ZEventTarget {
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

  ZADSR() = default;
  ZADSR(const ZADSR&) = delete;
  ZADSR& operator=(const ZADSR&) = delete;

  // One setting of a copy by index.
  static double& Field(ParameterSet& set, Setting setting) { return set.*Fields[setting]; }
  double& Edited(Setting setting) { return Field(Settings, setting); }
  double& Processing(Setting setting) { return Field(Current, setting); }

  // The processing copy: the values the shape is built from; the parameter
  // set writes it (the audio thread for automation).
  ParameterSet Current;
  // The edited copy: the stored settings, written by editors and by the
  // parameter set's edited side.
  ParameterSet Settings;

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

private:
  static constexpr double ParameterSet::*Fields[SettingCount] = {
      &ParameterSet::Delay,       &ParameterSet::Attack,       &ParameterSet::Hold,
      &ParameterSet::Decay,       &ParameterSet::Release,      &ParameterSet::TremoloFadeIn,
      &ParameterSet::Sustain,     &ParameterSet::Smoothing,    &ParameterSet::HoldLevel,
      &ParameterSet::Tremolo,     &ParameterSet::AttackShape,  &ParameterSet::DecayShape,
      &ParameterSet::ReleaseShape, &ParameterSet::TremoloRate};
};
