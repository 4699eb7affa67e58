// The MIDI processor base: forwarding to child processors, the note and
// pedal bookkeeping, the standard controllers; the byte decoder and the
// note output.
#include "plugin/midi/ZMIDIProcessor.h"

#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "core/ZLock.h"

// --- Filters -----------------------------------------------------------------------------------

bool ZMIDIFilter::ProcessSostenuto(int, double, char, char, double) { return true; }
// Each of these default filter hooks lets the event through to the child by returning true.
bool ZMIDIFilter::ProcessStop(int, double, char) { return true; }
bool ZMIDIFilter::ProcessAftertouch(ZMIDINoteParams&) { return true; }
bool ZMIDIFilter::ProcessProgramChange(int, double, char, char) { return true; }
bool ZMIDIFilter::ProcessVolume(int, double, char, double) { return true; }
bool ZMIDIFilter::ProcessPanorama(int, double, char, double) { return true; }
bool ZMIDIFilter::ProcessPitchBend(int, double, char, double) { return true; }

// --- Forwarding --------------------------------------------------------------------------------

ZMIDIProcessorBase::ZMIDIProcessorBase() { ResetNoteState(); }

// A child gets the event only if it is MIDI-enabled, listens on the channel, and either has no
// filter or its filter accepts the event.
template <class Accept, class Send>
void ZMIDIProcessorBase::ForwardToChildren(char channel, Accept&& accept, Send&& send) {
  for (ZMIDIProcessorBase* child : mChildren) {
    if (!child->IsMIDIEnabled() || !child->ListensTo(channel)) continue;
    if (child->mFilter && !accept(*child->mFilter)) continue;
    send(*child);
  }
}

// The base reaction to a processed note only runs CheckConsistency while trying the MIDI lock.
// ZAudioPlugin::ProcessNote calls it before handling its own bindings.
void ZMIDIProcessorBase::ProcessNote(ZMIDINoteParams& note) {
  (void)note;
  ZTryLocker lock(mMIDILock, 1);
  CheckConsistency();
}

// Entry point for releases the processor makes itself from pedals and all-notes-off. They go to
// ProcessNote only when the lock is gained, and never to the children.
void ZMIDIProcessorBase::ProcessNoteOffExternal(ZMIDINoteParams& note) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  ProcessNote(note);
}

// Every entry point here tries the MIDI lock once and drops the event if it can't get it. Children
// get the note before this processor updates its own counts.
void ZMIDIProcessorBase::ProcessNotePerform(ZMIDINoteParams& note, bool notify) {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  ProcessNotePerformForward(note, notify);
  ProcessNotePerformCore(note, notify);
}

void ZMIDIProcessorBase::ProcessNotePerformForward(ZMIDINoteParams& note, bool notify) {
  (void)notify;
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  for (ZMIDIProcessorBase* child : mChildren) {
    // Besides channel and filter, notes also need the child to accept the key, and children are
    // always asked to notify.
    if (!child->IsMIDIEnabled() || !child->ListensTo(note.Channel) || !child->AcceptsKey(note.Key)) continue;
    if (child->mFilter && !child->mFilter->ProcessNote(note)) continue;
    child->ProcessNotePerform(note, true);
  }
}

// The pedal reaches the children first, then this processor's deferred note-offs are settled.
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

// Pressure is only forwarded and changes no note counts here.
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
  // The bend is stored before forwarding, so it is current even when no child listens.
  mPitchBend = bend;
  ForwardToChildren(
      channel, [&](ZMIDIFilter& f) { return f.ProcessPitchBend(offset, position, channel, bend); },
      [&](ZMIDIProcessorBase& c) { c.ProcessPitchBend(offset, position, channel, bend); });
}

// Children panic first. ClearMIDI then resets them again along with this processor's tables.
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
  // After forwarding the stop, every note still counted here is released.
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

// The result is true when any child took the controller or when it is one of the standard numbers
// handled below. Other numbers leave the lambda through the default case, keeping whatever the
// children reported.
bool ZMIDIProcessorBase::ProcessMIDIController(int offset, double position, char channel, char controller,
                                               double value) {
  bool taken = false;
  ZGuard("ZMIDIProcessorBase::ProcessMIDIController", [&] {
    ZTryLocker lock(mMIDILock, 1);
    if (!lock.IsHeld()) return;
    ForwardToChildren(
        channel, [&](ZMIDIFilter& f) { return f.ProcessMIDIController(offset, position, channel, controller, value); },
        [&](ZMIDIProcessorBase& c) {
          if (c.ProcessMIDIController(offset, position, channel, controller, value)) taken = true;
        });
    switch (uint8(controller)) {
      case 7:
        ProcessVolume(offset, position, channel, value);
        break;
      case 10: {
        // Pan 0..1 becomes -1..1 and is clamped, so 0.25 gives -0.5.
        double p = 2.0 * value - 1.0;
        p = p < -1.0 ? -1.0 : (p > 1.0 ? 1.0 : p);
        ProcessPanorama(offset, position, channel, p);
        break;
      }
      case 64:
        // The pedal counts as down once the value reaches mPedalThreshold. The raw value is passed
        // on as well.
        ProcessSustain(offset, position, channel, value >= mPedalThreshold, value);
        break;
      case 66:
        ProcessSostenuto(offset, position, channel, value >= mPedalThreshold, value);
        break;
      case 123:
        ProcessAllNotesOff(offset, position);
        break;
      case 126:
        ProcessStop(offset, position, channel);
        break;
      default:
        return;
    }
    taken = true;
  });
  return taken;
}

// --- Bookkeeping -------------------------------------------------------------------------------

void ZMIDIProcessorBase::AllocateChannel(int channel) {
  // Marking a channel live makes the loops over Deferred, Sostenuto and Sounding include it.
  if (channel < 0 || channel >= ChannelCount) return;
  // The tables of a channel that is not live are zero already.
  mChannelExists[channel] = true;
}

// Recomputes one key's deferred and sounding sums over the live channels. mTotalCount adds every
// channel count, since those of channels that aren't live stay zero.
void ZMIDIProcessorBase::UpdateNotesForAllChannels(int key) {
  if (key < 0 || key >= KeyCount) return;
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  int32 deferred = 0, sounding = 0, total = 0;
  for (int c = 0; c < ChannelCount; ++c) {
    total += mChannelCounts[c];
    if (!mChannelExists[c]) continue;
    deferred += mTables[c][Deferred][key];
    sounding += mTables[c][Sounding][key];
  }
  mAllDeferred[key] = deferred;
  mAllSounding[key] = sounding;
  mTotalCount = total;
}

// Pedals are marked up and every table and sum is zeroed, leaving no channel live.
void ZMIDIProcessorBase::ResetNoteState() {
  mSustainDown = false;
  mSostenutoDown = false;
  for (int c = 0; c < ChannelCount; ++c)
    if (mChannelExists[c]) {
      std::memset(mTables[c], 0, sizeof(mTables[c]));
      mChannelExists[c] = false;
    }
  std::memset(mAllDeferred, 0, sizeof(mAllDeferred));
  std::memset(mAllSounding, 0, sizeof(mAllSounding));
  std::memset(mChannelCounts, 0, sizeof(mChannelCounts));
  mTotalCount = 0;
}

// Children are cleared before this processor, and only those that are MIDI-enabled.
void ZMIDIProcessorBase::ClearMIDI() {
  ZTryLocker lock(mMIDILock, 1);
  if (!lock.IsHeld()) return;
  for (ZMIDIProcessorBase* child : mChildren)
    if (child->IsMIDIEnabled()) child->ClearMIDI();
  ResetNoteState();
}

// Counts one note. A note-on raises the key's sounding count and the channel count. With sustain
// down, a note-off only adds to Deferred. If the sostenuto snapshot covers at least the sounding
// count, the note-off is held and not counted. Otherwise the note-off lowers both counts. For
// example, key 60 pressed twice gives sounding 2, and one note-off with both pedals up leaves 1.
void ZMIDIProcessorBase::ProcessNotePerformCore(ZMIDINoteParams& note, bool notify) {
  ZGuard("ZMIDIProcessorBase::ProcessNotePerformCore", [&] {
    ZTryLocker lock(mMIDILock, 1);
    if (!lock.IsHeld()) return;
    // Channel pressure uses key -1, and negative keys change no counts.
    if (note.Key < 0) return;
    const int c = note.Channel & 15;
    const int k = note.Key & 127;
    AllocateChannel(c);
    int32& sounding = mTables[c][Sounding][k];
    int32& channelCount = mChannelCounts[c];
    bool held;
    if (note.State != 0) {
      ++sounding;
      ++channelCount;
      held = mSustainDown;
    } else if (mSustainDown) {
      ++mTables[c][Deferred][k];
      held = true;
    } else if (mTables[c][Sostenuto][k] >= sounding) {
      held = true;
    } else {
      held = false;
      if (sounding > 0) {
        --sounding;
        --channelCount;
      }
    }
    if (sounding < 0) sounding = 0;
    if (channelCount < 0) channelCount = 0;
    note.KeyCount = sounding;
    note.ChannelCount = channelCount;
    note.Held = held;
    // A channel count below one key's count means the tables disagree, so everything is panicked
    // and the note is not reported.
    if (channelCount < sounding) {
      ProcessPanic();
      return;
    }
    UpdateNotesForAllChannels(k);
    if (notify) ProcessNote(note);
  });
}

// Releases one sounding instance of a key and reports it as an unheld note-off with velocity 0.
// With updateSums false, the caller refreshes the per-key sums itself.
void ZMIDIProcessorBase::GenerateRelease(int offset, double position, int channel, int key, bool updateSums) {
  int32& sounding = mTables[channel][Sounding][key];
  // A key with nothing sounding (a note-off deferred for a key pressed
  // before the last clear) must not take a count from another key.
  if (sounding <= 0) return;
  --sounding;
  if (mChannelCounts[channel] > 0) --mChannelCounts[channel];
  if (updateSums) UpdateNotesForAllChannels(key);
  ZMIDINoteParams release;
  release.Offset = offset;
  release.Time = position;
  release.Channel = int8(channel);
  release.Key = int8(key);
  release.State = 0;
  release.Velocity = 0.0;
  release.KeyCount = sounding;
  release.ChannelCount = mChannelCounts[channel];
  release.Held = false;
  ProcessNoteOffExternal(release);
}

// With sustain not honoured, the pedal always reads as up. Pressing it only records the state. On
// release, each key's deferred note-offs are cleared, and the ones beyond the sostenuto holds are
// released: 3 deferred with 1 hold give 2 releases.
void ZMIDIProcessorBase::ProcessSustainCore(int offset, double position, char channel, char down, double value) {
  (void)channel;
  (void)value;
  ZGuard("ZMIDIProcessorBase::ProcessSustain", [&] {
    mSustainDown = mSustainHonoured && down != 0;
    if (mSustainDown) return;
    for (int c = 0; c < ChannelCount; ++c)
      for (int k = 0; k < KeyCount && mChannelExists[c]; ++k) {
        int32& deferred = mTables[c][Deferred][k];
        const int32 d = deferred;
        if (d <= 0) continue;
        deferred = 0;
        const int32 h = mTables[c][Sostenuto][k];
        UpdateNotesForAllChannels(k);
        for (int32 i = h; i < d; ++i) GenerateRelease(offset, position, c, k, true);
      }
  });
}

// Pressing the pedal snapshots the sounding counts of the event's channel only. Releasing it frees
// each key's holds beyond its deferred note-offs, which sustain still owns: 2 holds and 0 deferred
// give 2 releases.
void ZMIDIProcessorBase::ProcessSostenutoCore(int offset, double position, char channel, char down, double value) {
  (void)value;
  ZGuard("ZMIDIProcessorBase::ProcessSostenuto", [&] {
    mSostenutoDown = mSostenutoHonoured && down != 0;
    if (mSostenutoDown) {
      const int c = channel & 15;
      std::memcpy(mTables[c][Sostenuto], mTables[c][Sounding], sizeof(mTables[c][Sostenuto]));
      return;
    }
    for (int c = 0; c < ChannelCount; ++c)
      for (int k = 0; k < KeyCount && mChannelExists[c]; ++k) {
        int32& holds = mTables[c][Sostenuto][k];
        const int32 h = holds;
        if (h <= 0) continue;
        holds = 0;
        const int32 d = mTables[c][Deferred][k];
        for (int32 i = d; i < h; ++i) GenerateRelease(offset, position, c, k, true);
      }
  });
}

// Children first, then every sounding instance of every live key is released one at a time, with
// pedal state for each key dropped. A key still sounding when its channel count is already 0
// triggers a panic and ends the pass.
void ZMIDIProcessorBase::ProcessAllNotesOff(int offset, double position) {
  ZGuard("ZMIDIProcessorBase::ProcessAllNotesOff", [&] {
    ZTryLocker lock(mMIDILock, 1);
    if (!lock.IsHeld()) return;
    for (ZMIDIProcessorBase* child : mChildren) child->ProcessAllNotesOff(offset, position);
    for (int c = 0; c < ChannelCount; ++c) {
      for (int k = 0; k < KeyCount && mChannelExists[c]; ++k) {
        mTables[c][Deferred][k] = 0;
        mTables[c][Sostenuto][k] = 0;
        while (mTables[c][Sounding][k] > 0) {
          if (mChannelCounts[c] <= 0) {
            ProcessPanic();
            return;
          }
          GenerateRelease(offset, position, c, k, false);
        }
        UpdateNotesForAllChannels(k);
      }
    }
    // Counts are zeroed before ClearMIDI wipes the remaining tables and clears the children again.
    for (int c = 0; c < ChannelCount; ++c) mChannelCounts[c] = 0;
    ClearMIDI();
  });
}

// --- Output ----------------------------------------------------------------------------------------

void ZMIDIOutBase::GenerateNote(int offset, char channel, char key, double velocity, char on) {
  // Velocity 0..1 is scaled to 0..127 and rounded, so 0.5 gives 63.5 and then 64.
  double v = velocity * 127.0;
  // Out-of-range or NaN velocities still make a valid data byte.
  v = v > 0.0 ? (v < 127.0 ? v : 127.0) : 0.0;
  // The status is note-on or note-off for the low four bits of the channel, and the key is masked
  // to 7 bits.
  char bytes[4] = {char((on ? 0x90 : 0x80) | (channel & 0x0F)), char(key & 0x7F), char(int(v + 0.5)), 1};
  GenerateMIDIEvent(offset, bytes);
}

// --- Decoding --------------------------------------------------------------------------------------

ZMIDIProcessor::ZMIDIProcessor() {
  // Defaults for the processor's own transport: tempo 120, at the song start.
  mOwnTransport.Tempo = 120.0;
  mOwnTransport.SongPosition = 0.0;
  mOwnTransport.BarStart = 0.0;
}

bool ZMIDIProcessor::ProcessMIDIEvent(int offset, char* bytes) {
  if (!bytes) return false;
  const uint8 b0 = uint8(bytes[0]);
  const uint8 kind = b0 & 0xF0;
  // Running status (a data byte first), system and exclusive messages.
  if (kind < 0x80 || kind == 0xF0) return false;
  const uint8 b1 = uint8(bytes[1]);
  // Program change and channel pressure carry one data byte, so bytes[2] is never read for them.
  const bool oneDataByte = kind == 0xC0 || kind == 0xD0;
  const uint8 b2 = oneDataByte ? 0 : uint8(bytes[2]);
  // A status byte where data belongs: the message was cut short.
  if ((b1 | b2) & 0x80) return false;
  const char channel = char(b0 & 0x0F);
  bool taken = false;
  ZGuard("ZMIDIProcessor::ProcessMIDIEvent", [&] {
    ZTryLocker lock(GetMIDILock(), 1);
    if (!lock.IsHeld()) return;
    const double rate = *mRate;
    const double tempo = mTransport->Tempo;
    double time = mTransport->SongPosition;
    // Turns the offset into song position by offset / rate seconds times tempo / 60. Offset 22050
    // at rate 44100 and tempo 120 adds 1.0. A zero rate or a non-finite result leaves the song
    // position as it was.
    const double shift = double(offset) * tempo / (rate * 60.0);
    if (rate > 0.0 && std::isfinite(shift)) time += shift;
    switch (kind) {
      case 0x80:
      case 0x90: {
        ZMIDINoteParams note;
        note.Offset = offset;
        note.Time = time;
        note.Channel = int8(channel);
        note.Key = int8(b1);
        // A note-on with velocity 0 counts as a note-off. Velocity is stored as data / 127.
        note.State = int8(kind == 0x90 && b2 != 0 ? 1 : 0);
        note.Velocity = b2 * (1.0 / 127.0);
        ProcessNotePerform(note, true);
        taken = true;
        break;
      }
      case 0xA0:
      case 0xD0: {
        const uint8 v = kind == 0xA0 ? b2 : b1;
        ZMIDINoteParams pressure;
        pressure.Offset = offset;
        pressure.Time = time;
        pressure.Channel = int8(channel);
        pressure.Key = kind == 0xA0 ? int8(b1) : int8(-1);
        pressure.State = 2;
        // Pressure 0 stays 0, and anything else loses one step first: 127 gives 126/127.
        pressure.Velocity = v == 0 ? 0.0 : (v - 1) * (1.0 / 127.0);
        ProcessAftertouch(pressure);
        taken = true;
        break;
      }
      case 0xE0:
        // Bend is 14 bits, LSB first, centred at 8192: bytes 0,64 give 0, 0,0 give -1 and 127,127
        // give 8191/8192.
        ProcessPitchBend(offset, time, channel, (int(b2) * 128 + int(b1) - 8192) * (1.0 / 8192.0));
        taken = true;
        break;
      case 0xC0:
        // Program changes are forwarded but never reported as taken.
        ProcessProgramChange(offset, time, channel, char(b1));
        break;
      case 0xB0: {
        int controller = b1;
        int raw = b2;
        double value;
        // An MSB from 0 to 31 is reported right away as 7-bit and also remembered. A following LSB
        // on that controller plus 32 reports the 14-bit value under the MSB number. MSB 64 with
        // LSB 0 gives raw 8192, and (8192 - 1) / 16382 is 0.5.
        if (b1 >= 32 && b1 <= 63 && b1 - 32 == mPendingController) {
          raw = mPendingControllerValue * 128 + b2;
          value = ((raw > 1 ? raw : 1) - 1) * (1.0 / 16382.0);
          mPendingController = -1;
          controller = b1 - 32;
        } else {
          // 7-bit values of 0 and 1 both give 0, 127 gives 1, and 64 gives 63/126 = 0.5.
          value = ((b2 > 1 ? b2 : 1) - 1) * (1.0 / 126.0);
          if (b1 <= 31) {
            mPendingController = int8(b1);
            mPendingControllerValue = int8(b2);
          }
        }
        // Bank select keeps the raw value per channel, 14-bit when an LSB was joined to it.
        if (controller == 0) mBankSelect[int(channel)] = raw;
        taken = ProcessMIDIController(offset, time, channel, char(controller), value);
        break;
      }
      default:
        break;
    }
  });
  return taken;
}
