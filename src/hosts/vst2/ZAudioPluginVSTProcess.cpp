// The VST 2 adapter's audio side: the block, the host's time information,
// the channel tables, MIDI in both directions, sample rate, resume and
// latency.
#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "plugin/ZAudioPlugin.h"

namespace Vst2 {

namespace {
// The adapter whose processReplacing runs on this thread: its
// GenerateMIDIEvent calls fill the block's own list.
thread_local ZAudioPluginVSTAdapter* tZVST2ProcessingAdapter = nullptr;

struct ZVST2ProcessingScope {
  explicit ZVST2ProcessingScope(ZAudioPluginVSTAdapter* adapter) { tZVST2ProcessingAdapter = adapter; }
  ~ZVST2ProcessingScope() { tZVST2ProcessingAdapter = nullptr; }
};

// The largest channel table a block builds on the stack.
constexpr int ZVST2MaxSlots = 256;

// x to the nearest integer (ties to even), saturated to the range.
int64_t ZVST2Round64(double x) {
  const double r = std::nearbyint(x);
  if (r >= 9223372036854775807.0) return INT64_MAX;
  if (r <= -9223372036854775808.0) return INT64_MIN;
  return int64_t(r);
}

int32_t ZVST2Round32(double x) {
  const double r = std::nearbyint(x);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return int32_t(r);
}
}  // namespace

bool ZAudioPluginVSTAdapter::IsOffline() {
  return offlineDetection && getCurrentProcessLevel() == kVstProcessLevelOffline;
}

void ZAudioPluginVSTAdapter::FillTransport(const VstTimeInfo* info, bool offline) {
  ZMIDIState& t = Transport;
  ZHostResetTransport(t);
  if (!info) return;
  // A host number that is not finite counts as not given.
  const VstInt32 flags = info->flags;
  if (std::isfinite(info->samplePos) && (!offline || info->samplePos - 1e-10 > 0.0))
    t.SamplePosition = ZVST2Round64(info->samplePos);
  if ((flags & kVstTempoValid) && std::isfinite(info->tempo) && info->tempo > 1.0) t.Tempo = info->tempo;
  if ((flags & kVstPpqPosValid) && std::isfinite(info->ppqPos) && (!offline || info->ppqPos - 1e-10 > 0.0))
    t.SongPosition = info->ppqPos;
  if ((flags & kVstTimeSigValid) && info->timeSigNumerator != 0) {
    t.Numerator = info->timeSigNumerator;
    t.Denominator = info->timeSigDenominator;
  }
  if ((flags & kVstBarsValid) && std::isfinite(info->barStartPos)) {
    int32_t grid = t.Denominator / 4;
    if (grid < 2) grid = 1;
    t.BarStart = double(ZVST2Round32(info->barStartPos * grid)) / grid;
  }
  if (std::isfinite(info->cycleStartPos) && std::isfinite(info->cycleEndPos) &&
      info->cycleEndPos - 1e-10 > info->cycleStartPos) {
    t.CycleStart = info->cycleStartPos;
    t.CycleEnd = info->cycleEndPos;
  }
  if ((flags & kVstTransportPlaying) || offline) t.Flags |= ZMIDIState::Playing;
}

void ZAudioPluginVSTAdapter::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  if (!outputs || sampleFrames <= 0) return;
  ZVST2ProcessingScope scope(this);
  const char* const where = "ZAudioPluginVSTAdapter::processReplacing";
  const bool prepared = ZGuard(where, [&] {
    const bool offline = IsOffline();
    SetOfflineAndInitialize(offline);
    FillTransport(getTimeInfo(TimeInfoMask), offline);
    ProcessNotes();
  });
  if (!prepared) return;
  const bool processed = ZGuard(where, [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    const int inputBuses = plugin.GetInputBusCount();
    const int outputBuses = plugin.GetOutputBusCount();
    int requested = plugin.GetCurrentChannels();
    if (requested < 1) requested = 1;
    const int stride = plugin.GetBusStride() < 1 ? 1 : plugin.GetBusStride();
    if ((requested == stride && fullArrangement) || (inputBuses == 1 && outputBuses == 1 && fullArrangement)) {
      ProcessAudio(inputs, outputs, sampleFrames);
      return;
    }
    const int channels = requested < stride ? requested : stride;
    float* in[ZVST2MaxSlots];
    float* out[ZVST2MaxSlots];
    std::memset(in, 0, sizeof(in));
    std::memset(out, 0, sizeof(out));
    // Host pins go bus after bus; a host with fewer pins repeats its last
    // one, pins it does not connect (or null ones) leave the bus empty.
    auto remap = [&](float** table, float** host, int buses, int connected) {
      if (buses * stride > ZVST2MaxSlots) buses = ZVST2MaxSlots / stride;
      int h = 0;
      for (int b = 0; b < buses; ++b) {
        float** slots = table + b * stride;
        if (host && h < connected && host[h]) {
          float* last = nullptr;
          for (int k = 0; k < channels; ++k) {
            const int index = h < connected - 1 ? h : connected - 1;
            last = host[index];
            slots[k] = last;
            h = index + 1;
          }
          for (int k = channels; k < stride; ++k) slots[k] = last;
        } else {
          h += channels;
        }
      }
    };
    remap(in, inputs, inputBuses, hostInputChannels);
    remap(out, outputs, outputBuses, hostOutputChannels);
    ProcessAudio(in, out, sampleFrames);
  });
  // When processing failed, the outgoing events wait for the next block.
  if (!processed) return;
  ZGuard(where, [&] { SendNotes(); });
}

void ZAudioPluginVSTAdapter::ProcessNotes() {
  // Only tried: a busy queue is handed over at the next block.
  if (!incomingMIDILock.Enter(false, 1, false)) return;
  const int count = incomingCount;
  if (count > 0) std::memcpy(takenMIDI.get(), incomingMIDI.get(), sizeof(VstMidiEvent) * size_t(count));
  incomingCount = 0;
  incomingMIDILock.Exit(1);
  ZAudioPlugin& plugin = *GetPlugin();
  for (int i = 0; i < count; ++i) plugin.ScheduleMIDIEvent(takenMIDI[i].deltaFrames, takenMIDI[i].midiData);
}

VstInt32 ZAudioPluginVSTAdapter::processEvents(VstEvents* events) {
  if (!events || events->numEvents <= 0) return 1;
  ZGuard("ZAudioPluginVSTAdapter::processEvents", [&] {
    ZLockerT<1> lock(incomingMIDILock, true, 1);
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
      const VstEvent* e = VstEventSlots(events)[i];
      if (!e || e->type != kVstMidiType) continue;
      // Beyond the queue's room events are dropped.
      if (incomingCount >= MIDIQueueCapacity) break;
      std::memcpy(&incomingMIDI[incomingCount++], e, sizeof(VstMidiEvent));
    }
  });
  return 1;
}

void ZAudioPluginVSTAdapter::SendNotes() {
  int n = 0;
  // Events of other threads came before the block; a busy queue goes with
  // the next block.
  if (outgoingMIDILock.Enter(false, 1, false)) {
    if (outgoingCount > 0) std::memcpy(sentMIDI.get(), outgoingMIDI.get(), sizeof(VstMidiEvent) * size_t(outgoingCount));
    n = outgoingCount;
    outgoingCount = 0;
    outgoingMIDILock.Exit(1);
  }
  if (blockCount > 0) std::memcpy(sentMIDI.get() + n, blockMIDI.get(), sizeof(VstMidiEvent) * size_t(blockCount));
  n += blockCount;
  blockCount = 0;
  if (n == 0 || !audioMaster) return;
  VstEvents* block = reinterpret_cast<VstEvents*>(sentBlock.get());
  block->numEvents = n;
  block->reserved = 0;
  VstEvent** slots = VstEventSlots(block);
  for (int i = 0; i < n; ++i) slots[i] = reinterpret_cast<VstEvent*>(&sentMIDI[i]);
  sendVstEventsToHost(block);
}

void ZAudioPluginVSTAdapter::GenerateMIDIEvent(int offset, char* bytes) {
  if (!bytes) return;
  VstMidiEvent e;
  std::memset(&e, 0, sizeof(e));
  e.type = kVstMidiType;
  e.byteSize = sizeof(VstMidiEvent);
  e.deltaFrames = offset;
  std::memcpy(e.midiData, bytes, 4);
  if (tZVST2ProcessingAdapter == this) {
    if (blockCount < MIDIQueueCapacity) blockMIDI[blockCount++] = e;
    return;
  }
  ZGuard("ZAudioPluginVSTAdapter::GenerateMIDIEvent", [&] {
    ZLockerT<1> lock(outgoingMIDILock, true, 1);
    if (outgoingCount < MIDIQueueCapacity) outgoingMIDI[outgoingCount++] = e;
  });
}

void ZAudioPluginVSTAdapter::setSampleRate(float rate) {
  AudioEffectX::setSampleRate(rate);
  ZGuard("ZAudioPluginVSTAdapter::setSampleRate", [&] {
    SetOffline(IsOffline());
    if (rate > 100.0f) {
      SetSampleRate(double(rate));
      Setup(false);
    }
  });
}

void ZAudioPluginVSTAdapter::setBlockSize(VstInt32 size) {
  AudioEffectX::setBlockSize(size);
  SetMaximumBlockSize(int(size));
}

void ZAudioPluginVSTAdapter::resume() {
  ZGuard("ZAudioPluginVSTAdapter::resume", [&] {
    char receive[] = "receiveVstMidiEvent";
    if ((cEffect.flags & effFlagsIsSynth) || canDo(receive) == 1) __wantEventsDeprecated(true);
    SetOffline(IsOffline());
    Setup(false);
    SetMaximumBlockSize(int(getBlockSize()));
  });
}

void ZAudioPluginVSTAdapter::ReportLatency(int samples) {
  ZAudioPluginInterface::ReportLatency(samples);
  ZGuard("ZAudioPluginVSTAdapter::ReportLatency", [&] {
    setInitialDelay(samples);
    ioChanged();
  });
}

}  // namespace Vst2
