#include "modules/ZS_DelayPlugin.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "core/ZException.h"
#include "core/ZGlobalTempo.h"
#include "data/ZXmlStore.h"
#include "dsp/kernels/ZArrayBins.h"
#include "dsp/kernels/ZArrayCombine.h"
#include "dsp/kernels/ZArrayExtra.h"
#include "dsp/kernels/ZArrayPolar.h"

namespace {

constexpr double ZSDelayLog20Hz = 1.3010299956639813;
constexpr double ZSDelayLog20kHz = 4.301029995663981;

// Keeps a log-frequency within the graphs' x range, between the two constants above.
double ZSDelayClampLog(double x) { return std::max(std::min(x, ZSDelayLog20kHz), ZSDelayLog20Hz); }

// envelope[e] / envelope[k] at most 100. A bin against itself is 1 without
// the division, or 0 where the quotient would be NaN (0, inf, NaN).
inline double EnvelopeRatio(const float* envelope, int e, int k) {
  if (e == k) return std::isfinite(envelope[k]) && envelope[k] != 0 ? 1.0 : 0.0;
  const double ratio = double(envelope[e]) / double(envelope[k]);
  if (!(ratio <= 100)) return std::isnan(ratio) ? 0.0 : 100.0;
  return ratio;
}

// The per-bin loops of a frame, each over arrays that do not overlap, so
// that they vectorise (the build allows any store to alias any pointer).

// How far back in the ring every bin reads: the frame written i + 1 frames
// ago, i the integer part of the delay graph's value times the ring size.
void RingBacks(int32* __restrict backs, const double* __restrict delays, int half, int ring) {
  const double scale = ring - 1e-10;
  for (int k = 1; k < half; ++k) backs[k] = std::clamp(int(delays[k] * scale), 0, ring - 1);
}

// How a delay lies on the ring: whole frames (at least one), the samples
// beyond them (under a hop; 0 for a delay under a hop, or when the ring
// cannot hold the frame before the oldest one as well) and the ring's
// length, one frame more than the whole frames when there is a rest.
struct ZSDelayLayout {
  int Frames, Rest, Length;
};

ZSDelayLayout LayDelay(int delay, int hop, int held) {
  int frames = delay / hop;
  if (frames < 2) frames = 1;
  int rest = delay >= hop ? delay - frames * hop : 0;
  if (frames + (rest > 0 ? 1 : 0) > held) {
    frames = std::max(std::min(frames, held), 1);
    rest = 0;
  }
  return {frames, rest, frames + (rest > 0 ? 1 : 0)};
}

// The ring frame i + 1 frames before the one written at write.
inline int RingIndex(int write, int ring, int i) {
  // write < ring and 0 <= i < ring: one subtraction wraps it (no division).
  const int back = write + ring - i - 1;
  return back >= ring ? back - ring : back;
}

// The micro-delay's phase angle of every bin, as (0, angle).
void MicroAngles(float* __restrict phases, const double* __restrict delays, int half, int ring, double micro) {
  const double scale = ring - 1e-10;
  for (int k = 1; k < half; ++k) {
    const double d = delays[k] * scale;
    const int i = std::clamp(int(d), 0, ring - 1);
    phases[2 * k] = 0.0f;
    phases[2 * k + 1] = float(k * (micro * -6.283185307179586) * (d - i));
  }
}

// Where each run of bins reading one ring frame starts: runs[0] = 1, then
// every bin 2 .. half - 1 whose distance back differs from its
// predecessor's (so does its frame, whatever the frame written), then
// half as the last run's end; returns the number of runs. The comparisons
// first in a loop that vectorises, then the changes taken eight flags at a
// time from their lowest set bit (most frames have few runs).
int RunStarts(int32* __restrict runs, const int32* __restrict backs, int half) {
  static_assert(std::endian::native == std::endian::little, "the first flag is the lowest byte");
  constexpr int Piece = 256;
  unsigned char changed[Piece];
  int count = 0;
  runs[0] = 1;
  for (int start = 2; start < half; start += Piece) {
    const int length = std::min(Piece, half - start);
    for (int j = 0; j < length; ++j)
      changed[j] = (unsigned char)(backs[start + j] != backs[start + j - 1]);
    int i = 0;
    for (; i + 8 <= length; i += 8) {
      std::uint64_t flags;
      std::memcpy(&flags, changed + i, sizeof flags);
      while (flags) {
        runs[++count] = start + i + (std::countr_zero(flags) >> 3);
        flags &= flags - 1;
      }
    }
    for (; i < length; ++i)
      if (changed[i]) runs[++count] = start + i;
  }
  runs[++count] = half;
  return count;
}

void ScaledCurve(float* __restrict to, const double* __restrict from, int half, double factor) {
  for (int k = 1; k < half; ++k) to[k] = float(from[k] * factor);
}

void SquaredCurve(float* __restrict to, const double* __restrict from, int half) {
  for (int k = 1; k < half; ++k) to[k] = float(from[k] * from[k]);
}

void ConstantCurve(float* __restrict to, int half, float value) {
  for (int k = 1; k < half; ++k) to[k] = value;
}

void RotatedBins(float* __restrict out, const float* __restrict factors, int half) {
  for (int k = 1; k < half; ++k) {
    const float re = out[2 * k], im = out[2 * k + 1];
    const float cr = factors[2 * k], ci = factors[2 * k + 1];
    out[2 * k] = re * cr - im * ci;
    out[2 * k + 1] = re * ci + im * cr;
  }
}

// A delay of rest samples beyond whole frames, 0 < rest < hop: each bin
// blends the frame it reads, turned later by rest, with the frame before
// it, turned earlier by hop - rest, in the proportions of rest to hop.
// Both then hold the same stretch of audio; a turned frame carries its
// analysis window along, and the blend keeps the window near its place
// where a single turned frame would move further off it on every repeat
// (a repeat loses a little, most with rest near half a hop).
void RestFactors(float* __restrict nearer, float* __restrict further, int half, int n, int hop, int rest) {
  const double along = double(rest) / hop;
  const double step = -6.283185307179586 / n;
  for (int k = 1; k < half; ++k) {
    const double a = step * k * rest, b = step * k * (rest - hop);
    nearer[2 * k] = float((1 - along) * std::cos(a));
    nearer[2 * k + 1] = float((1 - along) * std::sin(a));
    further[2 * k] = float(along * std::cos(b));
    further[2 * k + 1] = float(along * std::sin(b));
  }
}

// out = gain x (p x a + q x b) over count bins (all complex but the
// gains).
void BlendedBins(float* __restrict out, const float* __restrict a, const float* __restrict b,
                 const float* __restrict p, const float* __restrict q, const float* __restrict gains, int count) {
  for (int k = 0; k < count; ++k) {
    const int re = 2 * k, im = 2 * k + 1;
    out[re] = gains[k] * (a[re] * p[re] - a[im] * p[im] + b[re] * q[re] - b[im] * q[im]);
    out[im] = gains[k] * (a[re] * p[im] + a[im] * p[re] + b[re] * q[im] + b[im] * q[re]);
  }
}

// ring = fb x wet + in, bin by bin.
void FedBins(float* ring, const float* wet, const float* in, const float* feedback, int half) {
  ZArray_FeedBins_ComplexPtr(ring + 2, wet + 2, in + 2, feedback + 1, half - 1);
}

// The two channels' ring writes with the panorama graph: a negative p moves
// |p| of the right input into the left, a positive one p of the left into
// the right. Both forms are computed and one is chosen, so the loop has no
// branch.
void PannedLeft(float* __restrict ring, const float* __restrict wet, const float* __restrict in0,
                const float* __restrict in1, const float* __restrict feedback, const float* __restrict panorama,
                int half) {
  for (int k = 1; k < half; ++k) {
    const float fb = feedback[k], p = panorama[k];
    for (int j = 2 * k; j < 2 * k + 2; ++j) {
      const float left = fb * wet[j] + in0[j] + std::fabs(p) * in1[j];
      const float right = fb * wet[j] + (1 - p) * in0[j];
      ring[j] = p < 0 ? left : right;
    }
  }
}

void PannedRight(float* __restrict ring, const float* __restrict wet, const float* __restrict in0,
                 const float* __restrict in1, const float* __restrict feedback, const float* __restrict panorama,
                 int half) {
  for (int k = 1; k < half; ++k) {
    const float fb = feedback[k], p = panorama[k];
    for (int j = 2 * k; j < 2 * k + 2; ++j) {
      const float left = fb * wet[j] + (1 + p) * in1[j];
      const float right = fb * wet[j] + p * in0[j] + in1[j];
      ring[j] = p < 0 ? left : right;
    }
  }
}

// to[i] = std::sqrt(from[i]), two a step: the root is correctly rounded
// either way, and the library call the loop kept for errno stopped it from
// vectorising.
void SquareRoots(double* __restrict to, const double* __restrict from, int count) {
  int i = 0;
  for (; i + 2 <= count; i += 2) _mm_storeu_pd(to + i, _mm_sqrt_pd(_mm_loadu_pd(from + i)));
  for (; i < count; ++i) to[i] = std::sqrt(from[i]);
}

}  // namespace

ZS_DelayPlugin::ZS_DelayPlugin(const ZPluginCreateParams& params) : ZAudioPlugin(params) {
  InitializePluginID(ZStringT<60>("Quenlar"), ZStringT<60>("Delay"));
  SetLFOCount(4);
  SetMultiParameterCount(32);
  SetMultiParameterCountOverride(32);
  mRandom.State = uint32(GetTimeMilliseconds());
  for (ZEnvelopeComputer& computer : Computers) computer.Reserve(ReservedGraphPoints);
  PercentAxis.Initialize(0, 100, 20);
  PercentAxis2.Initialize(0, 100, 20);
}

ZS_DelayPlugin::~ZS_DelayPlugin() = default;

void ZS_DelayPlugin::SetGraphAxes(ZGraphEditor& editor, int graph) {
  using E = ZGraphEditor;
  ZAxisRenderer* frequency = &FrequencyAxis;
  switch (graph) {
    case GraphDelay:
    case GraphFeedback:
      ZSetGraphEditorAxes(editor, frequency, E::LogFrequencyUnitNameCallback, &PercentAxis, E::PercentsUnitNameCallback);
      break;
    case GraphTransform:
      ZSetGraphEditorAxes(editor, frequency, E::LogFrequencyUnitNameCallback, frequency, E::LogFrequencyUnitNameCallback);
      break;
    case GraphLevel:
      // Level in, level out: a percent axis each.
      ZSetGraphEditorAxes(editor, &PercentAxis, E::PercentsUnitNameCallback, &PercentAxis2, E::PercentsUnitNameCallback);
      break;
    case GraphPanorama:
      // -1 ... 1 has no percent scale of its own here: the plain labels.
      ZSetGraphEditorAxes(editor, frequency, E::LogFrequencyUnitNameCallback, nullptr, E::PercentsUnitNameCallback);
      break;
    case GraphEQ:
      ZSetGraphEditorAxes(editor, frequency, E::LogFrequencyUnitNameCallback, &VolumeAxis, E::VolumeUnitNameCallback);
      break;
    default:
      break;
  }
}

void ZS_DelayPlugin::InitializePluginFeatures() {
  ZAudioPlugin::InitializePluginFeatures();
  ZSpectralConfigureAnalyzer(Analyzer);

  Globals.SetG(this, "Globals", "", ZSpectralHelp::Globals, false);
  ZSetUpSpectralParameter(DryWet, this, "Dry/Wet", "DryWet", ZSpectralHelp::DryWet, 0.0, 1.0, 0.5);
  ZSetUpSpectralParameter(Gain, this, "Gain", "",
                          "<name>Output gain</name> defines power modification applied to the wet signal. You can "
                          "use it to make the processed signal similar in loudness if needed, hence making dry/wet "
                          "easier to use.",
                          -24.0, 24.0, 0.0);
  Gain.SetShortName("Output");
  // Delay is in seconds: SetupBasicPlugin and ProcessBasicPlugin multiply it by the sample rate to
  // get samples.
  ZSetUpSpectralParameter(Delay, this, "Delay", "Delay",
                          "<name>Delay</name> controls the maximum delay time. Individual frequencies can then have "
                          "different delay time depending on the <reference>Delay graph</reference>. It is "
                          "overridden when <reference>Synchronization</reference> is enabled.",
                          0.01, MaximumDelay, 0.25);
  ZSetUpSpectralParameter(Feedback, this, "Feedback", "Feedback",
                          "<name>Feedback</name> controls the maximum feedback level. Individual frequencies can "
                          "then have different feedback depending on the <reference>Feedback graph</reference>.",
                          0.0, 1.0, 0.5);
  ZSetUpSpectralParameter(
      MicroDelay, this, "Micro-delay", "MicroDelay",
      "<name>Micro-delay</name> controls the micro-delay processing algorithm. Spectral algorithms always process "
      "blocks based on the <reference>Spectral settings</reference>.However with that you cannot provide perfect "
      "time accuracy. Micro-delay lets the processor perform additional processing, that improves the delay time "
      "accuracy at the expense of additional CPU. It also pushes the processing further, since neightbouring "
      "frequencies won't share the phase relationships anymore, which often produces some sort of sweeping sound, "
      "depending on the <reference>Delay graph</reference>.",
      0.0, 2.0, 0.0);
  // Index 1 is ping-pong, the only index ProcessBasicPlugin tests.
  Mode.SetNames(ModeNames, 2);
  Mode.SetE(this, "Mode", "Mode",
            "<name>Mode</name> defines the delay algorithm. <value>Normal</value> mode provides classic delay "
            "characteristics, where each channel produces echoes for itself. <value>Ping-pong</value> mode alters "
            "the channels, so it usually produces some sort of stereo expansion. This mode is usable only in a "
            "stereo channel mode, typically L+R. Please also check the <reference>Process M/S</reference> "
            "parameter.",
            0);
  TransformationEnabled.SetG(this, "Transformation", "TransformationEnabled",
                             "<name>Transformation panel</name> controls the transformations performed on the "
                             "feedback signal. These can produce continuous pitch-shifting and other complex "
                             "effects.",
                             false, false);
  TransformationEnabled.SetColor(ZColor(0x7F, 0x00, 0x32, 0xFF));
  KeepAbove20k.SetB(this, "Keep above 20kHz", "KeepAbove20k",
                    "<name>Keep above 20kHz</name> option makes the transformation retain any content above 20kHz, "
                    "which is removed by default as it is inaudible anyway.",
                    false, ZParameterButtonType(1));
  ZSetUpSpectralParameter(Transform, this, "Transform", "Transform",
                          "<name>Transform</name> controls the depth of the transformation. With 0% the "
                          "transformation graph won't matter at all. With 100% the output frequencies will follow "
                          "the graph completely. This is useful because often even small changes in the "
                          "transformation shape cause huge changes in the audio, so you can use this parameter to "
                          "reduce the effect.",
                          0.0, 1.0, 1.0);
  ZSetUpSpectralParameter(Variate, this, "Variate", "Variate", ZSpectralHelp::Variate, 0.0, 1.0, 0.0);
  ZSetUpSpectralParameter(PitchShift, this, "Pitch shift", "PitchShift", ZSpectralHelp::PitchShift, -24.0, 24.0, 0.0);
  ZSetUpSpectralParameter(FreqShift, this, "Frequency shift", "FreqShift", ZSpectralHelp::FreqShift, -1.0, 1.0, 0.0);
  ZSetUpSpectralParameter(KeepFormants, this, "Keep formants", "KeepFormants", ZSpectralHelp::KeepFormants, 0.0, 1.0,
                          0.0);
  ZSetUpSpectralParameter(FormantShift, this, "Formant shift", "FormantShift", ZSpectralHelp::FormantShift, -12.0, 12.0,
                          0.0);

  Sync.Options = ZAudioPluginHostSync::OptionCount | ZAudioPluginHostSync::OptionModify;
  Sync.InitParameters(this);
  // New instances follow the host tempo.
  Sync.Enabled.SetOn(true);

  // Every graph starts over the log-frequency x range with y from 0 to 1; the three graphs below
  // then override their ranges and points.
  for (int g = 0; g < GraphCount; ++g) {
    ZEnvelope& e = Envelopes[g];
    e.MinX = ZSDelayLog20Hz;
    e.MaxX = ZSDelayLog20kHz;
    e.MinY = 0;
    e.MaxY = 1;
    e.AddEnvelopePoints(1, 1);
    EnvelopeSets[g].Create(*this, e, ZStringT<60>(GraphNames[g]), 1);
  }
  // The graphs whose ranges differ.
  ZEnvelope& transform = Envelopes[GraphTransform];
  // The transform graph's y is a log frequency in the same range as x, which Transformation turns
  // back into a frequency to map each peak.
  transform.MinY = ZSDelayLog20Hz;
  transform.MaxY = ZSDelayLog20kHz;
  transform.AddEnvelopePoints(ZSDelayLog20Hz, ZSDelayLog20kHz);
  ZEnvelope& level = Envelopes[GraphLevel];
  // The level graph's x runs from 0 to 1, matching the square root of a peak's level relative to
  // the frame's largest that Transformation looks up.
  level.MinX = 0;
  level.MaxX = 1;
  level.AddEnvelopePoints(0, 1);
  ZEnvelope& panorama = Envelopes[GraphPanorama];
  // Panorama runs from -1 to 1 and starts at 0, which leaves the channels' feedback inputs
  // unmixed.
  panorama.MinY = -1;
  panorama.MaxY = 1;
  panorama.AddEnvelopePoints(0, 0);
}

void ZS_DelayPlugin::SetupBasicPlugin() {
  DestroyVoices();
  ZSpectralSetupGraphs(*this, Envelopes, Computers, GraphCount);
  const int channels = GetChannelCount();
  const int n = SpectralFFTSize;
  const int half = n / 2;
  const double rate = GetProcessingSampleRate();
  mChannels.Setup(channels, SpectralOverlap, rate, n);
  mBacks.SetCountZeroIfChanged(half);
  mRuns.SetCountZeroIfChanged(half + 1);
  mCurves.SetCountZeroIfChanged(4 * half);
  mCurvesValid = false;
  mFeedbackGains.SetCountZeroIfChanged(half);
  mEQGains.SetCountZeroIfChanged(half);
  mPanorama.SetCountZeroIfChanged(half);
  mPhaseFactors.SetCountZeroIfChanged(2 * half);
  mRestFactors.SetCountZeroIfChanged(4 * half);
  mLaidRest = 0;
  mRatios.SetCountZeroIfChanged(half);
  mEnvelopeBins.SetCountZeroIfChanged(half);
  mEnvelopeBinsHalf = 0;
  for (ZStaticList<int32, 0>* list : {&mPlacedStarts, &mPlacedEnds, &mPlacedMoves}) list->SetCountZeroIfChanged(half);
  for (ZStaticList<double, 0>* list : {&mPlacedDeltas, &mPlacedGains}) list->SetCountZeroIfChanged(half);

  // The ring: 10 s of delay, the most any "Delay", sync or host tempo asks.
  const int hop = std::max(SpectralHop, 1);
  mRing.Limit = LayDelay(int(MaximumDelay * rate), hop, INT_MAX).Length;
  mRing.Setup(channels, n);
  // The frames the current delay writes take their memory now, not on the
  // audio thread's first write: with the tempo last processed (ZGlobalTempo)
  // before the host gave one.
  ZMIDIState tempo = GetMIDIState();
  if (!(tempo.Tempo > 0)) tempo.Tempo = ZGlobalTempo.load(std::memory_order_relaxed);
  mRing.Populate(LayDelay(GetDelaySamples(tempo), hop, mRing.GetCount()).Length);
  mWrite = 0;
  mRandom.State = 0;

  ZSpectralSetupAnalyzer(*this, Analyzer);
}

void ZS_DelayPlugin::AnyChangeNotify() { Sync.Update(); }

int ZS_DelayPlugin::GetDelaySamples(const ZMIDIState& state) const {
  const double rate = GetProcessingSampleRate();
  const int delay = Sync.Enabled.IsOn() ? Sync.ProcessNoPhase(state, rate) / 2 : int(rate * Delay.GetProcessingValue());
  return delay < 2 ? 1 : delay;
}

int ZS_DelayPlugin::GetEchoSamples(const ZMIDIState& state) const {
  const int hop = std::max(SpectralHop, 1);
  const ZSDelayLayout lay = LayDelay(GetDelaySamples(state), hop, std::max(mRing.GetCount(), 1));
  return lay.Frames * hop + lay.Rest;
}

// Ten seconds' worth of samples, e.g. 480000 at 48000 Hz.
int ZS_DelayPlugin::GetSilenceDetectionSamples() { return int(std::nearbyint(10.0 * GetProcessingSampleRate())); }

void ZS_DelayPlugin::ProcessRawOutputSamples(float** inputs, float** outputs, int samples) {
  ZSpectralFeedAnalyzer(*this, Analyzer, inputs, outputs, samples);
}

void ZS_DelayPlugin::ProcessUpdate() {
  ZSpectralUpdate("ZS_DelayPlugin::ProcessUpdate", Analyzer, [this] { ZAudioPlugin::ProcessUpdate(); });
}

void ZS_DelayPlugin::Store(ZXmlStore& store) {
  ZAudioPlugin::Store(store);
  ZSpectralStore::Int(store, "SelectedGraph", SelectedGraph);
  // Each graph is stored as a sub-item named after its GraphNames entry.
  for (int g = 0; g < GraphCount; ++g)
    ZSpectralStore::SubItem(store, GraphNames[g], [&](ZXmlStore& child) { Envelopes[g].Store(child, 1); });
  ZSpectralStore::Flag(store, "PanoramaEnabled", PanoramaEnabled);
  ZSpectralStore::Flag(store, "EQEnabled", EQEnabled);
  ZSpectralStore::SubItem(store, "Analyzer", [&](ZXmlStore& child) { Analyzer.Store(child); });
}

// --- One frame ----------------------------------------------------------------------------

void ZS_DelayPlugin::ProcessBasicPlugin(float** inputs, float** outputs, int size) {
  const int n = size;
  const int half = n / 2;
  const int channels = GetChannelCount();
  const double rate = GetProcessingSampleRate();
  const int hop = std::max(SpectralHop, 1);
  if (n != SpectralFFTSize || mBacks.GetCount() < half || mRuns.GetCount() < half + 1 || mRing.GetCount() < 1 ||
      !mChannels.Holds(channels)) {
    for (int c = 0; c < channels; ++c) std::memset(outputs[c], 0, sizeof(float) * size_t(n));
    return;
  }
  // The graphs as they were last seen when their lock is busy; the
  // per-bin curves are re-read only after one of theirs changed.
  bool rebuilt = !mCurvesValid;
  for (int g = 0; g < GraphCount; ++g)
    if (Computers[g].TryInitialize(Envelopes[g], 0) && g != GraphTransform && g != GraphLevel) rebuilt = true;

  // Whole frames, and the rest of the delay blended from two, so that
  // a synced echo lands on the beat at every rate rather than up to a hop
  // early, its error adding up over the repeats.
  const int delay = GetDelaySamples(GetMIDIState());
  const ZSDelayLayout lay = LayDelay(delay, hop, mRing.GetCount());
  const int ring = lay.Length, rest = n >= 4 ? lay.Rest : 0;
  mRingSize = lay.Frames;
  mWrite %= ring;
  const int write = mWrite;

  for (int c = 0; c < channels; ++c) {
    outputs[c][0] = inputs[c][0];
    outputs[c][1] = inputs[c][1];
  }
  const double micro = MicroDelay.GetProcessingValue();
  const bool microOn = micro > 1e-10;
  const double feedback = Feedback.GetProcessingValue();
  int32* backs = mBacks.GetData();
  float* feedbackGains = mFeedbackGains.GetData();
  float* eqGains = mEQGains.GetData();
  float* panorama = mPanorama.GetData();
  float* phases = mPhaseFactors.GetData();
  if (n >= 4) {
    // The graphs per bin, one array each: delay, feedback, equalisation,
    // panorama.
    double* curves = mCurves.GetData();
    double* delays = curves;
    double* feedbacks = curves + half;
    double* equalisations = curves + 2 * half;
    double* panoramas = curves + 3 * half;
    if (rebuilt) {
      for (int k = 1; k < half; ++k) {
        const double x = ZSDelayClampLog(std::log10(k * rate / n));
        delays[k] = Computers[GraphDelay].GetCached(x);
        feedbacks[k] = Computers[GraphFeedback].GetCached(x);
        equalisations[k] = Computers[GraphEQ].GetCached(x);
        panoramas[k] = Computers[GraphPanorama].GetCached(x);
      }
      mCurvesValid = true;
    }
    // Neighbouring bins mostly read the same frame: the runs of one
    // distance back are found once, then each channel reads a run with one
    // look-up. They and the gains below follow the graphs, the ring's size
    // and a few settings alone: made again only when one of those changed.
    int32* runs = mRuns.GetData();
    if (rebuilt || lay.Frames != mLaidRing) {
      RingBacks(backs, delays, half, lay.Frames);
      mRunCount = RunStarts(runs, backs, half);
      mLaidRing = lay.Frames;
    }
    const bool eq = EQEnabled != 0, panned = PanoramaEnabled != 0;
    if (rebuilt || !(feedback == mLaidFeedback) || eq != mLaidEQ || panned != mLaidPanorama) {
      ScaledCurve(feedbackGains, feedbacks, half, feedback);
      if (eq)
        SquaredCurve(eqGains, equalisations, half);
      else
        ConstantCurve(eqGains, half, 1.0f);
      if (panned)
        ScaledCurve(panorama, panoramas, half, 1.0);
      else
        ConstantCurve(panorama, half, 0.0f);
      mLaidFeedback = feedback;
      mLaidEQ = eq;
      mLaidPanorama = panned;
    }
    if (microOn) {
      MicroAngles(phases, delays, half, lay.Frames, micro);
      phases[0] = phases[1] = 0.0f;
      ZArrayExpCPtr(phases + 2, phases + 2, half - 1);
    }
    float* nearer = mRestFactors.GetData();
    float* further = nearer + 2 * half;
    if (rest && (rest != mLaidRest || hop != mLaidRestHop)) {
      RestFactors(nearer, further, half, n, hop, rest);
      mLaidRest = rest;
      mLaidRestHop = hop;
    }
    const int count = mRunCount;
    for (int c = 0; c < channels; ++c) {
      float* out = outputs[c];
      for (int r = 0; r < count; ++r) {
        const int from = runs[r], length = runs[r + 1] - from;
        const float* read = mRing.Get(RingIndex(write, ring, backs[from]), c) + 2 * from;
        if (rest)
          BlendedBins(out + 2 * from, read, mRing.Get(RingIndex(write, ring, backs[from] + 1), c) + 2 * from,
                      nearer + 2 * from, further + 2 * from, eqGains + from, length);
        else
          ZArray_ScaleBins_ComplexPtr(out + 2 * from, read, eqGains + from, length);
      }
      if (microOn) RotatedBins(out, phases, half);
    }
  }

  const double transform = Transform.GetProcessingValue();
  if (TransformationEnabled.IsOn() && transform * transform - 1e-10 > 0)
    Transformation(outputs, n, rate, hop);

  if (n >= 4) {
    if (channels == 2) {
      const bool pingPong = Mode.GetIndex() == 1;
      const float* a = outputs[pingPong ? 1 : 0];
      const float* b = outputs[pingPong ? 0 : 1];
      float* ring0 = mRing.GetForWriting(write, 0);
      float* ring1 = mRing.GetForWriting(write, 1);
      if (!PanoramaEnabled) {
        FedBins(ring0, a, inputs[0], feedbackGains, half);
        FedBins(ring1, b, inputs[1], feedbackGains, half);
      } else {
        PannedLeft(ring0, a, inputs[0], inputs[1], feedbackGains, panorama, half);
        PannedRight(ring1, b, inputs[0], inputs[1], feedbackGains, panorama, half);
      }
    } else {
      for (int c = 0; c < channels; ++c) FedBins(mRing.GetForWriting(write, c), outputs[c], inputs[c], feedbackGains, half);
    }
  }

  const double w = DryWet.GetProcessingValue();
  const float wet = float(std::exp(Gain.GetProcessingValue() * 0.11512925464970228) * w);
  const float dry = float(1 - w);
  for (int c = 0; c < channels; ++c) ZArray_Combine_FloatPtr(outputs[c], inputs[c], outputs[c], n, dry, wet);
  mWrite = write + 1;
}

// The peak-based phase vocoder over the delayed spectra.
void ZS_DelayPlugin::Transformation(float** outputs, int n, double rate, int hop) noexcept {
  const int half = n / 2;
  const double q = std::exp(PitchShift.GetProcessingValue() * 0.057762265046662105);
  const double x = FreqShift.GetProcessingValue();
  const double shift = x * x * x * 1000.0;
  const double variate = Variate.GetProcessingValue();
  const double v = variate * variate * variate;
  const double keep = KeepFormants.GetProcessingValue();
  const double formantShift = FormantShift.GetProcessingValue();
  const double r = (std::fabs(keep) >= 1e-10 || std::fabs(formantShift) >= 1e-10)
                       ? std::exp(formantShift * -0.057762265046662105)
                       : 1.0;
  const double t = Transform.GetProcessingValue();
  const double t2 = t * t;
  const bool keepHigh = KeepAbove20k.IsOn();
  ZEnvelopeComputer& mapping = Computers[GraphTransform];
  ZEnvelopeComputer& levelGraph = Computers[GraphLevel];
  const ZSpectralPeakPlacement::Advance advance(rate, n, hop);

  // The bins whose envelopes are the numerators of the ratios without
  // formant keeping, the same for every channel.
  const int32* numerators = nullptr;
  if (keep == 0.0 && mEnvelopeBins.GetCount() >= half) {
    int32* bins = mEnvelopeBins.GetData();
    // They follow the formant shift alone: made again only when it moved.
    if (r != mEnvelopeBinsRatio || half != mEnvelopeBinsHalf) {
      for (int k = 0; k < half; ++k) bins[k] = std::clamp(int(k * r), 0, half - 1);
      mEnvelopeBinsRatio = r;
      mEnvelopeBinsHalf = half;
    }
    numerators = bins;
  }

  // The peaks are taken in pieces of this many (see below).
  constexpr int Piece = 128;
  // Without formant keeping all of a channel's peaks are placed, reading
  // the voice's phases, before any is spread: the spreading may then write
  // those phases in place whatever the peaks' count, with no working copy.
  const bool wholeFrame = keep == 0.0 && mRatios.GetCount() >= half && numerators &&
                          mPlacedStarts.GetCount() >= half && mPlacedEnds.GetCount() >= half &&
                          mPlacedMoves.GetCount() >= half && mPlacedDeltas.GetCount() >= half &&
                          mPlacedGains.GetCount() >= half;

  // Channels in pairs: both are analysed first, so that their envelopes are
  // made in one pass; the transformations then run in channel order.
  const int channels = GetChannelCount();
  int counts[2] = {0, 0};
  double largests[2] = {0, 0};
  for (int c = 0; c < channels; ++c) {
    ZFrequencyTransformer& tr = *mChannels.Transformers[c];
    ZFrequencyTransformer::Voice& voice = mChannels.Voices[size_t(c)];
    float* out = outputs[c];
    if (c % 2 == 0) {
      const int pair = std::min(2, channels - c);
      for (int p = 0; p < pair; ++p) {
        // Analysed where it lies: the analysis keeps what it needs of the
        // spectrum in the transformer, and the resynthesis below writes
        // every float of the frame without reading it.
        counts[p] = ZSpectralAnalyseFrame(*mChannels.Transformers[c + p], mChannels.Voices[size_t(c + p)],
                                          outputs[c + p], half, rate, false, largests[p], pair == 1,
                                          wholeFrame ? half : Piece, true);
      }
      if (pair == 2) ZSpectralEnvelopes(tr, *mChannels.Transformers[c + 1], half, rate);
    }
    const int count = counts[c % 2];
    const double largest = largests[c % 2];
    const float* magnitudes = tr.GetMagnitudes();
    const float* inPhases = tr.GetPhases();
    const double* frequencies = tr.GetTrueFrequencies();
    const int* peaks = tr.PeakBins.data();
    const int* bounds = tr.PeakBounds.data();
    const float* envelope = tr.SpectralEnvelope.data();
    double* outMagnitudes = tr.OutputMagnitudes.data();
    // The voice's own phases where the peaks fit one piece: each piece
    // reads the phases it needs before it writes any.
    double* outPhases = voice.WorkingCopy ? tr.OutputPhases.data() : voice.Phases.data();
    // Without formant keeping a bin's envelope ratio is one per frame: taken
    // in a loop of its own, times the bin's magnitude (the first product of
    // a candidate), the peaks' loops only read it.
    const bool fixedRatios = keep == 0.0 && mRatios.GetCount() >= half && numerators;
    double* ratios = mRatios.GetData();
    // Envelopes are never negative, so limiting to 0 .. 100 with NaN as 0
    // gives what EnvelopeRatio gives (a bin against itself is x / x).
    // With the whole frame placed first they are taken after the placing,
    // up to the last source bin a placed peak reads.
    if (fixedRatios && !wholeFrame) ZArray_EnvelopeRatios_DoublePtr(ratios, envelope, numerators, magnitudes, half);
    // The peaks in pieces: first their target frequencies and levels (the
    // mapping's logarithm and power), then their placing and spreading, two
    // short loops whose independent iterations overlap where one long one
    // waited for each peak in turn. Each graph sees the same lookups in
    // the same order as in one loop.
    int keptPeaks[Piece];
    double targets[Piece], levels[Piece];
    double mapped[Piece];
    int starts[Piece], ends[Piece], moves[Piece];
    double deltas[Piece], gains[Piece];
    int total = 0;
    // One past the highest bin a placed peak writes: the output magnitudes
    // above it keep the zeros the analysis left.
    int reach = 0, sourceReach = 0;
    for (int first = 0; first < count; first += Piece) {
      const int last = std::min(count, first + Piece);
      // The mapping of the peaks in the audible range first: logarithms of
      // all of them, the graph in peak order (a loop per segment), then the
      // powers, each array through its vector kernel.
      int audible = 0;
      for (int j = first; j < last; ++j) {
        const double f = frequencies[peaks[j]];
        if (!(f < 10) && !(f > 20000)) mapped[audible++] = f;
      }
      ZArray_Log10_DoublePtr(mapped, mapped, audible);
      mapping.GetCachedInPlace(mapped, audible);
      for (int p = 0; p < audible; ++p) mapped[p] *= 2.302585092994046;
      ZArray_Exp_DoublePtr(mapped, mapped, audible);
      int kept = 0;
      audible = 0;
      for (int j = first; j < last; ++j) {
        const int b = peaks[j];
        double f = frequencies[b];
        if (f < 10) continue;
        if (f > 20000) {
          if (!keepHigh) continue;
        } else {
          f += (mapped[audible++] - f) * t2;
        }
        if (v - 1e-10 > 0) f *= (mRandom.Next() * 4.656612874161595e-10 - 1) * v + 1;
        const double g = f * q + shift;
        if (!keepHigh && (g < 1 || g > 20000)) continue;
        const double level = magnitudes[b] / largest;
        if (level <= 1e-10) continue;
        keptPeaks[kept] = j;
        targets[kept] = g;
        levels[kept] = level;
        ++kept;
      }
      // Placing and phases of all kept peaks before any spreading: each
      // peak's chain of divisions then overlaps the next one's, where the
      // spreading's stores and branches held them one at a time. The
      // spreading writes only the output arrays, never the voice's phases
      // these read, and the level graph sees its lookups in peak order.
      int placed = 0;
      int* pieceStarts = wholeFrame ? mPlacedStarts.GetData() + total : starts;
      int* pieceEnds = wholeFrame ? mPlacedEnds.GetData() + total : ends;
      int* pieceMoves = wholeFrame ? mPlacedMoves.GetData() + total : moves;
      double* pieceDeltas = wholeFrame ? mPlacedDeltas.GetData() + total : deltas;
      double* pieceGains = wholeFrame ? mPlacedGains.GetData() + total : gains;
      // The level graph's values first, in a loop of their own: each one's
      // root and look-up then wait on no division of the placing. They
      // fill the gains' array from its start; the placing below reads
      // entry p before it writes entry placed <= p.
      SquareRoots(pieceGains, levels, kept);
      levelGraph.GetCachedInPlace(pieceGains, kept);
      for (int p = 0; p < kept; ++p) {
        const int j = keptPeaks[p];
        const int b = peaks[j];
        const double g = targets[p];
        const double level = levels[p];
        const double l = pieceGains[p];
        ZSpectralPeakPlacement place;
        if (!place.Place(b, g, frequencies[b], bounds[j], bounds[j + 1], half)) continue;
        const double phase = advance.Phase(voice.Phases[size_t(place.Target)], place.Target, g);
        pieceStarts[placed] = place.SourceStart;
        pieceEnds[placed] = place.SourceEnd;
        pieceMoves[placed] = place.Destination - place.SourceStart;
        reach = std::max(reach, place.SourceEnd + pieceMoves[placed]);
        sourceReach = std::max(sourceReach, place.SourceEnd);
        pieceDeltas[placed] = phase - inPhases[b];
        pieceGains[placed] = l * l / level;
        ++placed;
      }
      if (wholeFrame) {
        total += placed;
        continue;
      }
      // Without formant keeping each bin's candidate is its weight times
      // the peak's gain: the vector kernel spreads them all.
      if (fixedRatios) {
        ZArray_SpreadPeaks_DoublePtr(outMagnitudes, outPhases, ratios, inPhases, half, starts, ends, moves, gains,
                                     deltas, placed);
        continue;
      }
      for (int p = 0; p < placed; ++p) {
        const double delta = deltas[p];
        const double gain = gains[p];
        const int move = moves[p];
        for (int k = starts[p]; k < ends[p]; ++k) {
          const int o = k + move;
          const int e = std::clamp(int((k + (o - k) * keep) * r), 0, half - 1);
          const double candidate = EnvelopeRatio(envelope, e, k) * magnitudes[k] * gain;
          if (candidate > outMagnitudes[o]) {
            outMagnitudes[o] = candidate;
            outPhases[o] = inPhases[k] + delta;
          }
        }
      }
    }
    if (wholeFrame) {
      ZArray_EnvelopeRatios_DoublePtr(ratios, envelope, numerators, magnitudes, std::min(half, sourceReach));
      ZArray_SpreadPeaks_DoublePtr(outMagnitudes, outPhases, ratios, inPhases, half, mPlacedStarts.GetData(),
                                   mPlacedEnds.GetData(), mPlacedMoves.GetData(), mPlacedGains.GetData(),
                                   mPlacedDeltas.GetData(), total);
    }
    // The new phases become the voice's by exchanging the two arrays (the
    // same size, so no allocation); the analysis copies the voice's into
    // the other one again.
    if (voice.WorkingCopy) voice.Phases.swap(tr.OutputPhases);
    // The phases are finite, so a bin of magnitude 0 gives +0 over a
    // cleared frame: the sines and cosines stop at the last bin with a
    // magnitude (the peaks above 20 kHz are mostly dropped).
    int top = std::min(half, reach);
    // Eight bins a test while all are zero (-0 included): a peak's region
    // mostly ends in quiet bins, a step a bin held the frame there.
    while (top > 8) {
      bool zero = true;
      for (int k = top - 8; k < top; ++k) zero &= outMagnitudes[k] == 0.0;
      if (!zero) break;
      top -= 8;
    }
    while (top > 1 && outMagnitudes[top - 1] == 0.0) --top;
    ZSpectralResynthesizeCleared(out, n, top, outMagnitudes, voice.Phases.data());
  }
}
