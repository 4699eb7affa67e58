// Automation ramps: scheduling, interpolation per sub-block, the event-split
// road, host automation requests, reports to the host and touches.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "gui/style/ZWindowsModule.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZParameter.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZTestClock.h"
#include "support/ZThreadWatch.h"

namespace {

using State = ZAudioPluginBase::InterpolationState;

// A continuous parameter holding its two ratios as they are given; counts
// the processing values it is set to.
class RampParam : public ZParameterWithGUI {
public:
  // The name becomes the parameter's name; the other two strings are left empty.
  RampParam(ZPlugin* plugin, const char16_t* name) {
    Initialize(plugin, ZStringT<4>(name, -1), ZStringT<4>(), ZStringT<60>());
  }
  double GetParameterEdited() override { return Edited; }
  double GetParameterProcessing() override { return Processing; }
  // Returns whether the ratio differed, so a host request repeating the edited value schedules
  // nothing more.
  bool SetParameterEdited(double ratio) override {
    const bool changed = ratio != Edited;
    Edited = ratio;
    ZParameter::SetParameterEdited(ratio);
    return changed;
  }
  void SetParameterProcessing(double ratio) override {
    Processing = ratio;
    // Counts each processing write so a test can tell ramped updates from direct assignments.
    ++ProcessingSets;
    ZParameter::SetParameterProcessing(ratio);
  }
  // Copies the edited value without counting a processing set.
  void InitializeByEdited() override { Processing = Edited; }
  // Both values at once, as after a set-up.
  void Reset(double ratio) {
    // Sets both values and zeroes the counter, giving each test a known starting point for its
    // ramps.
    Edited = Processing = ratio;
    ProcessingSets = 0;
  }

  double Edited = 0.0;
  double Processing = 0.0;
  int ProcessingSets = 0;
};

// The plug-in under test: two parameters, its protected timing and state at
// hand, a record of the sub-blocks it processes.
class AutoPlugin : public TestAudioPlugin {
public:
  AutoPlugin() : TestAudioPlugin("Automation") {}

  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    (void)inputs;
    (void)outputs;
    SubBlocks.push_back({samples, A.Processing, GetMIDIState().Flags});
  }
  bool ProcessParameterRClick(int index, ZControl& control) override {
    (void)control;
    RClicks.push_back(index);
    return RClickOpens;
  }

  // Host offsets become positions as offset × factor + offset constant: with 4 and 6, an event at
  // 10 lands at 46.
  void SetTiming(int factor, int offset) {
    mEventTimingFactor = factor;
    mEventOffset = offset;
  }
  void SetSleeping(bool sleeping) { mSleeping = sleeping; }
  void SetFirstBlock(bool on) {
    // Only the first-block bit changes; the other processing flags are kept.
    mProcessingFlags = on ? uint8(mProcessingFlags | ProcessingFirstBlock) : uint8(mProcessingFlags & ~ProcessingFirstBlock);
  }
  // One block of the event-split road, with both locks held as the entry
  // holds them.
  void Block(int samples) {
    ZLockerT<0> processing(GetProcessingLock(), true, 0);
    ZLockerT<0> state(GetStateLock(), true, 0);
    // Prepares the block before the event-split road runs through it.
    PreProcessAudioInitial(samples);
    // Null buffers are enough because ProcessBasicPlugin never reads them.
    Full_Process_Blocks(nullptr, nullptr, samples);
  }
  std::vector<int> SubBlockLengths() const {
    std::vector<int> lengths;
    for (const auto& s : SubBlocks) lengths.push_back(s.Length);
    return lengths;
  }

  struct SubBlock {
    int Length;
    double A;
    uint32 Flags;
  };
  std::vector<SubBlock> SubBlocks;
  std::vector<int> RClicks;
  bool RClickOpens = true;
  RampParam A{this, u"A"};
  RampParam B{this, u"B"};
};

// Counts the parameter-touch events of a plug-in.
class TouchCounter : public ZEventTarget {
public:
  // Data carries the parameter index and Item carries the reported value.
  void OnTouch(ZOnItemParams<double>& params) { Touches.push_back({int(params.Data), params.Item}); }
  std::vector<std::pair<int, double>> Touches;
};

class AutomationTest : public AudioPluginFixture {
protected:
  // The host takes the plug-in and sets it up at 48 kHz; the reference stays valid while the host
  // lives.
  AutomationTest() : Plugin(Host.Open(std::make_unique<AutoPlugin>(), 48000.0)) {
    // Awake and past the first block, since either state makes values apply at once instead of
    // ramping.
    Plugin.SetSleeping(false);
    Plugin.SetFirstBlock(false);
    IA = Plugin.GetParameterIndex(Plugin.A);
    IB = Plugin.GetParameterIndex(Plugin.B);
    // Known starting values: ramps on A start from 0.2 and ramps on B start from 0.5.
    Plugin.A.Reset(0.2);
    Plugin.B.Reset(0.5);
  }

  const State& Ramp(int index) {
    if (const State* s = Plugin.FindInterpolation(index)) return *s;
    // On a missing ramp the failure is recorded and a static empty state is returned, so the test
    // continues without a null dereference.
    ADD_FAILURE() << "no ramp for " << index;
    static State none;
    return none;
  }
  static std::vector<int> Positions(const State& s) {
    std::vector<int> p;
    for (int i = 0; i < s.Count; ++i) p.push_back(s.Points[i].Position);
    return p;
  }

  ZRecordingHost Host;
  AutoPlugin& Plugin;
  int IA = -1;
  int IB = -1;
};

// --- Scheduling -----------------------------------------------------------------------------

TEST_F(AutomationTest, SetUpFillsThePoolWithAStatePerRecord) {
  EXPECT_GE(Plugin.GetPooledInterpolationCount(), Plugin.GetAutomatonCount());
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
  // A ramp for every record takes no further state.
  const int pooled = Plugin.GetPooledInterpolationCount();
  for (int i = 0; i < Plugin.GetAutomatonCount(); ++i) {
    ZParameter* p = Plugin.GetParameter(i);
    // Targets the far side of 0.5, so every value differs from the current one by far more than
    // 1e-8 and each record gets a ramp.
    Plugin.ScheduleAutomationEvent(10, i, p->GetParameterProcessing() < 0.5 ? 1.0 : 0.0);
  }
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), Plugin.GetAutomatonCount());
  // Activation draws states from the pool and allocates none.
  EXPECT_EQ(Plugin.GetPooledInterpolationCount(), pooled);
}

TEST_F(AutomationTest, RampsInterpolateTowardsTheirPoints) {
  ASSERT_GE(IA, 0);
  Plugin.ScheduleAutomationEvent(100, IA, 0.6);
  int max = 256;
  // The first stop is the point at 100; max is left at 256 because A is not a fine parameter.
  EXPECT_EQ(Plugin.InterpolationPrepare(512, max, 256), 100);
  EXPECT_EQ(max, 256);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.2);
  // Halfway to the point at 100: 0.2 + (0.6 − 0.2) × 50/100 = 0.4, with 50 samples still to go.
  EXPECT_EQ(Plugin.InterpolationProcess(50, 256), 50);
  EXPECT_NEAR(Plugin.A.Processing, 0.4, 1e-12);
  // The last segment ends: the final value, the state back in the pool.
  EXPECT_EQ(Plugin.InterpolationProcess(50, 256), 256);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.6);
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
  Plugin.InterpolationFinish();
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.6);
}

TEST_F(AutomationTest, HostOffsetsFollowTheEventTiming) {
  // The line starts where the block's first sample plays.
  Plugin.SetTiming(4, 6);
  Plugin.ScheduleAutomationEvent(10, IA, 0.9);
  EXPECT_EQ(Positions(Ramp(IA)), (std::vector<int>{6, 46}));
  // A point at the block's start lands there too, a step on that sample,
  // as the same point later in a longer block.
  Plugin.ScheduleAutomationEvent(0, IB, 0.9);
  EXPECT_EQ(Positions(Ramp(IB)), (std::vector<int>{5, 6}));
  Plugin.RemoveAutomationEventsForParameter(IB);
  // Offsets far beyond the int range saturate below the end-of-block mark.
  Plugin.SetTiming(1024, 0);
  Plugin.ScheduleAutomationEvent(2147483000, IB, 0.9);
  EXPECT_EQ(Ramp(IB).Points[1].Position, ZAudioPluginBase::EndOfBlock - 1);
}

TEST_F(AutomationTest, ImmediateValuesAndTwoPointRamps) {
  // Offset 0: at once, no ramp.
  Plugin.ScheduleAutomationEvent(0, IA, 0.7);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.7);
  EXPECT_EQ(Plugin.FindInterpolation(IA), nullptr);
  // Offset 1: from the current value.
  Plugin.ScheduleAutomationEvent(1, IA, 0.1);
  const State& s = Ramp(IA);
  EXPECT_EQ(Positions(s), (std::vector<int>{0, 1}));
  EXPECT_DOUBLE_EQ(s.Points[0].Value, 0.7);
  EXPECT_DOUBLE_EQ(s.Points[1].Value, 0.1);
  // A value within 1e-8 of the current one schedules nothing.
  Plugin.ScheduleAutomationEvent(30, IB, 0.5 + 5e-9);
  EXPECT_EQ(Plugin.FindInterpolation(IB), nullptr);
  // An immediate value drops the pending ramp, which would undo it.
  Plugin.ScheduleAutomationEvent(0, IA, 0.3);
  EXPECT_EQ(Plugin.FindInterpolation(IA), nullptr);
  int max = 1024;
  // Preparing a block finds no ramp, so A keeps the immediate 0.3.
  Plugin.InterpolationPrepare(512, max, 256);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.3);
}

// Without sample-accurate events values apply at once; a plug-in asleep on
// silence keeps the point at its sample and passes it with the samples it
// sleeps.
TEST_F(AutomationTest, WithoutSampleAccurateEventsValuesApplyAtOnceAndSleepPassesThem) {
  Plugin.SetSleeping(true);
  Plugin.ScheduleAutomationEvent(100, IA, 0.9);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.2);
  Plugin.InterpolationSkip(60);
  EXPECT_NEAR(Plugin.A.Processing, 0.2 + 0.7 * 0.6, 1e-12);
  Plugin.InterpolationSkip(60);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.9);
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
  Plugin.SetSleeping(false);
  Plugin.SetSampleAccurateEvents(false);
  Plugin.ScheduleAutomationEvent(100, IA, 0.4);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.4);
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
}

TEST_F(AutomationTest, PointsStayInAscendingOrder) {
  Plugin.ScheduleAutomationEvent(100, IA, 0.3);
  Plugin.ScheduleAutomationEvent(200, IA, 0.4);
  Plugin.ScheduleAutomationEvent(300, IA, 0.5);
  // An earlier position discards every later point.
  Plugin.ScheduleAutomationEvent(150, IA, 0.6);
  EXPECT_EQ(Positions(Ramp(IA)), (std::vector<int>{0, 100, 150}));
  // The same position again: after the point there when one follows it,
  // else in its place.
  Plugin.ScheduleAutomationEvent(100, IA, 0.7);
  EXPECT_EQ(Positions(Ramp(IA)), (std::vector<int>{0, 100, 100}));
  EXPECT_DOUBLE_EQ(Ramp(IA).Points[2].Value, 0.7);
  // Nothing follows the second point at 100 now, so 0.8 overwrites it instead of lengthening the
  // ramp.
  Plugin.ScheduleAutomationEvent(100, IA, 0.8);
  EXPECT_EQ(Positions(Ramp(IA)), (std::vector<int>{0, 100, 100}));
  EXPECT_DOUBLE_EQ(Ramp(IA).Points[2].Value, 0.8);
}

TEST_F(AutomationTest, AFullRampReplacesItsLastPointInOrder) {
  // Sixty-three points at 2, 4, … 126 plus the start point fill the ramp to its 64 points.
  for (int offset = 1; offset <= 63; ++offset) Plugin.ScheduleAutomationEvent(offset * 2, IA, offset / 100.0);
  ASSERT_EQ(Ramp(IA).Count, 64);
  // The point at 500 replaces the last one at 126, so 124 is now second to last.
  Plugin.ScheduleAutomationEvent(500, IA, 0.9);
  const State& s = Ramp(IA);
  EXPECT_EQ(s.Count, 64);
  EXPECT_EQ(s.Points[63].Position, 500);
  EXPECT_DOUBLE_EQ(s.Points[63].Value, 0.9);
  EXPECT_EQ(s.Points[62].Position, 124);
  // A full ramp given an earlier point still cuts there, in order.
  Plugin.ScheduleAutomationEvent(51, IA, 0.1);
  EXPECT_EQ(Ramp(IA).Count, 27);
  const std::vector<int> p = Positions(Ramp(IA));
  EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
  EXPECT_EQ(p.back(), 51);
}

TEST_F(AutomationTest, TwoPointsAtOnePositionEndOnTheEarlierValue) {
  Plugin.ScheduleAutomationEvent(100, IA, 0.4);
  Plugin.ScheduleAutomationEvent(200, IA, 0.9);
  Plugin.ScheduleAutomationEvent(100, IA, 0.8);
  ASSERT_EQ(Positions(Ramp(IA)), (std::vector<int>{0, 100, 100}));
  Plugin.Block(300);
  // The jump to the earlier value is a step: the sub-block after it ends
  // on the change grid (32 samples).
  EXPECT_EQ(Plugin.SubBlockLengths(), (std::vector<int>{100, 28, 172}));
  EXPECT_NEAR(Plugin.A.Processing, 0.4, 1e-12);
  EXPECT_FALSE(std::isnan(Plugin.A.Processing));
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
}

// --- End of block -----------------------------------------------------------------------------

TEST_F(AutomationTest, AnEndOfBlockEventRampsOverTheWholeNextBlock) {
  Plugin.ScheduleAutomationEvent(ZAudioPluginBase::EndOfBlock, IA, 0.8);
  EXPECT_EQ(Ramp(IA).Points[1].Position, ZAudioPluginBase::EndOfBlock);
  int max = 1024;
  // At preparation the end-of-block mark resolves to the block length, 512, which becomes the
  // first stop.
  EXPECT_EQ(Plugin.InterpolationPrepare(512, max, 256), 512);
  EXPECT_EQ(Ramp(IA).Points[1].Position, 512);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.2);
  Plugin.InterpolationProcess(256, 1024);
  // Halfway through the block: 0.2 + 0.6 × 256/512 = 0.5.
  EXPECT_NEAR(Plugin.A.Processing, 0.5, 1e-12);
  Plugin.InterpolationProcess(256, 1024);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.8);
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
}

TEST_F(AutomationTest, AnEndOfBlockEventCutsTheRampToTwoPoints) {
  Plugin.ScheduleAutomationEvent(100, IA, 0.3);
  Plugin.ScheduleAutomationEvent(200, IA, 0.4);
  Plugin.ScheduleAutomationEvent(ZAudioPluginBase::EndOfBlock, IA, 0.9);
  EXPECT_EQ(Positions(Ramp(IA)), (std::vector<int>{0, ZAudioPluginBase::EndOfBlock}));
  // A later positioned event takes its place.
  Plugin.ScheduleAutomationEvent(50, IA, 0.1);
  EXPECT_EQ(Positions(Ramp(IA)), (std::vector<int>{0, 50}));
}

TEST_F(AutomationTest, AnEmptyBlockKeepsTheEndOfBlockEventForTheNext) {
  Plugin.ScheduleAutomationEvent(ZAudioPluginBase::EndOfBlock, IA, 0.8);
  // An empty block leaves the mark unresolved; the 64-sample block then carries the whole ramp to
  // 0.8.
  Plugin.Block(0);
  EXPECT_EQ(Ramp(IA).Points[1].Position, ZAudioPluginBase::EndOfBlock);
  Plugin.Block(64);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.8);
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
}

// --- The road ------------------------------------------------------------------------------------

TEST_F(AutomationTest, TheRoadCutsSubBlocksAtRampPoints) {
  Plugin.ScheduleAutomationEvent(100, IA, 0.6);
  Plugin.ScheduleAutomationEvent(300, IA, 0.2);
  Plugin.ScheduleAutomationEvent(250, IB, 0.0);
  Plugin.Block(512);
  EXPECT_EQ(Plugin.SubBlockLengths(), (std::vector<int>{100, 150, 50, 212}));
  // Each sub-block plays the value at its start: a point takes effect on
  // its own sample.
  const std::vector<double> expected{0.2, 0.6, 0.6 - 0.4 * 150 / 200, 0.2};
  ASSERT_EQ(Plugin.SubBlocks.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(Plugin.SubBlocks[i].A, expected[i], 1e-12) << i;
  EXPECT_DOUBLE_EQ(Plugin.B.Processing, 0.0);
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
}

TEST_F(AutomationTest, RampsContinueIntoTheNextBlock) {
  Plugin.ScheduleAutomationEvent(600, IA, 0.8);
  Plugin.Block(400);
  EXPECT_EQ(Plugin.SubBlockLengths(), (std::vector<int>{400}));
  // 0.2 + 0.6 × 400/600 = 0.6. The points are then shifted back by the block length, from {0, 600}
  // to {−400, 200}.
  EXPECT_NEAR(Plugin.A.Processing, 0.6, 1e-12);
  EXPECT_EQ(Positions(Ramp(IA)), (std::vector<int>{-400, 200}));
  Plugin.SubBlocks.clear();
  Plugin.Block(400);
  // The next block stops at the remaining 200 and runs its last 200 samples without a ramp.
  EXPECT_EQ(Plugin.SubBlockLengths(), (std::vector<int>{200, 200}));
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.8);
}

// The plug-in's effective block limit (many channels, or a module that
// takes shorter blocks) cuts every block, quiet or not, from the next block
// on; a fine ramp's shorter sub-blocks stay within it.
TEST_F(AutomationTest, SubBlocksKeepToTheEffectiveBlockLimit) {
  struct Case {
    int Limit;
    bool FineRamp;
    std::vector<int> Lengths;
  };
  const Case cases[] = {
      {300, false, {300, 300, 300, 124}},
      {1024, false, {1024}},
      {1, false, std::vector<int>(5, 1)},
      {200, true, {200, 200, 200, 200, 200, 24}},
      {600, true, {256, 256, 256, 232, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Limit);
    Plugin.SetRequestedMaxBlockSize(c.Limit);
    Plugin.OnMaxBlockSizeChange.ExecuteImmediately(ZOnNotifyParams(nullptr));
    Plugin.A.SetSetting(ZParameter::FineAutomation, c.FineRamp);
    Plugin.A.Reset(0.2);
    Plugin.SubBlocks.clear();
    const int samples = c.Limit == 1 ? 5 : 1024;
    if (c.FineRamp) Plugin.ScheduleAutomationEvent(1000, IA, 1.0);
    Plugin.Block(samples);
    EXPECT_EQ(Plugin.SubBlockLengths(), c.Lengths);
    EXPECT_EQ(Plugin.GetMaxSubBlockLength(), std::max(c.Limit, 1));
    if (c.FineRamp) {
      EXPECT_DOUBLE_EQ(Plugin.A.Processing, 1.0);
    }
    Plugin.InterpolationClear();
  }
}

TEST_F(AutomationTest, FineRampsKeepSubBlocksAtMost256) {
  Plugin.A.SetSetting(ZParameter::FineAutomation, true);
  Plugin.ScheduleAutomationEvent(1000, IA, 1.0);
  int max = 1024;
  // A fine ramp caps both the returned stop and max at the fine length of 256.
  EXPECT_EQ(Plugin.InterpolationPrepare(1024, max, 256), 256);
  EXPECT_EQ(max, 256);
  Plugin.InterpolationClear();
  Plugin.A.Reset(0.2);
  Plugin.ScheduleAutomationEvent(1000, IA, 1.0);
  Plugin.Block(1024);
  for (int length : Plugin.SubBlockLengths()) EXPECT_LE(length, 256);
  // 3 × 256 = 768, then 232 more samples reach the point at 1000, and 24 samples finish the
  // 1024-sample block.
  EXPECT_EQ(Plugin.SubBlockLengths(), (std::vector<int>{256, 256, 256, 232, 24}));
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 1.0);
  // Without a fine ramp the road's own limit holds again.
  Plugin.SubBlocks.clear();
  Plugin.Block(1024);
  EXPECT_EQ(Plugin.SubBlockLengths(), (std::vector<int>{1024}));
}

TEST_F(AutomationTest, PanicAppliesTheLastValuesBeforeTheNextBlock) {
  Plugin.ScheduleAutomationEvent(100, IA, 0.3);
  Plugin.ScheduleAutomationEvent(400, IA, 0.9);
  Plugin.ScheduleAutomationEvent(300, IB, 0.1);
  // The qualified call runs the base class's Panic directly, without virtual dispatch to any
  // override.
  Plugin.ZAudioPluginBase::Panic();
  Plugin.Block(64);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.9);
  EXPECT_DOUBLE_EQ(Plugin.B.Processing, 0.1);
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
  EXPECT_FALSE(Plugin.GetStatus() & ZAudioPluginBase::StatusFinalValuesRequest);
  // The final values are applied before processing, so the block is not cut and there is one
  // 64-sample sub-block.
  EXPECT_EQ(Plugin.SubBlockLengths(), (std::vector<int>{64}));
}

TEST_F(AutomationTest, TheRoadMarksTheBlockTimeAndTheEndOfTheFirstBlock) {
  // The test clock fixes the time, so the recorded block time can be compared with the current
  // time exactly.
  ZTestClock clock;
  Plugin.SetFirstBlock(true);
  Plugin.Block(32);
  EXPECT_FALSE(Plugin.IsFirstBlockAfterSetup());
  EXPECT_EQ(Plugin.GetLastProcessedBlockTime(), ZAudioPluginBase::GetTimeMilliseconds());
}

TEST_F(AutomationTest, TheBlockTimeFollowsTheClockWithinATenthOfASecondOfAudio) {
  ZTestClock clock;
  Plugin.SetFirstBlock(true);
  Plugin.Block(64);
  // Small blocks short of a tenth of a second leave the stamp; the 75th,
  // at 4800 samples, reaches it at 48 kHz.
  clock.AdvanceSeconds(2.0);
  const int64 first = Plugin.GetLastProcessedBlockTime();
  for (int i = 0; i < 70; ++i) Plugin.Block(64);
  EXPECT_EQ(Plugin.GetLastProcessedBlockTime(), first);
  for (int i = 0; i < 6; ++i) Plugin.Block(64);
  EXPECT_EQ(Plugin.GetLastProcessedBlockTime(), ZAudioPluginBase::GetTimeMilliseconds());
  // A block longer than that stamps by itself.
  clock.AdvanceSeconds(2.0);
  Plugin.Block(8192);
  EXPECT_EQ(Plugin.GetLastProcessedBlockTime(), ZAudioPluginBase::GetTimeMilliseconds());
}

// --- Edited values ------------------------------------------------------------------------------

TEST_F(AutomationTest, EditedValuesRampWhileBlocksRunAndApplyAtOnceOtherwise) {
  ZTestClock clock;
  // The last block time is set to now and the clock moved 1000 ms on, so blocks still count as
  // running.
  Plugin.SetLastProcessedBlockTime(ZAudioPluginBase::GetTimeMilliseconds());
  clock.AdvanceMilliseconds(1000);
  Plugin.ScheduleAutomationEventEdited(IA, 0.7);
  // Over the automation offset: 20 ms at 48 kHz.
  EXPECT_EQ(Positions(Ramp(IA)), (std::vector<int>{0, 960}));
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.2);

  // At 1100 ms after the last block, the value is applied at once and the pending ramp is dropped.
  clock.AdvanceMilliseconds(100);
  Plugin.ScheduleAutomationEventEdited(IA, 0.9);
  EXPECT_EQ(Plugin.FindInterpolation(IA), nullptr);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.9);
}

// --- Host automation --------------------------------------------------------------------------

TEST_F(AutomationTest, AHostBlockRunsTheRampsAndTheMIDIItWasGiven) {
  ZHostBuffers in(1, 2, 256), out(1, 2, 256);
  Host.QueueAutomation(100, IA, 0.6);
  Host.QueueAutomation(ZAudioPluginBase::EndOfBlock, IB, 1.0);
  Host.QueueMIDI(50, 0x90, 60, 100);
  Host.ProcessBlock(in.Get(), out.Get(), 256);
  ASSERT_EQ(Plugin.SubBlockLengths(), (std::vector<int>{50, 50, 156}));
  EXPECT_DOUBLE_EQ(Plugin.SubBlocks[0].A, 0.2);
  EXPECT_NEAR(Plugin.SubBlocks[1].A, 0.4, 1e-12);
  EXPECT_DOUBLE_EQ(Plugin.SubBlocks[2].A, 0.6);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.6);
  EXPECT_DOUBLE_EQ(Plugin.B.Processing, 1.0);
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
  EXPECT_EQ(Plugin.GetScheduledMIDIEventCount(), 0);
}

// A block with nothing for the event split runs as one sub-block; a ramp,
// a MIDI event or a transport jump arriving with a block takes the full
// road in that very block, and the block after it is quiet again.
TEST_F(AutomationTest, EachEventTakesTheFullRoadInTheBlockItArrivesWith) {
  ZHostBuffers in(1, 2, 64), out(1, 2, 64);
  in.FillAll(0.25f);  // sound: the plug-in never falls asleep
  Host.Transport = ZMIDIState();
  Host.Transport.SongPosition = 4.0;
  auto block = [&] {
    Plugin.SubBlocks.clear();
    Host.ProcessBlock(in.Get(), out.Get(), 64);
    return Plugin.SubBlockLengths();
  };
  int changes = 0;
  struct Case {
    const char* Name;
    std::function<void()> Arrive;
    std::vector<int> Lengths;
    std::function<void()> Check;
  };
  const Case cases[] = {
      {"ramp", [&] { Host.QueueAutomation(10, IA, 0.6); }, {10, 54},
       [&] {
         EXPECT_DOUBLE_EQ(Plugin.SubBlocks[1].A, 0.6);
         EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.6);
         EXPECT_GT(Plugin.AnyChangeCalls, changes);  // notified within the block
       }},
      {"end-of-block ramp", [&] { Host.QueueAutomation(ZAudioPluginBase::EndOfBlock, IB, 0.9); }, {64},
       [&] { EXPECT_DOUBLE_EQ(Plugin.B.Processing, 0.9); }},
      {"note", [&] { Host.QueueMIDI(20, 0x90, 60, 100); }, {20, 44},
       [&] { EXPECT_EQ(Plugin.GetScheduledMIDIEventCount(), 0); }},
      {"jump", [&] { Host.Transport.SongPosition = 500.0; }, {64},
       [&] { EXPECT_NE(Plugin.SubBlocks[0].Flags & ZMIDIState::PositionJumped, 0u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(block(), std::vector<int>{64});
    changes = Plugin.AnyChangeCalls;
    c.Arrive();
    ASSERT_EQ(block(), c.Lengths);
    c.Check();
    EXPECT_EQ(block(), std::vector<int>{64});
    EXPECT_EQ(Plugin.SubBlocks[0].Flags & ZMIDIState::PositionJumped, 0u);
    EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
  }
}

TEST_F(AutomationTest, HostAutomationRampsContinuousParameters) {
  Plugin.ProcessHostAutomationRequest(100, IA, 0.6);
  EXPECT_DOUBLE_EQ(Plugin.A.Edited, 0.6);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.2);
  EXPECT_EQ(Positions(Ramp(IA)), (std::vector<int>{0, 100}));
  // An unchanged value holds it to its point: the next segment starts
  // there (a host's points are a line through them).
  Plugin.ProcessHostAutomationRequest(200, IA, 0.6);
  EXPECT_EQ(Positions(Ramp(IA)), (std::vector<int>{0, 100, 200}));
  Plugin.ProcessHostAutomationRequest(300, IB, 0.5);
  EXPECT_EQ(Positions(Ramp(IB)), (std::vector<int>{0, 300}));
  Plugin.ProcessHostAutomationRequest(301, IB, 0.9);
  EXPECT_EQ(Positions(Ramp(IB)), (std::vector<int>{0, 300, 301}));
  // Indices outside the host's range are ignored.
  Plugin.ProcessHostAutomationRequest(10, -1, 0.5);
  Plugin.ProcessHostAutomationRequest(10, Plugin.GetParameterCount(), 0.5);
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 2);
}

// A switch's point and a step point change the value on their sample, never
// part way and never at the block's start, in the first block after a
// set-up too.
TEST_F(AutomationTest, SwitchesAndStepPointsLandOnTheirSample) {
  struct Case {
    const char* Name;
    bool Stepped;
    ZAudioPluginBase::HostPointShape Shape;
  };
  for (const Case& c : {Case{"switch", true, ZAudioPluginBase::HostPointRamp},
                        Case{"step point", false, ZAudioPluginBase::HostPointStep}}) {
    SCOPED_TRACE(c.Name);
    Plugin.A.SetSetting(ZParameter::Stepped, c.Stepped);
    Plugin.A.Reset(0.0);
    Plugin.SubBlocks.clear();
    Plugin.ProcessHostAutomationRequest(100, IA, 1.0, c.Shape);
    Plugin.ProcessHostAutomationRequest(300, IA, 0.0, c.Shape);
    EXPECT_DOUBLE_EQ(Plugin.A.Edited, 0.0);
    EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.0);
    Plugin.Block(512);
    // After each step the sub-block ends on the change grid (32 samples),
    // and the longest ones on multiples of the limit from the start.
    ASSERT_EQ(Plugin.SubBlockLengths(), (std::vector<int>{100, 28, 172, 20, 192}));
    EXPECT_EQ(Plugin.SubBlocks[0].A, 0.0);
    EXPECT_EQ(Plugin.SubBlocks[1].A, 1.0);
    EXPECT_EQ(Plugin.SubBlocks[2].A, 1.0);
    EXPECT_EQ(Plugin.SubBlocks[3].A, 0.0);
    EXPECT_EQ(Plugin.SubBlocks[4].A, 0.0);
    EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
  }
  // A step beyond the block holds the old value through it.
  Plugin.SubBlocks.clear();
  Plugin.ProcessHostAutomationRequest(600, IA, 1.0, ZAudioPluginBase::HostPointStep);
  Plugin.Block(512);
  Plugin.Block(512);
  ASSERT_EQ(Plugin.SubBlockLengths(), (std::vector<int>{512, 88, 8, 416}));
  EXPECT_EQ(Plugin.SubBlocks[1].A, 0.0);
  EXPECT_EQ(Plugin.SubBlocks[2].A, 1.0);
  Plugin.SetFirstBlock(true);
  Plugin.A.SetSetting(ZParameter::Stepped, true);
  Plugin.SubBlocks.clear();
  Plugin.ProcessHostAutomationRequest(100, IA, 0.0);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 1.0);
  Plugin.Block(512);
  ASSERT_EQ(Plugin.SubBlockLengths(), (std::vector<int>{100, 28, 384}));
  EXPECT_EQ(Plugin.SubBlocks[0].A, 1.0);
  EXPECT_EQ(Plugin.SubBlocks[1].A, 0.0);
}

// A host value that meets a busy lock (a save holds the processing and
// state locks) is kept, not lost: blocks that find the plug-in still busy
// keep it, the first block after the release applies it, and neither waits
// or allocates.
TEST_F(AutomationTest, HostAutomationMeetingABusyLockAppliesAtTheNextBlock) {
  ZHostBuffers in(1, 2, 64), out(1, 2, 64);
  ZSynchronizer* locks[] = {&Plugin.GetParameterLock(), &Plugin.GetProcessingLock(), &Plugin.GetStateLock()};
  Plugin.SubBlocks.reserve(64);  // the test's own record allocates nothing in the blocks
  for (int l = 0; l < 3; ++l) {
    SCOPED_TRACE(l);
    Plugin.A.Reset(0.2);
    ZThreadWatchCount done;
    {
      ZBusyLock busy(*locks[l]);
      Plugin.ProcessHostAutomationRequest(100, IA, 0.6);
      EXPECT_DOUBLE_EQ(Plugin.A.Edited, 0.2);
      EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
      const ZThreadWatchCount before = ZThreadWatchRead();
      Host.ProcessBlock(in.Get(), out.Get(), 64);
      done = ZThreadWatchRead() - before;
      EXPECT_DOUBLE_EQ(Plugin.A.Edited, 0.2);
    }
    const ZThreadWatchCount before = ZThreadWatchRead();
    Host.ProcessBlock(in.Get(), out.Get(), 64);
    const ZThreadWatchCount applied = ZThreadWatchRead() - before;
    EXPECT_DOUBLE_EQ(Plugin.A.Edited, 0.6);
    EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.6);
    for (const ZThreadWatchCount& count : {done, applied}) {
      EXPECT_EQ(count.Allocations(), 0) << count.Describe();
      EXPECT_EQ(count.Waits(), 0) << count.Describe();
    }
  }
}

// With reader/writer locks a host value takes the processing lock shared
// and the state lock exclusive: another thread's read of the processing
// lock lets it through, a read of the state lock keeps it for the next
// block.
TEST_F(AutomationTest, HostAutomationTriesReaderWriterLocksEachInItsMode) {
  Plugin.UseReaderWriterLocks();
  ZHostBuffers in(1, 2, 64), out(1, 2, 64);
  {
    ZBusyLock reader(Plugin.GetProcessingLock(), 0);
    Plugin.ProcessHostAutomationRequest(0, IA, 0.6);
    EXPECT_DOUBLE_EQ(Plugin.A.Edited, 0.6);
    EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.6);
  }
  {
    ZBusyLock reader(Plugin.GetStateLock(), 0);
    Plugin.ProcessHostAutomationRequest(0, IA, 0.3);
    EXPECT_DOUBLE_EQ(Plugin.A.Edited, 0.6);
  }
  Host.ProcessBlock(in.Get(), out.Get(), 64);
  EXPECT_DOUBLE_EQ(Plugin.A.Edited, 0.3);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.3);
}

// The newest host value wins: a later kept one replaces an earlier, and a
// later one that gets through replaces a kept one for good.
TEST_F(AutomationTest, TheNewestHostValueWinsOverAKeptOne) {
  ZHostBuffers in(1, 2, 64), out(1, 2, 64);
  {
    ZBusyLock busy(Plugin.GetStateLock());
    Plugin.ProcessHostAutomationRequest(10, IA, 0.6);
    Plugin.ProcessHostAutomationRequest(20, IA, 0.7);
    Plugin.ProcessHostAutomationRequest(20, IB, 0.9);
  }
  Host.ProcessBlock(in.Get(), out.Get(), 64);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.7);
  EXPECT_DOUBLE_EQ(Plugin.B.Processing, 0.9);

  {
    ZBusyLock busy(Plugin.GetStateLock());
    Plugin.ProcessHostAutomationRequest(10, IA, 0.4);
  }
  // With the block that follows, through the host's own events.
  Host.QueueAutomation(10, IA, 0.3);
  Host.ProcessBlock(in.Get(), out.Get(), 64);
  EXPECT_DOUBLE_EQ(Plugin.A.Edited, 0.3);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.3);
  Host.ProcessBlock(in.Get(), out.Get(), 64);
  EXPECT_DOUBLE_EQ(Plugin.A.Processing, 0.3);
  EXPECT_EQ(Plugin.GetActiveInterpolationCount(), 0);
}

// A plug-in hosting an AutoPlugin whose records it imports under "Band 2".
class HostingPlugin : public TestAudioPlugin {
public:
  HostingPlugin() : TestAudioPlugin("Host") {}
  void FinalizePluginFeatures() override {
    TestAudioPlugin::FinalizePluginFeatures();
    // Preparing the sub-plug-in after the base features are finalised makes its parameters ready
    // before AddParameters imports them.
    PrepareSubPlugin(Sub, false);
  }
  void AddParameters() override {
    TestAudioPlugin::AddParameters();
    // Imported records get the "Band 2" prefix, giving IDs such as "Band 2 - A".
    AddSubPluginParameters(Sub, ZStringT<60>("Band 2"), 0);
  }
  // Both registries go before either plug-in.
  void Destroy() {
    DestroyPlugin();
    Sub.DestroyPlugin();
  }
  AutoPlugin Sub;
};

TEST_F(AutomationTest, HostAutomationOfAHostedParameterRampsInItsOwnPlugIn) {
  HostingPlugin host;
  host.InitializePlugin();
  host.SetUpAt(48000.0);
  host.Sub.SetSleeping(false);
  host.Sub.SetFirstBlock(false);
  host.Sub.A.Reset(0.2);
  const int imported = host.GetParameterByIDIfExists(ZStringT<60>("Band 2 - A"));
  ASSERT_GE(imported, 0);
  ASSERT_TRUE(host.GetAutomaton(imported)->SubPlugin);
  host.ProcessHostAutomationRequest(100, imported, 0.6);
  EXPECT_DOUBLE_EQ(host.Sub.A.Edited, 0.6);
  // The ramp lives in the sub-plug-in's own state, found by the sub-plug-in's own index for A, not
  // in the host's pool.
  EXPECT_EQ(host.GetActiveInterpolationCount(), 0);
  const ZAudioPluginBase::InterpolationState* ramp = host.Sub.FindInterpolation(host.Sub.A.GetHostIndex());
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(ramp->Points[1].Position, 100);
  host.Destroy();
}

// --- Reports to the host -----------------------------------------------------------------------

TEST_F(AutomationTest, OnlyRealChangesAreReported) {
  TouchCounter touches;
  Plugin.OnParameterTouch.Add(&touches, &TouchCounter::OnTouch);
  Host.ClearCalls();
  Plugin.GetAutomaton(IA)->LastSentValue = 0.2;
  // A difference of 5e-9 from the last sent value counts as no change, so nothing is performed.
  Plugin.SendAutomation(IA, 0.2 + 5e-9);
  EXPECT_EQ(Host.Count(ZHostCall::Perform), 0);
  Plugin.SendAutomation(IA, 0.5);
  Plugin.SendAutomation(IA, 0.5);
  const std::vector<ZHostCall> performed = Host.GetCalls(ZHostCall::Perform);
  ASSERT_EQ(performed.size(), 1u);
  EXPECT_EQ(performed[0].Parameter, IA);
  EXPECT_DOUBLE_EQ(performed[0].Value, 0.5);
  EXPECT_DOUBLE_EQ(Plugin.GetAutomaton(IA)->LastSentValue, 0.5);
  // While sending is suppressed nothing goes out.
  Plugin.RaiseSendSuppression();
  Plugin.SendAutomation(IA, 0.7);
  Plugin.LowerSendSuppression();
  EXPECT_EQ(Host.Count(ZHostCall::Perform), 1);
  // The touch hook runs for every report, sent or not.
  ASSERT_EQ(touches.Touches.size(), 4u);
  EXPECT_EQ(touches.Touches[1], std::make_pair(IA, 0.5));
}

TEST_F(AutomationTest, SendAllAutomationReportsChangesAndEndsGestures) {
  ZSystemEventParams down;
  down.type = ZSystemEventParams::LeftButtonDown;
  // The button press opens a gesture on B, which SendAllAutomation must close.
  Plugin.TouchAutomation(IB, down);
  Host.ClearCalls();
  Plugin.GetAutomaton(IA)->LastSentValue = 0.2;
  Plugin.GetAutomaton(IB)->LastSentValue = 0.5;
  Plugin.A.Edited = 0.35;
  // A's edited 0.35 differs from its last sent 0.2 and is performed; B's value is unchanged, so B
  // only gets its gesture finished.
  Plugin.SendAllAutomation();
  const std::vector<ZHostCall> calls = Host.GetCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Type, ZHostCall::Perform);
  EXPECT_EQ(calls[0].Parameter, IA);
  EXPECT_DOUBLE_EQ(calls[0].Value, 0.35);
  EXPECT_EQ(calls[1].Type, ZHostCall::Finish);
  EXPECT_EQ(calls[1].Parameter, IB);
  EXPECT_EQ(Host.GetOpenGestureCount(), 0);
  EXPECT_EQ(Plugin.GetSendSuppression(), 0);
  // Nothing changed since: nothing to report.
  Host.ClearCalls();
  Plugin.SendAllAutomation();
  EXPECT_EQ(Host.Count(ZHostCall::Perform), 0);
}

TEST_F(AutomationTest, RightClicksOpenTheParameterMenuAsTheSettingSays) {
  struct Knob : ZControl {} control;
  struct Case {
    bool setting;
    int32 modifiers;
    bool opens;
  };
  // With the setting off, a plain right click opens the menu and Shift suppresses it. With the
  // setting on, a plain click does not open the menu, but Command or Option does.
  const Case cases[] = {{false, 0, true},
                        {false, ZSystemEventParams::ModifierShift, false},
                        {true, 0, false},
                        {true, ZSystemEventParams::ModifierCommand, true},
                        {true, ZSystemEventParams::ModifierOption, true}};
  for (const Case& c : cases) {
    ZWindows::RightClickDefault = c.setting;
    Plugin.RClicks.clear();
    ZSystemEventParams click;
    click.type = ZSystemEventParams::RightButtonUp;
    click.flags = c.modifiers;
    click.control = &control;
    Plugin.TouchAutomation(IA, click);
    EXPECT_EQ(Plugin.RClicks.size(), c.opens ? 1u : 0u) << c.setting << " " << c.modifiers;
    // An opened menu consumes the click; otherwise the event type is left for the control.
    EXPECT_EQ(click.type, c.opens ? ZSystemEventParams::Consumed : ZSystemEventParams::RightButtonUp);
  }
  // The setting is static, so it is restored before the next check and before other tests run.
  ZWindows::RightClickDefault = false;
  // A menu that did not open leaves the click to the control.
  Plugin.RClickOpens = false;
  ZSystemEventParams click;
  click.type = ZSystemEventParams::RightButtonUp;
  click.control = &control;
  Plugin.TouchAutomation(IA, click);
  // A menu that reports it did not open leaves the click unconsumed, even with the setting off and
  // no modifier.
  EXPECT_EQ(click.type, ZSystemEventParams::RightButtonUp);
}

}  // namespace
