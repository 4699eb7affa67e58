// MIDI scheduling of the plug-in base: the queue of the coming block with
// its MIDI thru echo, and the default handlers of the MIDI processor base
// that pass messages on to the child processors.
#include <algorithm>
#include <bitset>

#include "core/ZLock.h"
#include "plugin/ZAudioPluginBase.h"

namespace {
bool IsNoteOff(const ZAudioPluginBase::MIDIEvent& e) {
  const uint8 type = e.Status & 0xF0;
  return type == 0x80 || (type == 0x90 && e.Data2 == 0);
}

}  // namespace

// --- The queue -------------------------------------------------------------------------------

void ZAudioPluginBase::ScheduleMIDIEvent(int offset, char* bytes) {
  if (!bytes) return;
  // Set-ups and loads empty the queue under the state lock; the hand-over
  // only tries it (the audio thread never waits), and a message that
  // arrives meanwhile is dropped with the queue it would have joined.
  ZTryLocker state(GetStateLock(), 0);
  if (!state.IsHeld()) return;
  if (mMIDIThru) {
    bool echoed = false;
    ZGuard("ScheduleMIDIEvent", [&] {
      GenerateMIDIEvent(offset, bytes);
      echoed = true;
    });
    if (!echoed) return;
  }
  ZGuard("ScheduleMIDIEvent", [&] {
    if (mMIDIEvents.GetCount() > MIDIQueueLimit) {
      // Emptied for the new event, but the first note-off of each channel
      // and key stays, so that no note keeps sounding.
      std::bitset<16 * 128> kept;
      int write = 0;
      for (int i = 0; i < mMIDIEvents.GetCount(); ++i) {
        const MIDIEvent e = mMIDIEvents[i];
        if (!IsNoteOff(e)) continue;
        const size_t key = size_t(e.Status & 0x0F) * 128 + (e.Data1 & 0x7F);
        if (kept.test(key)) continue;
        kept.set(key);
        mMIDIEvents[write++] = e;
      }
      mMIDIEvents.DeleteRange(write, mMIDIEvents.GetCount() - 1, 0, 0);
    }
    const int64 position = int64(offset) * mEventTimingFactor + mEventOffset;
    mMIDIEvents.Add(MIDIEvent{int32(std::clamp<int64>(position, 0, EndOfBlock)), uint8(bytes[0]), uint8(bytes[1]),
                              uint8(bytes[2]), uint8(bytes[3])});
  });
}

void ZAudioPluginBase::SortMIDIEvents() {
  MIDIEvent* events = mMIDIEvents.GetData();
  const int count = mMIDIEvents.GetCount();
  for (int i = 1; i < count; ++i) {
    const MIDIEvent e = events[i];
    int j = i;
    for (; j > 0 && events[j - 1].Position > e.Position; --j) events[j] = events[j - 1];
    events[j] = e;
  }
}

// --- Filters -----------------------------------------------------------------------------------

bool ZMIDIFilter::ProcessSostenuto(int, double, char, char, double) { return true; }
bool ZMIDIFilter::ProcessStop(int, double, char) { return true; }
bool ZMIDIFilter::ProcessAftertouch(ZMIDINoteParams&) { return true; }
bool ZMIDIFilter::ProcessProgramChange(int, double, char, char) { return true; }
bool ZMIDIFilter::ProcessVolume(int, double, char, double) { return true; }
bool ZMIDIFilter::ProcessPanorama(int, double, char, double) { return true; }
bool ZMIDIFilter::ProcessPitchBend(int, double, char, double) { return true; }

// --- Default handlers of the MIDI processor base ----------------------------------------------

template <class Accept, class Send>
void ZMIDIProcessorBase::ForwardToChildren(char channel, Accept&& accept, Send&& send) {
  for (ZMIDIProcessorBase* child : mChildren) {
    if (!child->IsMIDIEnabled() || !child->ListensTo(channel)) continue;
    if (child->mFilter && !accept(*child->mFilter)) continue;
    send(*child);
  }
}

void ZMIDIProcessorBase::ProcessNote(ZMIDINoteParams& note) {
  (void)note;
  ZTryLocker lock(mMIDILock, 1);
  CheckConsistency();
}

void ZMIDIProcessorBase::ProcessNotePerform(ZMIDINoteParams& note, bool perform) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  ProcessNotePerformForward(note, perform);
  ProcessNotePerformCore(note, perform);
}

void ZMIDIProcessorBase::ProcessNotePerformForward(ZMIDINoteParams& note, bool perform) {
  (void)perform;
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  for (ZMIDIProcessorBase* child : mChildren) {
    if (!child->IsMIDIEnabled() || !child->ListensTo(note.Channel) || !child->AcceptsKey(note.Key)) continue;
    if (child->mFilter && !child->mFilter->ProcessNote(note)) continue;
    child->ProcessNotePerform(note, true);
  }
}

void ZMIDIProcessorBase::ProcessNotePerformCore(ZMIDINoteParams& note, bool perform) {
  (void)perform;
  const int channel = note.Channel & 15;
  if (note.Key < 0) return;
  int32& key = mSounding[channel][note.Key & 127];
  if (note.State == 1) {
    ++key;
    ++mChannelSounding[channel];
    note.Held = mSustainDown;
  } else if (note.State == 0) {
    if (key > 0) {
      --key;
      --mChannelSounding[channel];
    }
    note.Held = false;
  }
  note.KeyCount = key;
  note.ChannelCount = mChannelSounding[channel];
}

void ZMIDIProcessorBase::ProcessSustain(int offset, double position, char channel, char down, double value) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  ProcessSustainForward(offset, position, channel, down, value);
  ProcessSustainCore(offset, position, channel, down, value);
}

void ZMIDIProcessorBase::ProcessSustainForward(int offset, double position, char channel, char down, double value) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  ForwardToChildren(
      channel, [&](ZMIDIFilter& f) { return f.ProcessSustain(offset, position, channel, down, value); },
      [&](ZMIDIProcessorBase& c) { c.ProcessSustain(offset, position, channel, down, value); });
}

void ZMIDIProcessorBase::ProcessAftertouch(ZMIDINoteParams& note) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  ForwardToChildren(
      note.Channel, [&](ZMIDIFilter& f) { return f.ProcessAftertouch(note); },
      [&](ZMIDIProcessorBase& c) { c.ProcessAftertouch(note); });
}

void ZMIDIProcessorBase::ProcessPitchBend(int offset, double position, char channel, double bend) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  mPitchBend = bend;
  ForwardToChildren(
      channel, [&](ZMIDIFilter& f) { return f.ProcessPitchBend(offset, position, channel, bend); },
      [&](ZMIDIProcessorBase& c) { c.ProcessPitchBend(offset, position, channel, bend); });
}

void ZMIDIProcessorBase::ProcessNoteOffExternal(ZMIDINoteParams& note) { ProcessNote(note); }

void ZMIDIProcessorBase::ProcessSostenuto(int offset, double position, char channel, char down, double value) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  ProcessSostenutoForward(offset, position, channel, down, value);
  ProcessSostenutoCore(offset, position, channel, down, value);
}

void ZMIDIProcessorBase::ProcessSostenutoForward(int offset, double position, char channel, char down,
                                                 double value) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  ForwardToChildren(
      channel, [&](ZMIDIFilter& f) { return f.ProcessSostenuto(offset, position, channel, down, value); },
      [&](ZMIDIProcessorBase& c) { c.ProcessSostenuto(offset, position, channel, down, value); });
}

void ZMIDIProcessorBase::ProcessPanic() {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  for (ZMIDIProcessorBase* child : mChildren)
    if (child->IsMIDIEnabled()) child->ProcessPanic();
  ClearMIDI();
}

void ZMIDIProcessorBase::ProcessStop(int offset, double position, char channel) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  ForwardToChildren(
      channel, [&](ZMIDIFilter& f) { return f.ProcessStop(offset, position, channel); },
      [&](ZMIDIProcessorBase& c) { c.ProcessStop(offset, position, channel); });
  ProcessAllNotesOff(offset, position);
}

void ZMIDIProcessorBase::ProcessProgramChange(int offset, double position, char channel, char program) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  ForwardToChildren(
      channel, [&](ZMIDIFilter& f) { return f.ProcessProgramChange(offset, position, channel, program); },
      [&](ZMIDIProcessorBase& c) { c.ProcessProgramChange(offset, position, channel, program); });
}

void ZMIDIProcessorBase::ProcessVolume(int offset, double position, char channel, double volume) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  mVolume = volume;
  ForwardToChildren(
      channel, [&](ZMIDIFilter& f) { return f.ProcessVolume(offset, position, channel, volume); },
      [&](ZMIDIProcessorBase& c) { c.ProcessVolume(offset, position, channel, volume); });
}

void ZMIDIProcessorBase::ProcessPanorama(int offset, double position, char channel, double panorama) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  mPanorama = panorama;
  ForwardToChildren(
      channel, [&](ZMIDIFilter& f) { return f.ProcessPanorama(offset, position, channel, panorama); },
      [&](ZMIDIProcessorBase& c) { c.ProcessPanorama(offset, position, channel, panorama); });
}
