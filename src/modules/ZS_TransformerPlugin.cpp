#include "modules/ZS_TransformerPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "data/ZXmlStore.h"
#include "dsp/kernels/ZArrayCombine.h"

namespace {

constexpr double ZSTransformerLog20Hz = 1.3010299956639813;
constexpr double ZSTransformerLog20kHz = 4.301029995663981;

// A switch or group that never asks for AnyChangeNotify.
void ZSTransformerQuiet(ZParameter& parameter) { parameter.SetSetting(ZParameter::NotifyPlugin, false); }

float ZSTransformerLargestAbs(const float* x, int n) {
  float m = 0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::fabs(x[i]));
  return m;
}

}  // namespace

ZS_TransformerPlugin::ZS_TransformerPlugin(const ZPluginCreateParams& params) : ZAudioPlugin(params) {
  InitializePluginID(ZStringT<60>("Brastel"), ZStringT<60>("Pitch Shift"));
  SetLFOCount(4);
  SetMultiParameterCountOverride(64);
  mRandom.State = uint32(GetTimeMilliseconds());
  for (ZEnvelopeComputer& computer : Computers) computer.Reserve(ReservedGraphPoints);
  PercentAxis.Initialize(-100, 100, 20);
}

ZS_TransformerPlugin::~ZS_TransformerPlugin() = default;

void ZS_TransformerPlugin::SetGraphAxes(ZGraphEditor& editor, int graph) {
  using E = ZGraphEditor;
  ZAxisRenderer* frequency = &FrequencyAxis;
  switch (graph) {
    case GraphTransform:
      ZSetGraphEditorAxes(editor, frequency, E::LogFrequencyUnitNameCallback, frequency, E::LogFrequencyUnitNameCallback);
      break;
    case GraphLevel:
      ZSetGraphEditorAxes(editor, &VolumeAxis, E::VolumeUnitNameCallback, &VolumeAxis, E::VolumeUnitNameCallback);
      break;
    case GraphSpectralEnvelope:
      ZSetGraphEditorAxes(editor, frequency, E::LogFrequencyUnitNameCallback, &PercentAxis, E::PercentsUnitNameCallback);
      break;
    default:
      break;
  }
}

void ZS_TransformerPlugin::InitializePluginFeatures() {
  ZAudioPlugin::InitializePluginFeatures();
  SelectedTab = 0;
  mHistorySize = 0;
  mWrite = 0;
  ZSpectralConfigureAnalyzer(Analyzer);

  ZSetUpSpectralParameter(DryWet, this, "Dry/Wet", "DryWet", ZSpectralHelp::DryWet, 0.0, 1.0, 1.0);
  ZSetUpSpectralParameter(Gain, this, "Gain", "",
                          "<name>Gain</name> defines power modification applied to the wet signal. You can use it to "
                          "make the processed signal similar in loudness if needed, hence making dry/wet easier to "
                          "use.",
                          -24.0, 24.0, 0.0);
  Gain.SetShortName("Output");
  Globals.SetG(this, "Globals", "", ZSpectralHelp::Globals, false);
  ZSetUpSpectralParameter(
      Transform, this, "Transform", "",
      "<name>Transform</name> controls the depth of the transformation. Unlike <reference>Dry/Wet</reference> this "
      "doesn't just mix the unprocessed and processed signals, but controls the amount of the transformation. With "
      "0% the transformation graph won't matter at all. With 100% the output frequencies will follow the graph "
      "completely. This is useful because often even small changes in the transformation shape cause huge changes "
      "in the audio, so you can use this parameter to reduce the effect.",
      0.0, 1.0, 1.0);
  ZSetUpSpectralParameter(
      TransformLevel, this, "Transform level", "TransformLevel",
      "<name>Transform level</name> controls the depth of the level transformation. Unlike "
      "<reference>Dry/Wet</reference> this doesn't just mix the unprocessed and processed signals, but controls the "
      "amount of the transformation. With 0% the level graph won't matter at all. With 100% the output frequencies "
      "will follow the graph completely. This is useful because often even small changes in the level shape cause "
      "huge changes in the audio, so you can use this parameter to reduce the effect.",
      0.0, 1.0, 1.0);
  ZSetUpSpectralParameter(Variate, this, "Variate", "", ZSpectralHelp::Variate, 0.0, 1.0, 0.0);
  ZSetUpSpectralParameter(Smearing, this, "Smearing", "",
                          "<name>Smearing</name> is a unique feature that lets you smear the input in time. The "
                          "default 0% disables it completely. The higher the value is, the more smeared the sound, "
                          "usually it causes kind of a reverberation. With 100% the input spectrum gets completely "
                          "frozen.",
                          0.0, 1.0, 0.0);
  ZSetUpSpectralParameter(Feedback, this, "Feedback", "",
                          "<name>Feedback</name> controls how much of the output signal is added to the input, block "
                          "by block. Note that spectral feedback does something quite different from classic time "
                          "domain feedback. The best thing to do is to try it and see how it sounds.",
                          0.0, 1.0, 0.0);
  ZSetUpSpectralParameter(PitchShift, this, "Pitch shift", "PitchShift", ZSpectralHelp::PitchShift, -24.0, 24.0, 0.0);
  ZSetUpSpectralParameter(FreqShift, this, "Frequency shift", "FreqShift", ZSpectralHelp::FreqShift, -1.0, 1.0, 0.0);
  FreqShift.SetSetting(ZParameter::FineAutomation, true);
  ZSetUpSpectralParameter(KeepFormants, this, "Keep formants", "KeepFormants", ZSpectralHelp::KeepFormants, 0.0, 1.0,
                          0.0);
  ZSetUpSpectralParameter(FormantShift, this, "Formant shift", "FormantShift", ZSpectralHelp::FormantShift, -12.0, 12.0,
                          0.0);
  ZSetUpSpectralParameter(
      SpectralEnvelopeDepth, this, "Spectral envelope", "SpectralEnvelopeDepth",
      "<name>Spectral envelope</name> controls the amount of processing caused by the spectral envelope "
      "transformation graph. It can be used to lower or increase the amount of spectral envelope alteration, which "
      "is especially useful when processing natural vocals. When a negative number is set, the actual graph becomes "
      "inverted. By default it is 50%, because full processing is usually too much.",
      -1.0, 1.0, 0.5);
  SpectralEnvelopeDepth.SetShortName("Envelope");
  KeepBelowPitch.SetB(this, "Keep below pitch", "KeepBelowPitch",
                      "<name>Keep below pitch</name> option enables the integrated pitch detector and makes sure that "
                      "nothing below the current pitch gets processed. This is known to vastly improve basic pitch "
                      "shifting for monophonic instruments such as vocals, where there is often lots of rumble below "
                      "the pitch, which only produce artifacts when shifted.",
                      false);
  KillBelowPitch.SetB(this, "Kill below pitch", "KillBelowPitch",
                      "<name>Kill below pitch</name> is a strongest alternative to <reference>Keep below "
                      "pitch</reference>, which doesn't let anything below the fundamental frequency pass at all. In "
                      "essence this should clear any potential low-frequency rumble.",
                      false);
  KeepAbove20k.SetB(this, "Keep above 20kHz", "KeepAbove20k",
                    "<name>Keep above 20kHz</name> option makes the plugin retain any content above 20kHz, which is "
                    "removed by default as it is inaudible anyway.",
                    false);
  SmearingSettings.SetG(this, "Smearing settings", "Smearing",
                        "<name>Smearing settings</name> controls the parameters of the smearing/time freeze "
                        "processor.",
                        false);
  SmearingSettings.SetGroupSetting(ZParameterGroup::Collapsible, true);
  SmearingSettings.SetGroupSetting(ZParameterGroup::CollapsedByDefault, true);
  SmearingSettings.SetCollapsed(-1);
  ZSetUpSpectralParameter(Length, this, "Length", "",
                          "<name>Length</name> controls the length of the interval from which the spectrum will be "
                          "frozen. Lower values tend to produce stiff and unnatural results.",
                          0.001, MaximumLength, 0.1);
  ZSetUpSpectralParameter(Blur, this, "Blur", "",
                          "<name>Blur</name> controls the time-based bluriness caused by applying different parts of "
                          "the spectrum from different times.",
                          0.0, 1.0, 1.0);
  KeepPhase.SetB(this, "Keep phase", "KeepPhase",
                 "<name>Keep phase</name> option makes the processor keep the phase of the individual frequencies.",
                 true);
  for (ZParameter* p : {static_cast<ZParameter*>(&DryWet), static_cast<ZParameter*>(&Gain),
                        static_cast<ZParameter*>(&Globals), static_cast<ZParameter*>(&Transform),
                        static_cast<ZParameter*>(&TransformLevel), static_cast<ZParameter*>(&Variate),
                        static_cast<ZParameter*>(&Smearing), static_cast<ZParameter*>(&Feedback),
                        static_cast<ZParameter*>(&PitchShift), static_cast<ZParameter*>(&FreqShift),
                        static_cast<ZParameter*>(&KeepFormants), static_cast<ZParameter*>(&FormantShift),
                        static_cast<ZParameter*>(&SpectralEnvelopeDepth), static_cast<ZParameter*>(&KeepBelowPitch),
                        static_cast<ZParameter*>(&KillBelowPitch), static_cast<ZParameter*>(&KeepAbove20k),
                        static_cast<ZParameter*>(&SmearingSettings), static_cast<ZParameter*>(&Length),
                        static_cast<ZParameter*>(&Blur), static_cast<ZParameter*>(&KeepPhase)})
    ZSTransformerQuiet(*p);
  for (ZParameterWithGUI* p : {static_cast<ZParameterWithGUI*>(&Transform),
                                static_cast<ZParameterWithGUI*>(&TransformLevel),
                                static_cast<ZParameterWithGUI*>(&Variate), static_cast<ZParameterWithGUI*>(&Smearing),
                                static_cast<ZParameterWithGUI*>(&Feedback)})
    p->SetColor(ZColor(0x7F, 0x00, 0x00, 0xFF));
  for (ZParameterWithGUI* p : {static_cast<ZParameterWithGUI*>(&KeepFormants),
                                static_cast<ZParameterWithGUI*>(&FormantShift),
                                static_cast<ZParameterWithGUI*>(&SpectralEnvelopeDepth)})
    p->SetColor(ZColor(0x00, 0x7F, 0x1B, 0xFF));
  KeepBelowPitch.OnChangeProcessing.Add(this, &ZS_TransformerPlugin::OnKeepBelowPitch);
  KillBelowPitch.OnChangeProcessing.Add(this, &ZS_TransformerPlugin::OnKillBelowPitch);

  ZEnvelope& mapping = Envelopes[GraphTransform];
  mapping.MinX = mapping.MinY = ZSTransformerLog20Hz;
  mapping.MaxX = mapping.MaxY = ZSTransformerLog20kHz;
  mapping.AddEnvelopePoints(ZSTransformerLog20Hz, ZSTransformerLog20kHz);
  ZEnvelope& level = Envelopes[GraphLevel];
  level.MinX = level.MinY = 0;
  level.MaxX = level.MaxY = 1;
  level.AddEnvelopePoints(0, 1);
  ZEnvelope& spectral = Envelopes[GraphSpectralEnvelope];
  spectral.MinX = ZSTransformerLog20Hz;
  spectral.MaxX = ZSTransformerLog20kHz;
  spectral.MinY = -1;
  spectral.MaxY = 1;
  spectral.AddEnvelopePoints(0, 0);
  for (int g = 0; g < GraphCount; ++g) EnvelopeSets[g].Create(*this, Envelopes[g], ZStringT<60>(GraphSetNames[g]), 1);
  SpectralEnvelopeEnabled = 0;
}

void ZS_TransformerPlugin::SetupBasicPlugin() {
  DestroyVoices();
  ZSpectralSetupGraphs(*this, Envelopes, Computers, GraphCount);
  const int channels = GetChannelCount();
  const int n = SpectralFFTSize;
  const double rate = GetProcessingSampleRate();
  mChannels.Setup(channels, SpectralOverlap, rate, n);
  mFeedback.SetCount(channels, n);
  mWork.SetCount(channels, n);
  for (int c = 0; c < channels; ++c) {
    std::fill_n(mFeedback.GetChannel(c), n, 0.0f);
    std::fill_n(mWork.GetChannel(c), n, 0.0f);
  }
  const int hop = std::max(SpectralHop, 1);
  mHistory.Limit = std::max(int(MaximumLength * rate) / hop, 1);
  mHistory.Setup(channels, n);
  // The frames the current length writes take their memory now, not on
  // the audio thread's first write.
  mHistory.Populate(int(Length.GetProcessingValue() * rate) / hop);
  mWrite = 0;
  mRandom.State = 0;
  ZSpectralSetupAnalyzer(*this, Analyzer);
}

void ZS_TransformerPlugin::ProcessRawOutputSamples(float** inputs, float** outputs, int samples) {
  ZSpectralFeedAnalyzer(*this, Analyzer, inputs, outputs, samples);
}

void ZS_TransformerPlugin::ProcessUpdate() {
  ZSpectralUpdate("ZS_TransformerPlugin::ProcessUpdate", Analyzer, [this] { ZAudioPlugin::ProcessUpdate(); });
}

void ZS_TransformerPlugin::Store(ZXmlStore& store) {
  ZAudioPlugin::Store(store);
  for (int g = 0; g < GraphCount; ++g) {
    const bool found =
        ZSpectralStore::SubItem(store, GraphItemNames[g], [&](ZXmlStore& child) { Envelopes[g].Store(child, 1); });
    if (!found && g == GraphSpectralEnvelope) {
      // No spectral envelope stored: flat, as a new instance has it.
      ZEnvelope& e = Envelopes[g];
      ZLockerT<1> lock(e.Synchronizer, true, 1);
      e.DeleteAll();
      e.BumpChangeCounter();
      e.AddEnvelopePoints(0, 0);
    }
  }
  ZSpectralStore::Flag(store, "SpectralEnvelopeEnabled", SpectralEnvelopeEnabled);
  ZSpectralStore::Int(store, "SelectedTab", SelectedTab);
  ZSpectralStore::SubItem(store, "Analyzer", [&](ZXmlStore& child) { Analyzer.Store(child); });
}

// --- The pitch switches ------------------------------------------------------------------

void ZS_TransformerPlugin::SwitchOff(ZParameterBool& other) {
  if (mHandlerDepth > 0) return;
  ++mHandlerDepth;
  try {
    other.SetOn(false);
    other.NotifyChanged(true, false, true);
  } catch (...) {
    mHandlerDepth = std::max(mHandlerDepth - 1, 0);
    throw;
  }
  mHandlerDepth = std::max(mHandlerDepth - 1, 0);
}

void ZS_TransformerPlugin::OnKeepBelowPitch(ZOnNotifyParams&) { SwitchOff(KillBelowPitch); }

void ZS_TransformerPlugin::OnKillBelowPitch(ZOnNotifyParams&) { SwitchOff(KeepBelowPitch); }

// --- One frame ----------------------------------------------------------------------------

void ZS_TransformerPlugin::ProcessBasicPlugin(float** inputs, float** outputs, int size) {
  const int n = size;
  const int half = n / 2;
  const int channels = GetChannelCount();
  const double rate = GetProcessingSampleRate();
  const int hop = std::max(SpectralHop, 1);
  if (n != SpectralFFTSize || mHistory.GetCount() < 1 || !mChannels.Holds(channels) ||
      mWork.GetTotalChannels() < channels || mWork.GetLength() != n) {
    for (int c = 0; c < channels; ++c) std::memset(outputs[c], 0, sizeof(float) * size_t(n));
    return;
  }
  for (int g = 0; g < GraphCount; ++g) Computers[g].TryInitialize(Envelopes[g], 0);

  const float s = float(std::sqrt(Smearing.GetProcessingValue()));
  const double g = std::exp((Gain.GetProcessingValue() + double(6.0f * s)) * 0.11512925464970228);
  const double pitch = std::exp(PitchShift.GetProcessingValue() * 0.057762265046662105);
  const double x = FreqShift.GetProcessingValue();
  const double frequencyShift = 1000.0 * x * x * x;
  const double keep = KeepFormants.GetProcessingValue();
  const double formantShift = FormantShift.GetProcessingValue();
  const double formant = (std::fabs(keep) >= 1e-10 || std::fabs(formantShift) >= 1e-10)
                             ? std::exp(formantShift * -0.057762265046662105)
                             : 1.0;
  const double depth = SpectralEnvelopeDepth.GetProcessingValue();
  const bool envelopeStage = SpectralEnvelopeEnabled && std::fabs(depth) > 1e-8;
  const bool kill = KillBelowPitch.IsOn();
  const bool guard = KeepBelowPitch.IsOn() || kill;
  const double blurExponent = std::exp2(5.643856189774724 * (1 - Blur.GetProcessingValue()));
  const double transform = Transform.GetProcessingValue();
  const double transformWeight = transform * transform;
  const double level = TransformLevel.GetProcessingValue();
  const double levelWeight = level * level;
  const double variate = Variate.GetProcessingValue();
  const double variation = variate * variate * variate;
  const double feedbackValue = Feedback.GetProcessingValue();
  const double feedbackWeight = feedbackValue * feedbackValue;
  const double w = DryWet.GetProcessingValue();
  const float dry = float(1 - w);
  const double wet = double(float(g * w));
  const bool keepHigh = KeepAbove20k.IsOn();
  const bool keepPhase = KeepPhase.IsOn();

  int history = int(Length.GetProcessingValue() * rate) / hop;
  if (history < 1) history = 1;
  history = std::min(history, mHistory.GetCount());
  mHistorySize = history;
  mWrite %= history;

  ZEnvelopeComputer& mapping = Computers[GraphTransform];
  ZEnvelopeComputer& levelGraph = Computers[GraphLevel];
  ZEnvelopeComputer& envelopeGraph = Computers[GraphSpectralEnvelope];
  const ZSpectralPeakPlacement::Advance advance(rate, n, hop);

  for (int c = 0; c < channels; ++c) {
    ZFrequencyTransformer& tr = *mChannels.Transformers[c];
    ZFrequencyTransformer::Voice& voice = mChannels.Voices[size_t(c)];
    const float* in = inputs[c];
    float* out = outputs[c];
    float* work = mWork.GetChannel(c);
    float* fb = mFeedback.GetChannel(c);

    // The working spectrum.
    if (s > 1e-8f && history == 1) {
      ZArray_Combine_FloatPtr(work, mHistory.Get(0, c), in, n, s, 1 - s);
    } else if (s > 1e-8f) {
      if (keepPhase) {
        for (int k = 0; k < half; ++k) {
          const double v = mRandom.Next() * 2.3283064365386963e-10;
          const int frame = int(std::nearbyint(std::pow(v, blurExponent) * (history - 1)));
          const float* source = mHistory.Get(frame, c);
          work[2 * k] = source[2 * k];
          work[2 * k + 1] = source[2 * k + 1];
        }
      } else {
        for (int i = 0; i < n; ++i) {
          const double v = mRandom.Next() * 2.3283064365386963e-10;
          work[i] = mHistory.Get(int(std::nearbyint(std::pow(v, blurExponent) * (history - 1))), c)[i];
        }
      }
      ZArray_CombineI_FloatPtr(work, in, n, s, 1 - s);
    } else {
      std::memcpy(work, in, sizeof(float) * size_t(n));
    }
    // The dry part.
    for (int i = 0; i < n; ++i) out[i] = in[i] * dry;
    // Feedback never raises the frame's peak.
    if (feedbackWeight > 1e-10) {
      const float before = ZSTransformerLargestAbs(work, n);
      const float weight = float(feedbackWeight);
      for (int i = 0; i < n; ++i) work[i] += fb[i] * weight;
      const float after = ZSTransformerLargestAbs(work, n);
      if (after > before && before > 1e-10f) {
        const float scale = before / after;
        for (int i = 0; i < n; ++i) work[i] *= scale;
      }
    }
    // At full smearing the history is frozen.
    if (1 - s > 1e-8f) std::memcpy(mHistory.GetForWriting(mWrite, c), work, sizeof(float) * size_t(n));

    double largest;
    const int count = ZSpectralAnalyseFrame(tr, voice, work, half, rate, guard, largest);
    const float* magnitudes = tr.GetMagnitudes();
    const float* inPhases = tr.GetPhases();
    const double* frequencies = tr.GetTrueFrequencies();
    const int* peaks = tr.PeakBins.data();
    const int* bounds = tr.PeakBounds.data();
    const float* envelope = tr.SpectralEnvelope.data();
    double* outMagnitudes = tr.OutputMagnitudes.data();
    double* outPhases = tr.OutputPhases.data();
    const int pitchBin = tr.GetLastBin();
    const double pitchFrequency = tr.GetPitch();

    for (int j = 0; j < count; ++j) {
      const int b = peaks[j];
      const double f = frequencies[b];
      if (f < 10) continue;
      double f1 = f;
      if (f > 20000) {
        if (!keepHigh) continue;
      } else if (transformWeight > 1e-10) {
        f1 = f + (std::exp(mapping.GetCached(std::log10(f)) * 2.302585092994046) - f) * transformWeight;
      }
      if (variation > 1e-10) f1 *= 1 + variation * (mRandom.Next() * 4.656612873077393e-10 - 1);
      const double f2 = f1 * pitch + frequencyShift;
      if (f2 < 1 || (f2 > 20000 && !keepHigh)) continue;
      const double m = std::max(magnitudes[b] / largest, 1e-10);
      const double l = levelGraph.GetCached(std::sqrt(m));
      double gain = ((l * l - m) * levelWeight + m) * wet / m;
      if (envelopeStage) {
        const double e = envelopeGraph.GetCached(std::log10(f));
        const double at = std::nearbyint(f * n * std::exp2(-depth * e) / rate);
        const int t = int(std::clamp(at, 0.0, double(half - 1)));
        const double ratio = std::max(double(envelope[t]), 1e-10) / std::max(double(envelope[b]), 1e-10);
        gain *= std::clamp(ratio, 0.1, 10.0);
      }
      double target = f2;
      if (guard && pitchBin > b && pitchFrequency > 0) {
        if (kill) continue;
        target = f;
      }
      ZSpectralPeakPlacement place;
      if (!place.Place(b, target, frequencies[b], bounds[j], bounds[j + 1], half)) continue;
      const double phase =
          advance.Phase(voice.Phases[size_t(place.Target)], place.Target, target);
      const double delta = phase - inPhases[b];
      for (int k = place.SourceStart; k < place.SourceEnd; ++k) {
        const int t = place.Destination + (k - place.SourceStart);
        const int p = std::clamp(int(((t - k) * keep + k) * formant), 0, half - 1);
        double ratio = double(envelope[p]) / double(envelope[k]);
        if (!(ratio <= 100)) ratio = std::isnan(ratio) ? 0.0 : 100.0;
        const double a = magnitudes[k] * gain * ratio;
        if (a > outMagnitudes[t]) {
          outMagnitudes[t] = a;
          outPhases[t] = inPhases[k] + delta;
        }
      }
    }
    std::copy_n(outPhases, half, voice.Phases.data());
    ZSpectralResynthesize(out, half, outMagnitudes, voice.Phases.data());
    std::memcpy(fb, out, sizeof(float) * size_t(n));
  }
  mWrite += 1;
}
