#pragma once
// The settings objects of a modulator's modes: the random curve
// (ZLFORandomSettings) and the envelope (ZLFOEnvelopeSettings), and the
// frequency parameter class of the modulator's rate.
//
// Parameters here are defined without a plug-in and with the identifier
// "~": the modulator stores them under its own keys and registers the
// host-visible ones itself. Set-up runs on the main thread; the audio
// thread only reads the processing values and the plain fields.
#include <cmath>
#include <memory>

#include "dsp/ZADSR.h"
#include "dsp/ZAutoTunePitchComputer.h"
#include "dsp/ZPitchDetectorFFT.h"
#include "gui/graphs/ZLineGraph.h"
#include "gui/meters/ZMetersViews.h"
#include "plugin/ZParameterGain.h"
#include "plugin/ZParameterInt.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterExtADSR.h"
#include "plugin/lfo/ZLFOEnums.h"

// Sets a continuous parameter up with range, default and value, no
// plug-in, identifier "~".
template <class P>
void ZSetUpLFOParameter(P& parameter, const char* name, const ZStringT<4>& help, double low, double high,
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

// The meter panel of a detector: the detected level (logarithmic view), the
// modulator's output (linear view) and the analysed audio (waveform view),
// with two level lines. No editor creates the views here, so they stay
// unavailable and feeding them costs one test. The audio thread feeds;
// everything else is the user-interface side.
struct ZLFOMeterPanel {
  ZLFOMeterPanel(const char* lowLine, const char* highLine) {
    Lines[0].Name = ZStringT<60>(lowLine);
    Lines[1].Name = ZStringT<60>(highLine);
    Lines[0].ValuePointer = &LineValues[0];
    Lines[1].ValuePointer = &LineValues[1];
    Meters.RequestedChannelCount = 1;
  }
  // One channel at the rate, every value reset under the owner's lock.
  void Initialize(double rate, ZSynchronizer* lock) {
    Meters.OwnerLock = lock;
    Meters.Initialize(1, rate);
    Meters.Reset();
  }
  // User-interface tick: the visible meters and time graphs.
  void Update() { Meters.Update(); }
  // The panel's settings in the child "Meters2" of store's item, which
  // saving leaves out when the panel has nothing to keep.
  void Store(ZXmlStore& store) {
    ZXmlItem& child = store.GetItem().GetSubItem(ZStringT<60>("Meters2"));
    ZXmlStore sub(store, child);
    Meters.Store(sub);
    if (store.IsSaving() && child.GetAttributes().IsEmpty() && child.GetChildren().IsEmpty() &&
        child.Value.IsEmpty())
      child.Delete();
  }
  // The detected level as a constant (negative levels as 0).
  void FeedLevel(double level, int count) {
    LevelView.ProcessSamplesConst(0, float(std::sqrt(level > 0 ? level : 0.0)), count);
  }
  // The output value (bipolar) as a constant 0..1 and the analysed audio,
  // at most one channel.
  void FeedOutput(double value, int count, float** analysed, int analysedCount) {
    OutputView.ProcessSamplesConst(0, float(value / 2 + 0.5), count);
    if (analysed && analysedCount > 0) WaveformView.ProcessChannels(analysed, analysedCount, 1);
  }

  ZMeters Meters;
  ZMetersViewLevelLog LevelView;
  ZMetersViewLevel OutputView;
  ZMeters::ZViewWaveformAbs WaveformView;
  ZLineGraphHorizontaldBLR1 Lines[2];
  // The levels the lines show (dB), copied from their parameters on the
  // user-interface tick.
  double LineValues[2] = {0, 0};
};

// The level detector's own settings, common to the level follower of mode
// "Envelope" and the audio gate of mode "MIDI Envelope": the follower's
// times and release-time mode and the side-chain band-pass.
struct ZLFODetectorSettings {
  using TimeParameter = ZParameterDoubleT<ZPrivate::ZValueTimeMSPower4, double>;
  TimeParameter Attack;
  TimeParameter Release;
  TimeParameter Hold;
  TimeParameter RMSLength;
  // An entry of the follower's release-time modes ("Manual" ...).
  int32 ReleaseTimeMode = 0;
  ZParameterFrequencyMinOff_StoreLog BandPassMin;
  ZParameterFrequencyMaxOff_StoreLog BandPassMax;
  ZParameterDoubleT<ZPrivate::ZValueDouble4Power4, double> BandPassQ;

  // The band-pass at its defaults (20 Hz and 20 kHz: off; Q 1/sqrt 2) and
  // release-time mode "Manual".
  void DefineBandPass() {
    static constexpr const char* bandHelp =
        "The band-pass is disabled when <name>Bandpass min</name> and <name>Bandpass max</name> are at their "
        "limits, 20 Hz and 20 kHz.";
    ZSetUpLFOParameter(BandPassMin, "Bandpass min", bandHelp, 20.0, 20000.0, 20.0);
    BandPassMin.SetShortName("Min");
    ZSetUpLFOParameter(BandPassMax, "Bandpass max", bandHelp, 20.0, 20000.0, 20000.0);
    BandPassMax.SetShortName("Max");
    ZSetUpLFOParameter(BandPassQ, "Bandpass Q",
                       "<name>Q</name> defines the bandwidth for the high-pass and low-pass filters.", 0.05, 10.0,
                       0.7071067811865476);
    BandPassQ.SetShortName("Q");
    ReleaseTimeMode = 0;
  }
};

// The level follower of mode "Envelope": detector, output delay, mapping
// between two levels and the blend with the oscillator. Its parameters
// exist (are defined) only on a plug-in with audio inputs.
class ZAudioPlugin::ZLFOFollowerSettings : public ZLFOSourceSettings, public ZLFODetectorSettings {
public:
  ZLFOFollowerSettings() = default;
  // Parameters at their defaults, projection and maximize off, follower
  // mode "Logarithmic".
  void SetUndefined();

  ZParameterDoubleT<ZPrivate::ZValueTimeMSPower4, double> Delay;
  bool Maximize = false;
  int32 FollowerMode = ZLFOFollowerMode::Logarithmic;
  ZParameterGainT<ZValueGain> LevelMin;
  ZParameterGainT<ZValueGain> LevelMax;
  ZParameterVolumeT<ZValueVolume> Threshold;
  ZLFOMeterPanel MeterPanel{"Level Min", "Level Max"};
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

class ZAudioPlugin::ZLFOEnvelopeSettings : public ZLFOSourceSettings, public ZLFODetectorSettings {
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
  // The audio gate's levels (defined with input channels); the detector's
  // settings are the gate's.
  ZParameterDoubleT<ZValueGain, double> ThresholdOn;
  ZParameterDoubleT<ZValueGain, double> ThresholdOff;
  ZLFOMeterPanel MeterPanel{"On", "Off"};
};

// The pitch tracking of mode "Pitch": the detector's settings, the shift
// and the mapping range. The detector is made and sized on the set-up path
// (UpdateDetector); the audio thread only feeds it and reads its pitch.
class ZAudioPlugin::ZLFOPitchSettings {
public:
  using FrequencyParameter = ZParameterFrequency_GetSetLogT<ZParameterDoubleT<ZValueFrequencyLog, double> >;

  ZLFOPitchSettings() = default;
  // Parameters at their defaults, auto-tune off.
  void SetUndefined();
  // The detector's size for the "FFT size" exponent at rate: 2^exponent
  // scaled from 48 kHz to the rate, rounded to the nearer power of two (the
  // lower on a tie), within 2 .. 32768.
  static int GetWantedFFTSize(int exponent, double rate);
  // The frame overlap for "Detection accuracy".
  double GetWantedOverlap() const;
  // Makes the detector when missing and brings its size, overlap, rate and
  // settings up to date; resets it when it was resized. Set-up path and
  // user-interface tick (allocates); the caller holds the plug-in's
  // processing and state locks.
  void UpdateDetector(double rate);
  // Whether the detector is missing or its size, overlap or rate differ
  // from the parameters (reads only).
  bool NeedsDetectorUpdate(double rate) const;
  // Threshold, accepted range, mode, stabilisation, speed and the
  // auto-tune settings into an existing detector: arithmetic only, so the
  // audio thread runs it every block.
  void ApplySettings();
  // The pitch value of a block: the first channel fed to the detector (when
  // it exists and is ready), then auto-tune, shift and mapping; -1..1 in
  // the pitch form, 0..1 in the level form. Without a pitch (or a ready
  // detector) the last value. Audio thread; allocates nothing.
  double Process(const float* channel, int samples, bool levelForm);
  // A frequency in hertz shifted and mapped between "Min frequency" and
  // "Max frequency" as Process maps the detected pitch.
  double MapPitch(double f, bool levelForm) const;

  ZParameterDoubleT<ZValuePercents, double> LFOModulation;
  ZParameterIntT<ZValueIntSigned> ShiftOctaves;
  ZParameterIntT<ZValueIntSigned> ShiftSemitones;
  ZParameterDoubleT<ZValuePitch, double> ShiftCents{-100.0, 100.0};
  FrequencyParameter MinFrequency;
  FrequencyParameter MaxFrequency;
  FrequencyParameter MinRecognized;
  FrequencyParameter MaxRecognized;
  ZParameterIntT<ZValueNumber<int, int, 1, 0> > DetectionMode;
  ZParameterDoubleT<ZValueTimeMS, double> Stabilization;
  ZParameterDoubleT<ZValuePercentsCO, double> Speed;
  ZParameterVolumeT<ZValueVolume> Threshold;
  ZParameterDoubleT<ZValuePercents, double> Accuracy;
  ZParameterIntT<ZValuePow2> FFTSize;
  bool AutoTune = false;
  ZParameterDoubleT<ZValuePercents, double> AutoTuneSpeed;
  ZParameterDoubleT<ZValuePercents, double> AutoTuneDepth;

  std::unique_ptr<ZPitchDetectorFFT> Detector;
  ZAutoTunePitchComputer AutoTuneComputer;
  double LastPitch = 0;
};
