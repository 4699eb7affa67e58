/*
 * Cuts audio into pieces of at most 256 samples and runs them through variable delay lines, with
 * one loop serving both the plain block path and the voices. ProcessBasicPlugin and ProcessVoice
 * differ in where depth and feedback come from: the first takes them from glides, the second from
 * the parameters and their modulation. Both hand ProcessBlock one value or an array, and it turns
 * the side-chain into delays in samples, reads the line and writes input plus feedback. Reserve
 * must come first and Setup after it, since Reserve marks a voice as having no delay range and
 * ProcessBlock skips a voice in that state.
 */
#include "modules/ZDelayModPlugin.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "dsp/kernels/ZArrayGain.h"
#include "modules/ZModuleParameters.h"

namespace {

// The smallest power of two above value.
int ZDelayModPowerAbove(int value) {
  // The result is strictly greater than value: 255 gives 256, but 256 gives 512, and zero or less
  // gives 1. The value has to stay below 2^30 for the doubled int to fit.
  int size = 1;
  while (size <= value) size <<= 1;
  return size;
}

// The ring for a maximum delay of n samples with margin taps.
int ZDelayModRingSize(int n, int margin) { return ZDelayModPowerAbove(std::max(n, 1) + margin - 1); }

// Samples of the longest delay at rate (the ring storage every line holds).
int ZDelayModReserve(double rate) {
  // At 48000 Hz this is 480001 samples before the margin. Setup uses the same formula, so a ring
  // for the longest delay fits the storage.
  const int n = int(std::ceil(ZDelayModPlugin::MaxDelaySeconds * rate)) + 1;
  // The sinc margin is taken here whichever readout is set, because the storage is made without
  // knowing which one Setup will arrange for.
  return ZDelayModRingSize(n, ZDelayInterpolated<float>::SincMargin);
}

// Per-sample values of a parameter for a voice, as the voice helpers read
// them: per sample when its modulation varies within the block.
bool ZDelayModPerSample(ZParameterDoubleBase& parameter) {
  return parameter.GetModulationProcessor() && !parameter.ConstantModulation;
}

}  // namespace

// --- Lines and voices --------------------------------------------------------------------

void ZDelayModPlugin::ZLine::Reserve(int samples) {
  mBuffer.SetCountZeroIfChanged(samples);
  // A length of 1 is a placeholder; Arrange has to give the ring its real length before the line
  // is used.
  mLength = 1;
  mPosition = 0;
}

void ZDelayModPlugin::ZLine::Arrange(int size, int margin, bool sinc) {
  // The storage itself has a power-of-two size from ZDelayModReserve, so a ring cut down to it is
  // still a power of two.
  size = std::min(size, mBuffer.GetCount());
  mLength = std::max(size, 1);
  mRequested = mLength;
  // Only the part in use is cleared. Older samples beyond it do no harm, as a later Arrange with a
  // larger size clears them before they can be read.
  std::fill(mBuffer.GetData(), mBuffer.GetData() + mLength, 0.0f);
  mPosition = 0;
  SetMargin(margin);
  SetReadout(sinc);
}

void ZDelayModPlugin::ZVoice::Reserve(int channels, double rate) {
  // Lines of the same count keep their storage (megabytes at the longest
  // delay): Setup clears the part of the ring in use anyway, and a set-up
  // with nothing changed must not stall the main thread on it.
  if (channels != LineCount || (channels > 0 && !Lines)) {
    Lines.reset(channels > 0 ? new ZLine[size_t(channels)] : nullptr);
    LineCount = channels;
  }
  const int samples = ZDelayModReserve(rate);
  for (int c = 0; c < channels; ++c) Lines[c].Reserve(samples);
  // No clamped delay equals -1, so the next Setup derives the rings even without force, and the
  // negative sample count keeps ProcessBlock out until then.
  MaxDelay = -1.0;
  MaxDelaySamples = -1;
}

void ZDelayModPlugin::ZVoice::Setup(ZDelayModPlugin& plugin, bool force) {
  // Automation may carry the processing value past the range.
  const double m = std::clamp(double(plugin.MaxDelay.GetProcessingValue()), 0.0, MaxDelaySeconds);
  // An unchanged maximum keeps the lines' contents. Nothing but the maximum delay is compared, so
  // a changed Sinc setting reaches the lines through a forced set-up.
  if (!force && m == MaxDelay) return;
  MaxDelay = m;
  // 0.5 s at 48000 Hz gives 24001, and a maximum of zero still gives 1.
  const int n = int(std::ceil(m * plugin.GetSampleRate())) + 1;
  const bool sinc = plugin.IsSinc();
  const int margin = sinc ? ZDelayInterpolated<float>::SincMargin : ZDelayInterpolated<float>::CubicMargin;
  const int size = ZDelayModRingSize(n, margin);
  int usable = size;
  for (int c = 0; c < LineCount; ++c) {
    Lines[c].Arrange(size, margin, sinc);
    // The lines share one storage size and one ring size, so the range of the last line stands for
    // them all.
    usable = Lines[c].GetRange();
  }
  // Never more than the ring holds (the storage caps a ring).
  MaxDelaySamples = std::min(n, std::max(usable, 0));
}

// --- The module ----------------------------------------------------------------------------

ZDelayModPlugin::ZDelayModPlugin(const ZPluginCreateParams& params)
    : ZAudioPlugin(params), MaxDelay(0.0, MaxDelaySeconds), Min(-2.0, 2.0), Max(-2.0, 2.0) {
  // The second bus is the side-chain; ProcessBlock looks for it behind the channels of the first.
  SetInputBusCount(2);
  SetOption(OptionSincAvailable, true);
  InitializePluginID(ZStringT<60>("Tervask"), ZStringT<60>("Modulation"));
}

ZDelayModPlugin::~ZDelayModPlugin() = default;
ZDelayModPluginBasic::~ZDelayModPluginBasic() = default;

void ZDelayModPlugin::InitializePluginFeatures() {
  ZAudioPlugin::InitializePluginFeatures();
  ZModuleRegister(*this, MaxDelay, 0.0, MaxDelaySeconds, 0.01, "Max delay", "MaxDelay",
                  "<name>Max delay</name> controls the maximum length of the variable delay line.");
  ZModuleRegister(*this, Depth, 0.0, 1.0, 1.0, "Depth", "Depth",
                  "<name>Depth</name> controls the actual length of the variable delay line. Add 100% it equals "
                  "<reference>Max depth</reference>.");
  ZModuleRegister(*this, Feedback, 0.0, 1.0, 0.0, "Feedback", "Feedback",
                  "<name>Feedback</name> controls how much of the output signal is fed back to the delay line.");
  ZModuleRegister(*this, Min, -2.0, 2.0, -1.0, "Min", "Min",
                  "<name>Min</name> controls the minimum value expected on the sidechain input, which will produce the "
                  "shortest delay.");
  ZModuleRegister(*this, Max, -2.0, 2.0, 1.0, "Max", "Max",
                  "<name>Max</name> controls the maximum value expected on the sidechain input, which will produce the "
                  "longest delay = <reference>Max delay</reference> * <reference>Depth</reference>");
  // Read per block; their changes need no recomputation.
  MaxDelay.SetSetting(ZParameter::NotifyPlugin, false);
  Depth.SetSetting(ZParameter::NotifyPlugin, false);
  Feedback.SetSetting(ZParameter::NotifyPlugin, false);
  mPreviousDepth = Depth.GetProcessingValue();
  mPreviousFeedback = Feedback.GetProcessingValue();
}

void ZDelayModPlugin::SetupBasicPlugin() {
  // Voices size their lines from the channel count and sample rate when they are allocated, so
  // those from before this set-up have to go.
  DestroyVoices();
  mVoice.Reserve(GetChannelCount(), GetSampleRate());
  mVoice.Setup(*this, true);
  // Glides under way end: the set-up starts from the values as they are.
  mPreviousDepth = Depth.GetProcessingValue();
  mPreviousFeedback = Feedback.GetProcessingValue();
  mDepthGlide.Reset(mPreviousDepth);
  mFeedbackGlide.Reset(mPreviousFeedback);
}

int ZDelayModPlugin::GetLatency() { return IsSinc() ? 20 : 3; }

// The lines are arranged alike, so the first one answers for the module.
int ZDelayModPlugin::GetTailSamples() { return mVoice.LineCount > 0 ? mVoice.Lines[0].GetCount() : 0; }

// Called with null it just tells the size to provide; with memory it builds the voice in place and
// makes its storage, which leaves CreateVoice nothing to allocate.
int ZDelayModPlugin::AllocateVoice(ZVoiceData* voice) {
  if (voice) {
    ZVoice* made = new (voice) ZVoice();
    made->Reserve(GetChannelCount(), GetSampleRate());
  }
  return int(sizeof(ZVoice));
}

bool ZDelayModPlugin::CreateVoice(const ZVoiceInfo& info, ZVoiceData* voice) {
  (void)info;
  // Forced, because an unchanged maximum delay would otherwise leave earlier audio in the lines of
  // a voice that is started again.
  if (voice) static_cast<ZVoice*>(voice)->Setup(*this, true);
  return true;
}

void ZDelayModPlugin::ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
  if (!outputs || samples <= 0) return;
  mVoice.Setup(*this, false);
  mDepthGlide.Follow(mPreviousDepth, Depth.GetProcessingValue());
  mFeedbackGlide.Follow(mPreviousFeedback, Feedback.GetProcessingValue());
  float depths[Piece], feedbacks[Piece];
  for (int first = 0; first < samples;) {
    // Pieces end where a glide does: the same samples take the per-sample
    // form however the blocks fall.
    const int depthLeft = mDepthGlide.Remaining(), feedbackLeft = mFeedbackGlide.Remaining();
    // With 600 samples and a depth glide that has 300 left, the pieces are 256, 44, 256 and 44.
    int length = std::min(Piece, samples - first);
    if (depthLeft > 0) length = std::min(length, depthLeft);
    if (feedbackLeft > 0) length = std::min(length, feedbackLeft);
    // A settled parameter fills element 0 alone, and the flag passed to ProcessBlock says so;
    // reading further elements would give unset values.
    if (depthLeft > 0)
      mDepthGlide.Fill(depths, length);
    else
      depths[0] = float(mDepthGlide.Target());
    if (feedbackLeft > 0)
      mFeedbackGlide.Fill(feedbacks, length);
    else
      feedbacks[0] = float(mFeedbackGlide.Target());
    ProcessBlock(mVoice, inputs, outputs, first, length, depths, depthLeft > 0, feedbacks, feedbackLeft > 0);
    first += length;
  }
}

void ZDelayModPlugin::ProcessVoicesBefore(int samples) {
  ZAudioPlugin::ProcessVoicesBefore(samples);
  // The block is prepared once here for all voices, ahead of the per-voice reads in ProcessVoice.
  if (Depth.GetModulationProcessor()) {
    mPreviousDepth = Depth.GetProcessingValue();
    Depth.PrepareVoicedBlock();
  }
  if (Feedback.GetModulationProcessor()) {
    mPreviousFeedback = Feedback.GetProcessingValue();
    Feedback.PrepareVoicedBlock();
  }
}

int ZDelayModPlugin::ProcessVoice(const ZVoiceInfo& info, ZVoiceData* data, float** inputs, float** outputs,
                                  int samples, bool first) {
  (void)first;
  if (!data || !outputs || samples <= 0) return 0;
  ZVoice& voice = *static_cast<ZVoice*>(data);
  // Each voice remembers the maximum delay it was arranged for, so it notices a change by itself
  // at its next block.
  voice.Setup(*this, false);
  const bool depthArray = ZDelayModPerSample(Depth), feedbackArray = ZDelayModPerSample(Feedback);
  float depths[Piece], feedbacks[Piece];
  // Without modulation the plain value applies to the whole block, with no glide as on the block
  // path.
  if (!depthArray)
    depths[0] = float(Depth.GetModulationProcessor() ? Depth.GetDVoicedConstant(info, samples)
                                                     : Depth.GetProcessingValue());
  if (!feedbackArray)
    feedbacks[0] = float(Feedback.GetModulationProcessor() ? Feedback.GetDVoicedConstant(info, samples)
                                                           : Feedback.GetProcessingValue());
  for (int start = 0; start < samples; start += Piece) {
    const int length = std::min(Piece, samples - start);
    // The whole block's length goes along with the piece's start, while the array is filled from
    // element 0; ProcessBlock likewise indexes it from the start of the piece.
    if (depthArray) Depth.GetDVoicedModulated(info, samples, depths, start, length);
    if (feedbackArray) Feedback.GetDVoicedModulated(info, samples, feedbacks, start, length);
    ProcessBlock(voice, inputs, outputs, start, length, depths, depthArray, feedbacks, feedbackArray);
  }
  return 0;
}

void ZDelayModPlugin::ProcessBlock(ZVoice& voice, float** inputs, float** outputs, int first, int length,
                                   const float* depth, bool depthArray, const float* feedback,
                                   bool feedbackArray) {
  // A voice may hold fewer lines than the module has channels; channels beyond its lines are not
  // written.
  const int channels = std::min(GetChannelCount(), voice.LineCount);
  if (channels <= 0 || voice.MaxDelaySamples < 0) return;
  const float D = float(voice.MaxDelaySamples);
  const double lo = Min.GetProcessingValue(), hi = Max.GetProcessingValue();
  // Min equal to Max maps nothing: the shortest delay.
  const bool mapped = std::isfinite(1.0 / (hi - lo));
  const bool sinc = IsSinc();
  // The channel pointers of the second bus follow those of the first after the stride. A value of
  // -1 stands for no second bus.
  const int side = GetInputBusCount() >= 2 ? std::max(GetBusStride(), GetChannelCount()) : -1;
  float delay[Piece];
  for (int c = 0; c < channels; ++c) {
    ZLine& line = voice.Lines[c];
    const float* in = inputs && inputs[c] ? inputs[c] + first : nullptr;
    const float* sideChain = side >= 0 && inputs && inputs[side + c] ? inputs[side + c] + first : nullptr;
    float* out = outputs[c] + first;
    // With Min -1 and Max 1 a side-chain sample of 0.5 gives (0.5 + 1) * 0.5 = 0.75, and silence
    // gives 0.5, half of the delay. Min above Max turns the direction round: with 1 and -1, a
    // sample of -1 gives the longest delay.
    if (mapped && sideChain) {
      ZArray_AddThenMultiplyAndLimit_FloatPtr(delay, sideChain, length, float(-lo), float(1.0 / (hi - lo)), 0.0f,
                                              1.0f);
    } else {
      // Silence on a missing side-chain bus.
      const float silent = mapped ? std::clamp(float(-lo / (hi - lo)), 0.0f, 1.0f) : 0.0f;
      std::fill(delay, delay + length, silent);
    }
    for (int j = 0; j < length; ++j) delay[j] *= (depthArray ? depth[j] : depth[0]) * D;
    // A depth outside 0..1 would otherwise ask for a delay outside the range the ring holds.
    ZArray_Limit_FloatPtr(delay, delay, length, 0.0f, D);
    // A non-finite side-chain sample gives the shortest delay.
    if (!sinc) {
      // A stride of 0 makes the kernel read the single feedback value for the whole piece.
      line.GetThenWriteFeedback(length, delay, sideChain, feedback, feedbackArray ? 1 : 0, in, out);
      continue;
    }
    auto at = [&](int j) { return -double(sideChain && !std::isfinite(sideChain[j]) ? 0.0f : delay[j]); };
    auto next = [&](int j, float y) {
      out[j] = y;
      return y * (feedbackArray ? feedback[j] : feedback[0]) + (in ? in[j] : 0.0f);
    };
    // Sample by sample, since a short delay reads back what was written just before; a whole piece
    // read ahead of the writes would miss its own feedback.
    for (int j = 0; j < length; ++j) line.Write(next(j, line.GetSinc(at(j))));
  }
}
