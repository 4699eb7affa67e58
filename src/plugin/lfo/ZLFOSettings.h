#pragma once
// The settings objects of a modulator's modes: the random curve
// (ZLFORandomSettings) and the envelope (ZLFOEnvelopeSettings), and the
// frequency parameter class of the modulator's rate.
//
// Parameters here are defined without a plug-in and with the identifier
// "~": the modulator stores them under its own keys and registers the
// host-visible ones itself. Set-up runs on the main thread; the audio
// thread only reads the processing values and the plain fields.
#include "dsp/ZADSR.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterExtADSR.h"
#include "plugin/lfo/ZLFOEnums.h"

// A frequency parameter over the parameter class P, read and written in
// hertz; it replaces no operation of P.
template <class P>
class ZParameterFrequency_GetSetT : public P {
public:
  double GetFrequency() const { return double(this->GetEditedValue()); }
  double GetProcessingFrequency() const { return double(this->GetProcessingValue()); }
  // Edited and processing value, limited to the range; no change event.
  void SetFrequency(double hertz) {
    if (!(hertz == hertz)) hertz = double(this->Value.Default);
    hertz = hertz < this->GetMin() ? this->GetMin() : (hertz > this->GetMax() ? this->GetMax() : hertz);
    this->SetEditedAndProcessing(hertz);
  }
};

// Sets a continuous parameter up with range, default and value, no
// plug-in, identifier "~".
template <class P>
void ZSetUpLFOParameter(P& parameter, const char* name, const char* help, double low, double high,
                        double value) {
  parameter.Value.Min = low;
  parameter.Value.Max = high;
  parameter.Value.OnRangeChanged();
  parameter.Value.Default = value;
  parameter.Value.Storage.Set(value);
  parameter.SetD(nullptr, name, "~", help);
}

// The blend with the oscillator and the projection through the shape,
// common to every mode that has a source of its own.
struct ZLFOSourceSettings {
  ZParameterDoubleT<ZValuePercents, double> LFOModulation;
  // Read the source through the shape, from "Phase" over "Interval size".
  bool Project = false;
  ZParameterDoubleT<ZValueDegrees01, double> Phase;
  ZParameterDoubleT<ZValueDegrees01, double> IntervalSize;

  // Defines the three parameters at their defaults (projection off).
  void DefineSource(const char* modulationHelp) {
    ZSetUpLFOParameter(LFOModulation, "LFO modulation", modulationHelp, 0.0, 1.0, 0.0);
    Project = false;
    ZSetUpLFOParameter(Phase, "Phase", "", 0.0, 1.0, 0.75);
    ZSetUpLFOParameter(IntervalSize, "Interval size", "", 0.0, 2.0, 0.5);
  }
};

class ZAudioPlugin::ZLFORandomSettings : public ZLFOSourceSettings {
public:
  ZLFORandomSettings() = default;
  // Parameters at their defaults; mode "Smooth", every switch off.
  void SetUndefined();

  ZParameterDoubleT<ZValuePercents, double> Speed;
  ZParameterDoubleT<ZValuePercents, double> Smoothness;
  int32 Mode = ZLFORandomMode::Smooth;
  bool EachTargetDifferent = false;
  bool SyncToLFO = false;
};

class ZAudioPlugin::ZLFOEnvelopeSettings : public ZLFOSourceSettings {
public:
  ZLFOEnvelopeSettings();
  // Parameters and actions at their defaults; the ADSR's attack, release,
  // sustain and immediate release at the modulator's values. The envelope
  // mode becomes "Audio" with input channels, else "MIDI".
  void SetUndefined(bool inputs);
  // Puts the running state back to the start, as a forced start does.
  void ResetState();

  ZADSR Envelope;
  ZParameterExtADSR EnvelopeParameters;
  ZADSR::State State;
  // Mode "MIDI": the count of the single actions; "Audio": the gate is open.
  int32 NoteCounter = 0;
  int32 Mode = ZLFOEnvelopeMode::MIDI;
  int32 ActionOn = ZLFOEnvelopeAction::StartSingle;
  int32 ActionOff = ZLFOEnvelopeAction::StopSingle;
  ZParameterBool Trigger;
  bool PreviousTrigger = false;
  // 0: any channel; 1 to 16: that one.
  int32 MIDIChannel = 0;
  int32 MIDINoteMin = 0;
  // Stored only; no note handling reads it.
  int32 MIDINoteMax = 127;
};
