/*
 * Limits peaks by running audio through a dynamics processor whose curve goes flat at the
 * threshold, then through optional saturation and, outside band mode, a final clip and ceiling. It
 * works alone or as one band of a multiband parent; InitializePluginFeatures decides which, and
 * BandMode then selects the parameters, the gain staging and the saturation form. AnyChangeNotify
 * turns parameters into settings for Dynamics, which the module and its voices share, while the
 * per-channel states belong to a ZVoice. A ZVoice needs Reserve, then Setup, then InitializeState
 * for its states before audio reaches ProcessLimiter, the common end of the block and voice paths.
 */
#include "modules/ZLimiterPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/ZException.h"
#include "core/ZStringAndHash.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "modules/ZModuleParameters.h"

namespace {
// dB to natural log: g dB is exp(g * k).
constexpr double LimiterDbToLog = 0.11512925464970228;
// The saturation controls' colour.
constexpr ZColor LimiterSaturationColor{0x7F, 0x00, 0x00, 0xFF};
// The order counts: AnyChangeNotify takes index 1 as "Clean".
const char* const LimiterCharacterNames[] = {"Crisp", "Clean", nullptr};
}  // namespace

ZLimiterPlugin::ZLimiterPlugin(const ZPluginCreateParams& params) : ZAudioPlugin(params) {
  InitializePluginID(ZStringT<60>("Faldren"), ZStringT<60>("Dynamics"));
  SetFurtherID(ZStringT<60>("Corvath"));
  SetFurtherNames(ZStringT<60>("Nimbrel"));
  SetOption(OptionGainReductionReport, true);
  SetOption(OptionLevelDetector, true);
  SetOption(OptionCeilingDeclared, true);
  // Full scale is declared until ProcessLimiter sets the actual ceiling. In band mode that step is
  // left out and this value stays.
  SetCeiling(1.0);
}

ZLimiterPlugin::~ZLimiterPlugin() = default;
ZLimiterPluginBasic::~ZLimiterPluginBasic() = default;

void ZLimiterPlugin::InitializePluginFeatures() {
  ZAudioPlugin::InitializePluginFeatures();
  ZPlugin* parent = GetParentPlugin();
  // Has to be known before the registrations below, which create different parameters for a band
  // and for the module on its own.
  BandMode = parent && parent->GetPluginID().CompareCS(ZStringT<60>("FaldrenMB")) == 0;
  TrueHold = 1;
  // The same mode that Store falls back to for a name it does not know.
  AttackMode = ReleaseMode = 3;
  if (ZModule* module = GetCreateParams().Module) Dynamics.Create(*module);
  if (BandMode) {
    // A band's threshold is a relative value in decibels, to which AnyChangeNotify adds the
    // parent's offset; the stand-alone threshold further down is a level that gets squared
    // instead.
    ZModuleRegister(*this, Threshold, -12.0, 12.0, 0.0, "Threshold", "threshold",
                    "<name>Threshold</name> determines the relative threshold of the band. Increase the value to "
                    "limit the band less and vice versa. Please note that the processor performs additional "
                    "processing and the real threshold value may be different.");
    ZModuleRegister(*this, OutputGain, -24.0, 24.0, 0.0, "Output gain", "outputgain",
                    "<name>Output gain</name> defines the gain applied to the output signal. If you set the ratio to "
                    "1:1 and custom shape is disabled, then the plug-in works simply as a fast gain processor.");
    OutputGain.SetShortName("Output");
  } else {
    ZModuleRegister(*this, InputGain, -24.0, 24.0, 0.0, "Input gain", "gain",
                    "<name>Input gain</name> defines gain applied to the incoming signal. If you set the ratio to 1:1 "
                    "and custom shape is disabled, then the plug-in works simply as a fast gain processor.");
    InputGain.SetShortName("Input");
    Ceiling.Value.Origin = 1.0;
    ZModuleRegister(*this, Ceiling, -24.0, 0.0, 0.0, "Ceiling", "ceiling",
                    "<name>Ceiling</name> defines gain applied to the output signal after the saturation. Therefore "
                    "this defines the maximum level that the output can reach.");
    ZModuleRegister(*this, ThresholdLevel, 0.01, 1.0, 1.0, "Threshold", "threshold1", ZModuleHelp("D_Threshold"));
  }
  ZModuleRegister(*this, KneeSize, 0.0, 1.0, 1.0, "Knee size", "kneesize1",
                  "<name>Knee size</name> defines size of the knee.");
  Advanced.SetG(this, "Advanced", "Advanced",
                "<name>Advanced panel</name> contains more advanced parameters defining how the plug-in determines "
                "the level of the source signal, dynamic shape transformation etc.",
                false);
  ZModuleRegister(*this, Attack, 0.0, 0.1, 0.0, "Attack", "attack", ZModuleHelp("D_Attack"));
  ZModuleRegister(*this, Release, 0.001, 0.5, 0.001, "Release", "release", ZModuleHelp("D_Release"));
  ZModuleRegister(*this, PeakHold, 0.0, 0.05, 0.0, "Peak hold", "peakhold", ZModuleHelp("D_PeakHold"));
  PeakHold.SetVersion(800);
  ZModuleRegister(*this, LookAhead, 0.0, 4.0, 1.0, "Look-ahead", "LookAheadRatio", ZModuleHelp("D_LookAhead"));
  LookAhead.SetVersion(6);
  ShapeMode.SetNames(ZDynamicsProcessor::ZShapeProcessor::Mode::Names, ZDynamicsProcessor::ZShapeProcessor::Mode::Count);
  ShapeMode.SetE(this, "Mode", "shapemode", ZModuleHelp("D_ShapeMode"), 1);
  Character.SetNames(LimiterCharacterNames, 2);
  Character.SetE(this, "Character", "character",
                 "<name>Character</name> defines the sound character. <value>Crisp</value> provides sharper results "
                 "with some amount of saturation. <value>Clean</value> usually provides more transparent results.",
                 0);
  Character.SetVersion(6);
  // A band gets just the amount, since ProcessLimiter fixes its saturation mode and threshold and
  // scales the curve to the band's limit level. The module on its own adds both as parameters.
  if (BandMode) {
    ZModuleRegister(*this, Saturation, 0.0, 1.0, 0.0, "Saturation", "saturation",
                    "<name>Saturation</name> controls the amount of saturation performed after the limiting."
                    "Saturation can smooth out the result adding some higher harmonics and can generally increase "
                    "the overall loudness even more, however it distorts the signal too.");
  } else {
    SaturationPanel.SetG(this, "Saturation", "Saturation",
                         "<name>Saturation panel</name> contains parameters of the saturation processor performed "
                         "after the limiting.Saturation can smoothen the result adding some higher harmonics and "
                         "generally increase the overall loudness even more, however it distorts the signal too.",
                         false);
    ZModuleRegister(*this, Saturation, 0.0, 1.0, 0.0, "Dry/Wet", "saturation",
                    "<name>Dry/Wet</name> defines the ratio between dry and saturated signal.");
    ZModuleRegister(*this, SaturationThreshold, 1e-40, 1.0, 1e-40, "Threshold", "saturationthreshold",
                    "<name>Threshold</name> determines the minimal signal level above which the saturation starts "
                    "to apply.");
    SaturationPanel.SetColor(LimiterSaturationColor);
    SaturationMode.SetNames(ZSaturationMode::Names, 9);
    SaturationMode.SetE(this, "Mode", "saturationmode",
                        "<name>Mode</name> defines the saturation shape. Generally the later modes are more "
                        "\"crunchy\".",
                        0);
  }
  Saturation.SetColor(LimiterSaturationColor);
  // They move the look-ahead: the host is told of the new latency.
  Attack.OnChangeGUI.Add(this, &ZLimiterPlugin::OnLatencyParameterChange);
  PeakHold.OnChangeGUI.Add(this, &ZLimiterPlugin::OnLatencyParameterChange);
  LookAhead.OnChangeGUI.Add(this, &ZLimiterPlugin::OnLatencyParameterChange);
  // Taken from the current value so that the first block does not ramp from an unrelated amount.
  mPreviousSaturation = Saturation.GetProcessingValue();
}

void ZLimiterPlugin::OnLatencyParameterChange(ZOnNotifyParams&) { OnNotifyLatencyChangeContinuous(); }

void ZLimiterPlugin::ProcessUpdate() {
  // Neither kind of exception is passed on to the caller: a ZException is dropped, and the rest
  // are reported.
  try {
    ZAudioPlugin::ProcessUpdate();
  } catch (const ZException&) {
    // The plug-in's own errors are reported where they arise.
  } catch (...) {
    ZReportSystemException("ZDynamicsPlugin::ProcessUpdate");
  }
}

namespace {
// Sets the curve to exactly three points, reusing the items it holds.
void LimiterSetCurve(ZEnvelope& curve, double t, double knee, bool clean) {
  // Five points are deleted and three made anew, while a curve that already has three is rewritten
  // without any allocation of items.
  if (curve.GetCount() > 3) curve.DeleteAll();
  while (curve.GetCount() < 3) curve.AddItem(new ZEnvelopeItem());
  ZEnvelopeItem& low = curve.GetItem(0);
  low = ZEnvelopeItem(0.0, 0.0, 0.0);
  low.flags &= uint8(~(ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY));
  ZEnvelopeItem& corner = curve.GetItem(1);
  // The curve runs along input = output up to the threshold t and is flat from there to the top
  // point. With t = 0.25, an input level of 0.25 stays as it is and an input level of 1 comes out
  // at 0.25.
  corner = ZEnvelopeItem(t, t, 0.0);
  corner.SmoothX1 = corner.SmoothX2 = knee;
  if (clean) corner.flags &= uint8(~ZEnvelopeItem::Proportional);
  ZEnvelopeItem& top = curve.GetItem(2);
  top = ZEnvelopeItem(1.0, t, 0.0);
  top.flags |= ZEnvelopeItem::FixedX;
  // Comes last, so that the fast copy is taken from the finished points.
  curve.RefreshFastCopy();
}
}  // namespace

// Rebuilds the settings from the parameters in full, so it does not matter which of them changed.
// Anything that alters the limit level from outside, such as the band offset or the linked factor,
// takes effect when this runs again.
void ZLimiterPlugin::AnyChangeNotify() {
  const double k = LimiterDbToLog;
  ZDynamicsProcessor::Settings& s = mSettings;
  const double rate = GetSampleRate();
  s.SampleRate = rate;
  s.Attack = Attack.GetProcessingValue();
  s.Release = Release.GetProcessingValue();
  s.PeakHold = PeakHold.GetProcessingValue();
  s.TrueHold = TrueHold;
  s.AttackMode = AttackMode;
  s.ReleaseMode = ReleaseMode;
  s.UseShowShape = 1;
  // The band applies its output gain here, and its input gain is fixed at 1. The module on its own
  // does the reverse and leaves the output level to the ceiling in ProcessLimiter. A gain of 6 dB
  // becomes exp(6 * 0.11513), about 1.995.
  if (BandMode) {
    s.InputGain = 1.0;
    s.OutputGain = std::exp(OutputGain.GetProcessingValue() * k);
    s.AutoGain = 0.0;
  } else {
    s.InputGain = std::exp(InputGain.GetProcessingValue() * k);
    s.OutputGain = 1.0;
    s.AutoGain = 1.0;
  }
  double t;
  if (BandMode) {
    // The offset is added in decibels and the linked factor multiplies the result. A threshold of
    // 0 dB with an offset of -7.2 dB gives about 0.437, and a factor of 0.5 would halve that.
    // Without a link the factor is left out.
    t = std::exp((Threshold.GetProcessingValue() + BandThresholdOffset) * k);
    if (BandThresholdLink) t *= *BandThresholdLink;
  } else {
    // Squaring gives the lower levels more of the control's travel: 0.5 becomes 0.25, about -12
    // dB, and the minimum of 0.01 becomes 0.0001, or -80 dB.
    const double v = ThresholdLevel.GetProcessingValue();
    t = v * v;
  }
  // Kept for the band saturation in ProcessLimiter, which bends its curve relative to this level.
  ThresholdLevelValue = t;
  s.Threshold = t;
  const bool clean = Character.GetIndex() == 1;
  LimiterSetCurve(s.Shape, t, KneeSize.GetProcessingValue(), clean);
  LimiterSetCurve(s.ShowShape, t, KneeSize.GetProcessingValue(), clean);
  s.ShapeMode = std::clamp(ShapeMode.GetIndex(), 0, 2);
  Dynamics.LinkChannels = 0.0;
  // The longer of the two times sets the delay: an attack of 5 ms and a hold of 10 ms at ratio 1
  // and 48000 Hz give 480 samples. With both at zero there is no look-ahead, whatever the ratio.
  // The storage made in ZVoice::Reserve relies on the upper ranges of these parameters, so they
  // must change together.
  const double delay = std::max(Attack.GetProcessingValue(), PeakHold.GetProcessingValue()) *
                       LookAhead.GetProcessingValue() * rate;
  Dynamics.LookAheadDelay = int32(std::nearbyint(delay));
  // The look-ahead delay and channel linking are set before this call so that it starts from the
  // complete configuration; the states come after it because they are initialised from Dynamics.
  Dynamics.Initialize(s);
  // Covers the block path's states; the states of a voice are initialised in CreateVoice.
  for (int c = 0; c < mVoice.Count; ++c) Dynamics.InitializeState(mVoice.States[c]);
}

ZLimiterPlugin::ZVoice::ZVoice() { Saturation.Initialize(0, 0.0, true, true); }

// Makes the storage for the states, so it belongs to set-up and voice allocation rather than to
// processing.
void ZLimiterPlugin::ZVoice::Reserve(ZLimiterPlugin& plugin, int channels) {
  channels = std::max(channels, 1);
  // The arrays grow and do not shrink; fewer channels go on using the larger ones.
  if (channels > Capacity) {
    States.reset(new ZDynamicsProcessorAdvanced::State[size_t(channels)]);
    Pointers.reset(new ZDynamicsProcessorAdvanced::State*[size_t(channels)]);
    SaturationStates.reset(new ZSaturationState[size_t(channels)]);
    Capacity = channels;
    // The new pointer array is not filled yet. A count of zero makes ProcessLimiter and
    // ProcessSpace do nothing until Setup has filled it.
    Count = 0;
  }
  // At least 1024 samples, or more if either block size known to the plug-in is larger.
  const int block = std::max({plugin.GetMaxBlockSize(), plugin.GetRequestedMaxBlockSize(), 1024});
  const double rate = plugin.GetSampleRate();
  // Goes over the capacity and not the count, which may be zero here or lower than what a later
  // Setup takes into use.
  for (int c = 0; c < Capacity; ++c) {
    States[c].Reserve(block);
    // The longest look-ahead the parameters reach: 0.1 s at 400 %.
    States[c].lookAhead.Reserve(int(std::ceil(0.4 * rate)) + 1);
    // And the longest peak hold (0.05 s).
    States[c].peakHold.Reserve(int(std::ceil(0.05 * rate)) + 2);
  }
}

void ZLimiterPlugin::ZVoice::Setup(ZLimiterPlugin& plugin) noexcept {
  // Capped at the capacity, so a raised channel count cannot index past the arrays before Reserve
  // has run again.
  Count = std::min(std::max(plugin.GetChannelCount(), 0), Capacity);
  for (int c = 0; c < Count; ++c) {
    Pointers[c] = &States[c];
    // Clears what earlier audio left in the state, so a voice that is used again starts fresh.
    plugin.Dynamics.ResetState(States[c]);
    SaturationStates[c] = ZSaturationState();
  }
}

void ZLimiterPlugin::SetupBasicPlugin() {
  DestroyVoices();
  // Before mVoice.Setup, because that resets its states through Dynamics.
  Dynamics.Reset(GetSampleRate());
  // Has to precede Setup, which would find a capacity of zero the first time and take no channels.
  mVoice.Reserve(*this, GetChannelCount());
  mVoice.Setup(*this);
  // The states fill their detector-level and gain buffers for the meters.
  Dynamics.reportLevel = 1;
  Dynamics.reportGain = 1;
}

int ZLimiterPlugin::AllocateVoice(ZVoiceData* voice) {
  // Without memory the call just reports the size needed. Otherwise the voice is built in the
  // caller's memory and reserves its buffers at once, so that CreateVoice has nothing to allocate.
  if (voice) {
    ZVoice* made = new (voice) ZVoice();
    made->Reserve(*this, GetChannelCount());
  }
  return int(sizeof(ZVoice));
}

bool ZLimiterPlugin::CreateVoice(const ZVoiceInfo& info, ZVoiceData* data) {
  (void)info;
  if (!data) return true;
  ZVoice& voice = *static_cast<ZVoice*>(data);
  voice.Setup(*this);
  // Follows Setup, which has just reset the states. AnyChangeNotify does this for the module's own
  // states, so a voice has to get it here.
  for (int c = 0; c < voice.Count; ++c) Dynamics.InitializeState(voice.States[c]);
  return true;
}

int ZLimiterPlugin::ProcessVoice(const ZVoiceInfo& info, ZVoiceData* data, float** inputs, float** outputs,
                                 int samples, bool first) {
  (void)info;
  (void)first;
  // Voices do not report to the meters; those show the block path.
  if (data) ProcessLimiter(*static_cast<ZVoice*>(data), inputs, outputs, samples, false);
  return 0;
}

void ZLimiterPlugin::ProcessSpace(int count) {
  // Lets the detectors run on through a stretch of silence although there is no audio to write.
  if (count > 0 && mVoice.Count > 0)
    Dynamics.ProcessChannelsSilence(count, std::min(GetChannelCount(), mVoice.Count), mVoice.Pointers.get());
}

void ZLimiterPlugin::ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
  ProcessLimiter(mVoice, inputs, outputs, samples, ZAudioPlugin_Meters != 0);
}

void ZLimiterPlugin::ProcessLimiter(ZVoice& voice, float** inputs, float** outputs, int n, bool meters) noexcept {
  if (!inputs || !outputs || n <= 0 || voice.Count <= 0) return;
  const int channels = std::min(GetChannelCount(), voice.Count);
  const double k = LimiterDbToLog;
  ZDryShare& share = GetTopDryShare();
  // The address test keeps voices out of the share, so just the block path can take a position in
  // it. A negative position, more channels than the share has, or a source that has not run leads
  // to the ordinary call, which processes the audio directly.
  const int at = &voice == &mVoice && share.IsMember(this) ? share.Take(this, n) : -1;
  if (at >= 0 && channels <= share.GetChannels() && share.SourceRan())
    ProcessSharedGains(voice, share, at, inputs, outputs, n, channels);
  else
    Dynamics.ProcessChannels(inputs, outputs, inputs, n, channels, voice.Pointers.get(), 0);

  // Saturation: a ramp over the block when the amount moved.
  const double amount = Saturation.GetProcessingValue();
  // There are three cases. A moved amount ramps over this block, a steady amount near zero skips
  // the stage, and any other steady amount runs with a step of 0.
  double start = amount, step = 0.0;
  bool saturate = true;
  // Tested before the check for zero, so that an amount turned down to zero fades out over one
  // more block instead of being cut. From 0 to 1 over 4 samples the amounts are 0, 0.25, 0.5 and
  // 0.75, and the next block carries on at 1.
  if (std::fabs(amount - mPreviousSaturation) >= 1e-10) {
    start = mPreviousSaturation;
    step = (amount - mPreviousSaturation) / n;
    mPreviousSaturation = amount;
  } else if (std::fabs(amount) < 1e-10) {
    saturate = false;
  }
  if (saturate && !BandMode) {
    // Squared in the same way as the main threshold.
    const double v = SaturationThreshold.GetProcessingValue();
    voice.Saturation.Initialize(SaturationMode.GetIndex(), v * v, true, true);
    for (int c = 0; c < channels; ++c)
      voice.Saturation.ProcessSamples(voice.SaturationStates[c], outputs[c], outputs[c], n, start, step);
  } else if (saturate) {
    // Normalised to the limit level, so the curve bends where limiting holds.
    voice.Saturation.Initialize(0, 0.0, true, true);
    const float t = float(ThresholdLevelValue);
    const float a0 = float(start), da = float(step);
    for (int c = 0; c < channels; ++c) {
      // Starts afresh for each channel, so that all of them follow the same ramp.
      float a = a0;
      float* out = outputs[c];
      for (int i = 0; i < n; ++i) {
        const float x = out[i];
        const float y = voice.Saturation.ProcessSample(voice.SaturationStates[c], x / t);
        // The curve worked on x / t, so its result is scaled back by t before the mix. With t =
        // 0.5, x = 0.25 and a = 0.5 the curve sees 0.5; if it returned 0.6, the output would be
        // 0.125 + 0.15 = 0.275.
        out[i] = (1.0f - a) * x + a * t * y;
        a += da;
      }
    }
  }

  // Bands are neither clipped nor given a ceiling here, since their sum still passes through the
  // parent's final stage.
  if (!BandMode) {
    const float c = float(std::min(1.0, std::exp(Ceiling.GetProcessingValue() * k)));
    // Declared in every block, so that a moved ceiling is known along with the audio it applies
    // to.
    SetCeiling(c);
    for (int ch = 0; ch < channels; ++ch) {
      float* out = outputs[ch];
      // The clip has to come before the ceiling gain. With a ceiling of 0.5, a sample of 1.5 is
      // clipped to 1 and leaves at 0.5; scaled first it would be 0.75, pass the clip and exceed
      // the ceiling.
      for (int i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
      if (std::fabs(c - 1.0f) >= 1e-10f)
        for (int i = 0; i < n; ++i) out[i] *= c;
    }
  }

  if (meters) {
    // Channel c shows state c mod K; the meters take at most 64 channels.
    constexpr int most = 64;
    const int reported = std::min(channels, most);
    float* levels[most];
    float* gains[most];
    for (int c = 0; c < reported; ++c) {
      levels[c] = voice.States[c % voice.Count].levelReport.GetData();
      gains[c] = voice.States[c % voice.Count].gainReport.GetData();
    }
    if (HasOption(OptionLevelDetector) && levels[0]) ProcessLevelDetectorReport(*this, levels, n, reported);
    if (HasOption(OptionGainReductionReport) && gains[0]) ProcessGainReport(*this, gains, n, reported);
  }
}

void ZLimiterPlugin::ProcessSharedGains(ZVoice& voice, ZDryShare& share, int at, float** inputs, float** outputs,
                                        int n, int channels) noexcept {
  // The detector hears wet and dry as at 1x; the gains go to the wet
  // signal here and into the share's probe for the dry.
  float* detector[ZDryShare::MaxChannels];
  float* gains[ZDryShare::MaxChannels];
  for (int c = 0; c < channels; ++c) {
    // Scratch buffers go in pairs: channel 0 uses 0 and 1, channel 1 uses 2 and 3. Detector input
    // and gains must not overlap, as both are needed in the same call.
    detector[c] = share.Scratch(2 * c);
    gains[c] = share.Scratch(2 * c + 1);
    const float* in = inputs[c];
    const float* dry = share.Over(c, at);
    for (int i = 0; i < n; ++i) detector[c][i] = in[i] + dry[i];
  }
  // Here the output buffers receive gains rather than audio, which is why the loop below has to
  // delay the signal and multiply it itself.
  Dynamics.ProcessChannels(detector, gains, nullptr, n, channels, voice.Pointers.get(), 1);
  for (int c = 0; c < channels; ++c) {
    // The gains are meant for the delayed signal, so the wet input goes through the look-ahead
    // first. Without look-ahead a copy is enough, and none is made when input and output are the
    // same buffer, which memcpy does not allow.
    if (Dynamics.lookAheadActive)
      voice.States[c].lookAhead.ProcessSamples(inputs[c], outputs[c], n);
    else if (inputs[c] != outputs[c])
      std::memcpy(outputs[c], inputs[c], size_t(n) * sizeof(float));
    float* out = outputs[c];
    float* probe = share.Probe(c, at);
    const float* g = gains[c];
    for (int i = 0; i < n; ++i) {
      // Wet signal and probe get the same gain per sample, so the balance between them is kept.
      out[i] *= g[i];
      probe[i] *= g[i];
    }
  }
}

void ZLimiterPlugin::Store(ZXmlStore& store) {
  ZAudioPlugin::Store(store);
  Dynamics.Store(store, 0);
  ZXmlItem& item = store.GetItem();
  using Modes = ZDynamicsProcessorFollower::ZAttackReleaseProcessor::Mode;
  const ZStringAndHashT<24> trueHold{ZStringT<60>("TrueHold")}, attack{ZStringT<60>("AttackMode")},
      release{ZStringT<60>("ReleaseMode")};
  if (store.IsSaving()) {
    // Written just when it is off; a missing attribute is read back as on.
    if (!TrueHold) item.SetAttribute(trueHold, ZVariant(char(0)));
    // Modes are saved by name, and the clamp keeps the lookup inside the name table.
    item.SetAttribute(attack, ZVariant(ZStringT<60>(Modes::Names[std::clamp(int(AttackMode), 0, Modes::Count - 1)])));
    item.SetAttribute(release,
                      ZVariant(ZStringT<60>(Modes::Names[std::clamp(int(ReleaseMode), 0, Modes::Count - 1)])));
    StoreCustomShapes(store);
    return;
  }
  // GetAttribute takes no key and returns what HasAttribute has just found, so the two calls have
  // to stay together in this order.
  TrueHold = item.HasAttribute(trueHold) ? uint8(item.GetAttribute().GetInt8() != 0) : 1;
  // An unknown name falls back to "Fast"; an absent release mode is "Slow".
  auto parse = [&](const ZStringAndHashT<24>& key, int absent) {
    if (!item.HasAttribute(key)) return absent;
    const int mode = Modes::ParseString(item.GetAttribute().GetString());
    return mode >= 0 && mode < Modes::Count ? mode : 3;
  };
  AttackMode = parse(attack, 3);
  // A missing release mode loads as 1, unlike the 3 that InitializePluginFeatures sets. Both modes
  // have to be read before StoreCustomShapes, which decides by them what to load.
  ReleaseMode = parse(release, 1);
  StoreCustomShapes(store);
}

void ZLimiterPlugin::StoreCustomShapes(ZXmlStore& store) {
  using Modes = ZDynamicsProcessorFollower::ZAttackReleaseProcessor::Mode;
  // A shape is stored or loaded just for a side whose mode is custom; the other side's shape is
  // left as it is.
  const bool attack = AttackMode >= Modes::Custom, release = ReleaseMode >= Modes::Custom;
  if (!attack && !release) return;
  ZXmlItem& item = store.GetItem();
  const ZStringT<60> name("CustomShapes");
  // Saving creates the item when it is absent, while loading merely looks for it, so a state
  // without custom shapes keeps the present ones.
  ZXmlItem* shapes = store.IsSaving() ? &item.GetSubItem(name) : item.GetExistingSubItem(name);
  if (!shapes) return;
  ZXmlStore inner(store, *shapes);
  auto storeShape = [&](ZEnvelope& shape, const char* key) {
    const ZStringT<60> child(key);
    // The same rule holds for each shape: a missing one does not stop the other from loading.
    ZXmlItem* found = inner.IsSaving() ? &shapes->GetSubItem(child) : shapes->GetExistingSubItem(child);
    if (!found) return;
    ZXmlStore shapeStore(inner, *found);
    shape.Store(shapeStore, 1);
  };
  if (attack) storeShape(Dynamics.attackShape, "CustomAttackShape");
  if (release) storeShape(Dynamics.releaseShape, "CustomReleaseShape");
  // Nothing written: no empty item is left behind.
  if (store.IsSaving() && shapes->GetAttributes().GetCount() == 0 && shapes->GetChildren().IsEmpty()) shapes->Delete();
}
