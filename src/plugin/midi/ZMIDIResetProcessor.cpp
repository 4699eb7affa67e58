/*
 * Calls the derived class's MIDIReset when a note forwarded by a parent processor passes every
 * trigger filter. Store saves or loads the filter settings through the MIDI store helpers.
 */
#include "plugin/midi/ZMIDIResetProcessor.h"

#include <cmath>

#include "core/ZLock.h"
#include "plugin/midi/ZMIDIStore.h"

ZMIDIResetProcessor::ZMIDIResetProcessor() { SetMIDIName(ZStringT<60>("MIDI reset - (Re)Trigger")); }

void ZMIDIResetProcessor::ProcessNote(ZMIDINoteParams& note) {
  {
    ZTryLocker lock(GetMIDILock(), 1);
  }
  if (!Enabled) return;
  if (note.State != 0) {
    // note.ChannelCount is filled in by the parent's bookkeeping. A value above 1 means other
    // notes are still sounding on the channel, so "only first" rejects the note.
    if (!NoteOn || (NoteOnOnlyFirst && note.ChannelCount > 1)) return;
  } else {
    // After a note-off the count no longer includes the note, so 0 means the channel is now
    // silent.
    if (!NoteOff || (NoteOffOnlyLast && note.ChannelCount > 0)) return;
  }
  if (note.Key < MinNote || note.Key > MaxNote) return;
  // Channel counts from 1 and note.Channel from 0: Channel 3 matches note.Channel 2.
  if (Channel > 0 && Channel != note.Channel + 1) return;
  // The window is widened by 1e-10, so a velocity equal to a bound passes despite rounding.
  if (note.Velocity < MinVelocity - 1e-10 || note.Velocity - 1e-10 > MaxVelocity) return;
  MIDIReset();
}

void ZMIDIResetProcessor::Store(ZXmlStore& store) {
  ZStoreMIDIFlag(store, "Enabled", Enabled, false);
  ZStoreMIDIFlag(store, "NoteOn", NoteOn, true);
  ZStoreMIDIFlag(store, "NoteOnOnlyFirst", NoteOnOnlyFirst, false);
  ZStoreMIDIFlag(store, "NoteOff", NoteOff, false);
  ZStoreMIDIFlag(store, "NoteOffOnlyLast", NoteOffOnlyLast, false);
  ZStoreMIDIDouble(store, "MinVelocity", MinVelocity, 0.0);
  ZStoreMIDIDouble(store, "MaxVelocity", MaxVelocity, 1.0);
  ZStoreMIDIInt(store, "Channel", Channel, 0);
  ZStoreMIDIInt(store, "MinNote", MinNote, 0);
  ZStoreMIDIInt(store, "MaxNote", MaxNote, 127);
  ZStoreMIDIDouble(store, "Phase", Phase, 0.0);
  ZStoreMIDIFlag(store, "SingleShot", SingleShot, false);
  ZStoreMIDIFlag(store, "SingleShotReset", SingleShotReset, true);
  // A damaged phase would become a modulator's table index.
  if (!std::isfinite(Phase)) Phase = 0.0;
}
