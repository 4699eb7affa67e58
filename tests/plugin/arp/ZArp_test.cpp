// The arpeggiator: held keys, settings, banks, and the blocks that play them while patterns change.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "core/ZLock.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/arp/ZArp.h"
#include "support/ZAllocationCount.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZStringTest.h"

namespace ZArpTests {

class ArpPlugin : public TestAudioPlugin {
public:
  ArpPlugin() : TestAudioPlugin("Arp") { SetOption(OptionArpeggiator, true); }
  // What leaves for the host, at the position counted over all blocks.
  void GenerateMIDIEvent(int offset, char* bytes) override {
    Out.push_back({Start + offset, uint8(bytes[0]), uint8(bytes[1])});
  }
  struct Event {
    long long At;
    int Status;
    int Key;
  };
  std::vector<Event> Out;
  long long Start = 0;
};

class ArpTest : public AudioPluginFixture {
protected:
  ArpTest() : Plugin(Host.Open(std::make_unique<ArpPlugin>(), 48000.0)), Arp(*Plugin.GetArp()) {}
  void Note(int key, int state) {
    ZMIDINoteParams n;
    n.Key = int8(key);
    n.State = int8(state);
    n.Velocity = 0.5;
    Arp.ProcessNotePerformCore(n, true);
  }
  // Blocks of the given length until total samples have run.
  void Run(int block, long long total) {
    for (long long done = 0; done < total; done += block) {
      Plugin.Start = done;
      Arp.Process(block);
    }
  }
  std::vector<long long> Times(int status) const {
    std::vector<long long> t;
    for (const auto& e : Plugin.Out)
      if ((e.Status & 0xF0) == status) t.push_back(e.At);
    return t;
  }
  std::vector<int> Keys() const {
    std::vector<int> k;
    for (const auto& e : Plugin.Out)
      if ((e.Status & 0xF0) == 0x90) k.push_back(e.Key);
    return k;
  }
  ZRecordingHost Host;
  ArpPlugin& Plugin;
  ZAudioPlugin::ZArp& Arp;
};

TEST_F(ArpTest, OneKeyPlaysEighthNotesAtTheHostTempo) {
  // 48 kHz, 120 bpm, transport stopped: a step of 1/8 is 12000 samples.
  Arp.Enabled.SetOn(true);
  Note(60, 1);
  Run(3000, 48000);
  EXPECT_EQ(Times(0x90), (std::vector<long long>{0, 12000, 24000, 36000}));
  EXPECT_EQ(Times(0x80), (std::vector<long long>{11998, 23998, 35998, 47998}));
  EXPECT_EQ(Keys(), (std::vector<int>{60, 60, 60, 60}));

  // Shuffle 100 %: every odd step a third of a step late.
  Arp.Initialize();
  Plugin.Out.clear();
  Arp.Shuffle.SetEditedAndProcessing(1.0);
  Note(60, 1);
  Run(3000, 48000);
  const std::vector<long long> on = Times(0x90);
  ASSERT_EQ(on.size(), 4u);
  EXPECT_EQ(on[0], 0);
  EXPECT_NEAR(double(on[1]), 16000.0, 1.0);
  EXPECT_EQ(on[2], 24000);
  EXPECT_NEAR(double(on[3]), 40000.0, 1.0);
}

TEST_F(ArpTest, GeneratorRowsWalkTheRange) {
  struct Case {
    int Row;
    std::vector<int> Keys;
  };
  const Case cases[] = {
      {18, {60, 64, 67, 72, 76, 79, 60}},
      {20, {79, 76, 72, 67, 64, 60, 79}},
      {22, {60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60}},
      {19, {60, 67, 76, 64, 72, 79, 60}},
      {24, {60, 64, 67}},
  };
  for (const Case& c : cases) {
    Arp.Initialize();
    Plugin.Out.clear();
    Arp.Enabled.SetOn(true);
    Arp.Octaves.Value.Storage.Set(2);
    Arp.Steps.Value.Storage.Set(32);
    ZAudioPlugin::ZArp::ZBank& bank = Arp.GetBank(1);
    bank.SetDefault();
    std::memset(bank.Sequence + 18 * 32, 0, 32);
    std::memset(bank.Sequence + c.Row * 32, 1, 32);
    for (int key : {60, 64, 67}) Note(key, 1);
    const int steps = c.Row == 24 ? 1 : int(c.Keys.size());
    Run(3000, 12000LL * steps);
    EXPECT_EQ(Keys(), c.Keys) << c.Row;
  }
}

TEST_F(ArpTest, AHostTempoOfZeroKeepsTheLastValidOne) {
  Arp.Enabled.SetOn(true);
  Note(60, 1);
  // Not playing: the transport's tempo still sets the pace; 0 is no tempo.
  auto& state = const_cast<ZAudioPlugin::ZPluginMIDIState&>(Plugin.GetMIDIState());
  state.Tempo = 0.0;
  Run(3000, 24000);
  state.Tempo = std::numeric_limits<double>::quiet_NaN();
  Plugin.Start = 24000;
  Arp.Process(3000);
  EXPECT_EQ(Times(0x90), (std::vector<long long>{0, 12000, 24000}));
}

TEST_F(ArpTest, SettingsAndBanksRoundTrip) {
  ZXmlItem fresh(ZStringT<60>("Arp"));
  {
    ZXmlStore save(fresh, ZXmlStore::Saving);
    Arp.Store(save, true);
  }
  // Only the rate differs from its stored default.
  ASSERT_EQ(fresh.GetAttributes().GetCount(), 1);
  EXPECT_EQ(fresh.GetAttribute(ZStringAndHashT<24>("Rate"), ZStringT<60>()).GetInt32(10), 2);
  EXPECT_EQ(fresh.GetSubItemCountRecursive(ZStringT<60>("Matrix")), 0);

  // A missing rate loads as 4; out-of-range values are clamped.
  ZXmlItem item(ZStringT<60>("Arp"));
  item.SetAttribute(ZStringAndHashT<24>("Steps"), ZVariant(40));
  item.SetAttribute(ZStringAndHashT<24>("Bank"), ZVariant(70));
  uint8 partial[640];
  std::memset(partial, 0, sizeof(partial));
  std::memset(partial + 0 * 32, 1, 32);  // row 0 in every step
  item.GetSubItem(ZStringT<60>("Matrix")).SetValue(partial, sizeof(partial), 1);
  uint8 shortVelocity[100] = {};
  item.GetSubItem(ZStringT<60>("VelocityMatrix")).SetValue(shortVelocity, sizeof(shortVelocity), 1);
  item.GetSubItem(ZStringT<60>("Bank7"));
  ZXmlStore load(item, 0);
  Arp.Store(load, true);
  EXPECT_EQ(Arp.Rate.GetIndex(), 4);
  EXPECT_EQ(Arp.Steps.GetInt(), 32);
  EXPECT_EQ(Arp.Bank.GetInt(), 64);
  EXPECT_TRUE(Arp.IgnoreVelocity);
  EXPECT_TRUE(Arp.AutoReset);
  const ZAudioPlugin::ZArp::ZBank& bank = Arp.GetBank(1);
  EXPECT_EQ(bank.Sequence[0], 1);
  for (int cell = 20 * 32; cell < 25 * 32; ++cell) EXPECT_EQ(bank.Sequence[cell], 0) << cell;
  EXPECT_TRUE(ZAudioPlugin::ZArp::ZBank::IsDefaultMatrix(bank.Velocity));
  EXPECT_TRUE(Arp.BankExists(7));
  EXPECT_FALSE(Arp.BankExists(2));
}

TEST_F(ArpTest, ABlockWithNotesOnEveryStepNeitherAllocatesNorWaits) {
  Arp.Enabled.SetOn(true);
  Arp.Rate.Value.Storage.Set(9);  // 24 steps a beat
  // Notes 8 steps long, 32 of them a step in 5 octaves each: more pending
  // note-offs than the list holds.
  Arp.LongNotes = true;
  for (int k = 1; k <= ZAudioPlugin::ZArp::BankCount; ++k) {
    ZAudioPlugin::ZArp::ZBank& bank = Arp.GetBank(k);
    std::memset(bank.Sequence, 1, sizeof(bank.Sequence));
    std::memset(bank.Octaves, 1, sizeof(bank.Octaves));
  }
  for (int key = 48; key < 56; ++key) Note(key, 1);
  Plugin.Out.reserve(1 << 20);  // the recording itself
  long long allocations = -1;
  int64 waits = -1;
  std::thread audio([&] {
    const long long start = ZTestThreadAllocations();
    const int64 waitsBefore = ZLockWaitCount();
    for (int block = 0; block < 400; ++block) {
      Arp.Bank.Value.Storage.Set(1 + block % ZAudioPlugin::ZArp::BankCount);  // every bank in turn
      Arp.Process(512);
    }
    waits = ZLockWaitCount() - waitsBefore;
    allocations = ZTestThreadAllocations() - start;
  });
  audio.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(Arp.GetPendingNoteOffCount(), ZAudioPlugin::ZArp::PendingLimit);
  ZTestDrainUi();
}

// Row 0 (an octave up) added to the pattern of every step.
void AddOctaveRow(ZAudioPlugin::ZArp::ZBank& bank) { std::memset(bank.Sequence, 1, 32); }

TEST_F(ArpTest, AnOpenPatternEditKeepsTheClockAndPlaysWhatIsDue) {
  // 1/8 steps of 12000 samples in blocks of 3000: the first note-off
  // (11998) is pending after the third block.
  Arp.Enabled.SetOn(true);
  Note(60, 1);
  Run(3000, 9000);
  ASSERT_EQ(Arp.GetPendingNoteOffCount(), 1);
  const int64 before = Arp.GetPosition();
  {
    // A writer mid-change: two blocks still play, with the bank as it was.
    ZAudioPlugin::ZArp::ZPatternEdit edit(Arp, 1);
    AddOctaveRow(edit.GetBank());
    Plugin.Out.reserve(64);  // the recording itself
    long long allocations = -1;
    std::thread audio([&] {
      const long long start = ZTestThreadAllocations();
      for (long long at = 9000; at < 15000; at += 3000) {
        Plugin.Start = at;
        Arp.Process(3000);
      }
      allocations = ZTestThreadAllocations() - start;
    });
    audio.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(Arp.GetPosition(), before + 6000);
    EXPECT_EQ(Times(0x80), (std::vector<long long>{11998}));
    EXPECT_EQ(Times(0x90), (std::vector<long long>{0, 12000}));
    EXPECT_EQ(Keys(), (std::vector<int>{60, 60}));
    EXPECT_EQ(Arp.GetPendingNoteOffCount(), 1);
  }
  // Handed over: the next block plays the changed pattern, on time.
  for (long long at = 15000; at < 27000; at += 3000) {
    Plugin.Start = at;
    Arp.Process(3000);
  }
  EXPECT_EQ(Times(0x90), (std::vector<long long>{0, 12000, 24000, 24000}));
  EXPECT_EQ(Keys(), (std::vector<int>{60, 60, 72, 60}));
  EXPECT_EQ(Times(0x80), (std::vector<long long>{11998, 23998}));
  EXPECT_EQ(Arp.GetPendingNoteOffCount(), 2);
  const ZAudioPlugin::ZArp::ZBank& bank = Arp.GetBank(1);
  EXPECT_EQ(bank.Sequence[31], 1);
  EXPECT_EQ(bank.Sequence[18 * 32], 1);
  ZTestDrainUi();
}

TEST_F(ArpTest, EditsRacingTheBlocksHandOverWholePatterns) {
  // 1/64 at 120 bpm: a step every 1500 samples. The writer switches
  // between two whole patterns, an octave up and unchanged; a block that
  // saw half a change would play two notes in a step, or none.
  Arp.Enabled.SetOn(true);
  Arp.Rate.Value.Storage.Set(8);
  {
    ZAudioPlugin::ZArp::ZPatternEdit edit(Arp, 1);
    std::memset(edit.GetBank().Sequence + 18 * 32, 0, 32);
    std::memset(edit.GetBank().Sequence + 12 * 32, 1, 32);
  }
  Note(60, 1);
  constexpr int Blocks = 2000, Block = 375;
  Plugin.Out.reserve(1 << 16);
  std::atomic<bool> done{false};
  std::atomic<int> edits{0};
  long long allocations = -1;
  int64 waits = -1;
  std::thread audio([&] {
    while (edits.load() == 0) std::this_thread::yield();
    const long long start = ZTestThreadAllocations();
    const int64 waitsBefore = ZLockWaitCount();
    for (int block = 0; block < Blocks; ++block) {
      Plugin.Start = (long long)block * Block;
      Arp.Process(Block);
      std::this_thread::yield();
    }
    waits = ZLockWaitCount() - waitsBefore;
    allocations = ZTestThreadAllocations() - start;
    done.store(true);
  });
  for (bool up = true; !done.load(); up = !up, ++edits) {
    {
      ZAudioPlugin::ZArp::ZPatternEdit edit(Arp, 1);
      uint8* sequence = edit.GetBank().Sequence;
      // Row by row, so a torn copy would differ from both patterns.
      for (int step = 0; step < 32; ++step) {
        sequence[(up ? 0 : 12) * 32 + step] = 1;
        sequence[(up ? 12 : 0) * 32 + step] = 0;
        if (step == 16) std::this_thread::yield();
      }
    }
    std::this_thread::yield();
  }
  audio.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(waits, 0);
  EXPECT_GT(edits.load(), 0);
  const std::vector<long long> on = Times(0x90);
  const std::vector<int> keys = Keys();
  const long long steps = (long long)Blocks * Block / 1500;
  ASSERT_EQ((long long)on.size(), steps);
  for (long long i = 0; i < steps; ++i) {
    ASSERT_EQ(on[size_t(i)], i * 1500) << i;
    ASSERT_TRUE(keys[size_t(i)] == 60 || keys[size_t(i)] == 72) << i;
  }
  // The last edit lands whole at the next block.
  Arp.Process(Block);
  const ZAudioPlugin::ZArp::ZBank& bank = Arp.GetBank(1);
  for (int step = 0; step < 32; ++step) {
    EXPECT_EQ(bank.Sequence[step], bank.Sequence[0]) << step;
    EXPECT_NE(bank.Sequence[12 * 32 + step], bank.Sequence[step]) << step;
  }
  ZTestDrainUi();
}

TEST_F(ArpTest, StoreTakesTheEditsNoBlockHasTaken) {
  {
    ZAudioPlugin::ZArp::ZPatternEdit edit(Arp, 3);
    AddOctaveRow(edit.GetBank());
  }
  ZXmlItem saved(ZStringT<60>("Arp"));
  {
    ZXmlStore save(saved, ZXmlStore::Saving);
    Arp.Store(save, true);
  }
  EXPECT_NE(saved.GetExistingSubItem(ZStringT<60>("Bank3")), nullptr);
  EXPECT_EQ(Arp.GetBank(3).Sequence[0], 1);

  // A load replaces an edit handed over before it.
  {
    ZAudioPlugin::ZArp::ZPatternEdit edit(Arp, 1);
    AddOctaveRow(edit.GetBank());
  }
  ZXmlItem fresh(ZStringT<60>("Arp"));
  ZXmlStore load(fresh, 0);
  Arp.Store(load, true);
  Arp.Process(64);
  EXPECT_TRUE(Arp.GetBank(1).IsDefaultSequence());
  EXPECT_FALSE(Arp.BankExists(3));
}

TEST_F(ArpTest, HeldKeysCountPressesOrLatchWithHold) {
  Note(60, 1);
  Note(60, 1);
  Note(60, 0);
  EXPECT_EQ(Arp.GetHeldCount(60), 1);
  Note(60, 0);
  Note(60, 0);  // never below 0
  EXPECT_EQ(Arp.GetHeldCount(60), 0);
  Arp.Hold.SetOn(true);
  Note(62, 1);
  Note(62, 0);  // ignored
  EXPECT_EQ(Arp.GetHeldCount(62), 1);
  Note(62, 1);  // the second press lets it go
  EXPECT_EQ(Arp.GetHeldCount(62), 0);
  Arp.Initialize();
  EXPECT_FALSE(Arp.HasNewNote());
  EXPECT_EQ(U16(Arp.GetMIDIName()), u"ARP");
}

// Counts the panics the plug-in's MIDI processor hands its children.
class PanicCounter : public ZMIDIProcessorBase {
public:
  void ProcessPanic() override {
    ++Panics;
    ZMIDIProcessorBase::ProcessPanic();
  }
  int Panics = 0;
};

TEST_F(ArpTest, ParametersCarryTheirNamesRangesAndDefaults) {
  struct Row {
    ZParameterWithGUI* Parameter;
    const char16_t* Name;
    const char16_t* Identifier;
    int Type;
    double Min, Max, Default;
  };
  const Row rows[] = {
      {&Arp.Enabled, u"Enabled", u"Enabled", 4, 0, 1, 0},
      {&Arp.Steps, u"Steps", u"Steps", 2, 1, 32, 8},
      {&Arp.Rate, u"Rate", u"Rate", 3, 0, 9, 2},
      {&Arp.Octaves, u"Octaves", u"Octaves", 2, 1, 5, 1},
      {&Arp.NoteLength, u"Note length", u"NoteLength", 1, 0, 1, 1},
      {&Arp.Shuffle, u"Shuffle", u"Shuffle", 1, 0, 2, 0},
      {&Arp.SequenceLength, u"Sequence length", u"SequenceLength", 2, 1, 32, 32},
      {&Arp.Channel, u"Channel", u"Channel", 2, 0, 16, 0},
      {&Arp.Bank, u"Bank", u"Bank", 2, 1, 64, 1},
      {&Arp.Tempo, u"Tempo", u"Tempo", 1, 10, 3200, 10},
      {&Arp.Hold, u"Hold", u"Hold", 4, 0, 1, 0},
  };
  for (const Row& row : rows) {
    ZParameterWithGUI& p = *row.Parameter;
    SCOPED_TRACE(&row - rows);
    EXPECT_EQ(U16(p.GetParameterName(false)), row.Name);
    EXPECT_EQ(U16(p.GetIdentifier()), row.Identifier);
    EXPECT_EQ(p.GetParameterType(), row.Type);
    EXPECT_NEAR(p.GetParameterDefaultValue(), (row.Default - row.Min) / (row.Max - row.Min), 1e-12);
    EXPECT_NEAR(p.GetParameterEdited(), (row.Default - row.Min) / (row.Max - row.Min), 1e-12);
  }
  EXPECT_EQ(Arp.Steps.GetInt(), 8);
  EXPECT_EQ(Arp.Steps.Value.Min, 1);
  EXPECT_EQ(Arp.Steps.Value.Max, 32);
  EXPECT_EQ(Arp.Octaves.Value.Max, 5);
  EXPECT_EQ(Arp.SequenceLength.GetInt(), 32);
  EXPECT_EQ(Arp.Bank.Value.Max, 64);
  EXPECT_EQ(Arp.Channel.Value.Max, 16);
  EXPECT_EQ(Arp.Rate.GetIndex(), 2);
  EXPECT_EQ(Arp.Rate.GetParameterValueCount(), 10);
  EXPECT_EQ(U16(Arp.Rate.GetParameterValueText()), u"1/8x");
  EXPECT_EQ(U16(Arp.Rate.GetParameterValueTextFrom01(1.0)), u"1/64x T");
  EXPECT_DOUBLE_EQ(Arp.NoteLength.GetEditedValue(), 1.0);
  EXPECT_DOUBLE_EQ(Arp.Shuffle.Value.Max, 2.0);
  EXPECT_EQ(U16(Arp.Channel.GetParameterValueText()), u"Off");
  EXPECT_EQ(Arp.Channel.GetVersion(), 140000);
  EXPECT_EQ(Arp.Bank.GetVersion(), 140300);
  // Random settings never move the integer settings.
  const int steps = Arp.Steps.GetInt();
  for (int i = 0; i < 20; ++i) Arp.Steps.GenerateRandomSettings();
  EXPECT_EQ(Arp.Steps.GetInt(), steps);
}

TEST_F(ArpTest, TempoShowsOffAtItsMinimumAndScalesByTheFourthPower) {
  EXPECT_EQ(U16(Arp.Tempo.GetParameterValueText()), u"Off");
  EXPECT_EQ(U16(Arp.Tempo.GetParameterValueTextFrom01(0.0)), u"Off");
  EXPECT_DOUBLE_EQ(Arp.Tempo.GetProcessingValue(), 10.0);
  Arp.Tempo.SetParameterProcessing(0.5);
  EXPECT_DOUBLE_EQ(Arp.Tempo.GetProcessingValue(), 10.0 + 3190.0 * 0.0625);
  EXPECT_TRUE(Arp.Tempo.SetParameterEdited(0.5));
  EXPECT_DOUBLE_EQ(Arp.Tempo.GetEditedValue(), 209.375);
  EXPECT_NEAR(Arp.Tempo.GetParameterEdited(), 0.5, 1e-12);
  EXPECT_EQ(U16(Arp.Tempo.GetParameterValueText()).find(u" bpm") != std::u16string::npos, true);
  EXPECT_TRUE(Arp.Tempo.Value.SetTime(0.25));
  EXPECT_DOUBLE_EQ(Arp.Tempo.GetEditedValue(), 60.0);
  EXPECT_TRUE(Arp.Tempo.Value.SetTime(2.0));
  EXPECT_DOUBLE_EQ(Arp.Tempo.GetEditedValue(), 30.0);
  ZTestDrainUi();
}

TEST_F(ArpTest, AddAutomationRegistersTheElevenInTheArpeggiatorGroup) {
  const ZStringT<60> ids[] = {"Arpeggiator - Enabled", "Arpeggiator - Steps", "Arpeggiator - Rate",
                              "Arpeggiator - Octaves", "Arpeggiator - Note length", "Arpeggiator - Shuffle",
                              "Arpeggiator - Sequence length", "Arpeggiator - Channel", "Arpeggiator - Bank",
                              "Arpeggiator - Tempo", "Arpeggiator - Hold"};
  ZParameter* const parameters[] = {&Arp.Enabled, &Arp.Steps,   &Arp.Rate, &Arp.Octaves, &Arp.NoteLength, &Arp.Shuffle,
                                    &Arp.SequenceLength, &Arp.Channel, &Arp.Bank, &Arp.Tempo, &Arp.Hold};
  for (int i = 0; i < 11; ++i) {
    const int index = Plugin.GetParameterByIDIfExists(ids[i]);
    ASSERT_GE(index, 0) << i;
    EXPECT_EQ(Plugin.GetParameter(index), parameters[i]) << i;
    // The host sees all but Bank, Tempo and Hold.
    EXPECT_EQ(parameters[i]->GetSetting(ZParameter::HostVisible), i < 8) << i;
  }
  // A test plug-in's base is 0: Channel and Bank keep their larger tags.
  EXPECT_EQ(Arp.Steps.GetVersion(), 0);
  EXPECT_EQ(Arp.Channel.GetVersion(), 140000);
  EXPECT_EQ(Arp.Bank.GetVersion(), 140300);
}

TEST_F(ArpTest, SwitchingEnabledPanicsOnceAndARefusedPanicRunsAtTheNextBlock) {
  PanicCounter counter;
  Plugin.AddChildProcessor(counter);
  Arp.Enabled.SetParameterEdited(1.0);
  EXPECT_EQ(counter.Panics, 1);
  Arp.Enabled.SetParameterEdited(1.0);  // no change
  EXPECT_EQ(counter.Panics, 1);
  Arp.Enabled.SetParameterEdited(0.0);
  EXPECT_EQ(counter.Panics, 2);

  ZSynchronizer* midi = Plugin.GetMIDILock();
  ASSERT_NE(midi, nullptr);
  {
    ZBusyLock busy(*midi);
    // Host automation on the audio thread: the lock is only tried.
    std::thread audio([&] { Arp.Enabled.SetParameterEdited(1.0); });
    audio.join();
    EXPECT_EQ(counter.Panics, 2);
    EXPECT_TRUE(Arp.IsPanicPending());
    // Still busy at the next block: it waits for a later one.
    std::thread block([&] { Arp.Process(64); });
    block.join();
    EXPECT_EQ(counter.Panics, 2);
  }
  Arp.Process(64);
  EXPECT_EQ(counter.Panics, 3);
  EXPECT_FALSE(Arp.IsPanicPending());
  Arp.Process(64);
  EXPECT_EQ(counter.Panics, 3);
  Plugin.RemoveChildProcessor(counter);
  ZTestDrainUi();
}

TEST_F(ArpTest, LoadingEnabledSendsNoPanicAndSetsTheLastState) {
  PanicCounter counter;
  Plugin.AddChildProcessor(counter);
  ZXmlItem item(ZStringT<60>("Arp"));
  item.SetAttribute(ZStringAndHashT<24>("Enabled"), ZVariant(1));
  ZXmlStore load(item, 0);
  Arp.Store(load, true);
  EXPECT_TRUE(Arp.IsEnabled());
  // The state matches what the document said: switching to on is no change.
  Arp.Enabled.SetParameterEdited(1.0);
  EXPECT_EQ(counter.Panics, 0);
  Plugin.RemoveChildProcessor(counter);
  ZTestDrainUi();
}

}  // namespace ZArpTests
