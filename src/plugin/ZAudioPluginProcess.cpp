// The processing entry: the facade's ProcessAudio with its buffer repair,
// and the plug-in's Full_Process, which decides whether a block is
// processed, passed dry, silenced or skipped because the plug-in sleeps.
//
// The road below the locks (Full_Process_NoLock) goes straight to the
// event-split sub-blocks so far: dry path, bypass fade, oversampling, gain
// control and the channel modes come with the processing road.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "accelerate/vDSP.h"
#include "core/ZNoWaitScope.h"
#include "dsp/kernels/ZArrayGain.h"
#include "gui/style/ZWindowsModule.h"
#include "ipp/ipps.h"
#include "plugin/ZArp.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZMultiParameter.h"

namespace {
// A sample above this magnitude is sound (sleep on silence).
constexpr float SilenceThreshold = 1e-8f;
// Outputs never leave this range.
constexpr float OutputLimit = 100000.0f;
// The silence countdown of a plug-in that counts as finished.
constexpr int32 FinishedCountdown = -100000000;
constexpr double DefaultTempo = 120.0;
// A song position that moves further than this between blocks jumped.
constexpr double PositionJump = 2.0;


// Two seconds of samples at rate, as the nearest integer within int range.
int32 TwoSeconds(double rate) {
  const double samples = std::round(2.0 * rate);
  if (!(samples > 0.0)) return 0;
  return samples >= 2147483647.0 ? 2147483647 : int32(samples);
}

// Calls f(channel) for every channel c < channels of every bus below buses
// that the array holds (null entries skipped).
template <class F>
void ForEachChannel(float** array, int buses, int stride, int channels, F&& f) {
  if (!array) return;
  for (int b = 0; b < buses; ++b)
    for (int c = 0; c < channels; ++c)
      if (float* channel = array[b * stride + c]) f(channel);
}
}  // namespace

// --- Facade -------------------------------------------------------------------------------

void ZAudioPluginInterface::EnsureProcessingRoom(int samples, int slots) {
  for (ZStaticList<float, 0>& scratch : mScratch)
    if (scratch.GetCount() < samples) scratch.SetCountZeroIfChanged(samples);
  for (ZStaticList<float*, 0>& channels : mChannels)
    if (channels.GetCount() < slots) channels.SetCountZeroIfChanged(slots);
}

float** ZAudioPluginInterface::FixAudioBuffers(float** channels, int hostChannels, int busCount, bool isInput,
                                               int samples) {
  const int n = mPluginChannels.load(std::memory_order_relaxed);
  const int stride = StrideFor(n);
  busCount = std::max(busCount, 0);
  EnsureProcessingRoom(std::max(samples, 1), busCount * stride);
  float** own = mChannels[isInput ? 0 : 1].GetData();
  float* scratch = mScratch[isInput ? 0 : 1].GetData();
  // Host pointers are read for the channels the host supplies, within the
  // bus's slots only.
  const int supplied = std::clamp(hostChannels, 0, stride);
  for (int b = 0; b < busCount; ++b) {
    float** bus = own + b * stride;
    float** host = channels ? channels + b * stride : nullptr;
    for (int c = 0; c < stride; ++c) bus[c] = host && c < supplied ? host[c] : nullptr;
    if (!bus[0]) {
      for (int c = 0; c < stride; ++c) bus[c] = scratch;
      continue;
    }
    for (int c = 1; c < stride; ++c)
      if (!bus[c]) bus[c] = c < supplied ? bus[c - 1] : scratch;
    // A mono input feeds both channels of a stereo plug-in.
    if (isInput && supplied == 1 && n == 2) bus[1] = bus[0];
  }
  return own;
}

void ZAudioPluginInterface::ProcessAudio(float** inputs, float** outputs, int samples) {
  ippSetDenormAreZeros(1);
  ippSetFlushToZero(1, nullptr);
  if (!outputs || !outputs[0] || !mPlugin || samples < 0) return;
  ZGuard("ZAudioPluginInterface::ProcessAudio", [&] {
    ZAudioPlugin& plugin = *mPlugin;
    const int inputBuses = plugin.GetInputBusCount();
    float** in = inputs;
    if (inputBuses > 0) {
      in = FixAudioBuffers(inputs, GetInputChannels(), inputBuses, true, samples);
      // A damaged input channel (its first sample beyond the limit or not
      // finite) reads silence for the whole block.
      const int stride = StrideFor(mPluginChannels.load(std::memory_order_relaxed));
      const int slots = inputBuses * stride;
      const int checked = std::min(GetInputChannels(), stride);
      float* silence = mScratch[0].GetData();
      for (int b = 0; b < inputBuses && samples > 0; ++b)
        for (int c = 0; c < checked; ++c) {
          float* channel = in[b * stride + c];
          if (channel == silence || std::fabs(channel[0]) <= InvalidInputLevel) continue;
          for (int i = 0; i < slots; ++i)
            if (in[i] == channel) in[i] = silence;
        }
    }
    float** out = FixAudioBuffers(outputs, GetOutputChannels(), plugin.GetOutputBusCount(), false, samples);

    // The host's song position moved back by the latency it compensates.
    ZMIDIState transport = Transport;
    const int latency = GetRecordedLatency();
    if (latency > 0 && transport.SongPosition >= 0.0) {
      const double rate = mSampleRate.load(std::memory_order_relaxed);
      if (rate >= 1.0 && transport.Tempo > 0.0)
        transport.SongPosition = transport.SongPosition + latency * transport.Tempo / (rate * -60.0);
      if (transport.Numerator <= 0) transport.Numerator = 4;
      const double position = std::trunc(transport.SongPosition);
      transport.BarStart = position - std::fmod(position, double(transport.Numerator));
    }
    plugin.Full_Process(in, out, samples, transport);
  });
}

// --- Plug-in: the block entry ---------------------------------------------------------

void ZAudioPlugin::WakeUp() {
  mSleeping = false;
  mSilenceCountdown = TwoSeconds(mSampleRate);
  mSilenceSecondStage = false;
}

void ZAudioPlugin::Full_Process(float** inputs, float** outputs, int samples, const ZMIDIState& transport) {
  if (samples < 0) return;
  ZNoWaitScope noWait;  // the audio thread waits for no lock
  bool done = false;
  {
    ZTryLocker processing(GetProcessingLock(), 0);
    if (processing.IsHeld()) {
      mBlockLayout = ZBlockLayout{mInputBusCount, mOutputBusCount, mBusStride, mProcessingChannels};
      const ZBlockLayout& l = mBlockLayout;
      const bool sleep = ZWindows::PluginSleepOnSilence && Settings.SleepOnSilence != 0 &&
                         HasOption(OptionSleepOnSilenceAvailable) &&
                         (HasOption(OptionSleepOnSilenceInsidePlugin) || !mParentPlugin);
      bool sound = !sleep || !mSleeping || !mMIDIEvents.IsEmpty();
      ForEachChannel(inputs, l.InputBuses, l.Stride, l.Channels, [&](float* channel) {
        sound = sound || ZArray_IsAboveThresholdAbs_FloatPtr(channel, samples, SilenceThreshold);
      });
      if (!sound) {
        // Asleep: silence out, but modulators, macro controls and the
        // arpeggiator keep in step with the host.
        ForEachChannel(outputs, l.OutputBuses, l.Stride, l.Channels,
                       [&](float* channel) { vDSP_vclr(channel, 1, vDSP_Length(samples)); });
        Full_Process_MIDIState(transport);
        const int n = mOversamplingFactor * samples;
        PreProcessAudioInitial(n);
        if (mAnyMultiParameterMeter)
          for (ZMultiParameter* multi : mMultiParameters) multi->ProcessMetersBeforeAudioProcessing(n);
        if (mAnyMultiParameterProcessing)
          for (ZMultiParameter* multi : mMultiParameters) multi->ProcessBeforeAudioProcessing(n);
        if (mArp) mArp->Process(n);
        done = true;
      } else {
        if (mSleeping) WakeUp();
        ZTryLocker state(GetStateLock(), 0);
        if (state.IsHeld()) {
          Full_Process_NoLock(inputs, outputs, samples, transport);
          ForEachChannel(outputs, l.OutputBuses, l.Stride, l.Channels, [&](float* channel) {
            ZArray_Limit_FloatPtr(channel, channel, samples, -OutputLimit, OutputLimit);
          });
          if (sleep) IsFinished(inputs, outputs, samples);
          done = true;
        }
      }
    }
  }
  if (!done) {
    // Busy (set-up, loading): the block passes dry, or silent for a plug-in
    // without inputs, on the layout of the last block that held the lock.
    if (!outputs || !outputs[0]) return;
    const ZBlockLayout& l = mBlockLayout;
    if (l.InputBuses <= 0 || ZWindows::SilenceWhenBusy)
      ForEachChannel(outputs, l.OutputBuses, l.Stride, l.Channels,
                     [&](float* channel) { vDSP_vclr(channel, 1, vDSP_Length(samples)); });
    else
      Full_Process_Bypass(inputs, outputs, samples, false);
  }

  // A delayed latency report falls due once its countdown runs out; the
  // facade's timer runs it (it waits for locks and rebuilds delays).
  int32 countdown = mLatencyCountdown.load(std::memory_order_relaxed);
  if (countdown >= 0) {
    const int32 next = countdown - samples;
    if (mLatencyCountdown.compare_exchange_strong(countdown, next < 0 ? -1 : next, std::memory_order_relaxed) &&
        next < 0)
      mLatencyReportDue.store(true, std::memory_order_release);
  }
}

void ZAudioPlugin::Full_Process_NoLock(float** inputs, float** outputs, int samples, const ZMIDIState& transport) {
  Full_Process_MIDIState(transport);
  mPreviousBlockLength = samples;
  const int limit = PreProcessAudioInitial(samples);
  Full_Process_Blocks(inputs, outputs, samples, limit);
}

void ZAudioPlugin::Full_Process_MIDIState(const ZMIDIState& transport) {
  ZPluginMIDIState& state = mMIDIState;
  const double rate = mSampleRate;
  if (transport.Tempo >= 0.0)
    state.Tempo = transport.Tempo;
  else if (state.Tempo < 0.0)
    state.Tempo = DefaultTempo;
  if (transport.SamplePosition >= 0)
    state.SamplePosition = transport.SamplePosition;
  else
    state.SamplePosition = std::max<int64>(state.SamplePosition, 0) + mPreviousBlockLength;
  if (transport.SongPosition >= 0.0)
    state.SongPosition = transport.SongPosition;
  else if (rate >= 1.0)
    state.SongPosition = std::max(state.SongPosition, 0.0) + state.Tempo * mPreviousBlockLength / (rate * 60.0);
  if (transport.Numerator > 0) state.Numerator = transport.Numerator;
  if (transport.Denominator > 0) state.Denominator = transport.Denominator;
  if (transport.BarStart >= 0.0) {
    state.BarStart = transport.BarStart;
  } else {
    if (state.Numerator <= 0) state.Numerator = 4;
    const double position = std::trunc(state.SongPosition);
    state.BarStart = position - std::fmod(position, double(state.Numerator));
  }
  state.CycleStart = transport.CycleStart;
  state.CycleEnd = transport.CycleEnd;

  const bool playing = (transport.Flags & ZMIDIState::Playing) != 0;
  const bool wasPlaying = (state.Flags & ZMIDIState::Playing) != 0;
  const bool changed = (transport.Flags & ZMIDIState::TransportChanged) != 0 || playing != wasPlaying;
  const bool jumped = (transport.Flags & ZMIDIState::PositionJumped) != 0 ||
                      std::fabs(mPreviousSongPosition - state.SongPosition) > PositionJump;
  constexpr uint32 Own = ZMIDIState::Playing | ZMIDIState::PositionJumped | ZMIDIState::TransportChanged;
  state.Flags = (state.Flags & ~Own) | (playing ? uint32(ZMIDIState::Playing) : 0u) |
                (jumped ? uint32(ZMIDIState::PositionJumped) : 0u) |
                (changed ? uint32(ZMIDIState::TransportChanged) : 0u);
  mPreviousSongPosition = state.SongPosition;
}

void ZAudioPlugin::Full_Process_Bypass(float** inputs, float** outputs, int samples, bool useLatencyDelays) {
  (void)useLatencyDelays;
  if (!outputs || samples <= 0) return;
  const ZBlockLayout& l = mBlockLayout;
  const int common = std::min(l.InputBuses, l.OutputBuses);
  for (int b = 0; b < l.OutputBuses; ++b)
    for (int c = 0; c < l.Channels; ++c) {
      float* out = outputs[b * l.Stride + c];
      if (!out) continue;
      const float* in = b < common && inputs ? inputs[b * l.Stride + c] : nullptr;
      if (!in)
        vDSP_vclr(out, 1, vDSP_Length(samples));
      else if (in != out)
        std::memmove(out, in, size_t(samples) * sizeof(float));
    }
}

bool ZAudioPlugin::IsFinished(float** inputs, float** outputs, int samples) {
  const ZBlockLayout& l = mBlockLayout;
  bool sound = false;
  auto scan = [&](float* channel) {
    sound = sound || ZArray_IsAboveThresholdAbs_FloatPtr(channel, samples, SilenceThreshold);
  };
  ForEachChannel(outputs, l.OutputBuses, l.Stride, l.Channels, scan);
  ForEachChannel(inputs, l.InputBuses, l.Stride, l.Channels, scan);
  if (sound) {
    WakeUp();
    return false;
  }
  if (mSilenceCountdown > 0) mSilenceCountdown -= samples;
  if (!mSilenceSecondStage) {
    if (mSilenceCountdown > 0) return false;
    mSilenceSecondStage = true;
    mSilenceCountdown = GetSilenceDetectionSamples();
  }
  if (mSilenceCountdown > 0) return false;
  if (IsFinishedReady())
    mSilenceCountdown = FinishedCountdown;
  else if (mSilenceCountdown != FinishedCountdown)
    return false;
  mSleeping = true;
  return true;
}

int ZAudioPlugin::PreProcessAudioInitial(int samples) {
  (void)samples;
  return mMaxSubBlockLength;
}

void ZAudioPlugin::GenerateMIDIEvent(int offset, char* bytes) {
  if (ZAudioPluginInterface* facade = GetPluginInterface()) facade->GenerateMIDIEvent(offset + mSubBlockOffset, bytes);
}

// --- Latency reports (main thread) --------------------------------------------------

bool ZAudioPlugin::ReportLatencyNow(bool withSubsystems, bool force) {
  if (withSubsystems && !UpdateLatencyCompensation()) return false;
  if (force || GetFull_Latency() != mLastReportedLatency) {
    ReportFullLatency();
    if (withSubsystems) {
      ZLockerT<1> processing(GetProcessingLock(), true, 1);
      ZLockerT<1> state(GetStateLock(), true, 1);
      InitLatencyDependentSubSystems();
    }
  }
  DisableNeedReportLatency();
  return true;
}
