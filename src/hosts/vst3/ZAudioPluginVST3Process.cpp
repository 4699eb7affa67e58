// The VST 3 adapter's audio-thread side: process, the host's parameter
// points and events turned into the plug-in's automation and MIDI, the
// transport record, and the plug-in's outgoing MIDI.
#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "core/ZNoWaitScope.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "plugin/ZAudioPlugin.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
// The adapter whose process runs on this thread: its GenerateMIDIEvent
// calls fill the block's own list.
thread_local ZAudioPluginVST3Adapter* tZVST3ProcessingAdapter = nullptr;

// x to the nearest integer, ties to even, saturated to the int range; a
// value that is not finite gives 0.
int32 ZVST3Round(double x) {
  // Rounding uses the current floating-point mode, so under the default mode 2.5 gives 2 and 3.5
  // gives 4.
  if (!std::isfinite(x)) return 0;
  const double r = std::nearbyint(x);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return int32(r);
}

// The low byte of R(x), as the message bytes take it.
char ZVST3Byte(double x) { return char(uint8(uint32(ZVST3Round(x)))); }

// Where a data event keeps its four message bytes: the payload behind the
// data-event fields.
constexpr size_t ZVST3InlineBytes = sizeof(DataEvent);
// Data events carry their bytes inside the event's own payload, just after the DataEvent fields,
// so copies of the event never point at memory the generator owns.
static_assert(ZVST3InlineBytes + 4 <= sizeof(Event::payload), "inline bytes fit the payload");

struct ZVST3ProcessingScope {
  // The destructor clears the pointer on every exit path, so GenerateMIDIEvent calls made after
  // process use the locked pending queue.
  explicit ZVST3ProcessingScope(ZAudioPluginVST3Adapter* adapter) { tZVST3ProcessingAdapter = adapter; }
  ~ZVST3ProcessingScope() { tZVST3ProcessingAdapter = nullptr; }
};

// The largest channel table process builds on the stack.
constexpr int ZVST3MaxSlots = 256;
}  // namespace

tresult ZAudioPluginVST3Adapter::process(ProcessData& data) {
  if (data.numSamples < 0) return kResultOk;
  ZVST3ProcessingScope scope(this);
  // The block's own thread: its points go inline, on their samples.
  ZNoWaitScope noWait;
  if (data.numSamples == 0) {
    // A flush (hosts send it while stopped): the changes apply now, each at
    // the start of the next block, and nothing else runs.
    ZGuard("ZAudioPluginVST3Adapter::process", [&] { ProcessParameterChanges(data); });
    return kResultOk;
  }
  const bool prepared = ZGuard("ZAudioPluginVST3Adapter::process", [&] {
    ApplyKeptBypass();
    ProcessParameterChanges(data);
    // Emptied by a try: a busy list is emptied by the next block.
    if (mValueListLock.Enter(false, 1, false)) {
      mHostSetValues.Clear(0, 0);
      mValueListLock.Exit(1);
    }
    ProcessTransport(data.processContext);
    ProcessEvents(data.inputEvents);
  });
  if (!prepared) return kResultOk;
  if (data.numInputs == 0 && data.numOutputs == 0) return kResultOk;
  ZGuard("ZAudioPluginVST3Adapter::process", [&] { ProcessBlockAudio(data); });
  return kResultOk;
}

void ZAudioPluginVST3Adapter::ProcessParameterChanges(ProcessData& data) {
  IParameterChanges* changes = data.inputParameterChanges;
  if (!changes) return;
  // Every point is applied, however many parameters changed.
  const int32 count = changes->getParameterCount();
  for (int32 q = 0; q < count; ++q) {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue) continue;
    const int32 points = queue->getPointCount();
    const ParamID id = queue->getParameterId();
    for (int32 p = 0; p < points; ++p) {
      int32 offset = 0;
      ParamValue value = 0.0;
      if (queue->getPoint(p, offset, value) != kResultOk) continue;
      // Every point on its own sample, the block's last one too: a point
      // moved to the block's end would land by where the host's blocks end.
      ProcessParameterChangeNoGUI(id, offset, value);
    }
  }
}

void ZAudioPluginVST3Adapter::ProcessParameterChangeNoGUI(ParamID id, int32 offset, ParamValue value) {
  ZGuard("ZAudioPluginVST3Adapter::ProcessParameterChangeNoGUI", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    // A host number that is not finite counts as not given.
    if (!std::isfinite(value)) return;
    if (id == ProgramChangeID) {
      int32 program = ZVST3Round(std::floor(value * 128.0));
      program = program < 0 ? 0 : program > 127 ? 127 : program;
      plugin.ProcessProgramChange(0, Transport.SongPosition, 0, char(program));
      return;
    }
    if (id == BypassID) {
      // SetBypass waits for the state lock; on the audio thread it is only
      // tried (held here, the inner wait is a re-entry); a busy plug-in
      // keeps the newest for the next block, as automation does.
      const bool bypass = value > 0.5;
      mKeptBypass.store(bypass ? 1 : 0, std::memory_order_release);
      ApplyKeptBypass();
      return;
    }
    if (id >= MIDIControllerID) {
      const uint32 k = id - MIDIControllerID;
      const uint32 channel = k / MIDIControllerCount;
      const uint32 controller = k % MIDIControllerCount;
      if (channel > 15) return;
      const double v = value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
      char message[4] = {0, 0, 0, 1};
      if (controller == 128) {
        message[0] = char(0xD0 + channel);
        message[1] = ZVST3Byte(v * 127.0);
      } else if (controller == 129) {
        const int32 m = ZVST3Round(v * 16383.0);
        message[0] = char(0xE0 + channel);
        message[1] = char(m & 0x7F);
        message[2] = char((m >> 7) & 0x7F);
      } else {
        const int32 r = ZVST3Round(v * 127.0);
        message[0] = char(0xB0 + channel);
        message[1] = char(controller);
        message[2] = char((r < 127 ? r : 127) & 0x7F);
      }
      plugin.ScheduleMIDIEvent(offset, message);
      return;
    }
    // Applied during a save or load too: send suppression stops reports
    // to the host, never its values.
    plugin.ProcessHostAutomationRequest(offset, int(id), value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value);
  });
}

void ZAudioPluginVST3Adapter::ApplyKeptBypass() {
  if (mKeptBypass.load(std::memory_order_acquire) < 0) [[likely]]
    return;
  ZAudioPlugin& plugin = *GetPlugin();
  ZHostTryLocked(plugin.GetStateLock(), [&] {
    const int kept = mKeptBypass.exchange(-1, std::memory_order_acq_rel);
    if (kept >= 0) plugin.SetBypass(kept == 1);
  });
}

void ZAudioPluginVST3Adapter::ProcessTransport(ProcessContext* context) {
  ZMIDIState& t = Transport;
  // The reset runs first, so any field the context does not mark valid keeps its reset value for
  // this block.
  ZHostResetTransport(t);
  if (!context) return;
  const uint32 state = context->state;
  t.SamplePosition = context->projectTimeSamples;
  if ((state & ProcessContext::kTempoValid) && context->tempo > 1.0) t.Tempo = context->tempo;
  if (state & ProcessContext::kProjectTimeMusicValid) t.SongPosition = context->projectTimeMusic;
  if (state & ProcessContext::kTimeSigValid) {
    t.Numerator = context->timeSigNumerator < 1 ? 1 : context->timeSigNumerator;
    t.Denominator = context->timeSigDenominator < 1 ? 1 : context->timeSigDenominator;
  }
  if (state & ProcessContext::kBarPositionValid) {
    // The bar start is snapped to a grid of Denominator / 4 per beat unit (at least 1): in 6/8 the
    // grid is 2, so 3.26 becomes round(6.52) / 2 = 3.5.
    int32 grid = t.Denominator / 4;
    if (grid < 1) grid = 1;
    const double bar = context->barPositionMusic;
    if (std::isfinite(bar)) t.BarStart = std::nearbyint(bar * grid) / grid;
  }
  // A cycle is taken only if it is active and its end lies more than 1e-10 after its start.
  if ((state & ProcessContext::kCycleActive) && context->cycleEndMusic - 1e-10 > context->cycleStartMusic) {
    t.CycleStart = context->cycleStartMusic;
    t.CycleEnd = context->cycleEndMusic;
  }
  if (state & ProcessContext::kPlaying) t.Flags |= ZMIDIState::Playing;
}

void ZAudioPluginVST3Adapter::ProcessEvents(IEventList* events) {
  if (!events) return;
  ZAudioPlugin& plugin = *GetPlugin();
  const int32 count = events->getEventCount();
  for (int32 i = 0; i < count; ++i) {
    Event e;
    if (events->getEvent(i, e) != kResultOk) continue;
    char message[4] = {0, 0, 0, 1};
    switch (e.type) {
      case Event::kNoteOnEvent: {
        const uint8 channel = uint8(e.noteOn.channel);
        // A note-on with velocity 0 is sent to the plug-in as a note-off.
        message[0] = char((e.noteOn.velocity != 0.0f ? 0x90 : 0x80) + (channel & 0x0F));
        message[1] = char(uint8(e.noteOn.pitch));
        message[2] = ZVST3Byte(double(e.noteOn.velocity) * 127.0);
        break;
      }
      case Event::kNoteOffEvent:
        message[0] = char(0x80 + (uint8(e.noteOff.channel) & 0x0F));
        message[1] = char(uint8(e.noteOff.pitch));
        message[2] = ZVST3Byte(double(e.noteOff.velocity) * 127.0);
        break;
      case Event::kDataEvent: {
        // At most the event's size is read; shorter events are zero-padded.
        std::memset(message, 0, sizeof(message));
        const uint32 size = e.data.size < 4 ? e.data.size : 4;
        if (e.data.bytes) std::memcpy(message, e.data.bytes, size);
        break;
      }
      case Event::kPolyPressureEvent:
        message[0] = char(0xA0 + (uint8(e.polyPressure.channel) & 0x0F));
        message[1] = char(uint8(e.polyPressure.pitch));
        message[2] = ZVST3Byte(double(e.polyPressure.pressure) * 127.0);
        break;
      default:
        continue;
    }
    plugin.ScheduleMIDIEvent(e.sampleOffset, message);
  }
}

void ZAudioPluginVST3Adapter::ProcessBlockAudio(ProcessData& data) {
  ZAudioPlugin& plugin = *GetPlugin();
  // Bus counts are cut so that every slot index i * stride + k stays below ZVST3MaxSlots. With a
  // stride of 2 and 200 buses, only 128 buses are filled.
  const int stride = plugin.GetBusStride() < 1 ? 1 : plugin.GetBusStride();
  int inputBuses = plugin.GetInputBusCount();
  int outputBuses = plugin.GetOutputBusCount();
  if (inputBuses * stride > ZVST3MaxSlots) inputBuses = ZVST3MaxSlots / stride;
  if (outputBuses * stride > ZVST3MaxSlots) outputBuses = ZVST3MaxSlots / stride;
  float* inputs[ZVST3MaxSlots];
  float* outputs[ZVST3MaxSlots];
  std::memset(inputs, 0, sizeof(inputs));
  std::memset(outputs, 0, sizeof(outputs));
  // Only buses the host passed, at most a bus's slots each.
  auto fill = [&](float** table, int buses, AudioBusBuffers* host, int32 hostBuses) {
    for (int i = 0; i < buses && i < hostBuses; ++i) {
      if (!host || !host[i].channelBuffers32 || host[i].numChannels <= 0) continue;
      // Host channels beyond the stride are ignored. Slots the host did not fill stay null.
      const int c = host[i].numChannels < stride ? host[i].numChannels : stride;
      for (int k = 0; k < c; ++k) table[i * stride + k] = host[i].channelBuffers32[k];
    }
  };
  fill(inputs, inputBuses, data.inputs, data.numInputs);
  fill(outputs, outputBuses, data.outputs, data.numOutputs);
  ProcessAudio(inputs, outputs, data.numSamples);
  if (data.outputEvents) HandOverMIDI(*data.outputEvents);
}

void ZAudioPluginVST3Adapter::HandOverMIDI(IEventList& list) {
  int32 count = 0;
  // Other threads' events first (they came before the block); a busy queue
  // goes with the next block.
  if (mMIDIOutLock.Enter(false, 1, false)) {
    for (int32 i = 0; i < mPendingOutCount; ++i) mHandedOut[count++] = mPendingOut[i];
    mPendingOutCount = 0;
    mMIDIOutLock.Exit(1);
  }
  // Block events that do not fit after the pending ones are discarded when the count is reset.
  for (int32 i = 0; i < mBlockOutCount && count < MIDIOutCapacity; ++i) mHandedOut[count++] = mBlockOut[i];
  mBlockOutCount = 0;
  for (int32 i = 0; i < count; ++i) {
    Event& e = mHandedOut[i];
    // The bytes pointer is set on the handed-out copy, so it points into that copy's own payload.
    if (e.type == Event::kDataEvent) e.data.bytes = e.payload + ZVST3InlineBytes;
    list.addEvent(e);
  }
}

void ZAudioPluginVST3Adapter::GenerateMIDIEvent(int offset, char* bytes) {
  if (!bytes) return;
  Event e;
  std::memset(&e, 0, sizeof(e));
  e.busIndex = 0;
  e.sampleOffset = offset;
  const uint8 s = uint8(bytes[0]);
  const int16 channel = int16(s & 0x0F);
  // Status bytes map as follows: note-off and note-on become note events with velocity scaled from
  // 0 to 127 into 0 to 1. Control change and pitch bend become legacy CC-out events. Anything else
  // is sent as a four-byte data event.
  if (s >= 0x80 && s <= 0x8F) {
    e.type = Event::kNoteOffEvent;
    e.noteOff.channel = channel;
    e.noteOff.pitch = int16(uint8(bytes[1]));
    e.noteOff.velocity = float(uint8(bytes[2])) * (1.0f / 127.0f);
    e.noteOff.noteId = -1;
  } else if (s >= 0x90 && s <= 0x9F) {
    e.type = Event::kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = int16(uint8(bytes[1]));
    e.noteOn.velocity = float(uint8(bytes[2])) * (1.0f / 127.0f);
    e.noteOn.noteId = -1;
  } else if (s >= 0xB0 && s <= 0xBF) {
    e.type = Event::kLegacyMIDICCOutEvent;
    e.midiCCOut.controlNumber = uint8(bytes[1]);
    e.midiCCOut.channel = int8(channel);
    e.midiCCOut.value = int8(bytes[2] & 0x7F);
    e.midiCCOut.value2 = int8(bytes[3] & 0x7F);
  } else if (s >= 0xE0 && s <= 0xEF) {
    e.type = Event::kLegacyMIDICCOutEvent;
    // For pitch bend, value carries the low seven bits and value2 the high seven bits.
    e.midiCCOut.controlNumber = uint8(kPitchBend);
    e.midiCCOut.channel = int8(channel);
    e.midiCCOut.value = int8(bytes[1] & 0x7F);
    e.midiCCOut.value2 = int8(bytes[2] & 0x7F);
  } else {
    e.type = Event::kDataEvent;
    e.data.size = 4;
    e.data.type = DataEvent::kMidiSysEx;
    e.data.bytes = nullptr;
    // The pointer stays null here, and HandOverMIDI sets it when the event is handed out.
    std::memcpy(e.payload + ZVST3InlineBytes, bytes, 4);
  }
  // On the thread running this adapter's process no lock is taken, and events past the capacity
  // are dropped.
  if (tZVST3ProcessingAdapter == this) {
    if (mBlockOutCount < MIDIOutCapacity) mBlockOut[mBlockOutCount++] = e;
    return;
  }
  ZGuard("ZAudioPluginVST3Adapter::GenerateMIDIEvent", [&] {
    // Other threads wait for the queue lock, and events past the capacity are dropped.
    ZLockerT<1> lock(mMIDIOutLock, true, 1);
    if (mPendingOutCount < MIDIOutCapacity) mPendingOut[mPendingOutCount++] = e;
  });
}
