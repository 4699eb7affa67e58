// The module grid: placement, the processing plan and block processing.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "data/ZXmlStore.h"
#include "plugin/ZMultiParameter.h"
#include "support/ZAllocationCount.h"
#include "support/ZGridTestModules.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZUiTick.h"

namespace ZAudioPluginModularTests {

using namespace ZGridTestSupport;
using Slot = GridTestHost::Slot;

// Holds a host set up for stereo at 48 kHz. Tests that build several grids, or need one with its
// own setup, make a local host instead.
class GridTest : public AudioPluginFixture {
protected:
  GridTest() { Host.SetUpAt(48000.0, 2); }

  // Runs one block of n samples through the grid: input channel c holds
  // inValue[c] (or an impulse), returns the output.
  std::vector<std::vector<float>> Run(int n, float left, float right, bool impulse = false) {
    In.assign(2, std::vector<float>(size_t(n), 0.0f));
    // The output starts at a value no test expects, so samples the grid leaves unwritten show up.
    Out.assign(2, std::vector<float>(size_t(n), 123.0f));
    for (int i = 0; i < n; ++i) {
      if (!impulse || i == 0) {
        In[0][size_t(i)] = left;
        In[1][size_t(i)] = right;
      }
    }
    float* in[2] = {In[0].data(), In[1].data()};
    float* out[2] = {Out[0].data(), Out[1].data()};
    Host.ProcessBasicPlugin(in, out, n);
    // Returned as a copy, so a later run doesn't change a result a test has kept.
    return Out;
  }

  GridTestHost Host;
  std::vector<std::vector<float>> In, Out;
};

TEST_F(GridTest, ReplacingTheOnlyModuleKeepsNumberOne) {
  Slot& first = Host.Place(0, 0, "Gain");
  EXPECT_EQ(first.GetFullName().Compare(ZStringT<60>("Gain 1")), 0);
  Slot& second = Host.Place(0, 1, "Gain");
  EXPECT_EQ(second.GetFullName().Compare(ZStringT<60>("Gain 2")), 0);
  // The old module's number is free again when the new one is named, so it becomes "Gain 1" and
  // not "Gain 3". The reference first must not be used from here on.
  Slot& replaced = Host.Place(0, 0, "Gain");
  EXPECT_EQ(replaced.GetFullName().Compare(ZStringT<60>("Gain 1")), 0);
  EXPECT_EQ(Host.GetSubPluginCount(), 2);
  // The lookup ignores case, and throws for a name that isn't there.
  EXPECT_EQ(&Host.GetPluginByID("gain 2"), &second);
  EXPECT_THROW(Host.GetPluginByID("Gain 3"), ZException);
  EXPECT_EQ(Host.GetTailSamples(), -1);
}

TEST_F(GridTest, TheUserInterfaceTickIsTheGridsOwnAndALatencyNoticeFiresAtOnce) {
  Slot& first = Host.Place(0, 0, "Gain");
  Slot& second = Host.Place(1, 0, "Gain");
  Host.ProcessUpdate();
  Host.ProcessUpdate();
  // The host's tick isn't passed on to the modules in its cells.
  EXPECT_EQ(GridTestHost::Module(first).Updates, 0);
  EXPECT_EQ(GridTestHost::Module(second).Updates, 0);

  struct Counter : ZEventTarget {
    void OnLatency(ZOnNotifyParams&) { ++Count; }
    int Count = 0;
  } counter;
  Host.OnLatencyChange.Add(&counter, &Counter::OnLatency);
  ZOnNotifyParams params(nullptr);
  Host.OnNotifyLatencyChange(params);
  EXPECT_EQ(counter.Count, 1);  // not queued to the next tick
}

TEST_F(GridTest, OutsideTheGridThrowsAndWritesNothing) {
  // The grid has lanes 0 to 5 and stages 0 to 15. The four places each lie one step beyond a
  // different edge.
  for (auto [x, y] : {std::pair{-1, 0}, {6, 0}, {0, -1}, {0, 16}}) {
    try {
      Host.Place(x, y, "Gain");
      ADD_FAILURE() << "no exception";
    } catch (const ZException& e) {
      EXPECT_NE(e.GetMessage().SearchT<60>(ZStringT<60>("lies outside the grid"), 0), -1);
    }
  }
  // The refusal comes before the grid is changed, so no half-made cell is left.
  EXPECT_EQ(Host.GetSubPluginCount(), 0);
}

TEST_F(GridTest, FactoryExamplePlansOnlyLaneZero) {
  Host.Place(0, 0, "Gain");
  Host.Place(0, 1, "Gain");
  Slot& disabled = Host.Place(0, 3, "Gain");
  Host.Place(0, 9, "Mixer");
  Host.Place(0, 13, "Mixer");
  Host.Place(0, 14, "Gain");
  Host.Place(0, 15, "Gain");
  Slot& generator = Host.Place(1, 5, "Gain");
  Slot& dry = Host.Place(5, 1, "Gain");
  // Both side modules read lane 0 instead of their own lane, so each starts from a copy of the
  // main signal as it stands at its stage.
  generator.InputLanes[0] = 0;
  dry.InputLanes[0] = 0;
  Slot& delay = *Host.GetCell(0, 9);
  // The second input reads lane 1 and steals it: a stolen lane no longer goes to the output by
  // itself. The mixer at stage 13 does the same with lane 5, which leaves lane 0 as the one lane
  // to hear.
  delay.InputLanes[1] = 1;
  delay.InputSteal[1] = 1;
  Slot& blender = *Host.GetCell(0, 13);
  blender.InputLanes[1] = 5;
  blender.InputSteal[1] = 1;
  disabled.Enabled.SetOn(false);
  Host.ProcessGridAndUpdate();

  // Pairs are lane and stage. The plan goes stage by stage and by lane within a stage, so (5, 1)
  // comes before (1, 5). Nine modules are placed, but the disabled one at (0, 3) gets no step.
  const std::pair<int, int> expected[] = {{0, 0}, {0, 1}, {5, 1}, {1, 5}, {0, 9}, {0, 13}, {0, 14}, {0, 15}};
  ASSERT_EQ(Host.GetProcessorCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Host.StepCell(i), expected[i]) << "step " << i;
  EXPECT_EQ(Host.GetPlanLatency(), 0);
  // Only lane 0 reaches the output: straight into the host buffers.
  EXPECT_TRUE(Host.GetMixList().IsEmpty());
  // Lane 0 = x + (x + x), since both mixers add their second lane.
  auto out = Run(64, 0.25f, -0.5f);
  // The modules have gain 1, so lane 0 grows from x to 2x at stage 9 and to 3x at stage 13: 0.25
  // gives 0.75 and -0.5 gives -1.5.
  EXPECT_FLOAT_EQ(out[0][10], 0.75f);
  EXPECT_FLOAT_EQ(out[1][63], -1.5f);
}

TEST_F(GridTest, AStageWithLatencyAlignsItsLanes) {
  struct Case {
    const char* Name;
    int Latencies[3];  // lanes 0..2 of stage 1; -1: empty cell
  };
  const Case cases[] = {
      {"modules of 0, 64 and 128 samples", {0, 64, 128}},
      {"an untouched lane is delayed by the stage maximum", {-1, 64, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GridTestHost host;
    host.SetUpAt(48000.0, 2);
    for (int l = 0; l < 3; ++l) {
      // In the second case nothing is placed on lane 0, so it carries the input as it is and has
      // no module to report a latency.
      if (c.Latencies[l] < 0) continue;
      Slot& slot = host.Place(l, 1, "Gain", false);
      slot.InputLanes[0] = 0;
      // The latency is set after the placement, so Setup has to follow for the plan to take it in.
      GridTestHost::Module(slot).Latency = c.Latencies[l];
    }
    host.Setup();
    // The stage counts its longest module, not the sum: its lanes run side by side. Each lane is
    // held back by the difference, here 128, 64 and 0 samples in the first case.
    EXPECT_EQ(host.GetPlanLatency(), 128);
    EXPECT_EQ(host.GetLatency(), 128);
    // The outputs start at 9, so a sample that is added to or left alone instead of written fails
    // the comparison.
    std::vector<float> in(512, 0.0f), out(512, 9.0f), in2(512, 0.0f), out2(512, 9.0f);
    in[0] = 1.0f;
    in2[0] = 1.0f;
    float* ins[2] = {in.data(), in2.data()};
    float* outs[2] = {out.data(), out2.data()};
    host.ProcessBasicPlugin(ins, outs, 512);
    for (int i = 0; i < 512; ++i) {
      // Every contributing lane arrives at once: one sample of 3.
      ASSERT_FLOAT_EQ(out[size_t(i)], i == 128 ? 3.0f : 0.0f) << i;
      ASSERT_FLOAT_EQ(out2[size_t(i)], i == 128 ? 3.0f : 0.0f) << i;
    }
  }
}

// A step whose latent module is bypassed (and so skipped) hands its input
// on and keeps its compensation: the stage keeps its latency for the host,
// and the step's own delay (the stage's maximum less its module's latency)
// still runs after it.
TEST_F(GridTest, ABypassedModuleKeepsItsStepsCompensation) {
  GridTestHost host;
  host.SetUpAt(48000.0, 2);
  Slot* slots[3] = {};
  const int latencies[3] = {0, 64, 128};
  for (int l = 0; l < 3; ++l) {
    slots[l] = &host.Place(l, 1, "Gain", false);
    slots[l]->InputLanes[0] = 0;
    GridTestHost::Module(*slots[l]).Latency = latencies[l];
  }
  // Two things are needed for a skip: DWB on the slot and the bypass of the module in it.
  slots[1]->DWB = 1;
  slots[1]->GetModule().GetBypassParameter()->SetOn(true);
  host.Setup();
  // The bypass doesn't shorten the plan. Were the latency to drop with it, the lanes and the
  // host's own compensation would shift each time somebody used the switch.
  EXPECT_EQ(host.GetPlanLatency(), 128);
  EXPECT_EQ(host.GetLatency(), 128);
  std::vector<float> in(512, 0.0f), out(512, 9.0f), in2(512, 0.0f), out2(512, 9.0f);
  in[0] = in2[0] = 1.0f;
  float* ins[2] = {in.data(), in2.data()};
  float* outs[2] = {out.data(), out2.data()};
  host.ProcessBasicPlugin(ins, outs, 512);
  // The skipped lane at its compensation of 64, the two others at 128.
  for (int i = 0; i < 512; ++i) ASSERT_FLOAT_EQ(out[size_t(i)], i == 64 ? 1.0f : i == 128 ? 2.0f : 0.0f) << i;
}

// Two switched modules in series whose switches disagree (one macro
// control turns the first on as it turns the second off) are alternatives
// on the same input: the stage counts the longer latency only, the
// shorter one's output is brought to it, and a switch crossfades the two
// with each one's signal at the same sample.
TEST_F(GridTest, AlternativesOfUnequalLatencyArriveTogetherAndCountTheLongerOne) {
  GridTestHost host;
  host.SetUpAt(48000.0, 2);
  Slot& first = host.Place(0, 1, "Gain", false);
  Slot& second = host.Place(0, 2, "Gain", false);
  GridTestHost::Module(first).Latency = 64;
  GridTestHost::Module(first).Gain = 2.0f;
  GridTestHost::Module(second).Latency = 160;
  GridTestHost::Module(second).Gain = 3.0f;
  host.CreateMultiParameters(1);
  host.SetMultiParameterCount(1);
  // Comes before the bindings are made, as they refer to the slots' switches by their index in the
  // parameter list.
  host.RequestUpdateParameterSet(0);
  ZAudioPlugin::ZMultiParameter& macro = *host.GetMultiParameters()[0];
  for (Slot* slot : {&first, &second}) {
    auto* binding = new ZAudioPlugin::ZMultiParameterItem(host);
    binding->TargetIndex = host.GetParameterIndex(slot->Enabled);
    ASSERT_GE(binding->TargetIndex, 0);
    // The inversion on the second binding alone is what makes the two switches disagree at either
    // end of the macro.
    binding->Invert = slot == &second;
    macro.Bindings.Add(binding);
  }
  // The switches are set by hand, and in the opposed state the macro would give them.
  first.Enabled.SetOn(true);
  second.Enabled.SetOn(false);
  host.Setup();
  // In series the two would add up to 64 + 160 = 224 samples; as alternatives they count 160.
  EXPECT_EQ(host.GetPlanLatency(), 160);
  EXPECT_EQ(host.GetLatency(), 160);

  // An impulse with the first one on, then with the second one on (after
  // its fade): each at the stage's latency, at its own gain.
  const int n = 512;
  auto impulse = [&] {
    std::vector<float> in(size_t(n), 0.0f), in2(size_t(n), 0.0f), out(size_t(n), 9.0f), out2(size_t(n), 9.0f);
    in[0] = in2[0] = 1.0f;
    float* ins[2] = {in.data(), in2.data()};
    float* outs[2] = {out.data(), out2.data()};
    host.ProcessBasicPlugin(ins, outs, n);
    return out;
  };
  auto silence = [&](int samples) {
    std::vector<float> in(size_t(samples), 0.0f), in2(size_t(samples), 0.0f), out(size_t(samples), 0.0f),
        out2(size_t(samples), 0.0f);
    float* ins[2] = {in.data(), in2.data()};
    float* outs[2] = {out.data(), out2.data()};
    host.ProcessBasicPlugin(ins, outs, samples);
  };
  std::vector<float> out = impulse();
  // The first module delays by 64 samples itself and is held back by another 96, so its impulse of
  // gain 2 arrives at 160.
  for (int i = 0; i < n; ++i) ASSERT_FLOAT_EQ(out[size_t(i)], i == 160 ? 2.0f : 0.0f) << i;
  first.Enabled.SetOn(false);
  second.Enabled.SetOn(true);
  // 4800 samples are 100 ms, twice the fade, and they also flush what is left of the first
  // impulse.
  silence(48000 / 10);  // past the 50 ms fade
  out = impulse();
  for (int i = 0; i < n; ++i) ASSERT_FLOAT_EQ(out[size_t(i)], i == 160 ? 3.0f : 0.0f) << i;
  EXPECT_EQ(host.GetLatency(), 160);

  // A constant through the switch back: from 3 to 2 in a straight line over
  // the fade's samples, no sample outside them.
  std::vector<float> in(4096, 1.0f), in2(4096, 1.0f), o(4096), o2(4096);
  float* ins[2] = {in.data(), in2.data()};
  float* outs[2] = {o.data(), o2.data()};
  // The first block of ones brings the output to a steady 3. Its samples aren't looked at, since
  // the second run writes over them.
  host.ProcessBasicPlugin(ins, outs, 4096);
  first.Enabled.SetOn(true);
  second.Enabled.SetOn(false);
  // The fade takes 2400 samples at 48 kHz, so 4096 are enough to see both its start and its end.
  host.ProcessBasicPlugin(ins, outs, 4096);
  for (int i = 0; i < 4096; ++i) {
    ASSERT_LE(o[size_t(i)], 3.0f) << i;
    ASSERT_GE(o[size_t(i)], 2.0f) << i;
    if (i > 0) {
      // The output may stay level or fall, but not rise. A gap between the two signals, or both at
      // full level at once, would break one of these three bounds.
      ASSERT_LE(o[size_t(i)], o[size_t(i - 1)]) << i;
    }
  }
  EXPECT_FLOAT_EQ(o[0], 3.0f);
  EXPECT_FLOAT_EQ(o[4095], 2.0f);
}

TEST_F(GridTest, SkippedMutedAndFailingStepsNeverLeaveStaleBlocks) {
  Slot& first = Host.Place(0, 0, "Gain");
  Slot& second = Host.Place(0, 1, "Gain");
  Slot& third = Host.Place(0, 2, "Gain");
  GridTestHost::Module(first).Gain = 2.0f;
  GridTestHost::Module(second).Gain = 3.0f;
  GridTestHost::Module(third).Gain = 5.0f;
  // The gains multiply along the lane: 2 * 3 * 5 = 30. The factors differ, so a result tells which
  // modules ran.
  EXPECT_FLOAT_EQ(Run(32, 1.0f, 1.0f)[0][5], 30.0f);

  // "DWB" with the module bypassed: the step hands its input on.
  second.DWB = 1;
  second.GetModule().GetBypassParameter()->SetOn(true);
  // Without the factor 3 the result is 2 * 5 = 10. A stale block would show the 30 of the run
  // before.
  EXPECT_FLOAT_EQ(Run(32, 1.0f, 1.0f)[0][5], 10.0f);
  second.GetModule().GetBypassParameter()->SetOn(false);
  second.DWB = 0;

  // Muted: silence for the later steps.
  second.Mute = 1;
  // The third module still runs, but on silence, so nothing of the previous block gets through.
  EXPECT_FLOAT_EQ(Run(32, 1.0f, 1.0f)[1][7], 0.0f);
  second.Mute = 0;

  // A module that throws leaves silence, not the previous block.
  GridTestHost::Module(second).Throw = true;
  // The exception doesn't leave the block, and the steps after it still run.
  auto out = Run(32, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(out[0][0], 0.0f);
  EXPECT_FLOAT_EQ(out[1][31], 0.0f);
  GridTestHost::Module(second).Throw = false;
  // A throw has no lasting effect: the module takes part again in the next block.
  EXPECT_FLOAT_EQ(Run(32, 1.0f, 1.0f)[0][5], 30.0f);
}

TEST_F(GridTest, AllDisabledPassesTheInputThrough) {
  Slot& slot = Host.Place(0, 0, "Gain");
  // A gain other than 1 would give the module away if it still ran.
  GridTestHost::Module(slot).Gain = 4.0f;
  slot.Enabled.SetOn(false);
  Host.ProcessGridAndUpdate();
  // With no step in the plan, lane 0 is marked as passing through, and the input reaches the
  // output unchanged.
  EXPECT_EQ(Host.GetProcessorCount(), 0);
  EXPECT_TRUE(Host.IsLanePassThrough(0));
  EXPECT_EQ(Host.GetPlanLatency(), 0);
  auto out = Run(16, 0.5f, -0.25f);
  EXPECT_FLOAT_EQ(out[0][3], 0.5f);
  EXPECT_FLOAT_EQ(out[1][3], -0.25f);
}

TEST_F(GridTest, DisabledOutputOfAnUntouchedLaneZeroSilencesTheDry) {
  Slot& side = Host.Place(1, 0, "Gain");
  // Reads lane 0, on which nothing is placed, so lane 0 would otherwise reach the output as the
  // dry signal.
  side.InputLanes[0] = 0;
  GridTestHost::Module(side).Gain = 2.0f;
  Host.GetOutputSettings(0).Enabled = 0;
  Host.ProcessGridAndUpdate();
  auto out = Run(16, 0.5f, 0.25f);
  // Lane 1 alone: 0.5 * 2 = 1. With the dry signal it would be 1.5. Disabling the output of lane 0
  // doesn't keep lane 1 from reading it.
  EXPECT_FLOAT_EQ(out[0][0], 1.0f);
  EXPECT_FLOAT_EQ(out[1][15], 0.5f);
}

TEST_F(GridTest, FeedbackSendsOverwriteThenAddWithinABlock) {
  Slot& first = Host.Place(0, 0, "Gain");
  Slot& second = Host.Place(0, 1, "Gain");
  // Both modules send to the same channel. The first sends 1 * 0.5 = 0.5, the second 1 * 2 * 1.0 =
  // 2, so the buffer holds 2 when the second replaces the first and would hold 2.5 if they were
  // added.
  first.FeedbackLane = 3;
  first.FeedbackGain = 0.5;
  second.FeedbackLane = 3;
  second.FeedbackGain = 1.0;
  GridTestHost::Module(second).Gain = 2.0f;
  Run(64, 1.0f, 1.0f);
  ZPluginFeedbackState::Channel& channel = Host.GetShared().Feedback->Channels[3];
  // Equal lengths: the second send replaces the first.
  EXPECT_EQ(channel.Count, 64);
  EXPECT_EQ(channel.ChannelCount, 2);
  EXPECT_FLOAT_EQ(channel.Buffers[0][10], 2.0f);
  // A longer block held: added to.
  EXPECT_TRUE(channel.Initialize(128, 2));
  // Initialize tells whether the sender starts the block afresh. A shorter block than the 128
  // samples held, with the same channels, returns false, and the sender adds to what is there.
  EXPECT_FALSE(channel.Initialize(64, 2));
  // Another channel count starts afresh even though the block is shorter.
  EXPECT_TRUE(channel.Initialize(64, 1));
  // Setup empties the channel, so no feedback from before is heard after it.
  Host.Setup();
  EXPECT_EQ(channel.Count, 0);
  EXPECT_EQ(channel.ChannelCount, 0);
}

TEST_F(GridTest, BlocksAllocateNothing) {
  Slot& a = Host.Place(0, 0, "Gain");
  Slot& b = Host.Place(1, 0, "Gain");
  b.InputLanes[0] = 0;
  Slot& mixer = Host.Place(0, 2, "Mixer");
  mixer.InputLanes[1] = 1;
  // The latency makes the plan delay lanes, and with the feedback send, the mute and the mixer
  // this brings several kinds of step into the count below.
  GridTestHost::Module(b).Latency = 32;
  a.FeedbackLane = 1;
  b.Mute = 1;
  Host.Setup();
  Run(1500, 1.0f, 1.0f);  // longer than the buffers: in pieces
  // Run allocates its vectors on each call, so the counted blocks use buffers made beforehand.
  std::vector<float> in(2048, 0.25f), out(2048, 0.0f);
  float* ins[2] = {in.data(), in.data()};
  // Each channel has 1024 samples of the output buffer, which the block lengths below, 1 + (i *
  // 97) % 1024, cannot exceed.
  float* outs[2] = {out.data(), out.data() + 1024};
  const long long before = ZTestThreadAllocations();
  for (int i = 0; i < 20; ++i) Host.ProcessBasicPlugin(ins, outs, 1 + (i * 97) % 1024);
  EXPECT_EQ(ZTestThreadAllocations(), before);
}

TEST_F(GridTest, LatencyUpdateGivesWayToABusyProcessingLock) {
  Slot& slot = Host.Place(0, 0, "Gain");
  GridTestHost::Module(slot).Latency = 10;
  std::atomic<bool> held{false}, done{false};
  // The lock must be held by another thread, since the update is called on this one.
  std::thread holder([&] {
    ZLockerT<1> lock(Host.GetProcessingLock(), true, 1);
    held = true;
    while (!done) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  const int generation = Host.GetPlanGeneration();
  // A busy lock makes the update return false at once, without waiting. The plan generation shows
  // that the old plan was left in place, so the caller can try again later.
  EXPECT_FALSE(Host.UpdateLatencyCompensation());
  EXPECT_EQ(Host.GetPlanGeneration(), generation);
  done = true;
  holder.join();
  EXPECT_TRUE(Host.UpdateLatencyCompensation());
  // The new latency of 10 reaches the plan with the update that succeeds.
  EXPECT_EQ(Host.GetPlanLatency(), 10);
}

TEST_F(GridTest, BlocksRaceRebuildsWithoutAllocatingOrWaiting) {
  Slot& first = Host.Place(0, 0, "Gain");
  GridTestHost::Module(first).Latency = 16;
  std::atomic<bool> done{false};
  std::atomic<long long> allocations{0};
  std::atomic<int> processed{0};
  // Plays the audio thread: it tries both locks and gives up the round when either is taken, so a
  // rebuild on the main thread doesn't make it wait. The processing lock is entered first and left
  // last.
  std::thread audio([&] {
    std::vector<float> in(256, 0.5f), out(512, 0.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data() + 256};
    // Starts after the buffers are made, so that their allocations aren't counted.
    const long long before = ZTestThreadAllocations();
    while (!done) {
      // As the processing road: only tried.
      ZSynchronizer& processing = Host.GetProcessingLock();
      if (!processing.Enter(false, 1, false)) continue;
      if (Host.GetStateLock().Enter(false, 1, false)) {
        // Lengths from 1 to 256 fit the 256 samples each channel has.
        Host.ProcessBasicPlugin(ins, outs, 1 + processed % 256);
        Host.GetStateLock().Exit(1);
        ++processed;
      }
      processing.Exit(1);
    }
    allocations = ZTestThreadAllocations() - before;
  });
  for (int i = 0; i < 40; ++i) {
    // Three lanes by five stages give fifteen cells, so from the sixteenth round on each placement
    // replaces a module that the other thread may have been running a moment before.
    Slot& slot = Host.Place(i % 3, 1 + i % 5, i % 4 == 0 ? "Mixer" : "Gain");
    slot.InputLanes[0] = (i + 1) % 3;
    GridTestHost::Module(slot).Latency = i % 7;
    if (i % 6 == 0) {
      Host.SetCurrentChannels(1 + i % 2);
      Host.Setup();
    }
  }
  while (processed < 50) std::this_thread::yield();
  // Reached after at least 50 blocks were processed, so the zero below doesn't come from a thread
  // that never got the locks.
  done = true;
  audio.join();
  EXPECT_EQ(allocations.load(), 0);
}

// --- Voices ----------------------------------------------------------------------------------

TEST_F(GridTest, VoicesRunThePlanWithTheirOwnLaneBuffers) {
  Slot& side = Host.Place(1, 0, "Gain");
  side.InputLanes[0] = 0;
  Slot& mixer = Host.Place(0, 1, "Mixer");
  mixer.InputLanes[1] = 1;
  // Lane 1 is stolen by the mixer, so it is heard through the mixer and not a second time at the
  // output.
  mixer.InputSteal[1] = 1;
  Slot& last = Host.Place(0, 2, "Gain");
  Host.ProcessGridAndUpdate();
  GridTestHost::Module(side).Gain = 2.0f;
  GridTestHost::Module(last).VoiceOffset = 0.5f;
  // With a null pointer the call returns the size a voice needs; with memory it builds the voice
  // there. The size belongs to the present plan, so it is asked for after the update.
  const int size = Host.AllocateVoice(nullptr);
  // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up to 16:
  // 100 bytes would become 112.
  auto* memoryA = static_cast<char*>(std::aligned_alloc(16, size_t((size + 15) / 16 * 16)));
  auto* memoryB = static_cast<char*>(std::aligned_alloc(16, size_t((size + 15) / 16 * 16)));
  auto* a = reinterpret_cast<ZVoiceData*>(memoryA);
  auto* b = reinterpret_cast<ZVoiceData*>(memoryB);
  Host.AllocateVoice(a);
  Host.AllocateVoice(b);
  ZVoiceInfo info;
  ASSERT_TRUE(Host.CreateVoice(info, a));
  ASSERT_TRUE(Host.CreateVoice(info, b));
  std::vector<float> inA(32, 1.0f), inB(32, 3.0f), outA(64, 9.0f), outB(64, 9.0f);
  float* insA[2] = {inA.data(), inA.data()};
  float* insB[2] = {inB.data(), inB.data()};
  float* outsA[2] = {outA.data(), outA.data() + 32};
  float* outsB[2] = {outB.data(), outB.data() + 32};
  // x + 2x through the mixer, then the last module's offset.
  EXPECT_EQ(Host.ProcessVoice(info, a, insA, outsA, 32, true), 0);
  EXPECT_EQ(Host.ProcessVoice(info, b, insB, outsB, 32, true), 0);
  // Voice a carries 1: 1 + 2 + 0.5 = 3.5. Voice b carries 3: 3 + 6 + 0.5 = 9.5, read at index 40,
  // which is sample 8 of its right channel. Lane buffers shared by the two would mix these up.
  EXPECT_FLOAT_EQ(outA[3], 3.5f);
  EXPECT_FLOAT_EQ(outB[40], 9.5f);

  // A bypassed module hands the voice on; so does a step skipped by "DWB"
  // (whose result the plan does not pass on).
  Host.GetCell(0, 2)->GetModule().GetBypassParameter()->SetOn(true);
  EXPECT_EQ(Host.ProcessVoice(info, a, insA, outsA, 32, true), 0);
  // The offset of 0.5 is gone, and the sum from the mixer remains.
  EXPECT_FLOAT_EQ(outA[3], 3.0f);
  last.DWB = 1;
  EXPECT_EQ(Host.ProcessVoice(info, a, insA, outsA, 32, false), 0);
  EXPECT_FLOAT_EQ(outA[3], 3.0f);

  // Any structural change leaves both voices stale.
  Host.ProcessGridAndUpdate();
  // A result of 3 means that the voice was built for an earlier plan. It isn't processed, and has
  // to be destroyed and built again before further use.
  EXPECT_EQ(Host.ProcessVoice(info, a, insA, outsA, 32, true), 3);
  EXPECT_EQ(Host.ProcessVoice(info, b, insB, outsB, 32, false), 3);
  // The voices were built in raw memory, so the destructor is called by hand before the memory is
  // freed.
  for (ZVoiceData* voice : {a, b}) static_cast<ZAudioPluginModular::ZModularVoice*>(voice)->~ZModularVoice();
  std::free(memoryA);
  std::free(memoryB);
}

// A stage's compensation delays each voice's own lanes through that voice's
// own delay lines: the short lane waits for the long one, and what one voice
// holds back never comes out of another.
TEST_F(GridTest, VoicesRaceRebuildsWithoutAllocatingOrWaiting) {
  Slot& first = Host.Place(0, 0, "Gain");
  GridTestHost::Module(first).Latency = 8;
  Host.ProcessGridAndUpdate();
  const int size = Host.AllocateVoice(nullptr);
  constexpr int Voices = 2, Room = 64;
  char* memory[Voices];
  ZVoiceData* voices[Voices];
  for (int v = 0; v < Voices; ++v) {
    // Room for any plan of the test: voices are rebuilt in place.
    memory[v] = static_cast<char*>(std::aligned_alloc(16, size_t((size + 15) / 16 * 16) * Room));
    // The memory stays the same through the test, so the audio thread can keep its pointers while
    // the voices in it are replaced.
    voices[v] = reinterpret_cast<ZVoiceData*>(memory[v]);
    Host.AllocateVoice(voices[v]);
  }
  auto destroy = [&](ZVoiceData* voice) { static_cast<ZAudioPluginModular::ZModularVoice*>(voice)->~ZModularVoice(); };
  std::atomic<bool> done{false};
  std::atomic<long long> allocations{0};
  // Blocks counted by result: live for 0, stale for 3, and other for the rest, which has to stay
  // at zero.
  std::atomic<int> live{0}, stale{0}, other{0};
  std::thread audio([&] {
    std::vector<float> in(128, 0.5f), out(256, 0.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data() + 128};
    ZVoiceInfo info;
    const long long before = ZTestThreadAllocations();
    while (!done) {
      ZSynchronizer& processing = Host.GetProcessingLock();
      // Tried, not waited for. Holding this lock is also what keeps the voices alive during the
      // loop below, as the main thread replaces them under it.
      if (!processing.Enter(false, 1, false)) continue;
      for (ZVoiceData* voice : voices) {
        // Lengths from 1 to 128 fit the half of the output buffer that each channel has.
        const int result = Host.ProcessVoice(info, voice, ins, outs, 1 + (live + stale) % 128, true);
        (result == 0 ? live : result == 3 ? stale : other)++;
      }
      processing.Exit(1);
    }
    allocations = ZTestThreadAllocations() - before;
  });
  for (int i = 0; i < 30; ++i) {
    Slot& slot = Host.Place(i % 3, 1 + i % 5, i % 4 == 0 ? "Mixer" : "Gain");
    slot.InputLanes[0] = (i + 1) % 3;
    GridTestHost::Module(slot).Latency = i % 7;
    // From here until the voices are rebuilt the audio thread gets 3 for them, which is allowed
    // and counted as stale.
    Host.ProcessGridAndUpdate();
    // The voices of the new plan, made as the road makes them: under the
    // processing lock, off the audio thread.
    if (Host.AllocateVoice(nullptr) > (size + 15) / 16 * 16 * Room) {
      ADD_FAILURE() << "a voice outgrew the test's room";
      break;
    }
    ZSynchronizer& processing = Host.GetProcessingLock();
    // This side waits for the lock, so no voice is destroyed while a block is running through it.
    // Allocating here is fine: the count covers the audio thread alone.
    processing.Enter(true, 1, false);
    for (ZVoiceData* voice : voices) {
      destroy(voice);
      Host.AllocateVoice(voice);
    }
    processing.Exit(1);
    // Lets the new voices play about four more blocks before the next change. The limit on the
    // spins keeps a starved audio thread from hanging the test.
    const int target = live + 4;
    for (int spin = 0; spin < 200000 && live < target; ++spin) std::this_thread::yield();
  }
  done = true;
  audio.join();
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(other.load(), 0);
  // Without at least one processed block, the zero allocations would mean nothing.
  EXPECT_GT(live.load(), 0);
  for (int v = 0; v < Voices; ++v) {
    // The audio thread has been joined, so the lock isn't needed here.
    destroy(voices[v]);
    std::free(memory[v]);
  }
}

TEST_F(GridTest, VoicesDelayTheirOwnLanesByTheStageCompensation) {
  Slot& early = Host.Place(0, 0, "Gain");
  Slot& late = Host.Place(1, 0, "Gain");
  late.InputLanes[0] = 0;
  Slot& mixer = Host.Place(0, 1, "Mixer");
  mixer.InputLanes[1] = 1;
  // With lane 1 stolen, the mixer's sum is all that reaches the output.
  mixer.InputSteal[1] = 1;
  GridTestHost::Module(late).Latency = 64;
  // The voice path of the test module does not delay, so lane 1 arrives at
  // once and lane 0 (gain 1) 64 samples later.
  GridTestHost::Module(late).Gain = 2.0f;
  Host.ProcessGridAndUpdate();
  ASSERT_EQ(Host.GetPlanLatency(), 64);
  (void)early;

  const int size = Host.AllocateVoice(nullptr);
  // The 64 spare bytes leave std::align room to move the start up to a 64-byte boundary.
  std::vector<std::vector<char>> memory(2, std::vector<char>(size_t(size) + 64));
  ZVoiceData* voices[2];
  for (int v = 0; v < 2; ++v) {
    void* p = memory[size_t(v)].data();
    size_t space = memory[size_t(v)].size();
    voices[v] = static_cast<ZVoiceData*>(std::align(64, size_t(size), p, space));
    Host.AllocateVoice(voices[v]);
  }
  ZVoiceInfo info;
  for (ZVoiceData* voice : voices) ASSERT_TRUE(Host.CreateVoice(info, voice));

  constexpr int N = 32;
  // Four blocks of 32 make 128 samples for each voice, enough to see the delayed impulse at 64,
  // which falls at the start of the third block.
  std::vector<float> out[2] = {std::vector<float>(4 * N), std::vector<float>(4 * N)};
  std::vector<float> in(N), silence(N, 0.0f), outL(N), outR(N);
  const long long before = ZTestThreadAllocations();
  for (int block = 0; block < 4; ++block) {
    // The voices take turns within each block. With a delay line common to both, the impulse of
    // voice 0 would come out of voice 1.
    for (int v = 0; v < 2; ++v) {
      // Voice 0 gets an impulse at sample 0, voice 1 only silence.
      for (int i = 0; i < N; ++i) in[size_t(i)] = (v == 0 && block == 0 && i == 0) ? 1.0f : 0.0f;
      float* ins[2] = {v == 0 ? in.data() : silence.data(), v == 0 ? in.data() : silence.data()};
      float* outs[2] = {outL.data(), outR.data()};
      ASSERT_EQ(Host.ProcessVoice(info, voices[v], ins, outs, N, true), 0);
      for (int i = 0; i < N; ++i) {
        out[v][size_t(block * N + i)] = outL[size_t(i)];
        ASSERT_FLOAT_EQ(outR[size_t(i)], outL[size_t(i)]);
      }
    }
  }
  EXPECT_EQ(ZTestThreadAllocations(), before);
  for (int i = 0; i < 4 * N; ++i) {
    // The 2 at sample 0 is lane 1, and the 1 at sample 64 is lane 0 after its compensation.
    EXPECT_FLOAT_EQ(out[0][size_t(i)], i == 0 ? 2.0f : i == 64 ? 1.0f : 0.0f) << i;
    EXPECT_FLOAT_EQ(out[1][size_t(i)], 0.0f) << i;
  }
  // The vectors own the memory, so the destructors are run and nothing is freed by hand.
  for (ZVoiceData* voice : voices) static_cast<ZAudioPluginModular::ZModularVoice*>(voice)->~ZModularVoice();
}

// --- Document ---------------------------------------------------------------------------

class GridDocumentTest : public GridTest {
protected:
  // Store serves both directions; the Saving flag given to the store decides which one.
  static ZXmlItem Save(GridTestHost& host) {
    ZXmlItem item("Grid");
    ZXmlStore store(item, ZXmlStore::Saving);
    host.Store(store);
    return item;
  }
  static void Load(GridTestHost& host, ZXmlItem& item) {
    ZXmlStore store(item, 0);
    host.Store(store);
  }
  static ZXmlItem& AddPlugin(ZXmlItem& root, std::initializer_list<std::pair<const char*, ZVariant>> attributes) {
    auto* plugin = new ZXmlItem(ZStringT<60>("Plugin"));
    // The new item is handed to the tree, so the reference returned is good for as long as the
    // root item lives.
    root.GetSubItem(ZStringT<60>("Plugins")).AddChild(plugin);
    for (const auto& [key, value] : attributes) plugin->SetAttribute(ZStringAndHashT<24>(key), value);
    return *plugin;
  }
};

TEST_F(GridDocumentTest, RoundTripKeepsCellsNamesAndOutputs) {
  Host.Place(0, 0, "Gain");
  Slot& side = Host.Place(2, 4, "Gain");
  side.InputLanes[0] = 0;
  Slot& mixer = Host.Place(0, 6, "Mixer");
  // An input from another lane, a name of the user's own and a disabled output are settings that a
  // default grid wouldn't have by itself, so losing one in the round trip would be seen.
  mixer.InputLanes[1] = 2;
  mixer.SetFullName("Blend");
  Host.GetOutputSettings(3).Enabled = 0;
  Host.ProcessGridAndUpdate();
  ZXmlItem saved = Save(Host);
  // An output is written when it differs from its default, so the untouched one leaves no item.
  EXPECT_TRUE(saved.HasSubItem(ZStringT<60>("Output3")));
  EXPECT_FALSE(saved.HasSubItem(ZStringT<60>("Output0")));

  GridTestHost copy;
  copy.SetUpAt(48000.0, 2);
  Load(copy, saved);
  ASSERT_NE(copy.GetCell(2, 4), nullptr);
  ASSERT_NE(copy.GetCell(0, 6), nullptr);
  EXPECT_EQ(copy.GetCell(0, 6)->GetFullName().Compare(ZStringT<60>("Blend")), 0);
  EXPECT_EQ(copy.GetCell(0, 6)->InputLanes[1], 2);
  EXPECT_EQ(copy.GetOutputSettings(3).Enabled, 0);
  EXPECT_EQ(copy.GetProcessorCount(), Host.GetProcessorCount());
  ZXmlItem again = Save(copy);
  // Saving the copy gives the same document, which also covers settings not compared one by one
  // above.
  EXPECT_EQ(again.CompareTheEntireXML(saved), 0);
}

TEST_F(GridDocumentTest, DamagedItemsAreReportedOnceAndTheRestLoads) {
  struct Case {
    const char* Name;
    std::vector<std::pair<const char*, ZVariant>> Bad;
    const char* Message;
    // A module that is unknown or out of place is left out while the good one stays. A missing
    // position fails the whole load, and the grid ends up empty, without the good module read
    // before it.
    int Cells;  // of the two items
  };
  const Case cases[] = {
      {"unknown module", {{"X", ZVariant(1)}, {"Y", ZVariant(0)}, {"Name", ZVariant(ZStringT<60>("Foo"))}},
       "Module not found: Foo", 1},
      {"outside the grid", {{"X", ZVariant(9)}, {"Y", ZVariant(0)}, {"Name", ZVariant(ZStringT<60>("Gain"))}},
       "Module position (9, 0) lies outside the grid.", 1},
      {"no X", {{"Y", ZVariant(0)}, {"Name", ZVariant(ZStringT<60>("Gain"))}},
       "Could not find required attribute (X).", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GridTestHost host;
    host.SetUpAt(48000.0, 2);
    ZXmlItem document("Grid");
    AddPlugin(document, {{"X", ZVariant(0)}, {"Y", ZVariant(0)}, {"Name", ZVariant(ZStringT<60>("Gain"))}});
    // Comes after the good item, so the last case shows that a module already loaded is taken out
    // again.
    ZXmlItem& bad = AddPlugin(document, {});
    for (const auto& [key, value] : c.Bad) bad.SetAttribute(ZStringAndHashT<24>(key), value);
    ZMessageBoxRecorder boxes;
    Load(host, document);
    EXPECT_EQ(boxes.GetCount(), 0u);  // nothing shown under the locks
    ZTestDrainUi();
    // Exactly one text for each load, shown when the queue of the user interface is drained.
    EXPECT_EQ(boxes.GetTexts(), std::vector<std::string>{c.Message});
    EXPECT_EQ(host.GetSubPluginCount(), c.Cells);
    EXPECT_EQ(host.GetCell(0, 0) != nullptr, c.Cells == 1);
  }
}

TEST_F(GridDocumentTest, DuplicateFullNamesAndASecondItemInOneCell) {
  ZXmlItem document("Grid");
  AddPlugin(document, {{"X", ZVariant(0)}, {"Y", ZVariant(0)}, {"Name", ZVariant(ZStringT<60>("Gain"))},
                       {"FullName", ZVariant(ZStringT<60>("Same"))}});
  AddPlugin(document, {{"X", ZVariant(1)}, {"Y", ZVariant(0)}, {"Name", ZVariant(ZStringT<60>("Gain"))},
                       {"FullName", ZVariant(ZStringT<60>("Same"))}});
  AddPlugin(document, {{"X", ZVariant(1)}, {"Y", ZVariant(0)}, {"Name", ZVariant(ZStringT<60>("Gain"))},
                       {"FullName", ZVariant(ZStringT<60>("Same"))}});
  Load(Host, document);
  // The second and third items name the same cell, so the later one takes the place of the earlier
  // and two modules remain.
  EXPECT_EQ(Host.GetSubPluginCount(), 2);
  EXPECT_EQ(Host.GetCell(0, 0)->GetFullName().Compare(ZStringT<60>("Same")), 0);
  // "Same" is already taken by cell (0, 0), so the module gets a numbered name of its type. "Gain
  // 1" is free, since the first module doesn't use it.
  EXPECT_EQ(Host.GetCell(1, 0)->GetFullName().Compare(ZStringT<60>("Gain 1")), 0);
}

TEST_F(GridDocumentTest, NoGridGivesAnEmptyGridAndAMessage) {
  Host.Place(0, 0, "Gain");
  // Changed beforehand to show that the load clears the old modules and also puts the outputs back
  // to their defaults.
  Host.GetOutputSettings(2).Enabled = 0;
  ZXmlItem document("Grid");
  ZMessageBoxRecorder boxes;
  Load(Host, document);
  ZTestDrainUi();
  EXPECT_EQ(boxes.GetTexts(), std::vector<std::string>{"Modular with incorrect settings."});
  EXPECT_EQ(Host.GetSubPluginCount(), 0);
  EXPECT_EQ(Host.GetOutputSettings(2).Enabled, 1);
}

// A document of a stand-alone module becomes a grid of that one module at
// lane 0, stage 1, found from the root item's name.
TEST_F(GridDocumentTest, AStandAloneModuleDocumentBecomesAOneModuleGrid) {
  struct Case {
    const char* Root;
    const char* Type;  // null: nothing imported
  };
  // The name is cut down to a type: one leading "Z" and a multiband ending such as "MB" are
  // dropped, then the rest is looked up, also among the aliases. "ZAmpMB" becomes "Amp", which the
  // alias below turns into "Gain". When nothing is left, as with "ZMB", nothing is found.
  const Case cases[] = {
      {"ZGain", "Gain"},
      {"Gain", "Gain"},
      {"ZGainMB", "Gain"},
      {"GainMultiBandsettings", "Gain"},
      {"ZAmpMB", "Gain"},  // through the legacy alias
      {"ZMixer", "Mixer"},
      {"ZZGain", nullptr},  // only one leading "Z" goes
      {"MB", nullptr},
      {"ZMB", nullptr},
      {"ZFoo", nullptr},
      {"", nullptr},
  };
  Host.AddLegacyAlias("Amp", "Gain");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Root);
    // Gives each round a grid with something in it, so a count of 0 or 1 afterwards shows that the
    // load cleared it.
    Host.Place(3, 3, "Gain");
    ZXmlItem document(c.Root);
    ZMessageBoxRecorder boxes;
    Load(Host, document);
    ZTestDrainUi();
    // The message appears whether or not a module could be imported.
    EXPECT_EQ(boxes.GetTexts(), std::vector<std::string>{"Modular with incorrect settings."});
    if (!c.Type) {
      EXPECT_EQ(Host.GetSubPluginCount(), 0);
      continue;
    }
    ASSERT_EQ(Host.GetSubPluginCount(), 1);
    Slot* slot = Host.GetCell(0, 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetDescriptor().Name.Compare(ZStringT<60>(c.Type)), 0);
    // A two-input module reads its second input from the last lane.
    if (slot->GetDescriptor().InputCount == 2) {
      // Nothing else is placed in this grid, so the last lane still holds the input when the mixer
      // reads it.
      EXPECT_EQ(slot->InputLanes[1], 5);
      EXPECT_EQ(Host.GetPlanLatency(), 0);
      auto out = Run(16, 0.25f, 0.5f);
      // Lane 5 still carries the input, so the mixer doubles it.
      EXPECT_FLOAT_EQ(out[0][7], 0.5f);
      EXPECT_FLOAT_EQ(out[1][7], 1.0f);
    }
  }
}

}  // namespace ZAudioPluginModularTests
