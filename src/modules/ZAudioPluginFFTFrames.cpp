#include "modules/ZAudioPluginFFTFrames.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/ZLock.h"
#include "core/ZNoWaitScope.h"
#include "dsp/ZAnalysisUtils.h"
#include "dsp/kernels/ZArrayPolar.h"
#include "dsp/kernels/ZArrayStereo.h"

namespace {

constexpr int ZSpectralMinimumSize = 2;
constexpr int ZSpectralMaximumSize = 65536;

}  // namespace

// --- Framing arithmetic -----------------------------------------------------------------

int ZSpectralFraming::FFTSize(int exponent, double sampleRate) {
  const double base = std::ldexp(1.0, std::clamp(exponent, 0, 30));
  // Nearest integer, ties to even, as the current rounding mode gives.
  const double scaled = std::nearbyint(base * sampleRate * 2.0833333333333333e-05);
  if (!(scaled >= 3.0)) return ZSpectralMinimumSize;
  if (scaled > double(ZSpectralMaximumSize)) return ZSpectralMaximumSize;
  const long long m = (long long)scaled;
  long long p = 1;
  while (p < m) p <<= 1;
  const long long n = (p - m < m - p / 2) ? p : p / 2;
  return int(std::clamp<long long>(n, ZSpectralMinimumSize, ZSpectralMaximumSize));
}

double ZSpectralFraming::Overlap(double sampleRate, double resolution, int n) {
  double overlap = 1.0 - sampleRate * resolution / double(n > 0 ? n : 1);
  if (!(overlap <= 0.99999)) overlap = 0.99999;  // also for a value that is not a number
  if (overlap < 0.75) overlap = 0.75;
  return overlap;
}

double ZSpectralFraming::FrameRate(double sampleRate, int hop) {
  const double rate = std::nearbyint(sampleRate / double(hop > 0 ? hop : 1));
  return rate < 2.0 ? 1.0 : rate;
}

// --- The wrapper's own part -----------------------------------------------------------------

ZAudioPluginSpectralCore::ZAudioPluginSpectralCore(ZAudioPlugin& owner, FrameFunction frame)
    : Owner(owner), FFTProcessor(owner, frame) {}

ZAudioPluginSpectralCore::~ZAudioPluginSpectralCore() = default;

void ZAudioPluginSpectralCore::RegisterParameters() {
  SpectralSettings.SetG(&Owner, "Spectral settings", "SpectralSettings",
                        "<name>Spectral settings panel</name> controls the properties of the spectral transformation "
                        "the plugin operates it. The input signal you are working with is in so-called time-domain. "
                        "The problem is, the processing that can be performed in time domain is very limited. So the "
                        "plugin performs a high-quality transformation to so-called frequency (or spectral) domain, "
                        "where there are lots of additional possibilities. After the processing the plugin converts "
                        "the data back to time-domain, so that the output can be played and additionally processed. "
                        "This panel controls properties of both these transformations.",
                        false);
  SpectralSettings.SetGroupSetting(ZParameterGroup::Collapsible, true);
  SpectralSettings.SetGroupSetting(ZParameterGroup::CollapsedByDefault, true);
  SpectralSettings.SetCollapsed(-1);
  SpectralSettings.SetColor(ZColor(0x7F, 0x00, 0x32, 0xFF));

  FFTSize.Value.Min = 8;
  FFTSize.Value.Max = 14;
  FFTSize.Value.OnRangeChanged();
  FFTSize.SetI(&Owner, "Buffer size", "FFTSize",
               "<name>Buffer size</name> controls the block size used for processing. This plugin performs "
               "processing in the so-called spectral domain. This allows it to access features that are normally "
               "unavailable, however in order to do that it requires the audio to be separated into blocks of "
               "audio. As a result, the plugin causes latency. This setting controls the latency length. "
               "Additionally, the higher it is the more detail the plugin has, which usually provides higher audio "
               "quality (but this is not always the case!), at the expense of greater CPU cost and increased "
               "latency. Also note that with some settings having too high a buffer size will produce a sort of "
               "time-smearing, ambient-like sound quality. Also note that this value is assigned only for sampling "
               "rates around 44-48KHz, the engine may readjust it for higher sampling rates in order to get similar "
               "audio results.",
               11);
  FFTSize.OnChangeGUI.Add(this, &ZAudioPluginSpectralCore::OnChangeFFTSettings);
  FFTSize.OnChangeEdited.Add(this, &ZAudioPluginSpectralCore::OnEditFFTSettings);

  Resolution.Value.Min = 0.001;
  Resolution.Value.Max = 0.1;
  Resolution.Value.OnRangeChanged();
  Resolution.Value.Default = 0.025;
  Resolution.Value.Storage.Set(0.025);
  Resolution.SetD(&Owner, "Resolution", "Resolution",
                  "<name>Resolution</name> defines how accurately the processor can analyze the audio. The lower the "
                  "resolution, the more CPU is needed, but also more of the time domain characteristics are "
                  "preserved, hence potentially higher audio quality.");
  // Applied at once and handled on the user-interface tick, like the size.
  Resolution.SetSetting(ZParameter::Stepped, true);
  Resolution.OnChangeGUI.Add(this, &ZAudioPluginSpectralCore::OnChangeFFTSettings);
  Resolution.OnChangeEdited.Add(this, &ZAudioPluginSpectralCore::OnEditFFTSettings);

  MS.SetB(&Owner, "M/S processing", "MS",
          "<name>M/S processing</name> makes the plugin intentionally process mid/side instead of left/right "
          "channels. This usually keeps better stereo coherence. If you disable this, the results usually slowly "
          "cumulate error between left and right channels, gradually shifting the stereo field. Thought this can "
          "sort of create some artificial stereo, it cannot be controlled and is usually unwanted.",
          MidSideDefault);
  // Read per block; no recomputation.
  MS.SetSetting(ZParameter::NotifyPlugin, false);
}

void ZAudioPluginSpectralCore::Setup() {
  const double rate = Owner.GetProcessingSampleRate() > 0 ? Owner.GetProcessingSampleRate() : Owner.GetSampleRate();
  const int n = ZSpectralFraming::FFTSize(FFTSize.GetInt(), rate);
  const double overlap = ZSpectralFraming::Overlap(rate, Resolution.GetProcessingValue(), n);

  ZAudioFFTProcessorMultiChannel& p = FFTProcessor;
  p.Channels = Owner.GetChannelCount();
  p.Stride = Owner.GetBusStride() > 0 ? Owner.GetBusStride() : Owner.GetChannelCount();
  p.InputBusses = Owner.GetInputBusCount();
  p.OutputBusses = Owner.GetOutputBusCount();
  p.Overlap = overlap;
  p.Size = n;
  p.SynthesisWindowing = true;
  // Every set-up clears the buffered audio and restarts the framing.
  p.Actualise();
  p.Reset();

  const int hop = n - p.GetOverlapSamples();
  Owner.SpectralFrameRate = ZSpectralFraming::FrameRate(rate, hop);
  Owner.SpectralOverlap = overlap;
  Owner.SpectralFFTSize = n;
  Owner.SpectralHop = hop;

  const int slots = p.InputBusses * p.GetStride();
  mInputPointers.SetCountZeroIfChanged(slots > 0 ? slots : 0);
  const int outSlots = p.OutputBusses * p.GetStride();
  mOutputPointers.SetCountZeroIfChanged(outSlots > 0 ? outSlots : 0);
  const int buffers = 2 * (p.InputBusses > 0 ? p.InputBusses : 0);
  mMidSide.SetCountZeroIfChanged(buffers * MidSideChunk);
}

void ZAudioPluginSpectralCore::Process(float** inputs, float** outputs, int samples) noexcept {
  ZAudioFFTProcessorMultiChannel& p = FFTProcessor;
  const int stride = p.GetStride();
  const int inBusses = p.InputBusses;
  const bool midSide = p.Channels >= 2 && MS.IsOn() && inputs && samples > 0 &&
                       mInputPointers.GetCount() == inBusses * stride &&
                       mOutputPointers.GetCount() == p.OutputBusses * stride &&
                       mMidSide.GetCount() >= 2 * inBusses * MidSideChunk;
  if (!midSide) {
    p.Process(inputs, outputs, samples);
    return;
  }
  float** local = mInputPointers.GetData();
  // Chunk by chunk: mid and side of each bus's first two channels go in,
  // left and right come out of each output bus's first two channels.
  for (int offset = 0; offset < samples; offset += MidSideChunk) {
    const int n = std::min(MidSideChunk, samples - offset);
    for (int slot = 0; slot < inBusses * stride; ++slot) local[slot] = inputs[slot] ? inputs[slot] + offset : nullptr;
    for (int b = 0; b < inBusses; ++b) {
      float* mid = mMidSide.GetData() + (2 * b) * MidSideChunk;
      float* side = mid + MidSideChunk;
      const float* left = inputs[b * stride];
      const float* right = inputs[b * stride + 1];
      if (left && right) {
        ZArray_LRtoMS_FloatPtr(mid, side, left + offset, right + offset, n);
        local[b * stride] = mid;
        local[b * stride + 1] = side;
      }
    }
    float** localOut = nullptr;
    if (outputs) {
      localOut = mOutputPointers.GetData();
      for (int slot = 0; slot < p.OutputBusses * stride; ++slot)
        localOut[slot] = outputs[slot] ? outputs[slot] + offset : nullptr;
    }
    p.Process(local, localOut, n);
    for (int b = 0; b < p.OutputBusses && localOut; ++b) {
      float* left = localOut[b * stride];
      float* right = localOut[b * stride + 1];
      if (left && right) ZArray_MStoLR_FloatPtr(left, right, left, right, n);
    }
  }
}

void ZAudioPluginSpectralCore::OnChangeFFTSettings(ZOnNotifyParams&) {
  const double rate = Owner.GetProcessingSampleRate() > 0 ? Owner.GetProcessingSampleRate() : Owner.GetSampleRate();
  const int n = ZSpectralFraming::FFTSize(FFTSize.GetInt(), rate);
  const double overlap = ZSpectralFraming::Overlap(rate, Resolution.GetProcessingValue(), n);
  // Only set-ups write the framing, on this thread's side.
  if (FFTProcessor.Size == n && FFTProcessor.Overlap == overlap) return;
  const int size = FFTProcessor.Size;
  Owner.Setup();
  if (FFTProcessor.Size != size) Owner.OnLatencyChange.ExecuteImmediately(ZOnNotifyParams(nullptr));
}

void ZAudioPluginSpectralCore::OnEditFFTSettings(ZOnNotifyParams& params) {
  if (!ZIsNoWaitThread()) OnChangeFFTSettings(params);
}

// --- Shared by the spectral modules -----------------------------------------------------------

double ZSpectralPeakPlacement::Phase(double accumulated, int target, double f, double sampleRate, int size,
                                     int hop) {
  return Advance(sampleRate, size, hop).Phase(accumulated, target, f);
}

ZSpectralPeakPlacement::Advance::Advance(double sampleRate, int size, int hop)
    : SampleRate(sampleRate),
      Size(size),
      BinWidth(sampleRate / size),
      Turn(6.283185307179586 * hop / size),
      SizeOverRate(size / sampleRate) {}

void ZSpectralResynthesize(float* out, int half, const double* magnitudes, const double* phases) {
  if (half < 2) return;
  ZArray_Resynthesize_DoublePtr(out + 2, magnitudes + 1, phases + 1, half - 1);
}

void ZSpectralResynthesizeCleared(float* out, int n, int top, const double* magnitudes, const double* phases) {
  if (n <= 0) return;
  if (top < 2) {
    std::memset(out, 0, sizeof(float) * size_t(n));
    return;
  }
  out[0] = out[1] = 0.0f;
  ZArray_ResynthesizeCleared_DoublePtr(out + 2, magnitudes + 1, phases + 1, top - 1);
  std::memset(out + 2 * top, 0, sizeof(float) * size_t(n - 2 * top));
}

// --- Frame lists ---------------------------------------------------------------------------

void ZSpectralFrameList::Setup(int channels, int size) {
  channels = std::max(channels, 0);
  size = std::max(size, 0);
  const int count = std::max(Limit, 1);
  const size_t frameBytes = sizeof(float) * size_t(channels) * size_t(size);
  if (channels != mChannels || size != mSize || count != mCount || !mData) {
    // A new range: the old one's memory goes back whole.
    mData = nullptr;
    mCount = mChannels = mSize = 0;
    mPages.Reset(frameBytes * size_t(count));
    mData = static_cast<float*>(mPages.GetData());
    mCount = count;
    mChannels = channels;
    mSize = size;
  } else {
    // Only the frames written since the last set-up hold anything.
    mPages.Zero(0, frameBytes * size_t(std::min(mWritten.load(std::memory_order_relaxed), mCount)));
  }
  mWritten.store(0, std::memory_order_relaxed);
}

void ZSpectralFrameList::Populate(int frames) noexcept {
  frames = std::clamp(frames, 0, mCount);
  mPages.Populate(0, sizeof(float) * size_t(mChannels) * size_t(mSize) * size_t(frames));
}

int ZSpectralAnalyseFrame(ZFrequencyTransformer& transformer, ZFrequencyTransformer::Voice& voice,
                          const float* spectrum, int half, double sampleRate, bool pitchDetector, double& largest,
                          bool envelope, int direct, bool peakFrequencies) {
  // The true frequencies of a frame's peaks only, once they are known:
  // each is the bin's two divisions, and the peaks are a few of the bins.
  const bool atPeaks = peakFrequencies && !pitchDetector;
  transformer.ProcessFFTBinAnalysis(spectrum, 1, half, true, !atPeaks);
  if (pitchDetector) transformer.ProcessPitchDetector();
  const float* magnitudes = transformer.GetMagnitudes();
  const int count = ZSpectralUtils::DetectPeaks<float>(magnitudes, half, transformer.PeakBins.data(),
                                                       transformer.PeakBounds.data(), half);
  if (atPeaks) transformer.ProcessTrueFrequenciesAt(transformer.PeakBins.data(), count, 1, half);
  if (envelope)
    ZSpectralUtils::GenerateSpectralEnvelope(magnitudes, transformer.SpectralEnvelope.data(), half, sampleRate,
                                             transformer.EnvelopeWork(half));
  // The analysis found the largest magnitude already, unless a NaN in the
  // first bin is its answer or product passes changed the magnitudes since.
  const float found = transformer.GetMaximumMagnitude();
  if (transformer.ProductPasses <= 0 && !std::isnan(found)) {
    largest = std::max(1e-10, double(found));
  } else {
    // Four running maxima hide the comparison's latency; a NaN never
    // replaces one, so the order does not matter.
    double most[4] = {1e-10, 1e-10, 1e-10, 1e-10};
    int k = 0;
    for (; k + 4 <= half; k += 4)
      for (int j = 0; j < 4; ++j) most[j] = std::max(most[j], double(magnitudes[k + j]));
    for (; k < half; ++k) most[0] = std::max(most[0], double(magnitudes[k]));
    largest = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
  }
  std::fill_n(transformer.OutputMagnitudes.data(), half, 0.0);
  // The first loud frame after silence restarts the voice's phases below,
  // while the output phases start from the ones before: a copy then.
  const bool restart = !(transformer.GetMaximumMagnitude() < ZFrequencyTransformer::SilentLimit) && voice.Silent;
  voice.WorkingCopy = !(direct > 0 && count <= direct) || restart;
  if (voice.WorkingCopy) std::copy_n(voice.Phases.data(), half, transformer.OutputPhases.data());
  if (transformer.GetMaximumMagnitude() < ZFrequencyTransformer::SilentLimit) {
    voice.Silent = true;
  } else if (voice.Silent) {
    voice.Silent = false;
    std::fill(voice.Phases.begin(), voice.Phases.end(), 0.0);
  }
  return count;
}

void ZSpectralEnvelopes(ZFrequencyTransformer& a, ZFrequencyTransformer& b, int half, double sampleRate) {
  ZSpectralUtils::GenerateSpectralEnvelopes(a.GetMagnitudes(), b.GetMagnitudes(), a.SpectralEnvelope.data(),
                                            b.SpectralEnvelope.data(), half, sampleRate, a.EnvelopeWork(half),
                                            b.EnvelopeWork(half));
}

void ZSpectralStore::Int(ZXmlStore& store, const char* name, int32& value) {
  ZXmlItem& item = store.GetItem();
  const ZStringAndHashT<24> key(name);
  if (store.IsSaving()) {
    if (value != 0) item.SetAttribute(key, ZVariant(int(value)));
  } else {
    value = item.GetAttribute(key, ZStringT<60>("0")).GetInt32(10);
  }
}

void ZSpectralStore::Flag(ZXmlStore& store, const char* name, char& value) {
  ZXmlItem& item = store.GetItem();
  const ZStringAndHashT<24> key(name);
  if (store.IsSaving()) {
    if (value) item.SetAttribute(key, ZVariant(int8(1)));
  } else {
    value = item.GetAttribute(key, ZStringT<60>("0")).GetInt32(10) != 0 ? 1 : 0;
  }
}

void ZSpectralFeedAnalyzer(ZAudioPlugin& plugin, ZSpectralAnalyzerAdvancedT<float, 1024>& analyzer, float** inputs,
                           float** outputs, int samples) {
  if (plugin.IsPluginWindowDisplayed() || analyzer.EnableWhenHidden)
    analyzer.Process(inputs, inputs, outputs, samples, plugin.GetChannelCount());
}

void ZSpectralChannels::Setup(int channels, double overlap, double sampleRate, int size) {
  channels = std::max(channels, 0);
  while (Transformers.GetCount() < channels) Transformers.Add(new ZFrequencyTransformer());
  Voices.resize(size_t(channels));
  for (int c = 0; c < channels; ++c) {
    Transformers[c]->Initialize(overlap, sampleRate, size);
    Voices[size_t(c)] = ZFrequencyTransformer::Voice();
    Voices[size_t(c)].Clear(size);
  }
}

void ZSpectralSetupGraphs(ZAudioPlugin& plugin, ZEnvelope* envelopes, ZEnvelopeComputer* computers, int count) {
  for (int g = 0; g < count; ++g) {
    envelopes[g].Synchronizer = &plugin.GetStateLock();
    computers[g].Initialize(envelopes[g], 0, 1);
  }
}

void ZSpectralConfigureAnalyzer(ZSpectralAnalyzerAdvancedT<float, 1024>& analyzer) {
  analyzer.Source = 2;
  analyzer.Alpha = analyzer.DefaultAlpha = 0.75f;
  analyzer.Options = uint8((analyzer.Options & ~0x12u) | 0x24u);
}

void ZSpectralSetupAnalyzer(ZAudioPlugin& plugin, ZSpectralAnalyzerAdvancedT<float, 1024>& analyzer) {
  analyzer.SetStateLock(&plugin.GetStateLock());
  analyzer.Initialize(plugin.GetProcessingSampleRate(), true);
}
