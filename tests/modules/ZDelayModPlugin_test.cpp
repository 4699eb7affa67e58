#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/ZSampleGlide.h"
#include "modules/ZDelayModPlugin.h"
#include "modules/ZModulePlugins.h"
#include "modules/ZModuleTest.h"
#include "plugin/midi/ZMIDIProcessor.h"
#include "support/ZAllocationCount.h"
#include "support/ZAudioPluginTest.h"

namespace ZDelayModPluginTests {
namespace {

using namespace ZModuleTest;

// 48 kHz, "Max delay" 10 ms: n = 481 samples of variable delay.
constexpr int D = 481;

class DelayModTest : public ModuleFixture<ZDelayModPlugin, ZDelayModPluginBasicInterface> {
protected:
  // Where the output's largest magnitude lies.
  static int Peak(const Signal& s) {
    // Strict comparison: on equal magnitudes the earliest index wins.
    int at = 0;
    for (int i = 1; i < int(s.size()); ++i)
      if (std::fabs(s[size_t(i)]) > std::fabs(s[size_t(at)])) at = i;
    return at;
  }
};

TEST_F(DelayModTest, AnImpulseIsDelayedByTheSideChainsShareOfTheMaximumPlusTheLatency) {
  struct Case {
    bool Sinc;
    float Side;
    int Latency, Delay;
  };
  // Side-chains beyond ±1 (5, -3) give the same delay as ±1, so the side-chain is clamped; 3 and
  // 20 are the cubic and sinc latencies.
  const Case cases[] = {{false, 1.0f, 3, D}, {false, -1.0f, 3, 0}, {false, 5.0f, 3, D}, {false, -3.0f, 3, 0},
                        {true, 1.0f, 20, D}, {true, -1.0f, 20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sinc " << c.Sinc << " side " << c.Side);
    ZRecordingHost host;
    ZDelayModPlugin& plugin = OpenModule<ZDelayModPlugin>(host, ZDelayModPluginBasicInterface, 48000.0, 2);
    if (c.Sinc) {
      plugin.GetShared().Sinc = 1;
      // The interpolation switch only takes effect through a new set-up, which also moves the
      // latency to 20.
      host.Setup(false);
    }
    EXPECT_EQ(plugin.GetLatency(), c.Latency);
    const Signal impulse = Impulse(2048, 100), side(2048, c.Side);
    const std::vector<Signal> out = RunBlocks(host, plugin, {impulse, impulse, side, side}, 256);
    // For example side 1, cubic: 100 + 481 + 3 = 584.
    const int expected = 100 + c.Delay + c.Latency;
    EXPECT_EQ(Peak(out[0]), expected);
    EXPECT_EQ(Peak(out[1]), expected);
    if (!c.Sinc) {
      // Whole-sample cubic reads return the sample itself.
      EXPECT_FLOAT_EQ(out[0][size_t(expected)], 1.0f);
      EXPECT_FLOAT_EQ(out[0][size_t(expected - 1)], 0.0f);
    } else {
      // The sinc read is a low-pass: an impulse peaks at its cut-off share.
      EXPECT_NEAR(out[0][size_t(expected)], ZInterpolation::SincCutoff, 1e-3);
    }
  }
}

TEST_F(DelayModTest, FeedbackRecirculatesTheDelayedSignal) {
  for (double feedback : {0.0, 0.5, 1.0}) {
    ZRecordingHost host;
    ZDelayModPlugin& plugin = OpenModule<ZDelayModPlugin>(host, ZDelayModPluginBasicInterface, 48000.0, 2);
    plugin.Feedback.SetEditedAndProcessing(feedback);
    // A silent block at side-chain 1 runs first, so the measured run starts from a block already
    // processed at that side-chain value.
    RunBlocks(host, plugin, {Signal(64), Signal(64), Signal(64, 1.0f), Signal(64, 1.0f)}, 64);
    const Signal impulse = Impulse(2048, 0), side(2048, 1.0f);
    const std::vector<Signal> out = RunBlocks(host, plugin, {impulse, impulse, side, side}, 512);
    for (int k = 1; k <= 3; ++k)
      EXPECT_FLOAT_EQ(out[0][size_t(k * (D + 3))], float(std::pow(feedback, k - 1))) << feedback << " " << k;
  }
}

TEST_F(DelayModTest, EqualMinAndMaxOrANonFiniteSideChainGiveTheShortestDelay) {
  ZDelayModPlugin& plugin = Open();
  plugin.Min.SetEditedAndProcessing(0.5);
  plugin.Max.SetEditedAndProcessing(0.5);
  const Signal impulse = Impulse(1024, 10);
  std::vector<Signal> out = RunBlocks(Host, plugin, {impulse, impulse, Signal(1024, 1.0f), Signal(1024, 1.0f)}, 256);
  // Min equal to Max leaves no variable delay: impulse at 10 plus latency 3.
  EXPECT_EQ(Peak(out[0]), 13);
  EXPECT_TRUE(std::isfinite(out[0][13]));

  plugin.Max.SetEditedAndProcessing(1.0);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    out = RunBlocks(Host, plugin, {impulse, impulse, Signal(1024, bad), Signal(1024, bad)}, 256);
    // A NaN or infinite side-chain falls back to the same 13, and no non-finite value reaches the
    // output.
    EXPECT_EQ(Peak(out[1]), 13);
    for (float x : out[1]) ASSERT_TRUE(std::isfinite(x));
  }
}

// On a linear input the cubic read is exact, so the output shows the delay
// of every sample: a depth change ramps it across one block, from the old
// depth towards the new one.
// The new depth glides over a fixed count of samples, then holds.
TEST_F(DelayModTest, ADepthChangeGlidesTheDelayOverAFixedCountOfSamples) {
  ZDelayModPlugin& plugin = Open();
  constexpr int N = 256;
  Signal line(4 * N);
  for (int i = 0; i < 4 * N; ++i) line[size_t(i)] = float(i) * 0.001f;
  const Signal side(N, 1.0f);
  plugin.Depth.SetEditedAndProcessing(0.0);
  std::vector<Signal> out;
  for (int block = 0; block < 3; ++block) {
    if (block == 2) plugin.Depth.SetEditedAndProcessing(1.0);
    const Signal in(line.begin() + block * N, line.begin() + (block + 1) * N);
    out = RunBlocks(Host, plugin, {in, in, side, side}, N);
  }
  for (int j = 0; j < N; ++j) {
    const double delay = 3.0 + double(std::min(j, ZSampleGlide::Length)) / ZSampleGlide::Length * D;
    ASSERT_NEAR(out[0][size_t(j)], (2 * N + j - delay) * 0.001, 2e-4) << j;
  }
}

TEST_F(DelayModTest, MonoReadsSideChainChannelZero) {
  ZDelayModPlugin& plugin = Open(1);
  ASSERT_EQ(plugin.GetChannelCount(), 1);
  const Signal impulse = Impulse(1024, 0);
  // A mono module takes one side-chain channel as its second input; side 1 gives the full D + 3.
  const std::vector<Signal> out = RunBlocks(Host, plugin, {impulse, Signal(1024, 1.0f)}, 128);
  EXPECT_EQ(Peak(out[0]), D + 3);
}

TEST_F(DelayModTest, AMaxDelayChangeRederivesTheLineInItsStorage) {
  ZDelayModPlugin& plugin = Open();
  EXPECT_EQ(plugin.GetTailSamples(), 512);  // 481 + 5 - 1 below 512
  plugin.MaxDelay.SetEditedAndProcessing(0.0);
  const Signal impulse = Impulse(256, 4);
  std::vector<Signal> out = RunBlocks(Host, plugin, {impulse, impulse, Signal(256, 1.0f), Signal(256, 1.0f)}, 256);
  // n = 1: at most one sample of variable delay.
  EXPECT_EQ(Peak(out[0]), 4 + 1 + 3);
  // The tail appears as the power of two at or above n + 4: 485 gives 512, 5 gives 8.
  EXPECT_EQ(plugin.GetTailSamples(), 8);
  plugin.MaxDelay.SetEditedAndProcessing(ZDelayModPlugin::MaxDelaySeconds);
  out = RunBlocks(Host, plugin, {Signal(256), Signal(256), Signal(256, 1.0f), Signal(256, 1.0f)}, 256);
  EXPECT_EQ(plugin.GetTailSamples(), 1 << 19);
}

// Switching a module on in the grid sets it up again at the same rate and
// channel count: the lines of ten seconds each stay, and the part in use is
// cleared all the same, with either interpolation.
TEST_F(DelayModTest, ASetUpOfTheSameLayoutKeepsTheLinesAndSilencesThem) {
  for (bool sinc : {false, true}) {
    SCOPED_TRACE(sinc);
    ZRecordingHost host;
    ZDelayModPlugin& plugin = OpenModule<ZDelayModPlugin>(host, ZDelayModPluginBasicInterface, 48000.0, 2);
    plugin.GetShared().Sinc = sinc ? 1 : 0;
    host.Setup(false);
    // The impulse is still in the line when the set-up comes.
    const Signal impulse = Impulse(256, 4), side(256, 1.0f);
    RunBlocks(host, plugin, {impulse, impulse, side, side}, 256);
    const long long before = ZTestThreadAllocations();
    plugin.SetupBasicPlugin();
    EXPECT_EQ(ZTestThreadAllocations(), before);
    const std::vector<Signal> out =
        RunBlocks(host, plugin, {Signal(1024), Signal(1024), Signal(1024, 1.0f), Signal(1024, 1.0f)}, 256);
    for (const Signal& channel : out)
      for (size_t i = 0; i < channel.size(); ++i) ASSERT_EQ(channel[i], 0.0f) << i;
    // And the line still delays by the whole maximum afterwards.
    const Signal longer = Impulse(1024, 4), longerSide(1024, 1.0f);
    const std::vector<Signal> again = RunBlocks(host, plugin, {longer, longer, longerSide, longerSide}, 256);
    EXPECT_EQ(Peak(again[0]), 4 + D + (sinc ? 20 : 3));
  }
}

TEST_F(DelayModTest, TheVoicePathDelaysLikeTheBlockPath) {
  ZDelayModPlugin& plugin = Open();
  // With nullptr, AllocateVoice only reports the size needed.
  const int size = plugin.AllocateVoice(nullptr);
  // Storage in max_align_t units keeps the voice data aligned; the extra element covers a size
  // that is not a whole multiple.
  std::vector<std::max_align_t> memory(size_t(size) / sizeof(std::max_align_t) + 1);
  auto* data = reinterpret_cast<ZVoiceData*>(memory.data());
  EXPECT_EQ(plugin.AllocateVoice(data), size);
  ZVoiceInfo voice;
  EXPECT_TRUE(plugin.CreateVoice(voice, data));
  Signal l = Impulse(1024, 0), r = Impulse(1024, 1), sl(1024, 1.0f), sr(1024, -1.0f), ol(1024), orr(1024);
  float* inputs[4] = {l.data(), r.data(), sl.data(), sr.data()};
  float* outputs[2] = {ol.data(), orr.data()};
  plugin.ProcessVoicesBefore(1024);
  EXPECT_EQ(plugin.ProcessVoice(voice, data, inputs, outputs, 1024, true), 0);
  EXPECT_EQ(Peak(ol), D + 3);
  // The right side-chain is -1, so no variable delay: impulse at 1 plus latency 3.
  EXPECT_EQ(Peak(orr), 1 + 3);
  // The voice data was built in place in the vector's storage, so its destructor is called by
  // hand.
  data->~ZVoiceData();
}

TEST_F(DelayModTest, InsideAHostWithoutSideChainItRunsOnTheMainInput) {
  TestAudioPlugin parent("Parent");
  // With the sub-plugin input buses dropped, the module gets one input bus and no side-chain, as
  // the next assertion checks.
  parent.SetOption(ZAudioPlugin::OptionSubPluginsKeepInputBuses, false);
  parent.InitializePlugin();
  parent.SetUpAt(48000.0, 2);
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  std::unique_ptr<ZAudioPlugin> module(&ZDelayModPluginBasicInterface(params));
  parent.PrepareSubPlugin(*module, false);
  parent.SetupSubPlugin(*module, true);
  ASSERT_EQ(module->GetInputBusCount(), 1);
  Signal l = Impulse(1024, 0), r = Impulse(1024, 0), ol(1024), orr(1024);
  float* inputs[2] = {l.data(), r.data()};
  float* outputs[2] = {ol.data(), orr.data()};
  module->ProcessBasicPlugin(inputs, outputs, 1024);
  // A silent side-chain: the middle of Min..Max, half the maximum delay.
  EXPECT_NEAR(ol[size_t(3 + D / 2)] + ol[size_t(4 + D / 2)], 1.0f, 0.2f);
  // The module goes before its parent, and DestroyPlugin runs before unique_ptr deletes the
  // object.
  module->DestroyPlugin();
  parent.DestroyPlugin();
}

TEST_F(DelayModTest, NeitherAllocatesNorWaitsWithEveryParameterAutomated) {
  ZTestGlobalsScope globals;
  ZDelayModPlugin& plugin = Open();
  ExpectNeitherAllocationNorWait(Host, plugin);
}

}  // namespace
}  // namespace ZDelayModPluginTests
