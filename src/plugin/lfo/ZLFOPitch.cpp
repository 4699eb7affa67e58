// Pitch tracking of a modulator: the settings, the detector's set-up and
// the per-block mapping of the detected pitch.
#include <cmath>

#include "plugin/lfo/ZLFOSettings.h"

namespace {
// Sets the bounds before SetI registers the name, help text and default value.
template <class P>
void ZLFOSetUpInt(P& parameter, const char* name, const char* help, int low, int high, int value) {
  parameter.Value.Min = low;
  parameter.Value.Max = high;
  parameter.SetI(nullptr, name, "~", help, value);
}

// Frequency parameters are held as log10 of Hz, so these are the bounds for 20 Hz and 20 kHz.
constexpr double ZLFOLog20Hz = 1.3010299956639813;
constexpr double ZLFOLog20kHz = 4.301029995663981;
}  // namespace

void ZAudioPlugin::ZLFOPitchSettings::SetUndefined() {
  ZSetUpLFOParameter(LFOModulation, "LFO modulation",
                     "<name>LFO modulation</name> defines the amount of LFO modulation applied in addition to the "
                     "pitch.",
                     0.0, 1.0, 0.0);
  ZLFOSetUpInt(ShiftOctaves, "Shift octaves", "", -10, 10, 0);
  ZLFOSetUpInt(ShiftSemitones, "Shift semitones", "", -24, 24, 0);
  ZSetUpLFOParameter(ShiftCents, "Shift cents", "", -100.0, 100.0, 0.0);
  ZSetUpLFOParameter(MinFrequency, "Min frequency", "", ZLFOLog20Hz, ZLFOLog20kHz, ZLFOLog20Hz);
  ZSetUpLFOParameter(MaxFrequency, "Max frequency", "", ZLFOLog20Hz, ZLFOLog20kHz, ZLFOLog20kHz);
  // ApplySettings raises this to a power of ten, so the default of 1.69897 recognises from 50 Hz
  // up.
  ZSetUpLFOParameter(MinRecognized, "Min recognized frequency",
                     "<name>Min recognized frequency</name> is the lowest frequency the detector accepts. A "
                     "narrower range (for a voice about 100 Hz to 1000 Hz) avoids hum and harmonics.",
                     ZLFOLog20Hz, ZLFOLog20kHz, 1.6989700043360187);
  MinRecognized.SetShortName("Min recognized");
  ZSetUpLFOParameter(MaxRecognized, "Max recognized frequency",
                     "<name>Max recognized frequency</name> is the highest frequency the detector accepts. Above "
                     "2200 Hz the search that avoids harmonics is switched off.",
                     ZLFOLog20Hz, ZLFOLog20kHz, 3.0);
  MaxRecognized.SetShortName("Max recognized");
  ZLFOSetUpInt(DetectionMode, "Pitch detection mode",
               "<name>Pitch detection mode</name> controls the way the pitch is detected. Robust uses spectrum and "
               "time properties; the other modes may suit inharmonic sources such as bells.",
               0, ZPitchDetectionMode::Count - 1, ZPitchDetectionMode::Robust);
  DetectionMode.SetVersion(160500);
  ZSetUpLFOParameter(Stabilization, "Stabilization", "", 0.0, 1.0, 0.01);
  ZSetUpLFOParameter(Speed, "Speed", "", 0.0, 1.0, 0.75);
  ZSetUpLFOParameter(Threshold, "Threshold", "", 0.0, 1.0, 0.1);
  ZSetUpLFOParameter(Accuracy, "Detection accuracy",
                     "<name>Accuracy</name> defines how quickly and accurately the detector will work at the "
                     "expense of higher CPU usage.",
                     0.0, 1.0, 0.8);
  // The FFT size is stored as an exponent from 8 to 14; GetWantedFFTSize scales it by the rate.
  ZLFOSetUpInt(FFTSize, "FFT size",
               "<name>FFT size</name> defines the resolution of the pitch detector (for 44/48kHz sampling rates, "
               "automatically converted when needed). The higher it is, the more accurate the pitch will be, but "
               "its response will also be slower.",
               8, 14, 12);
  AutoTune = false;
  ZSetUpLFOParameter(AutoTuneSpeed, "Auto-tune speed", "", 0.0, 1.0, 0.5);
  ZSetUpLFOParameter(AutoTuneDepth, "Auto-tune depth", "", 0.0, 1.0, 0.5);
}

int ZAudioPlugin::ZLFOPitchSettings::GetWantedFFTSize(int exponent, double rate) {
  if (exponent < 0) exponent = 0;
  if (exponent > 30) exponent = 30;
  // e is 2^exponent scaled by rate/48000; for example exponent 12 at 44100 Hz gives 3763.2.
  const double e = 0.000020833333333333333 * rate * std::ldexp(1.0, exponent);
  // Within the detector's frames: its autocorrelation doubles them past the
  // largest FFT beyond 32768.
  if (!(e >= 2)) return 2;
  if (e >= 32768) return 32768;
  const long long g = std::llround(e);
  long long h = 1;
  while (h < g) h <<= 1;
  // Picks the nearer of the two surrounding powers of two, with ties going down; for example 3763
  // lies 333 from 4096 and 1715 from 2048, so 4096 is chosen.
  return int(std::llabs(g - h) < std::llabs(h / 2 - g) ? h : h / 2);
}

double ZAudioPlugin::ZLFOPitchSettings::GetWantedOverlap() const {
  // The overlap rises with accuracy: 0 gives 0.7, 1 gives 0.995, and the default 0.8 gives 0.9832.
  const double a = 1 - Accuracy.GetProcessingValue();
  return 0.995 - 0.295 * a * a;
}

bool ZAudioPlugin::ZLFOPitchSettings::NeedsDetectorUpdate(double rate) const {
  // A rate under 1 or not a number never asks for an update.
  if (!(rate >= 1)) return false;
  if (!Detector) return true;
  const ZPitchDetectorFFT& d = *Detector;
  return d.Size != GetWantedFFTSize(FFTSize.GetInt(), rate) || std::fabs(d.SampleRate - rate) >= 1e-10 ||
         std::fabs(d.Overlap - GetWantedOverlap()) >= 1e-10;
}

void ZAudioPlugin::ZLFOPitchSettings::UpdateDetector(double rate) {
  if (!(rate >= 1)) return;
  if (!Detector) {
    Detector = std::make_unique<ZPitchDetectorFFT>();
    // A size of 0 makes NeedsDetectorUpdate true, so a new detector is always fully set up.
    Detector->Size = 0;
    Detector->Overlap = 0.5;
  }
  if (NeedsDetectorUpdate(rate)) {
    ZPitchDetectorFFT& detector = *Detector;
    const int size = GetWantedFFTSize(FFTSize.GetInt(), rate);
    const double overlap = GetWantedOverlap();
    detector.Size = size;
    detector.Overlap = overlap;
    detector.InitializePitchDetector(overlap, rate, size);
    detector.Actualise();
    // Reset follows Actualise, so the detector starts the new geometry with empty history.
    detector.Reset();
    // The stabilisation and speed derive from the new frame geometry.
    detector.StabilisationTime = -1;
    detector.Speed = -1;
  }
  // The auto-tune computer is rebuilt only when the rate changes.
  if (std::fabs(AutoTuneComputer.SampleRate - rate) >= 1e-10) {
    AutoTuneComputer.SampleRate = rate;
    AutoTuneComputer.Initialize();
  }
  ApplySettings();
}

void ZAudioPlugin::ZLFOPitchSettings::ApplySettings() {
  // Detector must already exist. Process checks for it, and UpdateDetector creates it before
  // calling this.
  ZPitchDetectorFFT& detector = *Detector;
  // The threshold setting is squared before the detector receives it.
  detector.Threshold = Threshold.GetProcessingValue() * Threshold.GetProcessingValue();
  const double low = std::pow(10.0, MinRecognized.GetProcessingValue());
  const double high = std::pow(10.0, MaxRecognized.GetProcessingValue());
  // The range is redesigned only when a corner actually changes.
  if (low != detector.MinimumFrequency || high != detector.MaximumFrequency) {
    detector.MinimumFrequency = low;
    detector.MaximumFrequency = high;
    detector.UpdateFrequencyRange();
  }
  detector.Mode = DetectionMode.GetInt();
  if (std::fabs(detector.StabilisationTime - Stabilization.GetProcessingValue()) >= 1e-10) {
    detector.StabilisationTime = Stabilization.GetProcessingValue();
    detector.UpdateStabilization();
  }
  if (std::fabs(detector.Speed - Speed.GetProcessingValue()) >= 1e-10) {
    detector.Speed = Speed.GetProcessingValue();
    detector.UpdateSpeed();
  }
  if (std::fabs(AutoTuneComputer.Speed - AutoTuneSpeed.GetProcessingValue()) >= 1e-10 ||
      std::fabs(AutoTuneComputer.Depth - AutoTuneDepth.GetProcessingValue()) >= 1e-10) {
    AutoTuneComputer.Speed = AutoTuneSpeed.GetProcessingValue();
    AutoTuneComputer.Depth = AutoTuneDepth.GetProcessingValue();
    AutoTuneComputer.Initialize();
  }
}

double ZAudioPlugin::ZLFOPitchSettings::Process(const float* channel, int samples, bool levelForm) {
  // A block finding no ready detector holds its value.
  if (!Detector || Detector->Size < 2) return LastPitch;
  ApplySettings();
  if (channel && samples > 0) Detector->Process(channel, samples);
  double f = Detector->GetPitch();
  // Pitches under 20 Hz, or not a number, leave the last value in place.
  if (!(f >= 20)) return LastPitch;
  if (AutoTune) {
    // Converts to a MIDI note as 12·log2(f/440) + 69; for example 880 Hz gives 81.
    const double note = std::log(f / 440.0) * 17.31234049066756 + 69;
    AutoTuneComputer.ProcessPitch(samples, note);
    const double corrected = AutoTuneComputer.GetOutputNote();
    // The inverse, 440·2^((note-69)/12). A negative corrected note keeps the detected pitch.
    if (corrected >= 0) f = 440.0 * std::exp2(corrected / 12 - 5.75);
  }
  const double v = MapPitch(f, levelForm);
  // v == v fails only for a value that is not a number, which is never stored.
  if (v == v) LastPitch = v;
  return LastPitch;
}

double ZAudioPlugin::ZLFOPitchSettings::MapPitch(double f, bool levelForm) const {
  double lmin = MinFrequency.GetProcessingValue();
  double lmax = MaxFrequency.GetProcessingValue();
  // A maximum at or below the minimum falls back to the full 20 Hz to 20 kHz range.
  if (lmax <= lmin + 1e-10) {
    lmin = ZLFOLog20Hz;
    lmax = ZLFOLog20kHz;
  }
  // The shift factor is 2^(cents/1200 + octaves + semitones/12); for example +1 octave maps 220 Hz
  // to 440 Hz.
  const double shift = std::exp((ShiftCents.GetProcessingValue() * 0.0008333333333333334 + ShiftOctaves.GetInt() +
                                 ShiftSemitones.GetInt() * 0.08333333333333333) *
                                0.6931471805599453);
  const double shifted = shift * f;
  double v;
  if (levelForm) {
    const double lo = std::pow(10.0, lmin);
    const double hi = std::pow(10.0, lmax);
    // Level form maps the shifted pitch linearly in Hz onto roughly 0.0001..1. The denominator is
    // kept at least 0.00001 so that it can never be zero.
    v = (shifted - lo) * 0.9998999834060669 / (std::fmax(lo + 0.00001, hi) - lo) + 0.00009999999747378752;
    v = v < 0 ? 0.0 : (v > 1 ? 1.0 : v);
  } else {
    // Otherwise the log10 position in the range is mapped onto -1..1; for example 200 Hz in 20 Hz
    // to 20 kHz gives 1/3, then -1/3.
    v = (std::log10(shifted) - lmin) / (lmax - lmin);
    v = (v < 0 ? 0.0 : (v > 1 ? 1.0 : v)) * 2 - 1;
  }
  return v;
}
