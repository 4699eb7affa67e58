// The MIDI processor base forwards notes, pedals, pressure and bends to the
// child processors that accept them, and keeps its own note counts.
#include <gtest/gtest.h>

#include <vector>

#include "core/ZLock.h"
#include "plugin/midi/ZMIDIProcessor.h"
#include "support/ZRecordingHost.h"

namespace {

// Each override records the call before the base class decides whether to forward or drop it. On a
// child the records show what the parent let through; on the parent they show merely what was
// called.
class Processor : public ZMIDIProcessorBase {
public:
  void ProcessNotePerform(ZMIDINoteParams& note, bool perform) override {
    Notes.push_back(note.Key);
    ZMIDIProcessorBase::ProcessNotePerform(note, perform);
  }
  void ProcessSustain(int offset, double position, char channel, char down, double value) override {
    ++Sustains;
    ZMIDIProcessorBase::ProcessSustain(offset, position, channel, down, value);
  }
  void ProcessAftertouch(ZMIDINoteParams& note) override {
    ++Pressures;
    ZMIDIProcessorBase::ProcessAftertouch(note);
  }
  void ProcessPitchBend(int offset, double position, char channel, double bend) override {
    ++Bends;
    ZMIDIProcessorBase::ProcessPitchBend(offset, position, channel, bend);
  }
  std::vector<int> Notes;
  int Sustains = 0;
  int Pressures = 0;
  int Bends = 0;
};

class RefuseNotes : public ZMIDIFilter {
public:
  bool ProcessNote(ZMIDINoteParams&) override { return false; }
  bool ProcessMIDIController(int, double, char, char, double) override { return true; }
  bool ProcessSustain(int, double, char, char, double) override { return true; }
};

// State 1 presses the key and 0 releases it; the pressure message in the test below uses 2.
ZMIDINoteParams Note(int key, int channel = 0, int state = 1) {
  ZMIDINoteParams note;
  note.Key = int8(key);
  note.Channel = int8(channel);
  note.State = int8(state);
  note.Velocity = 0.8;
  return note;
}

TEST(MIDIForwarding, ChildrenGetWhatTheirChannelsKeyRangeAndFilterLetThrough) {
  Processor parent, ranged, filtered, deaf, off;
  for (Processor* child : {&ranged, &filtered, &deaf, &off}) parent.AddChildProcessor(*child);
  // Both ends belong to the range: of the keys 36, 48 and 49 played below, only 49 is held back.
  ranged.SetKeyRange(36, 48);
  RefuseNotes refuse;
  filtered.SetMIDIFilter(&refuse);
  // The mask has one bit for each channel. Clearing bit 10 leaves this child open to channel 0,
  // where the notes are played.
  deaf.SetChannelMask(~(1u << 10));
  off.SetMIDIEnabled(false);

  for (int key : {36, 48, 49}) {
    ZMIDINoteParams note = Note(key);
    parent.ProcessNotePerform(note, true);
  }
  EXPECT_EQ(ranged.Notes, (std::vector<int>{36, 48}));
  EXPECT_TRUE(filtered.Notes.empty());
  EXPECT_EQ(deaf.Notes, (std::vector<int>{36, 48, 49}));
  EXPECT_TRUE(off.Notes.empty());
  // The parent counts every note, also those no child took.
  EXPECT_EQ(parent.GetSoundingCount(0, 49), 1);
  // Same key and channel with State 0, which takes the count of key 49 from 1 back to 0.
  ZMIDINoteParams release = Note(49, 0, 0);
  parent.ProcessNotePerform(release, true);
  EXPECT_EQ(parent.GetSoundingCount(0, 49), 0);
  // The base class writes the channel's remaining notes into the message: three were pressed and
  // one released, so 36 and 48 still sound.
  EXPECT_EQ(release.ChannelCount, 2);

  // Channel 10 reaches no child whose mask lacks it; pressure ignores the
  // key range.
  ZMIDINoteParams pressure = Note(80, 10, 2);
  parent.ProcessAftertouch(pressure);
  parent.ProcessSustain(0, 0.0, 10, 1, 1.0);
  parent.ProcessPitchBend(0, 0.0, 10, 0.5);
  EXPECT_EQ(deaf.Pressures + deaf.Sustains + deaf.Bends, 0);
  EXPECT_EQ(ranged.Pressures, 1);
  EXPECT_EQ(ranged.Sustains, 1);
  EXPECT_EQ(ranged.Bends, 1);
  EXPECT_EQ(off.Bends, 0);
  // The parent keeps the pedal state itself, apart from forwarding it.
  EXPECT_TRUE(parent.IsSustainDown());

  // The bend is kept even when no child takes it.
  Processor lonely;
  lonely.ProcessPitchBend(0, 0.0, 3, -0.25);
  EXPECT_EQ(lonely.GetPitchBend(), -0.25);
}

// A dropped message leaves no trace in the base class: nothing is forwarded, the note isn't
// counted and the bend stays at 0.
TEST(MIDIForwarding, AMessageThatFindsTheLockBusyIsDropped) {
  Processor parent, child;
  parent.AddChildProcessor(child);
  ZLock lock;
  parent.SetMIDILock(&lock);
  {
    ZBusyLock busy(lock);
    ZMIDINoteParams note = Note(60);
    parent.ProcessNotePerform(note, true);
    parent.ProcessPitchBend(0, 0.0, 0, 0.5);
  }
  EXPECT_TRUE(child.Notes.empty());
  EXPECT_EQ(parent.GetSoundingCount(0, 60), 0);
  EXPECT_EQ(parent.GetPitchBend(), 0.0);
  ZMIDINoteParams note = Note(60);
  parent.ProcessNotePerform(note, true);  // the lock is re-entered by the forwarding step
  // A single 60 shows that the note sent while the lock was busy isn't delivered later.
  EXPECT_EQ(child.Notes, (std::vector<int>{60}));
}

}  // namespace
