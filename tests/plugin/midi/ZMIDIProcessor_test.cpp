// The MIDI processor: byte decoding into the handlers, the note and pedal
// bookkeeping with its generated releases, the standard controllers, note
// output, and the event path's promise to allocate nothing and never wait.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/ZLock.h"
#include "plugin/midi/ZMIDIProcessor.h"
#include "support/ZAllocationCount.h"

namespace ZMIDIProcessorTests {

// Logs every handler call as text, then runs the base handler.
class Recorder : public ZMIDIProcessor {
public:
  Recorder() { ClearMIDI(); }
  // The note line reads channel:key, then s for the state, k for the key count, c for the channel
  // count, and held; this override does not pass the note on.
  void ProcessNote(ZMIDINoteParams& n) override {
    Log.push_back("note " + std::to_string(n.Channel) + ":" + std::to_string(n.Key) + " s" + std::to_string(n.State) +
                  " k" + std::to_string(n.KeyCount) + " c" + std::to_string(n.ChannelCount) +
                  (n.Held ? " held" : ""));
    Velocities.push_back(n.Velocity);
    Times.push_back(n.Time);
  }
  // Releases the processor generates itself, at a pedal's lift or a stop, arrive here rather than
  // in ProcessNote.
  void ProcessNoteOffExternal(ZMIDINoteParams& n) override {
    Log.push_back("release " + std::to_string(n.Channel) + ":" + std::to_string(n.Key) + " k" +
                  std::to_string(n.KeyCount) + " c" + std::to_string(n.ChannelCount));
  }
  void ProcessPanic() override {
    Log.push_back("panic");
    ZMIDIProcessor::ProcessPanic();
  }
  void ProcessAftertouch(ZMIDINoteParams& n) override {
    Log.push_back("pressure " + std::to_string(n.Channel) + ":" + std::to_string(n.Key));
    Velocities.push_back(n.Velocity);
  }
  // Bend and controller values go to Values, and the call then passes to the base, where the pedal
  // and stop tests expect their handling.
  void ProcessPitchBend(int offset, double position, char channel, double bend) override {
    Log.push_back("bend");
    Values.push_back(bend);
    ZMIDIProcessor::ProcessPitchBend(offset, position, channel, bend);
  }
  void ProcessProgramChange(int, double, char channel, char program) override {
    Log.push_back("program " + std::to_string(int(channel)) + ":" + std::to_string(int(program)));
  }
  bool ProcessMIDIController(int offset, double position, char channel, char controller, double value) override {
    Log.push_back("controller " + std::to_string(int(controller)));
    Values.push_back(value);
    return ZMIDIProcessor::ProcessMIDIController(offset, position, channel, controller, value);
  }
  // Copies the bytes into a zeroed four-byte array, so a two-byte message has 0 as its third byte,
  // and returns whether the processor took the event.
  bool Event(std::initializer_list<int> bytes, int offset = 0) {
    char b[4] = {};
    int i = 0;
    for (int v : bytes) b[i++] = char(v);
    return ProcessMIDIEvent(offset, b);
  }
  void Note(int key, int state, int channel = 0) {
    ZMIDINoteParams n;
    n.Key = int8(key);
    n.State = int8(state);
    n.Channel = int8(channel);
    n.Velocity = 1.0;
    ProcessNotePerform(n, true);
  }
  std::vector<std::string> Log;
  std::vector<double> Values;
  std::vector<double> Velocities;
  std::vector<double> Times;
};

// A child that logs the handlers a parent reaches.
class Child : public ZMIDIProcessorBase {
public:
  Child() { ClearMIDI(); }
  // Logs the key of each note that reaches the child, including the releases from an all notes
  // off.
  void ProcessNote(ZMIDINoteParams& n) override { Log += "n" + std::to_string(n.Key) + " "; }
  // Logs the call, then lets the base release what the child still holds.
  void ProcessAllNotesOff(int offset, double position) override {
    Log += "all ";
    ZMIDIProcessorBase::ProcessAllNotesOff(offset, position);
  }
  std::string Log;
};

using Strings = std::vector<std::string>;

TEST(MIDIDecoder, ChannelMessagesReachTheirHandlers) {
  struct Case {
    std::initializer_list<int> Bytes;
    bool Taken;
    Strings Log;
    double Value;  // the velocity, pressure, bend or controller value
  };
  // Value is checked only when it is not -9, and velocities come first in the compared list.
  // Note-off velocity 64 gives 64 / 127, and a bend's 14-bit value v gives (v − 8192) / 8192:
  // 0x4000 gives 0, 0 gives −1 and 0x3FFF gives 8191 / 8192.
  const Case cases[] = {
      {{0x90, 0x3C, 0x00}, true, {"note 0:60 s0 k0 c0 held"}, 0.0},  // a note-on of velocity 0 is an off
      {{0x83, 0x3C, 0x40}, true, {"note 3:60 s0 k0 c0 held"}, 64.0 / 127.0},
      {{0x91, 0x40, 0x7F}, true, {"note 1:64 s1 k1 c1"}, 1.0},
      {{0xA2, 0x3C, 0x01}, true, {"pressure 2:60"}, 0.0},
      {{0xD0, 0x7F}, true, {"pressure 0:-1"}, 126.0 / 127.0},
      {{0xE0, 0x00, 0x40}, true, {"bend"}, 0.0},
      {{0xE0, 0x00, 0x00}, true, {"bend"}, -1.0},
      {{0xE0, 0x7F, 0x7F}, true, {"bend"}, 8191.0 / 8192.0},
      {{0xB0, 0x07, 0x40}, true, {"controller 7"}, 0.5},
      {{0xB0, 0x07, 0x01}, true, {"controller 7"}, 0.0},
      {{0xB0, 0x21, 0x10}, false, {"controller 33"}, 15.0 / 126.0},  // no pending high part
      {{0xC5, 0x09}, false, {"program 5:9"}, -9.0},
      // Refused: clock, running status, exclusive, a status byte in a data
      // position (a truncated message), in the second data byte too.
      {{0xF8, 0x00, 0x00}, false, {}, -9.0},
      {{0x3C, 0x40, 0x00}, false, {}, -9.0},
      {{0xF0, 0x43, 0x10}, false, {}, -9.0},
      {{0x90, 0x80, 0x40}, false, {}, -9.0},
      {{0x90, 0x3C, 0x90}, false, {}, -9.0},
      {{0xC0, 0x85}, false, {}, -9.0},
  };
  for (const Case& c : cases) {
    Recorder r;
    SCOPED_TRACE(r.Log.size());
    EXPECT_EQ(r.Event(c.Bytes), c.Taken) << std::hex << *c.Bytes.begin();
    EXPECT_EQ(r.Log, c.Log) << std::hex << *c.Bytes.begin();
    std::vector<double> values = r.Velocities;
    values.insert(values.end(), r.Values.begin(), r.Values.end());
    if (c.Value != -9.0) {
      ASSERT_EQ(values.size(), 1u);
      EXPECT_DOUBLE_EQ(values[0], c.Value);
    }
    // Only a note-on leaves a sounding note behind.
    EXPECT_EQ(r.GetTotalNoteCount(), c.Log.size() == 1 && c.Log[0].find("s1") != std::string::npos ? 1 : 0);
  }
}

TEST(MIDIDecoder, ControllersPairIntoFourteenBitValuesAndBankSelect) {
  Recorder r;
  // Both parts of the pair return false. The high part 0x40 reports 0.5 on its own, then the low
  // part 0x00 completes it and controller 1 reports again at 8191 / 16382, with controller 33
  // folded into 1.
  EXPECT_FALSE(r.Event({0xB0, 0x01, 0x40}));
  EXPECT_FALSE(r.Event({0xB0, 0x21, 0x00}));
  EXPECT_EQ(r.Log, (Strings{"controller 1", "controller 1"}));
  ASSERT_EQ(r.Values.size(), 2u);
  EXPECT_DOUBLE_EQ(r.Values[0], 0.5);
  EXPECT_DOUBLE_EQ(r.Values[1], 8191.0 / 16382.0);
  // The pair is used up: a second low part stands alone.
  r.Event({0xB0, 0x21, 0x00});
  EXPECT_EQ(r.Log.back(), "controller 33");

  // Bank select on channel 4: high part 5, then low part 3, gives 5 × 128 + 3 = 643; channel 0
  // stays 0.
  r.Event({0xB4, 0x00, 0x05});
  EXPECT_EQ(r.GetBankSelect(4), 5);
  r.Event({0xB4, 0x20, 0x03});
  EXPECT_EQ(r.GetBankSelect(4), 643);
  EXPECT_EQ(r.GetBankSelect(0), 0);
}

TEST(MIDIDecoder, OffsetsBecomeQuarterNotesOfTheTransport) {
  Recorder r;
  ZMIDIState transport;
  transport.Tempo = 120.0;
  transport.SongPosition = 2.0;
  double rate = 48000.0;
  // The transport and rate are taken by pointer, so the later change of rate applies to the next
  // event.
  r.SetMIDITransport(&transport, &rate);
  r.Event({0x90, 60, 100}, 24000);  // half a second at 120 bpm: one beat
  // No rate yet: the position alone.
  rate = 0.0;
  r.Event({0x80, 60, 0}, 24000);
  // The first note gets 2.0 plus one beat; the second gets the song position alone.
  EXPECT_EQ(r.Times, (std::vector<double>{3.0, 2.0}));
}

TEST(MIDIOutput, GenerateNoteSendsOneNoteMessage) {
  struct Out : ZMIDIOutBase {
    void GenerateMIDIEvent(int offset, char* bytes) override {
      Offsets.push_back(offset);
      for (int i = 0; i < 4; ++i) Bytes.push_back(uint8(bytes[i]));
    }
    std::vector<int> Offsets;
    std::vector<int> Bytes;
  } out;
  // Arguments run offset, channel, key, velocity, state: state 1 makes 0x90 | channel and state 0
  // makes 0x80 | channel; velocity 1.0 gives 127, 0.5 gives 64 and 7.0 is held at 127.
  out.GenerateNote(12, 3, 60, 1.0, 1);
  out.GenerateNote(13, 15, 61, 0.5, 0);
  out.GenerateNote(14, 0, 62, 7.0, 1);  // out of range: still a data byte
  EXPECT_EQ(out.Offsets, (std::vector<int>{12, 13, 14}));
  EXPECT_EQ(out.Bytes, (std::vector<int>{0x93, 60, 127, 1, 0x8F, 61, 64, 1, 0x90, 62, 127, 1}));
}

// --- Bookkeeping ---------------------------------------------------------------------------------

TEST(MIDIBookkeeping, NotesAndTheSustainPedal) {
  Recorder r;
  // Two note-ons of 60 then one note-off: the off reports key and channel counts already down to
  // 1.
  r.Note(60, 1);
  r.Note(60, 1);
  r.Note(60, 0);
  EXPECT_EQ(r.Log.back(), "note 0:60 s0 k1 c1");
  // The second note-off balances the counts before the pedal part.
  r.Note(60, 0);
  r.Log.clear();

  r.ProcessMIDIController(0, 0.0, 0, 64, 0.5);  // at the threshold: down
  EXPECT_TRUE(r.IsSustainDown());
  // Pressed and released under the pedal: both lines read held, the count stays 1 and the release
  // is deferred.
  r.Note(62, 1);
  r.Note(62, 0);
  EXPECT_EQ(r.GetSoundingCount(0, 62), 1);
  EXPECT_EQ(r.GetDeferredReleases(0, 62), 1);
  // 0.49 is below the threshold: the pedal lifts and the deferred 62 comes out as a generated
  // release, with its counts at 0.
  r.ProcessMIDIController(0, 0.0, 0, 64, 0.49);
  EXPECT_FALSE(r.IsSustainDown());
  EXPECT_EQ(r.Log, (Strings{"controller 64", "note 0:62 s1 k1 c1 held", "note 0:62 s0 k1 c1 held", "controller 64",
                            "release 0:62 k0 c0"}));
  EXPECT_EQ(r.GetTotalNoteCount(), 0);
  EXPECT_EQ(r.GetAllDeferred(62), 0);

  // Not honoured: the pedal never counts as down.
  r.SetSustainHonoured(false);
  r.ProcessMIDIController(0, 0.0, 0, 64, 1.0);
  EXPECT_FALSE(r.IsSustainDown());
}

TEST(MIDIBookkeeping, AReleaseDeferredForAKeyNotSoundingTakesNothing) {
  // 62 was pressed before the last clear: its note-off under the pedal must
  // not take a count from the 60 still sounding.
  Recorder r;
  r.Note(60, 1);
  r.ProcessSustain(0, 0.0, 0, 1, 1.0);
  r.Note(62, 0);
  r.ProcessSustain(0, 0.0, 0, 0, 0.0);
  r.Log.clear();
  r.Note(60, 1);
  EXPECT_EQ(r.Log, (Strings{"note 0:60 s1 k2 c2"}));
}

TEST(MIDIBookkeeping, SostenutoHoldsWhatSoundsOnItsChannel) {
  Recorder r;
  // Note 40 sounds on channel 2 when controller 66, sostenuto, goes down, so its note-off is held.
  r.Note(40, 1, 2);
  r.ProcessMIDIController(0, 0.0, 2, 66, 1.0);
  r.Note(40, 0, 2);
  r.Note(41, 1, 2);  // pressed after the pedal: not held
  r.Note(41, 0, 2);
  // Lifting sostenuto releases 40 alone; 41 was already off.
  r.ProcessMIDIController(0, 0.0, 2, 66, 0.0);
  EXPECT_EQ(r.Log, (Strings{"note 2:40 s1 k1 c1", "controller 66", "note 2:40 s0 k1 c1 held", "note 2:41 s1 k1 c2",
                            "note 2:41 s0 k0 c1", "controller 66", "release 2:40 k0 c0"}));
  // An unmatched note-off counts nothing and reports held.
  r.Log.clear();
  r.Note(50, 0, 2);
  EXPECT_EQ(r.Log, (Strings{"note 2:50 s0 k0 c0 held"}));
}

TEST(MIDIBookkeeping, StopAndAllNotesOffReleaseEveryChannel) {
  Recorder r;
  r.Note(60, 1, 0);
  r.Note(61, 1, 3);
  r.Note(61, 1, 3);
  r.Log.clear();
  // Controller 126 on channel 5 returns true and releases every channel: one release per count, so
  // 61 on channel 3 goes twice, with its counts falling to 1 and then 0.
  EXPECT_TRUE(r.ProcessMIDIController(0, 0.0, 5, 126, 1.0));
  EXPECT_EQ(r.Log, (Strings{"controller 126", "release 0:60 k0 c0", "release 3:61 k1 c1", "release 3:61 k0 c0"}));
  EXPECT_EQ(r.GetTotalNoteCount(), 0);
  // A channel with no notes left is no longer allocated.
  EXPECT_FALSE(r.IsChannelAllocated(3));
  r.Log.clear();
  r.ProcessAllNotesOff(0, 0.0);  // nothing sounding: nothing released
  EXPECT_TRUE(r.Log.empty());
}

TEST(MIDIBookkeeping, AChildWithoutAChannelStillGetsAllNotesOff) {
  Recorder r;
  Child deaf;
  // Every channel but 3: the child hears 60 on channel 0 but not 61 on channel 3.
  deaf.SetChannelMask(~(1u << 3));
  r.AddChildProcessor(deaf);
  r.Note(60, 1, 0);
  r.Note(61, 1, 3);
  EXPECT_EQ(deaf.Log, "n60 ");
  deaf.Log.clear();
  // No stop of channel 3 for it, but the parent's all notes off, which
  // releases its own 60.
  r.ProcessStop(0, 0.0, 3);
  EXPECT_EQ(deaf.Log, "all n60 ");
  EXPECT_EQ(deaf.GetTotalNoteCount(), 0);
}

TEST(MIDIBookkeeping, StandardControllersMapOntoTheirHandlers) {
  Recorder r;
  // Pan controller 10 maps 0 to −1 and 1 to 1, and volume controller 7 takes the value as it is,
  // 0.25; both return true, while controller 1 returns false.
  EXPECT_TRUE(r.ProcessMIDIController(0, 0.0, 0, 10, 0.0));
  EXPECT_EQ(r.GetMIDIPanorama(), -1.0);
  r.ProcessMIDIController(0, 0.0, 0, 10, 1.0);
  EXPECT_EQ(r.GetMIDIPanorama(), 1.0);
  EXPECT_TRUE(r.ProcessMIDIController(0, 0.0, 0, 7, 0.25));
  EXPECT_EQ(r.GetMIDIVolume(), 0.25);
  EXPECT_FALSE(r.ProcessMIDIController(0, 0.0, 0, 1, 0.25));
}

class Quiet : public ZMIDIProcessor {
public:
  // A processor with no handlers overridden and its bookkeeping cleared at construction.
  Quiet() { ClearMIDI(); }
};

TEST(MIDIBookkeeping, TheEventPathNeitherAllocatesNorWaits) {
  // The parent and four children share one lock, which the audio thread holds for the whole
  // dispatch, as the processing road does.
  ZLock lock;
  Quiet parent;
  Quiet children[4];
  for (Quiet& c : children) {
    c.SetMIDILock(&lock);
    parent.AddChildProcessor(c);
  }
  parent.SetMIDILock(&lock);
  long long allocations = -1;
  int64 waits = -1;
  std::thread audio([&] {
    // The processing road holds the lock around dispatch.
    ZTryLocker road(lock, 1);
    ASSERT_TRUE(road.IsHeld());
    const long long before = ZTestThreadAllocations();
    const int64 waitsBefore = ZLockWaitCount();
    auto send = [&](int b0, int b1, int b2) {
      char bytes[4] = {char(b0), char(b1), char(b2), 0};
      parent.ProcessMIDIEvent(0, bytes);
    };
    // Two rounds, each from a cleared state: notes on all 16 channels, sustain and sostenuto down,
    // the notes off, the pedals up, a bend, channel pressure, volume, a new note on channel 5,
    // then controller 126, which leaves no note sounding.
    for (int round = 0; round < 2; ++round) {
      parent.ClearMIDI();
      for (int channel = 0; channel < 16; ++channel) send(0x90 | channel, 60 + channel, 100);
      send(0xB0, 64, 127);
      send(0xB3, 66, 127);
      for (int channel = 0; channel < 16; ++channel) send(0x80 | channel, 60 + channel, 0);
      send(0xB0, 64, 0);
      send(0xB3, 66, 0);
      send(0xE0, 0, 0x40);
      send(0xD1, 5, 0);
      send(0xB2, 7, 100);
      send(0x95, 70, 100);
      send(0xB0, 126, 127);
    }
    // Both differences are taken on the audio thread itself, around the loop.
    waits = ZLockWaitCount() - waitsBefore;
    allocations = ZTestThreadAllocations() - before;
  });
  audio.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(parent.GetTotalNoteCount(), 0);
  EXPECT_EQ(children[0].GetTotalNoteCount(), 0);
}

TEST(MIDIBookkeeping, ABusyLockDropsTheEvent) {
  ZLock lock;
  Quiet p;
  p.SetMIDILock(&lock);
  std::thread other([&] {
    ZTryLocker held(lock, 1);
    char on[4] = {char(0x90), 60, 100, 0};
    // Taken here, by the thread that holds it.
    EXPECT_TRUE(p.ProcessMIDIEvent(0, on));
  });
  other.join();
  // The main thread now holds the lock, so the other thread's note-off finds it busy and returns
  // false, and 60 is left sounding once.
  ASSERT_TRUE(lock.Enter(true, 1, false));
  bool taken = true;
  std::thread audio([&] {
    char off[4] = {char(0x80), 60, 0, 0};
    taken = p.ProcessMIDIEvent(0, off);
  });
  audio.join();
  // Released only after the audio thread has finished.
  lock.Exit(1);
  EXPECT_FALSE(taken);
  EXPECT_EQ(p.GetSoundingCount(0, 60), 1);
}

}  // namespace ZMIDIProcessorTests
