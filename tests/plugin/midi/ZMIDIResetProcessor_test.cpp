// The MIDI reset trigger: which notes restart, and its stored settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/midi/ZMIDIProcessor.h"
#include "plugin/midi/ZMIDIResetProcessor.h"
#include "support/ZStringTest.h"

namespace ZMIDIResetProcessorTests {

class Trigger : public ZMIDIResetProcessor {
public:
  void MIDIReset() override { ++Resets; }
  int Resets = 0;
};

class Host : public ZMIDIProcessor {
public:
  Host() { ClearMIDI(); }
  void Note(int key, int state, int channel = 0, double velocity = 1.0) {
    ZMIDINoteParams n;
    n.Key = int8(key);
    n.State = int8(state);
    n.Channel = int8(channel);
    n.Velocity = velocity;
    ProcessNotePerform(n, true);
  }
};

TEST(MIDIResetProcessor, NotesThatPassTheFiltersRestart) {
  Host host;
  Trigger t;
  host.AddChildProcessor(t);
  EXPECT_EQ(U16(t.GetMIDIName()), u"MIDI reset - (Re)Trigger");
  host.Note(60, 1);
  EXPECT_EQ(t.Resets, 0);  // disabled by default
  t.Enabled = true;
  host.Note(60, 0);
  host.Note(61, 1, 9);
  EXPECT_EQ(t.Resets, 1);  // note-ons only, any channel

  // First note only: a chord's first key triggers, its second does not.
  t.Resets = 0;
  t.NoteOnOnlyFirst = true;
  host.Note(61, 0, 9);
  host.Note(60, 1);
  host.Note(64, 1);
  EXPECT_EQ(t.Resets, 1);
  host.Note(60, 0);
  host.Note(64, 0);
  host.Note(67, 1);
  EXPECT_EQ(t.Resets, 2);
  host.Note(67, 0);

  // Last note only on note-offs, under the sustain pedal too.
  t.Resets = 0;
  t.NoteOn = false;
  t.NoteOff = true;
  t.NoteOffOnlyLast = true;
  host.Note(60, 1);
  host.Note(64, 1);
  host.Note(60, 0);
  EXPECT_EQ(t.Resets, 0);
  host.ProcessSustain(0, 0.0, 0, 1, 1.0);
  host.Note(64, 0);
  EXPECT_EQ(t.Resets, 0);  // held: the channel still sounds
  host.ProcessSustain(0, 0.0, 0, 0, 0.0);
  EXPECT_EQ(t.Resets, 1);  // the pedal's release ends the last note
}

TEST(MIDIResetProcessor, KeyChannelAndVelocityWindows) {
  struct Case {
    int Key;
    int Channel;
    double Velocity;
    bool Resets;
  };
  const Case cases[] = {
      {60, 0, 0.5, true}, {60, 0, 0.49, false}, {60, 0, 1.0, true},  {47, 0, 0.7, false},
      {48, 0, 0.7, true}, {72, 0, 0.7, true},   {73, 0, 0.7, false}, {60, 1, 0.7, false},
  };
  for (const Case& c : cases) {
    Host host;
    Trigger t;
    host.AddChildProcessor(t);
    t.Enabled = true;
    t.MinVelocity = 0.5;
    t.MinNote = 48;
    t.MaxNote = 72;
    t.Channel = 1;  // the first MIDI channel only
    host.Note(c.Key, 1, c.Channel, c.Velocity);
    EXPECT_EQ(t.Resets, c.Resets ? 1 : 0) << c.Key << " " << c.Channel << " " << c.Velocity;
  }
}

TEST(MIDIResetProcessor, SettingsRoundTripAndDefaultWhenMissing) {
  Trigger t;
  EXPECT_EQ(t.GetOscillatorMax(), 1.0);
  t.SingleShotReset = false;
  EXPECT_EQ(t.GetOscillatorMax(), 0.9998779296875);

  ZXmlItem item(ZStringT<60>("MIDIReset"));
  {
    ZXmlStore save(item, ZXmlStore::Saving);
    Trigger fresh;
    fresh.Store(save);
    EXPECT_EQ(item.GetAttributes().GetCount(), 0);
    t.Enabled = true;
    t.NoteOn = false;
    t.MaxVelocity = 0.75;
    t.Channel = 3;
    t.Phase = 0.25;
    t.Store(save);
  }
  Trigger back;
  back.NoteOnOnlyFirst = true;  // not in the item: back to its default
  ZXmlStore load(item, 0);
  back.Store(load);
  EXPECT_TRUE(back.Enabled);
  EXPECT_FALSE(back.NoteOn);
  EXPECT_FALSE(back.NoteOnOnlyFirst);
  EXPECT_EQ(back.MaxVelocity, 0.75);
  EXPECT_EQ(back.Channel, 3);
  EXPECT_EQ(back.Phase, 0.25);
  EXPECT_FALSE(back.SingleShotReset);

  // A damaged phase loads as 0.
  item.SetAttribute(ZStringAndHashT<24>("Phase"), ZVariant(std::numeric_limits<double>::quiet_NaN()));
  back.Store(load);
  EXPECT_EQ(back.Phase, 0.0);
  ZXmlItem empty(ZStringT<60>("MIDIReset"));
  ZXmlStore loadEmpty(empty, 0);
  back.Store(loadEmpty);
  EXPECT_FALSE(back.Enabled);
  EXPECT_TRUE(back.NoteOn);
}

}  // namespace ZMIDIResetProcessorTests
