#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "modules/ZLimiterPlugin.h"
#include "modules/ZModulePlugins.h"
#include "modules/ZModuleTest.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZUiTick.h"

namespace ZLimiterPluginTests {
namespace {

using namespace ZModuleTest;

using LimiterTest = ModuleFixture<ZLimiterPlugin, ZLimiterPluginBasicInterface>;

// Attack 10 ms, hold 5 ms and the look-ahead ratio, as a host would set
// them, then one quiet block (silence would let the module sleep) so the
// change reaches the processor.
void SetTimes(ZRecordingHost& host, ZLimiterPlugin& plugin, double lookAhead) {
  plugin.Attack.SetEditedAndProcessing(0.01);
  plugin.PeakHold.SetEditedAndProcessing(0.005);
  plugin.LookAhead.SetEditedAndProcessing(lookAhead);
  plugin.SetChangePending();
  RunBlocks(host, plugin, {Noise(64, 1, 1e-4), Noise(64, 2, 1e-4)}, 64);
}

TEST_F(LimiterTest, StandAloneRegistersTheFullSetAndNoBandControls) {
  ZLimiterPlugin& plugin = Open();
  EXPECT_FALSE(plugin.BandMode);
  // Known as "Faldren", compared and shown as "Corvath", stored as "Nimbrel".
  EXPECT_EQ(Text(plugin.GetPluginName()), "Faldren");
  EXPECT_EQ(Text(plugin.GetPluginID()), "Corvath");
  EXPECT_EQ(Text(plugin.GetPluginNameVisual()), "Corvath");
  EXPECT_EQ(Text(plugin.GetShortName()), "Nimbrel");
  EXPECT_EQ(Text(plugin.GetDataName()), "Nimbrel");
  EXPECT_EQ(plugin.PeakHold.GetVersion(), 800);
  EXPECT_EQ(plugin.LookAhead.GetVersion(), 6);
  EXPECT_EQ(plugin.Character.GetVersion(), 6);
  EXPECT_EQ(plugin.Attack.GetVersion(), 0);
  for (ZParameterWithGUI* p : {static_cast<ZParameterWithGUI*>(&plugin.SaturationPanel),
                               static_cast<ZParameterWithGUI*>(&plugin.Saturation)})
    EXPECT_EQ(p->GetColor(), ZColor(0x7F, 0x00, 0x00, 0xFF));
  EXPECT_EQ(Text(plugin.InputGain.GetStorageIdentifier(true, false)), "#gain");
  EXPECT_EQ(Text(plugin.Ceiling.GetStorageIdentifier(true, false)), "#ceiling");
  EXPECT_EQ(Text(plugin.LookAhead.GetStorageIdentifier(true, false)), "#LookAheadRatio");
  EXPECT_EQ(plugin.LookAhead.GetProcessingValue(), 1.0);
  EXPECT_EQ(plugin.Release.GetProcessingValue(), 0.001);
  EXPECT_EQ(plugin.ShapeMode.GetIndex(), 1);
  EXPECT_EQ(plugin.SaturationMode.GetParameterValueCount(), 9);
  EXPECT_EQ(plugin.GetParameterIndex(plugin.Threshold), -1);
  EXPECT_EQ(plugin.GetParameterIndex(plugin.OutputGain), -1);
  EXPECT_EQ(plugin.GetLatency(), 0);
}

TEST_F(LimiterTest, LatencyFollowsTheLookAheadAndAnImpulseLeavesExactlyThen) {
  struct Case {
    double LookAhead;
    int Latency;
  };
  for (const Case c : {Case{1.0, 480}, Case{2.0, 960}, Case{0.0, 0}}) {
    SCOPED_TRACE(c.LookAhead);
    ZRecordingHost host;
    ZLimiterPlugin& plugin = OpenModule<ZLimiterPlugin>(host, ZLimiterPluginBasicInterface);
    SetTimes(host, plugin, c.LookAhead);
    ASSERT_EQ(plugin.GetLatency(), c.Latency);
    // Far below the threshold: the limiter passes the impulse unchanged.
    const Signal impulse = Impulse(2048, 0, 0.25f);
    const std::vector<Signal> out = RunBlocks(host, plugin, {impulse, impulse}, 256);
    int peak = 0;
    for (int i = 0; i < 2048; ++i)
      if (std::fabs(out[0][size_t(i)]) > std::fabs(out[0][size_t(peak)])) peak = i;
    EXPECT_EQ(peak, c.Latency);
    EXPECT_NEAR(out[0][size_t(peak)], 0.25f, 1e-4);
    EXPECT_EQ(out[1][size_t(peak)], out[0][size_t(peak)]);
  }
}

TEST_F(LimiterTest, LoudNoiseStaysWithinTheCeiling) {
  ZLimiterPlugin& plugin = Open();
  plugin.Ceiling.SetEditedAndProcessing(-6.0);
  SetTimes(Host, plugin, 1.0);
  // +24 dB above full scale.
  const Signal left = Noise(48000, 3, 15.85), right = Noise(48000, 5, 15.85);
  const std::vector<Signal> out = RunBlocks(Host, plugin, {left, right}, 512);
  const float ceiling = float(std::exp(-6.0 * 0.11512925464970228));
  EXPECT_FLOAT_EQ(ceiling, 0.5011872f);
  float most = 0.0f;
  for (const Signal& s : out)
    for (float x : s) most = std::max(most, std::fabs(x));
  EXPECT_LE(most, ceiling);
  // Limited, not silenced.
  EXPECT_GT(most, 0.25f);
  EXPECT_FLOAT_EQ(float(plugin.GetCeiling()), ceiling);
}

// Stand-alone, the limit level t is made up to full scale: a sine peaking
// far above t leaves as the same sine scaled to peak at 1 (not clipped).
TEST_F(LimiterTest, AboveTheThresholdTheLevelIsHeldAtTheLimit) {
  ZLimiterPlugin& plugin = Open();
  plugin.ThresholdLevel.SetEditedAndProcessing(0.5);  // t = 0.25
  plugin.KneeSize.SetEditedAndProcessing(0.0);
  plugin.Release.SetEditedAndProcessing(0.5);
  SetTimes(Host, plugin, 1.0);
  EXPECT_DOUBLE_EQ(plugin.ThresholdLevelValue, 0.25);
  const Signal sine = Sine(48000, 100.0, 48000.0, 0.9);
  const std::vector<Signal> out = RunBlocks(Host, plugin, {sine, sine}, 512);
  const int latency = plugin.GetLatency();
  ASSERT_EQ(latency, 480);
  for (size_t i = 24000; i < out[0].size(); ++i) {
    const float in = sine[i - size_t(latency)];
    ASSERT_NEAR(out[0][i], in / 0.9f, 0.03f) << i;
  }
}

// Silence the host skips still lets a long release recover.
TEST_F(LimiterTest, SkippedSilenceAdvancesTheRelease) {
  ZLimiterPlugin& plugin = Open();
  plugin.ThresholdLevel.SetEditedAndProcessing(0.5);
  plugin.Release.SetEditedAndProcessing(0.5);
  SetTimes(Host, plugin, 0.0);
  const Signal loud(4800, 0.9f), quiet(480, 0.01f);
  RunBlocks(Host, plugin, {loud, loud}, 480);
  const float held = RunBlocks(Host, plugin, {quiet, quiet}, 480)[0][0];
  RunBlocks(Host, plugin, {loud, loud}, 480);
  plugin.ProcessSpace(5 * 48000);
  const float recovered = RunBlocks(Host, plugin, {quiet, quiet}, 480)[0][0];
  // Made up by 1 / t = 4 once recovered; still reduced without the skip.
  EXPECT_NEAR(recovered, 0.04f, 1e-4f);
  EXPECT_LT(held, 0.5f * recovered);
}

TEST_F(LimiterTest, StoresModesByNameAndTrueHoldOnlyWhenOff) {
  ZLimiterPlugin& plugin = Open();
  ZXmlItem saved;
  plugin.TrueHold = 0;
  plugin.AttackMode = 5;
  {
    ZXmlStore store(saved, ZXmlStore::Saving);
    plugin.Store(store);
  }
  EXPECT_EQ(Text(saved.GetExistingAttribute(ZStringT<60>("AttackMode")).GetString()), "Extreme");
  EXPECT_TRUE(saved.HasAttribute(ZStringT<60>("TrueHold")));
  plugin.TrueHold = 1;
  ZXmlItem savedOn;
  {
    ZXmlStore store(savedOn, ZXmlStore::Saving);
    plugin.Store(store);
  }
  EXPECT_FALSE(savedOn.HasAttribute(ZStringT<60>("TrueHold")));

  ZXmlItem empty;
  {
    ZXmlStore store(empty, 0);
    plugin.Store(store);
  }
  // Absent: attack "Fast", release "Slow", true hold on.
  EXPECT_EQ(plugin.AttackMode, 3);
  EXPECT_EQ(plugin.ReleaseMode, 1);
  EXPECT_EQ(plugin.TrueHold, 1);
}

// The voice path limits and saturates as the block path does.
TEST_F(LimiterTest, TheVoicePathLimitsLikeTheBlockPath) {
  ZLimiterPlugin& plugin = Open();
  plugin.ThresholdLevel.SetEditedAndProcessing(0.5);
  plugin.Saturation.SetEditedAndProcessing(0.5);
  SetTimes(Host, plugin, 1.0);
  RunBlocks(Host, plugin, {Noise(512, 8, 1e-4), Noise(512, 8, 1e-4)}, 512);  // the saturation ramp
  // Both paths start from cleared detectors and lines.
  plugin.Setup();
  plugin.SetChangePending();
  const Signal in = Noise(512, 3, 0.9);
  const std::vector<Signal> blocks = RunBlocks(Host, plugin, {in, in}, 512);

  const std::vector<Signal> voice = RunVoice(plugin, in, in);
  for (size_t i = 0; i < 512; ++i) ASSERT_NEAR(voice[0][i], blocks[0][i], 1e-6f) << i;
}

// The custom attack and release curves are kept under "CustomShapes" only
// for the custom modes.
TEST_F(LimiterTest, CustomShapesAreStoredForTheCustomModesOnly) {
  using Modes = ZDynamicsProcessorFollower::ZAttackReleaseProcessor::Mode;
  struct Case {
    int Attack, Release;
    bool AttackShape, ReleaseShape;
  };
  for (const Case c : {Case{Modes::Fast, Modes::Slow, false, false}, Case{Modes::Custom, Modes::Slow, true, false},
                       Case{Modes::Fast, Modes::CustomLogarithmic, false, true},
                       Case{Modes::Custom, Modes::Custom, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.Attack << " " << c.Release);
    ZRecordingHost host;
    ZLimiterPlugin& plugin = OpenModule<ZLimiterPlugin>(host, ZLimiterPluginBasicInterface);
    plugin.AttackMode = c.Attack;
    plugin.ReleaseMode = c.Release;
    plugin.Dynamics.attackShape.GetItem(0).y = 0.25;
    plugin.Dynamics.releaseShape.GetItem(0).y = 0.75;
    ZXmlItem saved;
    {
      ZXmlStore store(saved, ZXmlStore::Saving);
      plugin.Store(store);
    }
    const ZXmlItem* shapes = saved.GetExistingSubItem(ZStringT<60>("CustomShapes"));
    EXPECT_EQ(shapes != nullptr, c.AttackShape || c.ReleaseShape);
    if (shapes) {
      EXPECT_EQ(shapes->HasSubItem(ZStringT<60>("CustomAttackShape")), c.AttackShape);
      EXPECT_EQ(shapes->HasSubItem(ZStringT<60>("CustomReleaseShape")), c.ReleaseShape);
    }
    plugin.Dynamics.attackShape.GetItem(0).y = 0.0;
    plugin.Dynamics.releaseShape.GetItem(0).y = 0.0;
    {
      ZXmlStore store(saved, 0);
      plugin.Store(store);
    }
    EXPECT_EQ(plugin.Dynamics.attackShape.GetItem(0).y, c.AttackShape ? 0.25 : 0.0);
    EXPECT_EQ(plugin.Dynamics.releaseShape.GetItem(0).y, c.ReleaseShape ? 0.75 : 0.0);
  }
}

// Attack, peak hold and look-ahead move the latency: their change arms the
// plug-in's latency report on the next user-interface tick.
TEST_F(LimiterTest, LatencyParametersArmALatencyReport) {
  ZTestUiQueueScope queue;
  ZLimiterPlugin& plugin = Open();
  struct Case {
    ZParameter* Parameter;
    bool Reports;
  };
  for (const Case c : {Case{&plugin.Attack, true}, Case{&plugin.PeakHold, true}, Case{&plugin.LookAhead, true},
                       Case{&plugin.Release, false}}) {
    SCOPED_TRACE(Text(static_cast<ZParameterWithGUI*>(c.Parameter)->GetName()));
    ZTestDrainUi();
    plugin.DisableNeedReportLatency();
    c.Parameter->SetParameterEdited(0.5);
    ZTestDrainUi();
    EXPECT_EQ(plugin.GetLatencyCountdown() >= 0, c.Reports);
  }
}

// Every change re-derives the curves, the shape mode and the look-ahead
// line on the audio thread: from the shortest to the longest look-ahead and
// back, at every block, nothing is allocated and no lock waited for.
TEST_F(LimiterTest, ChangesOnTheAudioThreadNeitherAllocateNorWait) {
  ZTestGlobalsScope globals;
  ZLimiterPlugin& plugin = Open();
  const int block = 256;
  ZHostBuffers in(1, std::max(plugin.GetBusStride(), 2), block), out(1, std::max(plugin.GetBusStride(), 2), block);
  const Signal noise = Noise(block, 9, 2.0);
  std::copy(noise.begin(), noise.end(), in.Channel(0, 0));
  std::copy(noise.begin(), noise.end(), in.Channel(0, 1));
  // The list storage grows through realloc, which the operator-new count
  // does not see: the line's storage must also stay where it is.
  const float* line = plugin.GetChannelState(0).lookAhead.GetBuffer();
  long long allocations = -1;
  int64 waits = -1;
  int latencies = 0;
  std::thread audio([&] {
    const long long before = ZTestThreadAllocations();
    const int64 waitsBefore = ZLockWaitCount();
    for (int k = 0; k < 48; ++k) {
      const double x = (k % 8) / 7.0;
      plugin.Attack.SetEditedAndProcessing(0.1 * x);
      plugin.PeakHold.SetEditedAndProcessing(0.05 * (1.0 - x));
      plugin.LookAhead.SetEditedAndProcessing(4.0 * ((k / 8) % 2 ? x : 1.0 - x));
      plugin.Release.SetEditedAndProcessing(0.001 + 0.4 * x);
      plugin.ThresholdLevel.SetEditedAndProcessing(0.01 + 0.9 * x);
      plugin.KneeSize.SetEditedAndProcessing(x);
      plugin.InputGain.SetEditedAndProcessing(24.0 * x - 12.0);
      plugin.Ceiling.SetEditedAndProcessing(-24.0 * x);
      plugin.Saturation.SetEditedAndProcessing(x);
      plugin.SaturationThreshold.SetEditedAndProcessing(x);
      plugin.ShapeMode.SetParameterEdited(plugin.ShapeMode.Value.IndexToRatio(k % 3));
      plugin.Character.SetParameterEdited(plugin.Character.Value.IndexToRatio(k % 2));
      plugin.SaturationMode.SetParameterEdited(plugin.SaturationMode.Value.IndexToRatio(k % 9));
      plugin.SetChangePending();
      Host.ProcessBlock(in.Get(), out.Get(), block);
      latencies += plugin.GetLatency() > 0;
    }
    allocations = ZTestThreadAllocations() - before;
    waits = ZLockWaitCount() - waitsBefore;
  });
  audio.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(waits, 0);
  EXPECT_GT(latencies, 0);
  EXPECT_EQ(plugin.GetChannelState(0).lookAhead.GetBuffer(), line);
  // The longest look-ahead: 0.1 s at 400 %.
  EXPECT_EQ(plugin.Dynamics.LookAheadDelay, 19200);
}

// The global meters setting decides whether the detector and gain meters
// are fed at all.
TEST_F(LimiterTest, TheGlobalMetersSettingSwitchesTheReports) {
  const auto [gains, levels] = CountMeterReports<ZLimiterPlugin>(true);
  EXPECT_GE(gains, 8);
  EXPECT_GE(levels, 8);
  EXPECT_EQ(CountMeterReports<ZLimiterPlugin>(false), std::make_pair(0, 0));
}

}  // namespace
}  // namespace ZLimiterPluginTests
