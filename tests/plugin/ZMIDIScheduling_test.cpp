// MIDI scheduling: the queue of the coming block (positions, MIDI thru, the
// overflow rule), its dispatch by the event-split road, program changes and
// the default handlers that pass messages on to child processors.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/ZException.h"
#include "plugin/ZAudioPlugin.h"
#include "support/ZAllocationCount.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZUiTick.h"

namespace {

// Records the messages the road hands over, each with the sample of the
// block at which it arrived.
class MIDIPlugin : public TestAudioPlugin {
public:
  MIDIPlugin() : TestAudioPlugin("MIDI") {}

  void ProcessBasicPlugin(float**, float**, int samples) override {
    SubBlocks.push_back(samples);
    Processed += samples;
  }
  bool ProcessMIDIEvent(int offset, char* bytes) override {
    Dispatched.push_back({Processed, offset, uint8(bytes[0]), uint8(bytes[1])});
    OnDispatch(uint8(bytes[0]));
    return true;
  }
  void GenerateMIDIEvent(int offset, char* bytes) override {
    if (ThruThrows) throw ZException(ZStringT<60>("MIDI"), ZStringT<60>("Out of order."));
    ZAudioPlugin::GenerateMIDIEvent(offset, bytes);
  }
  void ProgramChange(int low, int high) override { Programs.push_back({low, high}); }
  // A handler that queues during dispatch, as a trigger's release does.
  void OnDispatch(uint8 status) {
    for (const auto& [trigger, offset, release] : Releases)
      if (trigger == status) Schedule(offset, release, 1, 0);
  }
  std::vector<std::tuple<uint8, int, uint8>> Releases;

  void SetTiming(int factor, int offset) {
    mEventTimingFactor = factor;
    mEventOffset = offset;
  }
  void Block(int samples) {
    Processed = 0;
    ZLockerT<0> processing(GetProcessingLock(), true, 0);
    ZLockerT<0> state(GetStateLock(), true, 0);
    PreProcessAudioInitial(samples);
    Full_Process_Blocks(nullptr, nullptr, samples);
  }
  void Schedule(int offset, uint8 status, uint8 data1 = 60, uint8 data2 = 100) {
    char bytes[4] = {char(status), char(data1), char(data2), 7};
    ScheduleMIDIEvent(offset, bytes);
  }
  std::vector<int> Positions() const {
    std::vector<int> p;
    for (int i = 0; i < GetScheduledMIDIEventCount(); ++i) p.push_back(GetScheduledMIDIEvent(i).Position);
    return p;
  }

  struct Dispatch {
    int At;
    int Offset;
    uint8 Status;
    uint8 Data1;
    bool operator==(const Dispatch&) const = default;
  };
  std::vector<int> SubBlocks;
  std::vector<Dispatch> Dispatched;
  std::vector<std::pair<int, int>> Programs;
  int Processed = 0;
  bool ThruThrows = false;
};

class MIDISchedulingTest : public AudioPluginFixture {
protected:
  MIDISchedulingTest() : Plugin(Host.Open(std::make_unique<MIDIPlugin>(), 48000.0)) {}

  ZRecordingHost Host;
  MIDIPlugin& Plugin;
};

// --- The queue ----------------------------------------------------------------------------------

TEST_F(MIDISchedulingTest, PositionsFollowTheEventTiming) {
  Plugin.SetTiming(2, 0);
  Plugin.Schedule(5, 0x90);
  Plugin.SetTiming(4, 6);
  Plugin.Schedule(10, 0x80);
  // Far offsets saturate instead of overflowing; negative ones are due at
  // once.
  Plugin.SetTiming(1024, 0);
  Plugin.Schedule(INT_MAX - 1, 0x90);
  Plugin.Schedule(-5, 0x90);
  EXPECT_EQ(Plugin.Positions(), (std::vector<int>{10, 46, INT_MAX, 0}));
  const ZAudioPluginBase::MIDIEvent& e = Plugin.GetScheduledMIDIEvent(0);
  EXPECT_EQ(e.Status, 0x90);
  EXPECT_EQ(e.Data1, 60);
  EXPECT_EQ(e.Data2, 100);
  EXPECT_EQ(e.Extra, 7);
}

TEST_F(MIDISchedulingTest, MIDIThruEchoesAtTheHostOffsetBeforeQueueing) {
  Plugin.SetMIDIThru(true);
  Plugin.SetTiming(2, 0);
  // A block with several sub-blocks before does not shift the echo.
  Plugin.Schedule(100, 0x90);
  Plugin.Block(256);
  Host.ClearCalls();
  Plugin.Schedule(5, 0x91, 64);
  const std::vector<ZHostCall> midi = Host.GetCalls(ZHostCall::MIDI);
  ASSERT_EQ(midi.size(), 1u);
  EXPECT_EQ(midi[0].Offset, 5);
  EXPECT_EQ(midi[0].Bytes[0], 0x91);
  EXPECT_EQ(midi[0].Bytes[1], 64);
  EXPECT_EQ(Plugin.Positions(), (std::vector<int>{10}));
  // An echo that fails queues nothing.
  Plugin.ThruThrows = true;
  Plugin.Schedule(6, 0x90);
  EXPECT_EQ(Plugin.GetScheduledMIDIEventCount(), 1);
  // Without thru nothing is echoed.
  Plugin.ThruThrows = false;
  Plugin.SetMIDIThru(false);
  Host.ClearCalls();
  Plugin.Schedule(7, 0x90);
  EXPECT_EQ(Host.Count(ZHostCall::MIDI), 0);
}

TEST_F(MIDISchedulingTest, AnOverfullQueueIsEmptiedForTheNewEvent) {
  for (int i = 0; i < 1025; ++i) Plugin.Schedule(i, 0xB0, 1, uint8(i & 0x7F));
  EXPECT_EQ(Plugin.GetScheduledMIDIEventCount(), 1025);
  Plugin.Schedule(3000, 0x90);
  EXPECT_EQ(Plugin.Positions(), (std::vector<int>{3000}));
}

TEST_F(MIDISchedulingTest, EmptyingKeepsANoteOffPerChannelAndKey) {
  // Note-offs (also as note-ons of velocity 0) among 1025 controllers.
  Plugin.Schedule(1, 0x80, 60, 0);
  Plugin.Schedule(2, 0x81, 60, 0);
  Plugin.Schedule(3, 0x90, 62, 0);
  Plugin.Schedule(4, 0x80, 60, 64);  // the same channel and key again
  Plugin.Schedule(5, 0x90, 64, 90);  // a note-on goes
  for (int i = 5; i < 1025; ++i) Plugin.Schedule(10 + i, 0xB0, 7, 1);
  ASSERT_EQ(Plugin.GetScheduledMIDIEventCount(), 1025);
  Plugin.Schedule(5000, 0xB0);
  EXPECT_EQ(Plugin.Positions(), (std::vector<int>{1, 2, 3, 5000}));
  EXPECT_EQ(Plugin.GetScheduledMIDIEvent(1).Status, 0x81);
}

TEST_F(MIDISchedulingTest, SystemAndExclusiveMessagesAreEchoedButNotQueued) {
  Plugin.SetMIDIThru(true);
  Plugin.Schedule(1, 0xF0, 0x43, 0x10);
  Plugin.Schedule(2, 0xF8, 0, 0);
  Plugin.Schedule(3, 0x3C, 0x40, 0);  // a data byte first
  Plugin.Schedule(4, 0x90, 60, 100);
  EXPECT_EQ(Host.Count(ZHostCall::MIDI), 4);
  EXPECT_EQ(Plugin.Positions(), (std::vector<int>{4}));
}

TEST_F(MIDISchedulingTest, SetUpsAndLoadsOnlyAskTheAudioThreadToEmptyTheQueue) {
  Plugin.Schedule(5, 0x90);
  Plugin.Schedule(6, 0x80);
  Plugin.RequestMIDIQueueEmptying();
  // Untouched until the audio thread next queues or dispatches.
  EXPECT_EQ(Plugin.GetScheduledMIDIEventCount(), 2);
  Plugin.Schedule(7, 0x91);
  EXPECT_EQ(Plugin.Positions(), (std::vector<int>{7}));
  Plugin.RequestMIDIQueueEmptying();
  Plugin.Block(64);
  EXPECT_TRUE(Plugin.Dispatched.empty());
  EXPECT_EQ(Plugin.GetScheduledMIDIEventCount(), 0);
  // A set-up asks too.
  Plugin.Schedule(8, 0x90);
  Host.Setup(false);
  Plugin.Block(64);
  EXPECT_TRUE(Plugin.Dispatched.empty());
}

TEST_F(MIDISchedulingTest, AnEventQueuedDuringDispatchKeepsPositionOrder) {
  // The handler of 0xB5 queues a release 90 samples after its own piece.
  Plugin.Releases = {{0xB5, 90, 0xB6}};
  Plugin.Schedule(10, 0xB5);
  Plugin.Schedule(50, 0x90);
  Plugin.Schedule(200, 0x80);
  Plugin.Block(256);
  using D = MIDIPlugin::Dispatch;
  EXPECT_EQ(Plugin.Dispatched, (std::vector<D>{{10, 0, 0xB5, 60}, {50, 0, 0x90, 60}, {100, 0, 0xB6, 1}, {200, 0, 0x80, 60}}));
  EXPECT_EQ(Plugin.GetScheduledMIDIEventCount(), 0);

  // Due at the block's start: the release still falls in this block.
  Plugin.Dispatched.clear();
  Plugin.Schedule(0, 0xB5);
  Plugin.Block(256);
  EXPECT_EQ(Plugin.Dispatched, (std::vector<D>{{0, 0, 0xB5, 60}, {90, 0, 0xB6, 1}}));

  // Queued twice while the queue overflows: emptied (note-offs kept), the
  // second release lands in order among what is left.
  Plugin.Dispatched.clear();
  Plugin.Releases = {{0xB5, 90, 0xB6}, {0xB5, 120, 0xB7}};
  Plugin.Schedule(0, 0xB5);
  Plugin.Schedule(20, 0x80, 61, 0);
  Plugin.Schedule(150, 0x80, 62, 0);
  for (int i = 0; i < 1022; ++i) Plugin.Schedule(30 + (i % 200), 0xB0, 7, 1);
  ASSERT_EQ(Plugin.GetScheduledMIDIEventCount(), 1025);
  Plugin.Block(256);
  EXPECT_EQ(Plugin.Dispatched,
            (std::vector<D>{{0, 0, 0xB5, 60}, {20, 0, 0x80, 61}, {120, 0, 0xB7, 1}, {150, 0, 0x80, 62}}));
}

TEST_F(MIDISchedulingTest, ProgramChangesOnTheAudioThreadNeitherWaitNorAllocate) {
  Plugin.SetProgramChangeSwitch(true);
  int64 waits = -1;
  long long allocations = -1;
  std::thread audio([&] {
    const int64 waitsBefore = ZLockWaitCount();
    const long long before = ZTestThreadAllocations();
    for (int program = 0; program < 3; ++program) {
      char bytes[4] = {char(0xC2), char(program), 0, 0};
      Plugin.ZMIDIProcessor::ProcessMIDIEvent(0, bytes);
    }
    allocations = ZTestThreadAllocations() - before;
    waits = ZLockWaitCount() - waitsBefore;
  });
  audio.join();
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(allocations, 0);
  ZTestDrainUi();
  // Every change, in order, on the tick.
  EXPECT_EQ(Plugin.Programs, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
}

// --- Dispatch by the road ---------------------------------------------------------------------

TEST_F(MIDISchedulingTest, TheRoadDispatchesEachEventAtItsPosition) {
  Plugin.SetTiming(2, 0);
  Plugin.Schedule(60, 0x90, 1);
  Plugin.Schedule(10, 0x90, 2);
  Plugin.Schedule(60, 0x80, 3);  // same position: after the first, as queued
  Plugin.Schedule(0, 0xB0, 4);
  Plugin.Schedule(300, 0x80, 5);  // beyond the block
  Plugin.Block(256);
  using D = MIDIPlugin::Dispatch;
  EXPECT_EQ(Plugin.Dispatched, (std::vector<D>{{0, 0, 0xB0, 4}, {20, 0, 0x90, 2}, {120, 0, 0x90, 1}, {120, 0, 0x80, 3}}));
  EXPECT_EQ(Plugin.SubBlocks, (std::vector<int>{20, 100, 136}));
  // The rest waits, moved by the block.
  EXPECT_EQ(Plugin.Positions(), (std::vector<int>{600 - 256}));
  Plugin.Dispatched.clear();
  Plugin.SubBlocks.clear();
  Plugin.Block(512);
  EXPECT_EQ(Plugin.Dispatched, (std::vector<D>{{344, 0, 0x80, 5}}));
  EXPECT_EQ(Plugin.SubBlocks, (std::vector<int>{344, 168}));
  EXPECT_EQ(Plugin.GetScheduledMIDIEventCount(), 0);
}

TEST_F(MIDISchedulingTest, AnEventAtTheEndOfTheBlockWaitsForTheNext) {
  Plugin.Schedule(128, 0x90);
  Plugin.Block(128);
  EXPECT_TRUE(Plugin.Dispatched.empty());
  EXPECT_EQ(Plugin.Positions(), (std::vector<int>{0}));
  Plugin.Block(128);
  ASSERT_EQ(Plugin.Dispatched.size(), 1u);
  EXPECT_EQ(Plugin.Dispatched[0].At, 0);
}

// --- Program changes and child processors ------------------------------------------------------

// A child processor that records what reaches it.
class Child : public ZMIDIProcessorBase {
public:
  void ClearMIDI() override { Log += "clear "; }
  void ProcessPanic() override {
    Log += "panic ";
    ZMIDIProcessorBase::ProcessPanic();
  }
  void ProcessAllNotesOff(int, double) override { Log += "allnotesoff "; }
  void ProcessStop(int offset, double position, char channel) override {
    Log += "stop ";
    ZMIDIProcessorBase::ProcessStop(offset, position, channel);
  }
  void ProcessProgramChange(int, double, char channel, char program) override {
    Log += "program " + std::to_string(int(channel)) + ":" + std::to_string(int(program)) + " ";
  }
  void ProcessVolume(int, double, char, double volume) override { Log += "volume " + std::to_string(volume) + " "; }
  void ProcessPanorama(int, double, char, double) override { Log += "pan "; }
  void ProcessSostenuto(int, double, char, char, double) override { Log += "sostenuto "; }
  std::string Log;
};

// Lets only program changes through.
class ProgramsOnly : public ZMIDIFilter {
public:
  bool ProcessNote(ZMIDINoteParams&) override { return false; }
  bool ProcessMIDIController(int, double, char, char, double) override { return false; }
  bool ProcessSustain(int, double, char, char, double) override { return false; }
  bool ProcessVolume(int, double, char, double) override { return false; }
  bool ProcessPanorama(int, double, char, double) override { return false; }
  bool ProcessStop(int, double, char) override { return false; }
};

TEST_F(MIDISchedulingTest, ProgramChangesReachMatchingChildrenAndTheUserInterface) {
  Child all, channel3, filtered, disabled;
  channel3.SetChannelMask(1u << 3);
  ProgramsOnly filter;
  filtered.SetMIDIFilter(&filter);
  bool off = false;
  disabled.SetEnabledSwitch(&off);
  for (Child* c : {&all, &channel3, &filtered, &disabled}) Plugin.AddChildProcessor(*c);

  Plugin.ProcessProgramChange(0, 0.0, 2, 5);
  EXPECT_EQ(all.Log, "program 2:5 ");
  EXPECT_EQ(channel3.Log, "");
  EXPECT_EQ(filtered.Log, "program 2:5 ");
  EXPECT_EQ(disabled.Log, "");
  // The switch is off: nothing for the user interface.
  ZTestDrainUi();
  EXPECT_TRUE(Plugin.Programs.empty());

  Plugin.SetProgramChangeSwitch(true);
  Plugin.ProcessProgramChange(0, 0.0, 3, 9);
  EXPECT_EQ(channel3.Log, "program 3:9 ");
  EXPECT_TRUE(Plugin.Programs.empty());  // on the next tick
  ZTestDrainUi();
  EXPECT_EQ(Plugin.Programs, (std::vector<std::pair<int, int>>{{9, 3}}));
  for (Child* c : {&all, &channel3, &filtered, &disabled}) Plugin.RemoveChildProcessor(*c);
}

TEST_F(MIDISchedulingTest, TheDefaultHandlersPassMessagesToMatchingChildren) {
  ZMIDIProcessorBase& root = Plugin;
  Child all, channel0, filtered, disabled, grandchild;
  channel0.SetChannelMask(1u);
  ProgramsOnly filter;
  filtered.SetMIDIFilter(&filter);
  disabled.SetMIDIEnabled(false);
  all.AddChildProcessor(grandchild);
  for (Child* c : {&all, &channel0, &filtered, &disabled}) root.AddChildProcessor(*c);

  root.ProcessVolume(0, 0.0, 1, 0.25);
  root.ProcessPanorama(0, 0.0, 1, -0.5);
  root.ProcessSostenuto(0, 0.0, 1, 1, 1.0);
  EXPECT_DOUBLE_EQ(root.GetMIDIVolume(), 0.25);
  EXPECT_DOUBLE_EQ(root.GetMIDIPanorama(), -0.5);
  EXPECT_EQ(all.Log, "volume 0.250000 pan sostenuto ");
  EXPECT_EQ(channel0.Log, "");
  EXPECT_EQ(filtered.Log, "sostenuto ");
  EXPECT_EQ(disabled.Log, "");

  for (Child* c : {&all, &channel0, &filtered, &disabled, &grandchild}) c->Log.clear();
  root.ProcessStop(0, 0.0, 0);
  // Stop, then the root's all notes off, which reaches every child without
  // a test and ends in the root's clear.
  EXPECT_EQ(all.Log, "stop allnotesoff allnotesoff clear ");
  EXPECT_EQ(grandchild.Log, "stop allnotesoff ");
  EXPECT_EQ(channel0.Log, "stop allnotesoff allnotesoff clear ");
  EXPECT_EQ(filtered.Log, "allnotesoff clear ");
  EXPECT_EQ(disabled.Log, "allnotesoff ");

  // Panic reaches every enabled child, whatever its channels and filter.
  for (Child* c : {&all, &channel0, &filtered, &disabled, &grandchild}) c->Log.clear();
  root.ProcessPanic();
  // Each child's own panic clears it, then the root's clear reaches it.
  EXPECT_EQ(all.Log, "panic clear clear ");
  EXPECT_EQ(grandchild.Log, "panic clear ");
  EXPECT_EQ(channel0.Log, "panic clear clear ");
  EXPECT_EQ(filtered.Log, "panic clear clear ");
  EXPECT_EQ(disabled.Log, "");
  for (Child* c : {&all, &channel0, &filtered, &disabled}) root.RemoveChildProcessor(*c);
}

TEST_F(MIDISchedulingTest, ABusyMIDILockDropsTheMessage) {
  Child child;
  Plugin.AddChildProcessor(child);
  ZLock lock;
  Plugin.SetMIDILock(&lock);
  {
    ZBusyLock busy(lock);
    Plugin.ZMIDIProcessorBase::ProcessVolume(0, 0.0, 0, 0.9);
  }
  EXPECT_EQ(child.Log, "");
  // Held by the caller itself (the processing road holds it): it goes on.
  lock.Enter(true, 1, false);
  Plugin.ZMIDIProcessorBase::ProcessVolume(0, 0.0, 0, 0.9);
  lock.Exit(1);
  EXPECT_EQ(child.Log, "volume 0.900000 ");
  Plugin.SetMIDILock(nullptr);
  Plugin.RemoveChildProcessor(child);
}

}  // namespace
