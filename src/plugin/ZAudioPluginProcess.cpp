// The processing entry: the facade's ProcessAudio with its buffer repair,
// and the plug-in's Full_Process, which decides whether a block is
// processed, passed dry, silenced or skipped because the plug-in sleeps.
//
// The road below the locks (Full_Process_NoLock): bypass crossfade, the
// latency-aligned dry path and pass-through channels, oversampling, gain
// control and the channel modes around the event-split sub-blocks, and the
// sequence of one sub-block (modulators, change notification, the
// plug-in's processing, analysers). All in one source: the plain road of a
// quiet block runs as one function, without a call per layer.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "accelerate/vDSP.h"
#include "core/ZNoWaitScope.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZArrayStereo.h"
#include "gui/style/ZWindowsModule.h"
#include "ipp/ipps.h"
#include "plugin/arp/ZArp.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZMultiParameter.h"

namespace {
// A sample above this magnitude is sound (sleep on silence).
constexpr float SilenceThreshold = 1e-8f;
// Outputs never leave this range.
constexpr float OutputLimit = 100000.0f;
// Channel pointers of a block that wakes past its start live on the stack.
constexpr int MaxWakeSlots = 256;

// The road's clamps to -limit .. limit. A NaN has no side to be clamped
// to, and the limit would turn it into the loudest value allowed: it
// becomes silence instead. Infinities keep their side.
// Almost every block is within the limit already: a pass of loads finds
// that, and only a block that is not is written. A denormal is within: it
// passes as it came (only the host's own input can carry one here, the
// processing flushes its results).
void ZRoadLimit(float* channel, int samples, float limit) {
  if (ZArray_IsWithinLimit_FloatPtr(channel, samples, limit)) return;
  ZArray_LimitSilencingNaN_FloatPtr(channel, channel, samples, -limit, limit);
}
// Room around each channel of the road's input copy, so that the copy can
// sit half a page off its source, on a cache line: a destination a little
// above the source modulo 4 KiB stalls every load of the copy behind the
// stores before it, and the library's long copies slow down a lot on a
// destination off a line.
constexpr int CopySlack = 1024 + 16;
float* PlacedCopy(float* slot, const float* source) {
  const uintptr_t start = (reinterpret_cast<uintptr_t>(slot) + 63) & ~uintptr_t(63);
  const uintptr_t delta = (reinterpret_cast<uintptr_t>(source) + 2048 - start) % 4096;
  return reinterpret_cast<float*>(start + (delta & ~uintptr_t(63)));
}
// The in-place stereo block is copied back from this length on. A shorter
// one copies its input aside instead: copied back, it took 1.26 of its
// time at 32 samples on Zen 5 and 1.03 at 128 (0.94 at 256, 0.66 to 0.75
// from 1024 on), most likely as the copy back's stores then end the block
// and the next block's locked exchange waits until they have left.
constexpr int CopyBackFrom = 256;
// The input check's piece of a long block (1024 and 512 took the same
// time at 4096 samples on an AMD EPYC).
constexpr int CheckPiece = 1024;
// The facade's copy of a short in-place stereo block: both channels, each
// placed as the road places its own copies.
constexpr int InputCopyFloats = 2 * (CopyBackFrom + CopySlack);
// The silence countdown of a plug-in that counts as finished.
constexpr int32 FinishedCountdown = -100000000;
constexpr double DefaultTempo = 120.0;
// A song position that moves further than this between blocks jumped.
constexpr double PositionJump = 2.0;


// The bar start of a whole position: position less its remainder by the
// numerator, in integers where that is exact (the library's remainder costs
// more than the rest of a small block's bookkeeping).
double BarStartOf(double position, int numerator) {
  if (numerator != 0 && std::fabs(position) < 2147483647.0) {
    const int32 whole = int32(position);
    return double(whole - whole % numerator);
  }
  if (numerator != 0 && std::fabs(position) < 9.0e15) {
    const int64 whole = int64(position);
    return double(whole - whole % numerator);
  }
  return position - std::fmod(position, double(numerator));
}

// The host transport of a block, advanced to a point offset samples into
// it at rate: what a host that sent the block from there would give. What
// the host left out stays left out; a jump or a change belongs to the
// block's start.
ZMIDIState TransportAdvanced(const ZMIDIState& transport, int offset, double rate) {
  ZMIDIState t = transport;
  if (t.SamplePosition >= 0) t.SamplePosition += offset;
  if (t.SongPosition >= 0.0 && t.Tempo > 0.0 && rate >= 1.0) {
    t.SongPosition += offset * t.Tempo / (rate * 60.0);
    if (t.BarStart >= 0.0 && t.Numerator > 0) t.BarStart = BarStartOf(std::trunc(t.SongPosition), t.Numerator);
  }
  t.Flags &= ~uint32(ZMIDIState::PositionJumped | ZMIDIState::TransportChanged);
  return t;
}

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

// The busy block: inputs straight to the outputs of the common buses, the
// other buses silent.
template <class Layout>
void PassDry(float** inputs, float** outputs, int samples, const Layout& l) {
  const int common = inputs ? std::min(l.InputBuses, l.OutputBuses) : 0;
  for (int b = 0; b < l.OutputBuses; ++b)
    for (int c = 0; c < l.Channels; ++c) {
      float* out = outputs[b * l.Stride + c];
      if (!out) continue;
      const float* in = b < common ? inputs[b * l.Stride + c] : nullptr;
      if (!in)
        vDSP_vclr(out, 1, vDSP_Length(samples));
      else if (in != out)
        std::memmove(out, in, size_t(samples) * sizeof(float));
    }
}
}  // namespace

// --- Facade -------------------------------------------------------------------------------

namespace {
// The host's pointers of busCount buses into own, repaired (see
// FixAudioBuffers); Fixed is the stride when not 0.
template <int Fixed>
void RepairBuses(float** own, float* const* channels, int busCount, int stride, int supplied, float* scratch,
                 bool monoToStereo) {
  const int S = Fixed > 0 ? Fixed : stride;
  for (int b = 0; b < busCount; ++b) {
    float** bus = own + b * S;
    float* const* host = channels ? channels + b * S : nullptr;
    float* previous = host && supplied > 0 ? host[0] : nullptr;
    if (!previous) {
      for (int c = 0; c < S; ++c) bus[c] = scratch;
      continue;
    }
    bus[0] = previous;
    for (int c = 1; c < S; ++c) {
      float* given = c < supplied ? host[c] : nullptr;
      previous = given ? given : c < supplied ? previous : scratch;
      bus[c] = previous;
    }
    if (monoToStereo) bus[1] = bus[0];
  }
}
}  // namespace

void ZAudioPluginInterface::EnsureProcessingRoom(int samples, int slots) {
  for (ZStaticList<float, 0>& scratch : mScratch)
    if (scratch.GetCount() < samples) scratch.SetCountZeroIfChanged(samples);
  for (ZStaticList<float*, 0>& channels : mChannels)
    if (channels.GetCount() < slots) channels.SetCountZeroIfChanged(slots);
  for (ZStaticList<float*, 0>& channels : mPieces)
    if (channels.GetCount() < slots) channels.SetCountZeroIfChanged(slots);
  if (mInputCopy.GetCount() < InputCopyFloats) mInputCopy.SetCountZeroIfChanged(InputCopyFloats);
  mRoomSamples = std::min(mScratch[0].GetCount(), mScratch[1].GetCount());
  mRoomSlots = std::min({mChannels[0].GetCount(), mChannels[1].GetCount(), mPieces[0].GetCount(),
                         mPieces[1].GetCount()});
}

float** ZAudioPluginInterface::RepairAudioBuffers(float** channels, int hostChannels, int busCount, bool isInput,
                                                  int samples) {
  const int n = mPluginChannels.load(std::memory_order_relaxed);
  const int stride = StrideFor(n);
  busCount = std::max(busCount, 0);
  const int room = std::max(samples, 1);
  // The room is there for almost every block: two comparisons then.
  if (room > mRoomSamples || busCount * stride > mRoomSlots) [[unlikely]]
    EnsureProcessingRoom(room, busCount * stride);
  float** own = mChannels[isInput ? 0 : 1].GetData();
  float* scratch = mScratch[isInput ? 0 : 1].GetData();
  // Host pointers are read for the channels the host supplies, within the
  // bus's slots only.
  const int supplied = std::clamp(hostChannels, 0, stride);
  // A mono input feeds both channels of a stereo plug-in.
  const bool monoToStereo = isInput && supplied == 1 && n == 2;
  // Stereo with its stride known to the compiler: the loops unroll.
  if (stride == 2)
    RepairBuses<2>(own, channels, busCount, stride, supplied, scratch, monoToStereo);
  else
    RepairBuses<0>(own, channels, busCount, stride, supplied, scratch, monoToStereo);
  return own;
}

namespace {
// Whether this thread's floating-point mode lets denormals through, told by
// two products (both modes are almost always set already, and the setters
// run only when one is off). Reading the control word instead waits for
// every floating-point operation before it to finish, for the status bits:
// about 5 ns a block on AMD's Zen 5. 2^-149 * 2^24 is 0 only when denormal
// inputs read as zero; 2^-126 / 2 is 0 only when denormal results flush.
// Both products are exact in every rounding mode. With both modes on they
// trap on nothing: the flush only works with underflow masked.
inline bool DenormalModesOff() {
  float denormal = 0x1p-149f, smallest = 0x1p-126f;
  // Opaque, so that the mode decides and not the compiler.
  asm("" : "+x"(denormal), "+x"(smallest));
  const float input = denormal * 0x1p24f, result = smallest * 0.5f;
  return (std::bit_cast<uint32_t>(input) | std::bit_cast<uint32_t>(result)) != 0;
}
}  // namespace

void ZAudioPluginInterface::ProcessAudio(float** inputs, float** outputs, int samples) {
  if (DenormalModesOff()) [[unlikely]] {
    ippSetDenormAreZeros(1);
    ippSetFlushToZero(1, nullptr);
  }
  if (!outputs || !outputs[0] || !mPlugin || samples < 0) return;
  if (samples > mRoomSamples) {
    ProcessPieces(inputs, outputs, samples);
    return;
  }
  ZGuard("ZAudioPluginInterface::ProcessAudio", [&] {
    ZAudioPlugin& plugin = *mPlugin;
    const int inputBuses = plugin.GetInputBusCount();
    float** in = inputs;
    // Each shared count read once a block: the repair and the checks agree.
    const int stride = StrideFor(mPluginChannels.load(std::memory_order_relaxed));
    if (inputBuses > 0) {
      const int hostInputs = GetInputChannels();
      in = FixAudioBuffers(inputs, hostInputs, inputBuses, true, samples, stride);
      // A damaged input channel (a sample beyond the limit or not finite
      // anywhere in it) reads silence for the whole block: one bad sample
      // would otherwise ring through every filter and delay of the state.
      // Checked in one pass of loads (the largest magnitude's bits, which a
      // NaN exceeds), channel by channel only when the block is not within.
      const int checked = std::min(hostInputs, stride);
      float* silence = mScratch[0].GetData();
      auto silenceDamaged = [&](int buses, int S, int channels) {
        for (int b = 0; b < buses; ++b)
          for (int c = 0; c < channels; ++c) {
            float* channel = in[b * S + c];
            if (channel == silence || ZArray_IsWithinLimit_FloatPtr(channel, samples, InvalidInputLevel)) continue;
            for (int i = 0; i < buses * S; ++i)
              if (in[i] == channel) in[i] = silence;
          }
      };
      // One stereo bus with both channels, the usual block: both channels
      // in one call and one reduction. A long block goes in pieces from
      // its end back to its start, so that the samples the processing
      // reads first are the ones nearest in cache (the check is a pass of
      // loads the road did not make before, and at 4096 samples most of
      // its cost is the cache's).
      if (samples > 0) {
        const bool stereo = inputBuses == 1 && stride == 2 && checked == 2;
        // In place and shorter than the road's copy-back length, the road
        // would copy the input aside before it processes: the facade makes
        // that copy instead, checked on its way (one pass of loads for
        // both), and the road sees a block apart.
        if (stereo && samples < CopyBackFrom && plugin.GetOutputBusCount() == 1 && GetOutputChannels() >= 2 &&
            in[0] == outputs[0] && in[1] == outputs[1] && mInputCopy.GetCount() >= InputCopyFloats) {
          float* room = mInputCopy.GetData();
          float* left = PlacedCopy(room, in[0]);
          float* right = PlacedCopy(room + (samples + CopySlack), in[1]);
          if (ZArray_CopyAreWithinLimit_FloatPtr(left, right, in[0], in[1], samples, InvalidInputLevel)) [[likely]] {
            in[0] = left;
            in[1] = right;
          } else {
            silenceDamaged(1, 2, 2);
          }
        } else if (stereo) {
          bool within = true;
          int end = samples;
          for (; end > CheckPiece && within; end -= CheckPiece)
            within = ZArray_AreWithinLimit_FloatPtr(in[0] + (end - CheckPiece), in[1] + (end - CheckPiece), CheckPiece,
                                                    InvalidInputLevel);
          within = within && ZArray_AreWithinLimit_FloatPtr(in[0], in[1], end, InvalidInputLevel);
          if (!within) [[unlikely]]
            silenceDamaged(1, 2, 2);
        } else {
          silenceDamaged(inputBuses, stride, checked);
        }
      }
    }
    float** out = FixAudioBuffers(outputs, GetOutputChannels(), plugin.GetOutputBusCount(), false, samples, stride);

    // The host's song position moved back by the latency it compensates,
    // in a copy (without latency or position the record goes as it is).
    const int latency = GetRecordedLatency();
    if (latency > 0 && Transport.SongPosition >= 0.0) {
      ZMIDIState transport = Transport;
      const double rate = mSampleRate.load(std::memory_order_relaxed);
      if (rate >= 1.0 && transport.Tempo > 0.0)
        transport.SongPosition = transport.SongPosition + latency * transport.Tempo / (rate * -60.0);
      if (transport.Numerator <= 0) transport.Numerator = 4;
      transport.BarStart = BarStartOf(std::trunc(transport.SongPosition), transport.Numerator);
      plugin.Full_Process(in, out, samples, transport);
    } else {
      plugin.Full_Process(in, out, samples, Transport);
    }
  });
}

void ZAudioPluginInterface::ProcessPieces(float** inputs, float** outputs, int samples) {
  // Longer than set-up made room for: in pieces of the room's length, each
  // through pointer arrays of the facade's own moved to the piece's start.
  const int room = mRoomSamples;
  ZAudioPlugin& plugin = *mPlugin;
  const int stride = StrideFor(mPluginChannels.load(std::memory_order_relaxed));
  const int inBuses = inputs ? std::max(plugin.GetInputBusCount(), 0) : 0;
  const int outBuses = std::max(plugin.GetOutputBusCount(), 0);
  // Set-up made pointer room for the widest layout; one it did not see
  // grows it here, as a short block's repair would.
  const int slots = std::max(inBuses, outBuses) * stride;
  if (slots > mRoomSlots) EnsureProcessingRoom(room, slots);
  float** in = inputs ? mPieces[0].GetData() : nullptr;
  float** out = mPieces[1].GetData();
  auto moved = [stride](float** to, float** from, int buses, int hostChannels, int offset) {
    const int supplied = std::clamp(hostChannels, 0, stride);
    for (int b = 0; b < buses; ++b)
      for (int c = 0; c < stride; ++c) {
        float* channel = c < supplied ? from[b * stride + c] : nullptr;
        to[b * stride + c] = channel ? channel + offset : nullptr;
      }
  };
  // Each piece reads its transport where the adapter left the block's;
  // the block's goes back there after the last piece.
  const ZMIDIState transport = Transport;
  const double rate = mSampleRate.load(std::memory_order_relaxed);
  for (int offset = 0; offset < samples; offset += room) {
    if (in) moved(in, inputs, inBuses, GetInputChannels(), offset);
    moved(out, outputs, outBuses, GetOutputChannels(), offset);
    if (offset) Transport = TransportAdvanced(transport, offset, rate);
    ProcessAudio(in, out, std::min(room, samples - offset));
  }
  Transport = transport;
}

// --- Plug-in: the block entry ---------------------------------------------------------

bool ZAudioPlugin::SleepsOnSilence() const { return SleepsOnSilenceBody(); }

bool ZAudioPlugin::SleepsOnSilenceBody() const {
  return ZWindows::PluginSleepOnSilence.load(std::memory_order_relaxed) && Settings.SleepOnSilence != 0 &&
         HasOption(OptionSleepOnSilenceAvailable) && (HasOption(OptionSleepOnSilenceInsidePlugin) || !mParentPlugin);
}

void ZAudioPlugin::WakeUp() { WakeUpBody(); }

void ZAudioPlugin::WakeUpBody() {
  // Called for every block with sound: neither store is a locked
  // instruction there (the flag publishes nothing; nothing clears the mark).
  mSleeping.store(false, std::memory_order_relaxed);
  if (!HasFlag(FlagSleepChange)) SetFlag(FlagSleepChange, true);
  // Counted again only when the rate changed: the rounding is a library
  // call, every block.
  if (mSampleRate != mTwoSecondsRate) [[unlikely]] {
    mTwoSecondsRate = mSampleRate;
    mTwoSeconds = TwoSeconds(mSampleRate);
  }
  mSilenceCountdown = mTwoSeconds;
  mSilenceSecondStage = false;
}

void ZAudioPlugin::Full_Process(float** inputs, float** outputs, int samples, const ZMIDIState& transport) {
  if (samples < 0) return;
  ZNoWaitScope noWait;  // the audio thread waits for no lock
  // A value load first: host values kept meanwhile came after it.
  if (mPendingValueLoad.load(std::memory_order_relaxed)) [[unlikely]]
    TakeValueLoad();
  // Host values that met a busy lock, before the block's locks are taken
  // (their requests try the same locks).
  ApplyKeptHostAutomation();
  bool done = false;
  {
    const uint32 self = ZCurrentThreadID();
    NoteBlockThread(self);
    // The state lock's try rides on the processing lock's locked exchange.
    ZPluginLockClaim stateClaim(GetStateLockObject(), GetProcessingLockObject(), self);
    ZPluginLockTry processing(GetProcessingLockObject(), self, stateClaim, ZPluginLockTry::Fence{});
    if (processing.IsHeld()) [[likely]] {
      // Kept for the busy blocks that follow; stored after the try of the
      // state lock, whose locked exchange would otherwise wait for the
      // store. Read there too: nothing then holds it for the rest of the
      // block but the copy.
      const auto layout = [this] {
        return ZBlockLayout{mInputBusCount, mOutputBusCount, GetBusStride(), mProcessingChannels};
      };
      const bool sleep = SleepsOnSilenceBody();
      bool sound = !sleep || !mSleeping || !mMIDIEvents.IsEmpty();
      // A sleeping plug-in wakes at the first sample that sounds, not at the
      // start of its block: otherwise what it makes (an oscillator's phase,
      // say) would depend on where the host's blocks begin.
      int wake = 0;
      if (!sound) {
        const ZBlockLayout l = layout();
        wake = samples;
        ForEachChannel(inputs, l.InputBuses, l.Stride, l.Channels, [&](float* channel) {
          if (wake == 0 || !ZArray_IsAboveThresholdAbs_FloatPtr(channel, wake, SilenceThreshold)) return;
          int first = 0;
          while (!(std::fabs(channel[first]) >= SilenceThreshold)) ++first;
          wake = first;
        });
        sound = wake < samples;
      }
      // Asleep for count samples from the block's start: silence out, but
      // modulators, macro controls and the arpeggiator keep in step with
      // the host.
      auto asleep = [&](int count) {
        mBlockLayout = layout();
        const ZBlockLayout& l = mBlockLayout;
        ForEachChannel(outputs, l.OutputBuses, l.Stride, l.Channels,
                       [&](float* channel) { vDSP_vclr(channel, 1, vDSP_Length(count)); });
        Full_Process_MIDIState(transport);
        const int n = mOversamplingFactor * count;
        PreProcessAudioInitial(n);
        if (mAnyMultiParameterMeter)
          for (ZMultiParameter* multi : mMultiParameters) multi->ProcessMetersBeforeAudioProcessing(n);
        if (mAnyMultiParameterProcessing)
          for (ZMultiParameter* multi : mMultiParameters) multi->ProcessBeforeAudioProcessing(n);
        if (mArp) mArp->Process(n);
      };
      if (!sound) [[unlikely]] {
        stateClaim.Withdraw();
        asleep(samples);
        // Host points pass with the slept samples (busy: they wait a block).
        {
          ZTryLocker state(GetStateLock(), 1);
          if (state.IsHeld()) InterpolationSkip(mOversamplingFactor * samples);
        }
        done = true;
      } else {
        float* wokenIn[MaxWakeSlots];
        float* wokenOut[MaxWakeSlots];
        ZMIDIState wokenTransport;
        const ZMIDIState* blockTransport = &transport;
        // The road's view of the block: past the samples slept through when
        // it wakes within it. The block's own pointers and length stay, for
        // a dry pass and the latency countdown below.
        float** roadIn = inputs;
        float** roadOut = outputs;
        int roadSamples = samples;
        int slept = 0;
        if (wake > 0) [[unlikely]] {
          const ZBlockLayout l = layout();
          const int inSlots = inputs ? l.InputBuses * l.Stride : 0, outSlots = l.OutputBuses * l.Stride;
          if (inSlots <= MaxWakeSlots && outSlots <= MaxWakeSlots && outputs) {
            asleep(wake);
            for (int i = 0; i < inSlots; ++i) wokenIn[i] = inputs[i] ? inputs[i] + wake : nullptr;
            for (int i = 0; i < outSlots; ++i) wokenOut[i] = outputs[i] ? outputs[i] + wake : nullptr;
            roadIn = inputs ? wokenIn : nullptr;
            roadOut = wokenOut;
            roadSamples = samples - wake;
            slept = wake;
            wokenTransport = TransportAdvanced(transport, wake, mSampleRate);
            blockTransport = &wokenTransport;
          }
        }
        if (mSleeping) [[unlikely]]
          WakeUp();
        ZPluginLockTry state(GetStateLockObject(), self, stateClaim);
        mBlockLayout = layout();
        const ZBlockLayout& l = mBlockLayout;
        // A block longer than set-up prepared for goes in pieces: the
        // audio thread never grows the road.
        bool processed = false;
        uint32 peak = RoadUnchecked;
        if (state.IsHeld()) [[likely]] {
          // Back from an aligned dry pass: the sound fades in as from a
          // bypass.
          if (mBusyPassedAligned) [[unlikely]] {
            mBusyPassedAligned = false;
            if (!mBypassInForce) RestartBypassFade(false);
          }
          // Host points lie from the block's start: the slept samples pass
          // first, so that each lands on its own sample.
          if (slept > 0) [[unlikely]] {
            InterpolationSkip(mOversamplingFactor * slept);
            mRoadStartInBlock = mOversamplingFactor * slept;
          }
          if (RoadFits(roadSamples)) [[likely]] {
            peak = Full_Process_NoLock(roadIn, roadOut, roadSamples, *blockTransport);
            processed = true;
          } else {
            processed = Full_Process_Pieces(roadIn, roadOut, roadSamples, *blockTransport);
          }
          if (slept > 0) [[unlikely]]
            mRoadStartInBlock = 0;
        }
        if (processed) {
          // Last channel first: the one written last is the likeliest to
          // be in the nearest cache still. A stereo block is checked in one
          // pass (a call and a reduction less), and clamped channel by
          // channel only when it is not within. (Channel by channel, a
          // block of 2048 samples took 1.09 of its time on Zen 5, 4096
          // samples 1.03.) The same pass's peak tells whether the outputs
          // sound: the silence detection then has nothing left to read.
          const int buses = l.OutputBuses, stride = l.Stride, channels = l.Channels;
          if (peak == RoadUnchecked && buses == 1 && channels == 2 && roadOut[0] && roadOut[1])
            peak = ZArray_PairPeakBits_FloatPtr(roadOut[1], roadOut[0], roadSamples);
          const bool stereoWithin = peak <= std::bit_cast<uint32>(OutputLimit);
          if (!stereoWithin) [[unlikely]]
            for (int b = buses - 1; b >= 0; --b)
              for (int c = channels - 1; c >= 0; --c)
                if (float* channel = roadOut[b * stride + c]) ZRoadLimit(channel, roadSamples, OutputLimit);
          if (sleep) {
            if (stereoWithin && peak >= std::bit_cast<uint32>(SilenceThreshold)) [[likely]]
              WakeUpBody();
            else
              IsFinished(roadIn, roadOut, roadSamples);
          }
          done = true;
        }
      }
    }
  }
  if (!done) [[unlikely]]
    if (!Full_Process_Busy(inputs, outputs, samples)) return;

  // A delayed latency report falls due once its countdown runs out; the
  // facade's timer runs it (it waits for locks and rebuilds delays).
  int32 countdown = mLatencyCountdown.load(std::memory_order_relaxed);
  if (countdown >= 0) [[unlikely]] {
    const int32 next = countdown - samples;
    if (mLatencyCountdown.compare_exchange_strong(countdown, next < 0 ? -1 : next, std::memory_order_relaxed) &&
        next < 0)
      mLatencyReportDue.store(true, std::memory_order_release);
  }
}

// --- The sub-block sequence --------------------------------------------------------------

namespace {
// Each group's phase moves on to the one computed for it last; a rate
// change that not every member took over is forgotten.
// Once advanced, the groups stay as they are until a member synchronises
// again: the walk is left out until then.
void AdvancePhaseGroups(ZPluginShared& shared) {
  if (!shared.PhaseGroupsSynchronized) [[likely]]
    return;
  shared.PhaseGroupsSynchronized = false;
  for (ZPluginPhaseGroup& group : shared.PhaseGroups) {
    if (group.CallCounter < group.Marker) group.Update = false;
    group.StartPhase = group.NextPhase;
    group.CallCounter = 0;
  }
}
}  // namespace

void ZAudioPlugin::ProcessAudio(float** inputs, float** outputs, int samples) {
  ProcessSubBlock(inputs, outputs, samples);
}

void ZAudioPlugin::ProcessSubBlock(float** inputs, float** outputs, int samples) {
  bool processed = false;
  const bool ok = ZGuardInline("ZAudioPlugin::ProcessAudio", [&]() __attribute__((always_inline)) {
    ProcessAudio_Prepare(inputs, samples);
    if (IsChangePending()) {
      ClearChangePending();
      AnyChangeNotify();
    }
    ProcessBasicPlugin(inputs, outputs, samples);
    processed = true;
    ProcessAudio_Finish(outputs, samples);
  });
  // Outputs the plug-in never wrote still hold what the host left there.
  if (!ok && !processed && outputs) [[unlikely]] {
    const int S = GetBusStride();
    for (int b = 0; b < mOutputBusCount; ++b)
      for (int c = 0; c < mProcessingChannels; ++c)
        if (float* out = outputs[b * S + c]) vDSP_vclr(out, 1, vDSP_Length(std::max(samples, 0)));
  }
}

void ZAudioPlugin::ProcessAudio_Prepare(float** inputs, int samples) {
  // A hosted plug-in's groups belong to its host, which advances them.
  if (&GetShared() == &GetOwnShared()) [[likely]]
    AdvancePhaseGroups(GetShared());
  ZGuardInline("ZAudioPlugin::ProcessAudio_Prepare", [&]() __attribute__((always_inline)) {
    if (mLFOsToRun) {
      for (ZLFO* lfo : mLFOs)
        if (lfo->IsEnabled()) lfo->Process(inputs, samples, GetChannelCount());
    }
    // A target save or restore that found the target lock busy.
    for (ZLFO* lfo : mLFOs) lfo->RunPendingEnableChange();
    if (mMetersToProcess)
      for (ZMultiParameter* multi : mMultiParameters) multi->ProcessMetersBeforeAudioProcessing(samples);
    if (mMultiParametersToProcess)
      for (ZMultiParameter* multi : mMultiParameters) multi->ProcessBeforeAudioProcessing(samples);
    if (mArp) mArp->Process(samples);
  });
}

void ZAudioPlugin::ProcessAudio_Finish(float** outputs, int samples) {
  (void)outputs;
  (void)samples;
  if (HasOption(OptionSecondPhaseAdvance)) AdvancePhaseGroups(GetShared());
  // Most plug-ins have no analysers: the call, which saves registers before
  // it can tell, only for those that have.
  if (mCustomData) ZGuard("ZAudioPlugin::ProcessAudio_Finish", [&] { ProcessCustomAnalyzers(); });
}

// --- The event-split road ------------------------------------------------------------------

namespace {
// Pointer arrays of the sub-block road live on the stack; layouts beyond
// this many slots are not processed.
constexpr int MaxSlots = 256;
}  // namespace

template <bool Plain>
void ZAudioPlugin::Full_Process_BlocksBody(float** inputs, float** outputs, int samples, int S, int inBuses,
                                           int outBuses, int P) {
  ZMIDIState::GlobalTempo.store(mMIDIState.Tempo, std::memory_order_relaxed);
  const int n = std::max(samples, 0);
  // The stamp only says whether blocks run, within a second: once per
  // tenth of a second of audio keeps it current, and the first block after
  // a set-up stamps at once. (Once a hundredth, the clock read took 3 % of
  // a block of 64 samples.)
  mStampCountdown -= n;
  if (mStampCountdown <= 0 || (mProcessingFlags & ProcessingFirstBlock)) [[unlikely]] {
    SetLastProcessedBlockTime(GetTimeMillisecondsCoarse());
    const double rate = GetProcessingSampleRate();
    mStampCountdown = rate >= 10.0 && rate < 2.0e10 ? int32(rate / 10.0) : 1;
    // Cleared here only: every first block comes this way.
    mProcessingFlags &= uint8(~ProcessingFirstBlock);
  }
  const int maxBuses = std::max(inBuses, outBuses);
  // The plain road runs "Left + Right" only.
  const int mode = Plain ? int(ZChannelMode::LeftRight) : mEffectiveChannelMode;
  // The plain road's one caller has checked the same layout already.
  if (!Plain && S * maxBuses > MaxSlots) return;

  // Working copies of the pointer arrays: the modes swap and pack them.
  float* in[MaxSlots];
  float* out[MaxSlots];
  const int inSlots = S * inBuses, outSlots = outputs ? S * outBuses : 0;
  if (S == 2 && inBuses == 1 && outBuses == 1 && outputs) [[likely]] {
    // One stereo bus in and out, the usual block: both pairs as they are.
    // The input pair is read one pointer at a time: in place, the road's
    // input copy has just stored it so, and one load of both would wait
    // for those two stores to leave the store buffer. The empty asm keeps
    // the compiler from joining the two loads.
    float* left = inputs[0];
    float* right = inputs[1];
    asm("" : "+r"(left), "+r"(right));
    in[0] = left;
    in[1] = right;
    out[0] = outputs[0];
    out[1] = outputs[1];
  } else if (S * maxBuses == 2) {
    // One stereo bus, spelled out: the general loop becomes a string copy,
    // whose start-up costs more than the whole copy.
    in[0] = inSlots > 0 ? inputs[0] : nullptr;
    in[1] = inSlots > 1 ? inputs[1] : nullptr;
    out[0] = outSlots > 0 ? outputs[0] : nullptr;
    out[1] = outSlots > 1 ? outputs[1] : nullptr;
  } else {
    for (int i = 0; i < S * maxBuses; ++i) {
      in[i] = i < inSlots ? inputs[i] : nullptr;
      out[i] = i < outSlots ? outputs[i] : nullptr;
    }
  }
  const bool twoChannelMode = !Plain && P == 2 && mode >= ZChannelMode::Left && mode <= ZChannelMode::StereoZeroMono;
  const bool swapped = twoChannelMode && (mode == ZChannelMode::Right || mode == ZChannelMode::Stereo ||
                                          mode == ZChannelMode::RightZeroLeft || mode == ZChannelMode::StereoZeroMono);
  if (twoChannelMode && inBuses > 0 && mode >= ZChannelMode::Mono && in[0] && in[1]) {
    // The road's room holds every block it lets through; only a caller
    // from outside the road may find it short.
    if (mModeInput.GetCount() < int64(n) * 2) {
      const int factor = std::max(mOversamplingFactor, 1);
      EnsureRoadScratch((n + factor - 1) / factor);
    }
    float* copy = mModeInput.GetData();
    std::memcpy(copy, in[0], size_t(n) * sizeof(float));
    std::memcpy(copy + n, in[1], size_t(n) * sizeof(float));
    in[0] = copy;
    in[1] = copy + n;
  }

  PreProcessAudio(in, out, n);

  if (twoChannelMode) {
    for (int b = 0; b < inBuses; ++b) {
      float** bus = in + b * S;
      if (!bus[0] || !bus[1]) continue;
      switch (mode) {
        case ZChannelMode::Right:
          std::swap(bus[0], bus[1]);
          break;
        case ZChannelMode::Mono:
        case ZChannelMode::Stereo:
        case ZChannelMode::MonoStereo:
        case ZChannelMode::MonoZeroStereo:
        case ZChannelMode::StereoZeroMono:
          ZArray_LRtoMS_FloatPtr(bus[0], bus[1], bus[0], bus[1], n);
          if (mode == ZChannelMode::Stereo || mode == ZChannelMode::StereoZeroMono) std::swap(bus[0], bus[1]);
          break;
        case ZChannelMode::LeftRightNeg:
          ZArray_NegI_FloatPtr(bus[1], n);
          break;
        case ZChannelMode::LeftZeroRight:
          vDSP_vclr(bus[1], 1, vDSP_Length(n));
          break;
        case ZChannelMode::RightZeroLeft:
          std::swap(bus[0], bus[1]);
          vDSP_vclr(bus[1], 1, vDSP_Length(n));
          break;
        default:
          break;
      }
    }
    if (swapped)
      for (int b = 0; b < outBuses; ++b) std::swap(out[b * S], out[b * S + 1]);
  }

  // Surround selection: the enabled channels packed at the front of each
  // bus; the disabled ones pass through aligned, or stay silent on an
  // output bus without an input bus.
  float** processIn = inBuses > 0 ? in : nullptr;
  float** processOut = out;
  float* packedIn[MaxSlots];
  float* packedOut[MaxSlots];
  const int enabled = mSurroundEnabledCount;
  if (!Plain && ZChannelMode::IsMultichannel(mode) && enabled < S) {
    auto isEnabled = [&](int c) { return c < mSurroundChannels.GetCount() && mSurroundChannels[c] != 0; };
    for (int i = 0; i < S * maxBuses; ++i) packedIn[i] = packedOut[i] = nullptr;
    for (int b = 0; b < maxBuses; ++b) {
      int k = 0, m = 0;
      for (int c = 0; c < S; ++c) {
        if (!isEnabled(c)) continue;
        if (b < inBuses) packedIn[b * S + k++] = in[b * S + c];
        if (b < outBuses) packedOut[b * S + m++] = out[b * S + c];
      }
    }
    for (int b = 0; b < outBuses; ++b)
      for (int c = 0; c < P; ++c) {
        if (isEnabled(c)) continue;
        float* o = out[b * S + c];
        if (!o) continue;
        const float* i = b < inBuses ? in[b * S + c] : nullptr;
        if (!i)
          vDSP_vclr(o, 1, vDSP_Length(n));
        else if (mChannelModeDelays.GetCount() > b * P + c)
          mChannelModeDelays[b * P + c]->ProcessSamples(i, o, n);
        else if (i != o)
          std::memmove(o, i, size_t(n) * sizeof(float));
      }
    processIn = inBuses > 0 ? packedIn : nullptr;
    processOut = packedOut;
  }

  ProcessSubBlocks(processIn, processOut, n);

  if (twoChannelMode) {
    for (int b = 0; b < outBuses; ++b) {
      float** o = out + b * S;
      float** i = b < inBuses ? in + b * S : nullptr;
      if (!o[0] || !o[1]) continue;
      auto passThrough = [&] {
        if (i && i[1]) {
          if (!mChannelModeDelays.IsEmpty())
            mChannelModeDelays[0]->ProcessSamples(i[1], o[1], n);
          else if (i[1] != o[1])
            std::memmove(o[1], i[1], size_t(n) * sizeof(float));
        } else {
          vDSP_vclr(o[1], 1, vDSP_Length(n));
        }
        ProcessBypassed(o[1], n, 1);
      };
      auto swapBack = [&] {
        if (i) std::swap(i[0], i[1]);
        std::swap(o[0], o[1]);
      };
      switch (mode) {
        case ZChannelMode::Left:
        case ZChannelMode::LeftZeroRight:
          passThrough();
          break;
        case ZChannelMode::Right:
        case ZChannelMode::RightZeroLeft:
          passThrough();
          swapBack();
          break;
        case ZChannelMode::Mono:
          passThrough();
          ZArray_MStoLR_FloatPtr(o[0], o[1], o[0], o[1], n);
          break;
        case ZChannelMode::Stereo:
          passThrough();
          swapBack();
          ZArray_MStoLR_FloatPtr(o[0], o[1], o[0], o[1], n);
          break;
        case ZChannelMode::MonoStereo:
          ZArray_MStoLR_FloatPtr(o[0], o[1], o[0], o[1], n);
          break;
        case ZChannelMode::MonoZeroStereo:
        case ZChannelMode::StereoZeroMono:
          vDSP_vclr(o[1], 1, vDSP_Length(n));
          ProcessBypassed(o[1], n, 1);
          if (mode == ZChannelMode::StereoZeroMono) swapBack();
          ZArray_MStoLR_FloatPtr(o[0], o[1], o[0], o[1], n);
          break;
        default:
          break;
      }
    }
  }

  if (!Plain && ZChannelMode::IsMultichannel(mode)) {
    const ZStaticList<double, 8>& gains = mSurroundSettings.Volumes;
    for (int c = 0; c < P && c < gains.GetCount(); ++c) {
      const float g = float(gains[c]);
      if (g == 1.0f) continue;
      for (int b = 0; b < outBuses; ++b)
        if (float* o = outputs ? outputs[b * S + c] : nullptr) vDSP_vsmul(o, 1, &g, o, 1, vDSP_Length(n));
    }
  }

  if (Settings.AuditionDifference && inputs && outputs) [[unlikely]] {
    const int common = std::min(outBuses, inBuses);
    float* scratch = mDifferenceScratch.GetData();
    const bool delayed = !mAuditionDelays.IsEmpty() && mDifferenceScratch.GetCount() >= n;
    for (int b = 0; b < common; ++b)
      for (int c = 0; c < P; ++c) {
        float* o = outputs[b * S + c];
        const float* i = inputs[b * S + c];
        if (!o || !i) continue;
        if (delayed && mAuditionDelays.GetCount() > b * P + c) {
          mAuditionDelays[b * P + c]->ProcessSamples(i, scratch, n);
          i = scratch;
        }
        for (int k = 0; k < n; ++k) o[k] -= i[k];
      }
  }
}

template <bool Plain>
void ZAudioPlugin::Full_Process_BlocksT(float** inputs, float** outputs, int samples) {
  Full_Process_BlocksBody<Plain>(inputs, outputs, samples, GetBusStride(), inputs ? mInputBusCount : 0,
                                 mOutputBusCount, mProcessingChannels);
}

template void ZAudioPlugin::Full_Process_BlocksT<false>(float**, float**, int);

void ZAudioPlugin::ProcessSubBlocks(float** inputs, float** outputs, int samples) {
  const int n = samples;
  const int lengthLimit = std::max(mLengthLimit, 1);
  // A quiet block within the length limit is one sub-block, with nothing to
  // dispatch, ramp or recycle.
  if (n <= lengthLimit && IsQuietBlock()) [[likely]] {
    mSubBlockOffset = 0;
    mMIDIDispatched = -1;
    ProcessSubBlock(inputs, outputs, n);
    mSubBlockOffset = 0;
    return;
  }
  ProcessSplitSubBlocks(inputs, outputs, n, lengthLimit);
}

[[gnu::noinline]] void ZAudioPlugin::ProcessSplitSubBlocks(float** inputs, float** outputs, int samples,
                                                           int lengthLimit) {
  const int n = samples;
  const int S = GetBusStride();
  const int inSlots = inputs ? std::max(mInputBusCount, 0) * S : 0;
  const int outSlots = std::max(mOutputBusCount, 0) * S;
  int first = std::max(InterpolationPrepare(n, lengthLimit, std::max(mModulationLimit, 1)), 1);
  TakeMIDIQueueEmptyRequest();
  SortMIDIEvents();
  mSubBlockOffset = 0;

  // Dispatched events leave the queue at the end, also when a handler throws.
  // A handler may queue more meanwhile (ScheduleMIDIEvent then drops the
  // dispatched front itself).
  struct Dispatched {
    ZStaticList<MIDIEvent, 0>& Queue;
    int32& Count;
    ~Dispatched() {
      Queue.DeleteRange(0, std::min<int>(Count, Queue.GetCount()) - 1, 0, 0);
      Count = -1;
    }
  } dispatched{mMIDIEvents, mMIDIDispatched};
  mMIDIDispatched = 0;
  auto dispatchDue = [&] {
    bool any = false;
    while (dispatched.Count < mMIDIEvents.GetCount() && mMIDIEvents[dispatched.Count].Position <= 0) {
      const MIDIEvent e = mMIDIEvents[dispatched.Count++];
      char bytes[4] = {char(e.Status), char(e.Data1), char(e.Data2), char(e.Extra)};
      ZGuard("ZAudioPlugin::ProcessMIDIEvent", [&] { ProcessMIDIEvent(0, bytes); });
      any = true;
    }
    return any;
  };
  auto shiftEvents = [&](int length) {
    for (int i = dispatched.Count; i < mMIDIEvents.GetCount(); ++i) mMIDIEvents[i].Position -= length;
  };
  // What is due at the start goes first, so that the first cut also sees
  // what its handlers queued (a trigger's release) or scheduled.
  if (dispatchDue()) first = int(std::max<int64>(std::min<int64>(first, GetNextAutomationPosition()), 1));
  if (dispatched.Count < mMIDIEvents.GetCount()) first = std::min(first, mMIDIEvents[dispatched.Count].Position);

  if (first >= n) {
    dispatchDue();
    shiftEvents(n);
    ProcessAudio(inputs, outputs, n);
    InterpolationProcess(n, n);
  } else {
    float* in[MaxSlots];
    float* out[MaxSlots];
    for (int i = 0; i < inSlots; ++i) in[i] = inputs[i];
    for (int i = 0; outputs && i < outSlots; ++i) out[i] = outputs[i];
    // Positions the host does not give advance by one block per block: the
    // block's start comes back after the sub-blocks.
    const int64 samplePosition = mMIDIState.SamplePosition;
    const double songPosition = mMIDIState.SongPosition;
    const double rate = GetProcessingSampleRate();
    int remaining = n;
    int limit = first;
    for (;;) {
      int length = std::max(std::min(limit, remaining), 1);
      const bool any = dispatchDue();
      if (dispatched.Count < mMIDIEvents.GetCount()) length = std::min(length, mMIDIEvents[dispatched.Count].Position);
      // A dispatched controller may have scheduled automation.
      if (any) length = int(std::min<int64>(length, GetNextAutomationPosition()));
      length = std::max(length, 1);
      shiftEvents(length);
      // The sub-block plays the values at its start; a point at its end
      // takes effect with the next one, on its own sample.
      ProcessAudio(inputs ? in : nullptr, outputs ? out : nullptr, length);
      limit = InterpolationProcess(length, lengthLimit);
      remaining -= length;
      if (remaining <= 0) break;
      // The host's position may lie anywhere; it stops at the largest one.
      mMIDIState.SamplePosition = mMIDIState.SamplePosition > std::numeric_limits<int64>::max() - length
                                      ? std::numeric_limits<int64>::max()
                                      : mMIDIState.SamplePosition + length;
      mSubBlockOffset += length;
      if (rate > 0.0) mMIDIState.SongPosition += length * mMIDIState.Tempo / 60.0 / rate;
      for (int i = 0; i < inSlots; ++i)
        if (in[i]) in[i] += length;
      for (int i = 0; i < outSlots; ++i)
        if (out[i]) out[i] += length;
    }
    mMIDIState.SamplePosition = samplePosition;
    mMIDIState.SongPosition = songPosition;
  }
  InterpolationFinish();
  // MIDI generated between blocks (MIDI thru) lies at its own offset.
  mSubBlockOffset = 0;
}

// --- The road below the locks ------------------------------------------------------------

bool ZAudioPlugin::Full_Process_Pieces(float** inputs, float** outputs, int samples, const ZMIDIState& transport) {
  if (!outputs) {
    Full_Process_NoLock(inputs, outputs, samples, transport);
    return true;
  }
  const int room = mRoadRoom.Samples;
  const int S = GetBusStride();
  const int inSlots = inputs ? S * mInputBusCount : 0, outSlots = S * mOutputBusCount;
  if (!RoadFits(room) || room < 1 || inSlots > MaxSlots || outSlots > MaxSlots) return false;
  float* in[MaxSlots];
  float* out[MaxSlots];
  for (int offset = 0; offset < samples; offset += room) {
    const int n = std::min(room, samples - offset);
    for (int i = 0; i < inSlots; ++i) in[i] = inputs[i] ? inputs[i] + offset : nullptr;
    for (int i = 0; i < outSlots; ++i) out[i] = outputs[i] ? outputs[i] + offset : nullptr;
    Full_Process_NoLock(inputs ? in : nullptr, out, n,
                        offset ? TransportAdvanced(transport, offset, mSampleRate) : transport);
  }
  return true;
}

void ZAudioPlugin::SetHostMaxBlockSize(int samples) {
  ZLockerT<1> processing(GetProcessingLock(), true, 1);
  ZLockerT<1> state(GetStateLock(), true, 1);
  mHostMaxBlockSize = std::max(samples, 0);
  if (mHostMaxBlockSize > 0) EnsureRoadScratch(mHostMaxBlockSize);
}

void ZAudioPlugin::EnsureRoadScratch(int samples) {
  const int n = std::max(samples, 1);
  const int factor = std::max(mOversamplingFactor, 1);
  const int channels = std::max(mProcessingChannels, 1);
  const int buses = std::max(std::max(mInputBusCount, mOutputBusCount), 1);
  // The lists only grow: a layout they were sized for holds every block up
  // to that length.
  RoadRoom& room = mRoadRoom;
  if (n > room.Samples || factor != room.Factor || channels != room.Channels || buses != room.Buses) {
    auto grow = [](ZStaticList<float, 0>& list, int64 count) {
      if (list.GetCount() < count) list.SetCountZeroIfChanged(int(count));
    };
    grow(mSafeInput, int64(n + CopySlack) * channels * buses);
    grow(mModeInput, int64(n) * factor * 2);
    grow(mDifferenceScratch, int64(n) * factor);
    mDryShare.Reserve(n, factor, channels);
    room = RoadRoom{n, factor, channels, buses};
  }
  if (mOversampler && factor >= 2)
    for (ZAudioOversampling::State* s : mOversamplingStates)
      if (mOversampler->GetCapacity(*s) < room.Samples) mOversampler->PrepareState(*s, room.Samples);
}

uint32 ZAudioPlugin::Full_Process_NoLock(float** inputs, float** outputs, int samples, const ZMIDIState& transport) {
  // The plain set-up takes the direct road unless a bypass or its fade is
  // in sight in this very block.
  const bool plain = mPlainRoad.load(std::memory_order_relaxed) && mOversamplingFactor < 2 && !mBypassInForce &&
                     !(mBypass && mBypass->IsOn()) && IsBypassFadeComplete();
  mLastBlockPlain.store(plain, std::memory_order_relaxed);
  if (plain) [[likely]]
    return Full_Process_Road<true>(inputs, outputs, samples, transport);
  return Full_Process_Road<false>(inputs, outputs, samples, transport);
}

void ZAudioPlugin::UpdatePlainRoad() {
  const int S = GetBusStride();
  const bool plain = mPlainRoadAllowed && !mAGCActive && !mLimiter.Active && mOversamplingFactor < 2 &&
                     std::min(mCurrentChannels, S) <= mProcessingChannels && mPassThroughDelays.IsEmpty() &&
                     mDryDelays.IsEmpty() && mEffectiveChannelMode == ZChannelMode::LeftRight;
  mPlainRoad.store(plain, std::memory_order_relaxed);
}

void ZAudioPlugin::AllowPlainRoad(bool allowed) {
  ZLockerT<1> processing(GetProcessingLock(), true, 1);
  ZLockerT<1> state(GetStateLock(), true, 1);
  mPlainRoadAllowed = allowed;
  UpdatePlainRoad();
}

template <bool Plain>
uint32 ZAudioPlugin::Full_Process_Road(float** inputs, float** outputs, int samples, const ZMIDIState& transport) {
  Full_Process_MIDIStateBody(transport);
  mPreviousBlockLength = samples;
  if (!outputs || samples < 0) return RoadUnchecked;
  const int n = samples;
  const int S = GetBusStride();
  const int inBuses = inputs ? mInputBusCount : 0;
  const int outBuses = mOutputBusCount;
  const int maxBuses = std::max(inBuses, outBuses);
  const int common = std::min(inBuses, outBuses);
  const int P = mProcessingChannels;
  const int full = std::min(mCurrentChannels, S);
  // Only layouts whose pointer arrays fit (MaxSlots) are processed past
  // the bypass; the facade never builds larger ones.

  // Bypass state: a change restarts the crossfade (the plain road runs
  // only with none in force, coming or fading).
  const bool smart = Settings.SmartBypass != 0;
  if constexpr (!Plain) {
    const bool bypass = mBypass && mBypass->IsOn();
    if (bypass != mBypassInForce) {
      mBypassInForce = bypass;
      RestartBypassFade(!smart);
    }
  }

  // Channels beyond the processed ones pass through, aligned by latency.
  if (!Plain && full > P) {
    const int extra = full - P;
    for (int b = 0; b < outBuses; ++b)
      for (int c = P; c < full; ++c) {
        float* out = outputs[b * S + c];
        if (!out) continue;
        const float* in = b < common ? inputs[b * S + c] : nullptr;
        if (!in) {
          vDSP_vclr(out, 1, vDSP_Length(n));
        } else if (!mPassThroughDelays.IsEmpty()) {
          mPassThroughDelays[b * extra + (c - P)]->ProcessSamples(in, out, n);
        } else if (in != out) {
          std::memmove(out, in, size_t(n) * sizeof(float));
        }
      }
  }

  if constexpr (!Plain) {
    const bool complete = IsBypassFadeComplete();
    if (mBypassInForce && (!smart || (mDryDelays.IsEmpty() && complete))) {
      Full_Process_Bypass(inputs, outputs, n, true);
      return RoadUnchecked;
    }
  }
  if (S * maxBuses > MaxSlots) return RoadUnchecked;

  // The plain road runs without oversampling only.
  PreProcessAudioInitial(Plain ? n : n * std::max(mOversamplingFactor, 1));

  if (!Plain && mAGCActive) {
    if (inBuses > 0)
      mAGC.ProcessIn(inputs, n, P);
    else
      mAGC.PinInputLevel(0.05, 1.0);  // no input: level the output to a mean square of 0.05
  }

  // The processing may write over in-place inputs, and the channel modes
  // transform them: the dry signal comes from a copy then.
  float* safe[MaxSlots];
  // In place, the plain road's usual stereo block of CopyBackFrom samples
  // or more is written into the road's room instead, and copied back into
  // the host's buffers in the output check's own pass: the host's input
  // stays as it came until then, and the block makes one pass over its
  // samples less than with the input copied aside.
  float* written[2];
  float** host = nullptr;
  const bool inPlace = inBuses > 0 && inputs[0] == outputs[0];
  if (Plain && inPlace && n >= CopyBackFrom && S == 2 && inBuses == 1 && outBuses == 1 && P == 2 && outputs[0] &&
      outputs[1]) {
    float* room = mSafeInput.GetData();
    written[0] = PlacedCopy(room, outputs[0]);
    written[1] = PlacedCopy(room + size_t(n + CopySlack), outputs[1]);
    host = outputs;
    outputs = written;
  } else if (inPlace || (!Plain && inBuses > 0 && mEffectiveChannelMode != ZChannelMode::LeftRight)) {
    float* copy = mSafeInput.GetData();
    // The copy of the input in slot, the index-th channel of the copy.
    auto copyChannel = [&](int slot, size_t index) __attribute__((always_inline)) {
      float* in = inputs[slot];
      float* own = PlacedCopy(copy + index * size_t(n + CopySlack), in);
      if (in) std::memcpy(own, in, size_t(n) * sizeof(float));
      else vDSP_vclr(own, 1, vDSP_Length(n));
      return own;
    };
    if (S == 2 && inBuses == 1 && maxBuses == 1 && P == 2) {
      // One stereo bus, the usual block, spelled out: the compiler keeps a
      // loop around the two copies otherwise.
      float* left = copyChannel(0, 0);
      float* right = copyChannel(1, 1);
      safe[0] = left;
      safe[1] = right;
    } else {
      for (int i = 0; i < S * maxBuses; ++i) safe[i] = i < S * inBuses ? inputs[i] : nullptr;
      for (int b = 0; b < inBuses; ++b)
        for (int c = 0; c < P; ++c) safe[b * S + c] = copyChannel(b * S + c, size_t(b * P + c));
    }
    inputs = safe;
  }

  const int factor = mOversamplingFactor;
  if (Plain || factor < 2 || !mOversampler || mOversamplingStates.GetCount() < maxBuses * P) {
    // The plain road takes the blocks inline: a call less every block. The
    // layout goes as read above: the plug-in's call between changes none
    // of it, and the checks made here hold for the blocks.
    if constexpr (Plain)
      Full_Process_BlocksBody<true>(inBuses > 0 ? inputs : nullptr, outputs, n, S, std::max(inBuses, 0), outBuses,
                                    P);
    else
      Full_Process_BlocksT<false>(inBuses > 0 ? inputs : nullptr, outputs, n);
  } else if constexpr (!Plain) {
    float* upIn[MaxSlots];
    float* upOut[MaxSlots];
    for (int i = 0; i < S * maxBuses; ++i) upIn[i] = upOut[i] = nullptr;
    for (int b = 0; b < maxBuses; ++b)
      for (int c = 0; c < P; ++c) {
        ZAudioOversampling::State& state = *mOversamplingStates[b * P + c];
        if (inBuses > 0)
          mOversampler->SetSource(state, b < inBuses ? inputs[b * S + c] : nullptr, n);
        else
          mOversampler->SetNullSource(state, n);
        upIn[b * S + c] = state.Source.GetData();
        upOut[b * S + c] = state.Destination.GetData();
      }
    // The dry share bypasses the filters: its source and the members on
    // its path write their gains, and the delayed host-rate input joins
    // after the down-sampling.
    const ZAudioPlugin* members[ZDryShare::MaxMembers];
    const ZAudioPlugin* source = inBuses > 0 ? GetDryShareSource() : nullptr;
    const int count = source ? GetDryShareMembers(members, ZDryShare::MaxMembers) : 0;
    mDryShare.Begin(source, members, count, factor, n, P);
    Full_Process_Blocks(inBuses > 0 ? upIn : nullptr, upOut, n * factor);
    // Up to whole host samples: the reported latency counts them rounded up.
    const int latency = GetLatency();
    const int align = latency > 0 ? (factor - latency % factor) % factor : 0;
    for (int b = 0; b < outBuses; ++b)
      for (int c = 0; c < P; ++c) {
        ZAudioOversampling::State& state = *mOversamplingStates[b * P + c];
        mOversampler->Align(state, n, align);
        mOversampler->GetDestination(state, outputs[b * S + c], n, false);
      }
    mDryShare.SetAlign(align);
    if (mDryShare.HasWeights()) MixDryShare(inputs, outputs, n);
    mDryShare.End();
    const double ceiling = GetCeiling();
    if (ceiling >= 0.0) {
      const float c = float(ceiling);
      for (int ch = 0; ch < P; ++ch)
        if (float* out = outputs[ch]) ZRoadLimit(out, n, c);
    }
  }

  if constexpr (Plain) {
    (void)smart;
    (void)full;
    return host ? ZArray_CopyPairPeakBits_FloatPtr(host[0], host[1], written[0], written[1], n) : RoadUnchecked;
  }
  if (mAGCActive) mAGC.ProcessOut(outputs, n, P);

  if (mLimiter.Active) {
    ZLimiterState& l = mLimiter;
    const double T = ZLimiterState::Threshold;
    for (int c = 0; c < P && c < l.Channels.GetCount(); ++c) {
      float* out = outputs[c];
      if (!out) continue;
      double P2 = l.Channels[c].A;
      double E = l.Channels[c].B;
      for (int i = 0; i < n; ++i) {
        const double x = out[i];
        P2 = std::max(P2 * l.Hold, l.PreviousWeight * P2 + l.PowerWeight * x * x);
        const double s = std::sqrt(P2);
        E = s + (E - s) * (s > E ? l.Attack : l.Release);
        out[i] = float(x * (E >= T ? T / E : 1.0));
      }
      l.Channels[c].A = P2;
      l.Channels[c].B = E;
    }
  }

  if (mBypassInForce || !IsBypassFadeComplete()) {
    Full_Process_Bypass(inBuses > 0 ? inputs : nullptr, outputs, n, true);
    return RoadUnchecked;
  }
  // Not bypassed: the dry lines keep the latest input, so that a bypass
  // starts aligned.
  if (!mDryDelays.IsEmpty())
    for (int b = 0; b < common; ++b)
      for (int c = 0; c < P; ++c) {
        const float* in = inputs[b * S + c];
        // Copies up to the ring's end and on from its start, where a step
        // a sample tested for the wrap.
        if (in) mDryDelays[b * P + c]->Write(in, n);
      }
  return RoadUnchecked;
}

void ZAudioPlugin::MixDryShare(float** inputs, float** outputs, int samples) {
  const int n = samples;
  const int S = GetBusStride();
  const int P = mProcessingChannels;
  const int common = std::min(mInputBusCount, mOutputBusCount);
  const bool lines = !mDryDelays.IsEmpty() && mDryDelays.GetCount() >= common * P;
  float* delayed = mDryShare.GetDelayedScratch();
  for (int b = 0; b < common; ++b)
    for (int c = 0; c < P && c < mDryShare.GetChannels(); ++c) {
      const float* in = inputs[b * S + c];
      float* out = outputs[b * S + c];
      if (!in || !out) continue;
      // The lines advance where they always do (after the block, or in the
      // bypass mix): only read here.
      const float* dry = in;
      if (lines) {
        mDryDelays[b * P + c]->Peek(in, delayed, n);
        dry = delayed;
      }
      // A weight of 0 adds nothing, not even the sign of a zero: the same
      // bits whether the block holds other weights or not.
      for (int i = 0; i < n; ++i)
        if (const float w = mDryShare.Weight(c, i); w != 0.0f) out[i] += w * dry[i];
    }
}

void ZAudioPlugin::Full_Process_MIDIState(const ZMIDIState& transport) { Full_Process_MIDIStateBody(transport); }

void ZAudioPlugin::Full_Process_MIDIStateBody(const ZMIDIState& transport) {
  // The record read once: the stores into the plug-in's copy below could
  // otherwise be into the record, and every field would be read again.
  const double tempo = transport.Tempo, song = transport.SongPosition, bar = transport.BarStart;
  const int64 sample = transport.SamplePosition;
  const int32 numerator = transport.Numerator, denominator = transport.Denominator;
  const double cycleStart = transport.CycleStart, cycleEnd = transport.CycleEnd;
  const uint32 flags = transport.Flags;
  ZPluginMIDIState& state = mMIDIState;
  const double rate = mSampleRate;
  const int32 length = mPreviousBlockLength;
  if (tempo >= 0.0)
    state.Tempo = tempo;
  else if (state.Tempo < 0.0)
    state.Tempo = DefaultTempo;
  if (sample >= 0)
    state.SamplePosition = sample;
  else {
    // Saturated: a host position near the end of the range must not wrap.
    const int64 from = std::max<int64>(state.SamplePosition, 0);
    const int64 step = std::max<int64>(length, 0);
    int64 next;
    state.SamplePosition = __builtin_add_overflow(from, step, &next) ? std::numeric_limits<int64>::max() : next;
  }
  if (song >= 0.0)
    state.SongPosition = song;
  else if (rate >= 1.0) {
    TransportQuotients& q = mTransportQuotients;
    if (q.Tempo != state.Tempo || q.Rate != rate || q.Length != length) {
      q.Tempo = state.Tempo;
      q.Rate = rate;
      q.Length = length;
      q.Step = state.Tempo * length / (rate * 60.0);
    }
    state.SongPosition = std::max(state.SongPosition, 0.0) + q.Step;
  }
  if (numerator > 0) state.Numerator = numerator;
  if (denominator > 0) state.Denominator = denominator;
  if (bar >= 0.0) {
    state.BarStart = bar;
  } else {
    if (state.Numerator <= 0) state.Numerator = 4;
    const double position = state.SongPosition;
    TransportQuotients& q = mTransportQuotients;
    if (std::fabs(position) < 2147483647.0) {
      // Within int range the conversion truncates as trunc does, in one
      // instruction rather than the library's sequence.
      const int32 whole = int32(position);
      if (q.Numerator != state.Numerator || q.Whole != whole) {
        q.Numerator = state.Numerator;
        q.Whole = whole;
        q.BarStart = int32(BarStartOf(double(whole), state.Numerator));
      }
      state.BarStart = double(q.BarStart);
    } else {
      state.BarStart = BarStartOf(std::trunc(position), state.Numerator);
    }
  }
  state.CycleStart = cycleStart;
  state.CycleEnd = cycleEnd;

  const bool playing = (flags & ZMIDIState::Playing) != 0;
  const bool wasPlaying = (state.Flags & ZMIDIState::Playing) != 0;
  const bool changed = (flags & ZMIDIState::TransportChanged) != 0 || playing != wasPlaying;
  const bool jumped = (flags & ZMIDIState::PositionJumped) != 0 ||
                      std::fabs(mPreviousSongPosition - state.SongPosition) > PositionJump;
  constexpr uint32 Own = ZMIDIState::Playing | ZMIDIState::PositionJumped | ZMIDIState::TransportChanged;
  state.Flags = (state.Flags & ~Own) | (playing ? uint32(ZMIDIState::Playing) : 0u) |
                (jumped ? uint32(ZMIDIState::PositionJumped) : 0u) |
                (changed ? uint32(ZMIDIState::TransportChanged) : 0u);
  mPreviousSongPosition = state.SongPosition;
}

void ZAudioPlugin::Full_Process_Bypass(float** inputs, float** outputs, int samples, bool useLatencyDelays) {
  if (!outputs || samples < 0) return;
  const int n = samples;
  const ZBlockLayout& l = mBlockLayout;
  const int S = l.Stride;
  const int P = l.Channels;
  const int common = inputs ? std::min(l.InputBuses, l.OutputBuses) : 0;
  const bool lines = useLatencyDelays && mDryDelays.GetCount() >= common * P && !mDryDelays.IsEmpty();
  if (IsBypassFadeComplete()) {
    for (int b = 0; b < common; ++b)
      for (int c = 0; c < P; ++c) {
        float* out = outputs[b * S + c];
        const float* in = inputs[b * S + c];
        if (!out) continue;
        if (!in)
          vDSP_vclr(out, 1, vDSP_Length(n));
        else if (lines)
          mDryDelays[b * P + c]->ProcessSamples(in, out, n);
        else if (in != out)
          std::memmove(out, in, size_t(n) * sizeof(float));
      }
  } else if (n > 0) {
    // Each sample's weight from the fade's own sample count, so that the
    // same samples fade alike however the blocks cut them.
    const float t = float(20.0 / mSampleRate);
    const int32 k0 = mFadeSamples;
    const bool fadingOut = mBypassInForce;
    auto weight = [t, k0, fadingOut](int i) {
      const float p = std::min(std::max(float(k0 + i) * t, 0.0f), 1.0f);
      return fadingOut ? 1.0f - p : p;
    };
    for (int b = 0; b < common; ++b)
      for (int c = 0; c < P; ++c) {
        float* out = outputs[b * S + c];
        const float* in = inputs[b * S + c];
        if (!out || !in) continue;
        if (lines) {
          ZDelay<float>& line = *mDryDelays[b * P + c];
          float* ring = line.GetBuffer();
          const int D = line.GetCount();
          int position = line.GetPosition();
          for (int i = 0; i < n; ++i) {
            const float dry = ring[position];
            ring[position] = in[i];
            if (++position == D) position = 0;
            out[i] = (out[i] - dry) * weight(i) + dry;
          }
          line.SetPosition(position);
        } else {
          for (int i = 0; i < n; ++i) {
            const float dry = in[i];
            out[i] = (out[i] - dry) * weight(i) + dry;
          }
        }
      }
    // The fade moves also when no channel was mixed (a plug-in without
    // inputs).
    const int32 k = int32(std::min<int64>(int64(k0) + n, FadeDone));
    mFadeSamples = float(k) * t >= 1.0f ? FadeDone : k;
  }
  if (P > 0)
    for (int b = common; b < l.OutputBuses; ++b)
      for (int c = 0; c < P; ++c)
        if (float* out = outputs[b * S + c]) vDSP_vclr(out, 1, vDSP_Length(n));
}

bool ZAudioPlugin::Full_Process_Busy(float** inputs, float** outputs, int samples) {
  // Busy (set-up, loading): the block passes dry, aligned by the latency
  // where the lines allow, or silent for a plug-in without inputs, on the
  // layout of the last block that held the lock.
  if (!outputs || !outputs[0]) return false;
  const ZBlockLayout& l = mBlockLayout;
  if (l.InputBuses <= 0 || ZWindows::SilenceWhenBusy.load(std::memory_order_relaxed)) {
    ForEachChannel(outputs, l.OutputBuses, l.Stride, l.Channels,
                   [&](float* channel) { vDSP_vclr(channel, 1, vDSP_Length(samples)); });
    return true;
  }
  PassDry(inputs, outputs, samples, l);
  if (!inputs) return true;
  const int common = std::min(l.InputBuses, l.OutputBuses), P = l.Channels;
  // The lines are rebuilt under this lock only (a latency change): the
  // block is silent then, as no aligned dry signal is at hand.
  ZTryLocker lines(GetSideLock(this, 1), 0);
  if (!lines.IsHeld()) {
    for (int b = 0; b < common; ++b)
      for (int c = 0; c < P; ++c)
        if (float* out = outputs[b * l.Stride + c]) vDSP_vclr(out, 1, vDSP_Length(samples));
    mBusyPassedAligned = true;
    return true;
  }
  // Without lines there is no latency: the input as it comes is aligned.
  if (mDryDelays.IsEmpty() || mDryDelays.GetCount() < common * P) return true;
  for (int b = 0; b < common; ++b)
    for (int c = 0; c < P; ++c) {
      const float* in = inputs[b * l.Stride + c];
      float* out = outputs[b * l.Stride + c];
      if (in && out) mDryDelays[b * P + c]->ProcessSamples(in, out, samples);
    }
  mBusyPassedAligned = true;
  return true;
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
  if (!mSleeping) {
    mSleeping = true;
    SetFlag(FlagSleepChange, true);
  }
  return true;
}

int ZAudioPlugin::PreProcessAudioInitial(int samples) {
  (void)samples;
  // The walks out of line: a plug-in without modulators or macro controls
  // saves no registers for them.
  mLFOsToRun = false;
  if (!mLFOs.IsEmpty() && mAnyLFOProcessing)
    mLFOsToRun = [this]() __attribute__((noinline)) {
      for (ZLFO* lfo : mLFOs)
        if (lfo->IsEnabled()) return true;
      return false;
    }();
  mMultiParametersToProcess = false;
  mMetersToProcess = false;
  // A run another thread's locks made the audio thread drop is pending.
  const bool walk = mAnyMultiParameterProcessing || mPendingMultiParameters.load(std::memory_order_relaxed) > 0;
  if (walk)
    [this]() __attribute__((noinline)) {
      for (ZMultiParameter* multi : mMultiParameters) {
        if (!mAnyMultiParameterProcessing && !multi->IsPending()) continue;
        if (multi->RequiresInterpolatedProcessing()) mMultiParametersToProcess = mMetersToProcess = true;
        if (multi->Mode == ZMultiParameter::ModeMeter) mMetersToProcess = true;
      }
    }();
  const ZPluginShared& shared = GetShared();
  int lfoLimit = shared.MaxLFOBlockSize;
  if (mOffline) lfoLimit = std::min(lfoLimit, shared.MaxLFOBlockSizeOffline);
  // The longest sub-block follows the effective block limit block by
  // block: a set-up or a module's smaller limit holds from the next block.
  mMaxSubBlockLength = std::max(mMaxBlockSize, 1);
  const int longest = mMaxSubBlockLength;
  mModulationLimit = std::clamp(lfoLimit, 1, longest);
  mLengthLimit = mLFOsToRun || mMultiParametersToProcess ? mModulationLimit : longest;
  return mModulationLimit;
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
