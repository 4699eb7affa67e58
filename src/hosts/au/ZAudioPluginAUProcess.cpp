// The Audio Unit adapter's audio side: the render cycle, the host's
// transport, and MIDI in both directions.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audiotoolbox/AudioToolbox.h"
#include "core/ZException.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/au/ZAudioPluginAUAdapter.h"
#include "plugin/ZAudioPlugin.h"

namespace {
// The largest channel table a cycle builds on the stack.
constexpr int ZAUMaxSlots = 256;

int64_t ZAURound64(double x) {
  const double r = std::nearbyint(x);
  if (r >= 9223372036854775807.0) return INT64_MAX;
  if (r <= -9223372036854775808.0) return INT64_MIN;
  return int64_t(r);
}

// Truncates toward zero with clamping, and NaN gives 0: 3.9 gives 3, -1.5 gives -1, 5e9 gives
// INT32_MAX.
int32_t ZAUSaturate32(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return int32_t(x);
}

// Turns a float into a 7-bit MIDI data byte. NaN, zero and negatives give 0, fractions truncate
// and large values cap: 64.7 gives 64, 200 gives 127.
uint8_t ZAUMIDIByte(float x) {
  if (!(x > 0.0f)) return 0;
  return x >= 127.0f ? 127 : uint8_t(x);
}
}  // namespace

// Rebuilds the transport every cycle from the reset defaults, then overlays whatever each host
// callback reports. A callback that is absent or returns -1 leaves the defaults in place.
void ZAudioPluginAUAdapter::FillTransport() {
  ZMIDIState& t = Transport;
  ZHostResetTransport(t);
  const HostCallbackInfo& host = GetHostCallbackInfo();
  // A host value that is not finite counts as not given.
  if (host.beatAndTempoProc) {
    // Tempo is kept only when finite and positive, so a host answer of 0 keeps the default tempo.
    Float64 beat = -1.0, tempo = -1.0;
    if (CallHostBeatAndTempo(&beat, &tempo) != -1) {
      if (std::isfinite(tempo) && tempo > 0.0) t.Tempo = tempo;
      if (std::isfinite(beat)) t.SongPosition = beat;
    }
  }
  if (host.musicalTimeLocationProc) {
    UInt32 delta = 0, denominator = 4;
    Float32 numerator = 4.0f;
    Float64 downBeat = 0.0;
    if (CallHostMusicalTimeLocation(&delta, &numerator, &denominator, &downBeat) != -1) {
      // The float numerator is truncated, so 6.0 gives 6 and 0.5 gives 0. A result of 0 makes the
      // whole signature fall back.
      const int32_t n = std::isfinite(numerator) ? ZAUSaturate32(double(numerator)) : 0;
      // A numerator or denominator below 1 counts as 4/4.
      if (n >= 1 && denominator >= 1 && denominator <= 0x7FFFFFFF) {
        // The denominator was checked to be at most 0x7FFFFFFF, so this cast keeps its value.
        t.Numerator = n;
        t.Denominator = int32_t(denominator);
      }
    }
  }
  if (host.transportStateProc) {
    Boolean playing = 0, changed = 0, cycling = 0;
    Float64 sample = -1.0, cycleStart = -1.0, cycleEnd = -1.0;
    if (CallHostTransportState(&playing, &changed, &sample, &cycling, &cycleStart, &cycleEnd) != -1) {
      if (playing) t.Flags |= ZMIDIState::Playing;
      if (changed) t.Flags |= ZMIDIState::TransportChanged;
      // A cycle is accepted only if it is enabled, finite and at least 1e-10 beats long. Otherwise
      // the reset cycle bounds stay.
      if (cycling && std::isfinite(cycleStart) && std::isfinite(cycleEnd) && cycleStart < cycleEnd - 1e-10) {
        t.CycleStart = cycleStart;
        t.CycleEnd = cycleEnd;
      }
      if (std::isfinite(sample)) t.SamplePosition = ZAURound64(sample);
    }
  }
  // Quarters per bar is numerator × 4 / denominator. For example, 6/8 gives 3; a SongPosition of
  // 7.5 gives floor(2.5) = 2, so BarStart is 6. A position of -1 gives floor(-0.33) = -1, so
  // BarStart is -3.
  const double quarters = double(t.Numerator) * 4.0 / double(t.Denominator);
  t.BarStart = quarters * double(ZAUSaturate32(std::floor(t.SongPosition / quarters)));
}

// Zeroes every output buffer. A null bus, or one with room for fewer than frames, is skipped.
void ZAudioPluginAUAdapter::SilenceOutputs(UInt32 frames) {
  for (AUIOElement* e : outputBuses) {
    if (!e || e->GetFrameCapacity() < frames) continue;
    AudioBufferList& list = e->PrepareBuffer(frames);
    for (UInt32 b = 0; b < list.mNumberBuffers; ++b) std::memset(list.mBuffers[b].mData, 0, list.mBuffers[b].mDataByteSize);
  }
}

// Checks, in order, the plug-in, the connection of input 0, that the bus counts match the
// adapter's element lists, and that the slot table fits. It then builds per-bus channel tables,
// runs one plug-in cycle and sends the plug-in's MIDI.
OSStatus ZAudioPluginAUAdapter::Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& time, UInt32 frames) {
  ZAudioPlugin* plugin = GetPlugin();
  OSStatus result = noErr;
  const bool ran = ZGuard("ZAudioPluginAUAdapter::Render", [&] {
    if (!plugin) {
      SilenceOutputs(frames);
      return;
    }
    const int inputs = plugin->GetInputBusCount();
    const int outputs = plugin->GetOutputBusCount();
    // Each bus takes stride slots, with at least 2. For example, with stride 2, bus 1's channels
    // start at slot 2. A stride of 8 with 40 buses needs 320 slots, which is over 256, so the
    // cycle is refused.
    const int stride = std::max(2, plugin->GetCurrentChannels());
    if (inputs >= 1 && (Inputs().GetNumberOfElements() < 1 || !GetInput(0)->HasInput())) {
      result = kAudioUnitErr_NoConnection;
      return;
    }
    if (size_t(inputs) != inputBuses.size() || size_t(outputs) != outputBuses.size() ||
        stride * std::max(inputs, outputs) > ZAUMaxSlots) {
      result = kAudioUnitErr_NoConnection;
      return;
    }
    // Slots left null mark missing channels: a mono bus under stride 2 leaves its second slot
    // null.
    float* in[ZAUMaxSlots];
    float* out[ZAUMaxSlots];
    std::fill(in, in + ZAUMaxSlots, nullptr);
    std::fill(out, out + ZAUMaxSlots, nullptr);
    for (int b = 0; b < inputs; ++b) {
      const OSStatus pulled = inputBuses[size_t(b)]->PullInput(flags, time, UInt32(b), frames);
      if (pulled != noErr && b == 0) {
        result = pulled;
        return;
      }
      // A bus whose pull fails (an unconnected side chain) carries bus 0.
      pulledInputs[size_t(b)] = pulled == noErr ? inputBuses[size_t(b)] : inputBuses[0];
    }
    for (int b = 0; b < inputs; ++b) {
      AUIOElement* e = pulledInputs[size_t(b)];
      if (e->IsInterleaved()) {
        result = kAudioUnitErr_FormatNotSupported;
        return;
      }
      AudioBufferList& list = e->GetBufferList();
      // A bus contributes at most as many channels as the smallest of its format, its buffer count
      // and the stride.
      const int c = std::min<int>(int(std::min(e->NumberChannels(), list.mNumberBuffers)), stride);
      for (int k = 0; k < c; ++k) in[b * stride + k] = static_cast<float*>(list.mBuffers[k].mData);
    }
    for (int b = 0; b < outputs; ++b) {
      AUIOElement* e = outputBuses[size_t(b)];
      if (e->IsInterleaved()) {
        result = kAudioUnitErr_FormatNotSupported;
        return;
      }
      AudioBufferList& list = e->PrepareBuffer(frames);
      const int c = std::min<int>(int(list.mNumberBuffers), stride);
      for (int k = 0; k < c; ++k) out[b * stride + k] = static_cast<float*>(list.mBuffers[k].mData);
    }
    // Transport and queued notes come before ProcessAudio so the plug-in sees this cycle's events.
    // MIDI output follows it so events the plug-in produced go out in the same cycle.
    FillTransport();
    ProcessNotes();
    ProcessAudio(in, out, int(frames));
    SendMIDIOutput(time);
    flags &= ~AudioUnitRenderActionFlags(kAudioUnitRenderAction_OutputIsSilence);
  });
  // A caught exception turns into silence and noErr, so the host keeps rendering.
  if (!ran) {
    result = noErr;
    ZGuard("ZAudioPluginAUAdapter::Render", [&] { SilenceOutputs(frames); });
  }
  return result;
}

void ZAudioPluginAUAdapter::Queue(const Note& note) {
  ZLockerT<1> lock(incomingLock, true, 1);
  // Events past MIDIQueueCapacity are dropped without an error.
  if (incomingCount < MIDIQueueCapacity) incoming[size_t(incomingCount++)] = note;
}

OSStatus ZAudioPluginAUAdapter::MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset) {
  ZGuard("ZAudioPluginAUAdapter::MIDIEvent", [&] {
    // Each value keeps only its low 8 bits, and the fourth byte is 0. An offset above INT32_MAX
    // saturates.
    Queue({ZAUSaturate32(double(offset)), {uint8_t(status), uint8_t(data1), uint8_t(data2), 0}});
  });
  return noErr;
}

OSStatus ZAudioPluginAUAdapter::StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID* id,
                                          UInt32 offset, const MusicDeviceNoteParams& params) {
  ZGuard("ZAudioPluginAUAdapter::StartNote", [&] {
    const uint8_t pitch = ZAUMIDIByte(params.mPitch);
    // The note ID is the pitch, so StopNote can rebuild the note-off from it. Instrument and group
    // are ignored, and both messages use MIDI channel 1.
    if (id) *id = pitch;
    Queue({ZAUSaturate32(double(offset)), {0x90, pitch, ZAUMIDIByte(params.mVelocity), 0}});
  });
  return noErr;
}

OSStatus ZAudioPluginAUAdapter::StopNote(MusicDeviceGroupID, NoteInstanceID id, UInt32 offset) {
  ZGuard("ZAudioPluginAUAdapter::StopNote",
         [&] { Queue({ZAUSaturate32(double(offset)), {0x80, uint8_t(id & 0xFF), 0, 0}}); });
  return noErr;
}

// Moves the queue into taken under a try-lock, so the plug-in is called outside the lock and
// producers are never held by it. Render calls this only when a plug-in exists.
void ZAudioPluginAUAdapter::ProcessNotes() {
  ZGuard("ZAudioPluginAUAdapter::ProcessNotes", [&] {
    int count = 0;
    // Busy: the events wait for the next cycle.
    ZHostTryLocked(incomingLock, [&] {
      count = incomingCount;
      std::copy(incoming.get(), incoming.get() + count, taken.get());
      incomingCount = 0;
    });
    ZAudioPlugin* plugin = GetPlugin();
    for (int i = 0; i < count; ++i) {
      char bytes[4];
      std::memcpy(bytes, taken[size_t(i)].Bytes, 4);
      plugin->ScheduleMIDIEvent(taken[size_t(i)].Offset, bytes);
    }
  });
}

void ZAudioPluginAUAdapter::GenerateMIDIEvent(int offset, char* bytes) {
  // The atomic check skips the lock entirely while no callback is set. The callback is checked
  // again under the lock because it may have been cleared. A busy lock drops the event. The caller
  // must supply four bytes.
  if (!bytes || !hasMIDIOutput.load(std::memory_order_acquire)) return;
  ZGuard("ZAudioPluginAUAdapter::GenerateMIDIEvent", [&] {
    ZHostTryLocked(outgoingLock, [&] {
      if (!midiOutput.midiOutputCallback || outgoingCount >= MIDIQueueCapacity) return;
      Note& n = outgoing[size_t(outgoingCount++)];
      n.Offset = offset;
      std::memcpy(n.Bytes, bytes, 4);
    });
  });
}

void ZAudioPluginAUAdapter::SendMIDIOutput(const AudioTimeStamp& time) {
  int count = 0;
  AUMIDIOutputCallbackStruct callback{nullptr, nullptr};
  // If the lock is busy, count stays 0 and the queued events remain for the next cycle.
  ZHostTryLocked(outgoingLock, [&] {
    count = outgoingCount;
    callback = midiOutput;
    std::copy(outgoing.get(), outgoing.get() + count, sending.get());
    outgoingCount = 0;
  });
  if (count == 0 || !callback.midiOutputCallback) return;
  // The host is called outside the lock, on the reserved packet list.
  auto* list = reinterpret_cast<MIDIPacketList*>(packetRoom.data());
  MIDIPacket* packet = MIDIPacketListInit(list);
  // MIDIPacketListAdd returns null once the reserved list is full, and the remaining events are
  // dropped. Each timestamp is the event's sample offset within the block.
  for (int i = 0; i < count && packet; ++i)
    packet = MIDIPacketListAdd(list, packetRoom.size(), packet, MIDITimeStamp(int64_t(sending[size_t(i)].Offset)), 4,
                               sending[size_t(i)].Bytes);
  // The packets go to MIDI output 0.
  callback.midiOutputCallback(callback.userData, &time, 0, list);
}
