#include "modules/ZSaturatorPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modules/ZModulePlugins.h"
#include "modules/ZModuleTest.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZLockHolder.h"

namespace ZSaturatorPluginTests {
namespace {

using namespace ZModuleTest;

// The saturator has no descriptor: tests make it as the multiband limiter
// does.
ZAudioPlugin& MakeSaturator(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZSaturatorPluginBasic>(params, true);
}

using SaturatorTest = ModuleFixture<ZSaturatorPlugin, MakeSaturator>;

std::vector<std::string> Identifiers(ZAudioPlugin& plugin) {
  std::vector<std::string> ids;
  for (int i = 0; i < plugin.GetParameterList().GetCount(); ++i) {
    const std::string id = Text(plugin.GetParameterList()[i]->GetStorageIdentifier(true, false));
    if (id != "#") ids.push_back(id);  // the core's own, unstored ones
  }
  return ids;
}

void Apply(ZSaturatorPlugin& plugin) { plugin.SetChangePending(); }

TEST_F(SaturatorTest, StandAloneRegistersEverythingButTheCeiling) {
  ZSaturatorPlugin& plugin = Open();
  EXPECT_EQ(Text(plugin.GetPluginID()), "Ombrisk");
  EXPECT_EQ(Text(plugin.GetDataName()), "Faldren");
  EXPECT_FALSE(plugin.CeilingMode);
  const std::vector<std::string> expected = {
      "#Gain",     "#OutputGain", "#depth", "#threshold", "#evenharmonics", "#mode",           "#Clip",
      "#ClipAtEnd", "#Antialiasing", "#Harmonics", "#HGain", "#H2",           "#H3",             "#H4",
      "#H5",       "#EnableCompander", "#CompanderDryWet", "#CompanderOutput", "#CompanderThreshold",
      "#CompanderRatio", "#CompanderAttack", "#CompanderRelease"};
  EXPECT_EQ(Identifiers(plugin), expected);
  EXPECT_EQ(plugin.DryWet.GetProcessingValue(), 1.0);
  EXPECT_EQ(plugin.Mode.GetParameterValueCount(), 10);
  EXPECT_EQ(plugin.EvenHarmonics.GetProcessingValue(), 0.5);
  EXPECT_EQ(plugin.CompanderRatio.GetProcessingValue(), 20.0);
  // A module alone (Basic, no full plug-in above it): gains span 24 dB.
  EXPECT_EQ(plugin.InputGain.Value.Min, -24.0);
}

// Every mode but "Disabled" saturates; each runs the same curve as
// ZSaturation itself, with the input gain before and the output gain after.
TEST_F(SaturatorTest, TheChainIsInputGainCurveAndOutputGain) {
  for (int mode = 0; mode < ZSaturationMode::Count; ++mode) {
    SCOPED_TRACE(mode);
    ZRecordingHost host;
    ZSaturatorPlugin& plugin = OpenModule<ZSaturatorPlugin>(host, MakeSaturator);
    plugin.Mode.SetParameterEdited(double(mode) / (ZSaturationMode::Count - 1));
    ASSERT_EQ(plugin.Mode.GetIndex(), mode);
    plugin.EvenHarmonics.SetEditedAndProcessing(0.0);
    plugin.InputGain.SetEditedAndProcessing(6.0);
    plugin.OutputGain.SetEditedAndProcessing(-6.0);
    plugin.Threshold.SetEditedAndProcessing(0.5);
    Apply(plugin);
    RunBlocks(host, plugin, {Noise(64, 9, 1e-3), Noise(64, 9, 1e-3)}, 64);  // ramps settle
    const Signal in = Noise(2048, 4, 0.9);
    const std::vector<Signal> out = RunBlocks(host, plugin, {in, in}, 256);
    EXPECT_EQ(plugin.SaturationEnabled, mode != ZSaturationMode::Disabled);

    ZSaturation reference;
    reference.Initialize(mode, 0.25, true, true);
    ZSaturationState state;
    Signal expected(in.size());
    const float up = float(std::exp(6.0 * 0.11512925464970228)), down = float(std::exp(-6.0 * 0.11512925464970228));
    // "Disabled" skips the input gain with the curve.
    for (size_t i = 0; i < in.size(); ++i) expected[i] = mode == ZSaturationMode::Disabled ? in[i] : in[i] * up;
    if (mode != ZSaturationMode::Disabled) reference.ProcessSamples(state, expected.data(), expected.data(), 2048, 1.0, 0.0);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[0][i], expected[i] * down, 2e-6f) << i;
  }
}

// The clipper after the curve only acts where the mix or the even term can
// leave full scale; "Clipping at the end" moves it behind the harmonics.
TEST_F(SaturatorTest, ClippingFollowsTheSwitchesAndTheMix) {
  struct Case {
    bool ClipAtEnd;
    double Mix;
    bool Clipped;
  };
  for (const Case c : {Case{false, 1.0, false}, Case{true, 1.0, false}, Case{true, 0.5, true},
                       Case{false, 0.5, false}}) {
    SCOPED_TRACE(testing::Message() << c.ClipAtEnd << " " << c.Mix);
    ZRecordingHost host;
    ZSaturatorPlugin& plugin = OpenModule<ZSaturatorPlugin>(host, MakeSaturator);
    // No curve: a loud input stays loud unless a clipper runs at the end.
    plugin.Mode.SetParameterEdited(1.0);
    plugin.ClipAtEnd.SetOn(c.ClipAtEnd);
    plugin.DryWet.SetEditedAndProcessing(c.Mix);
    Apply(plugin);
    RunBlocks(host, plugin, {Noise(64, 9, 1e-3), Noise(64, 9, 1e-3)}, 64);
    const Signal in = Sine(4800, 100.0, 48000.0, 3.0);
    const std::vector<Signal> out = RunBlocks(host, plugin, {in, in}, 480);
    float most = 0.0f;
    for (float x : out[0]) most = std::max(most, std::fabs(x));
    if (c.Clipped)
      EXPECT_FLOAT_EQ(most, 1.0f);
    else
      EXPECT_GT(most, 2.9f);
  }
}

// Compressed before the curve and expanded after it: without a curve the
// compander gives the input back.
TEST_F(SaturatorTest, TheCompanderUndoesItselfAndAnInfiniteRatioAt20) {
  ZSaturatorPlugin& plugin = Open();
  plugin.Mode.SetParameterEdited(1.0);
  plugin.Compander.SetOn(true);
  struct Case {
    double Ratio, Expected;
  };
  for (const Case c : {Case{20.0, 1.7e308}, Case{19.5, 19.5}, Case{1.0, 1.0}}) {
    SCOPED_TRACE(c.Ratio);
    plugin.CompanderRatio.SetEditedAndProcessing(c.Ratio);
    Apply(plugin);
    const Signal in = Sine(4800, 220.0, 48000.0, 0.8);
    const std::vector<Signal> out = RunBlocks(Host, plugin, {in, in}, 480);
    EXPECT_EQ(plugin.GetCompanderRatio(), c.Expected);
    EXPECT_TRUE(plugin.CompanderActive);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[1][i], in[i], 1e-5f * (1.0f + std::fabs(in[i]))) << i;
  }
}

TEST_F(SaturatorTest, TheVoicePathSaturatesLikeTheBlockPath) {
  ZSaturatorPlugin& plugin = Open();
  plugin.EvenHarmonics.SetEditedAndProcessing(0.0);
  Apply(plugin);
  RunBlocks(Host, plugin, {Noise(64, 9, 1e-7), Noise(64, 9, 1e-7)}, 64);  // the even term's ramp
  const Signal in = Noise(512, 3, 0.9);
  const std::vector<Signal> blocks = RunBlocks(Host, plugin, {in, in}, 512);

  const std::vector<Signal> voice = RunVoice(plugin, in, in);
  for (size_t i = 0; i < 512; ++i) ASSERT_NEAR(voice[0][i], blocks[0][i], 1e-5f) << i;
}

TEST_F(SaturatorTest, NeitherAllocatesNorWaitsWithEveryParameterAutomated) {
  ZSaturatorPlugin& plugin = Open();
  plugin.Compander.SetOn(true);
  plugin.Harmonics.SetOn(true);
  Apply(plugin);
  ExpectNeitherAllocationNorWait(Host, plugin);
}

TEST_F(SaturatorTest, TagsAndTheCompanderPanelColour) {
  ZSaturatorPlugin& plugin = Open();
  const std::pair<ZParameter*, int> tags[] = {
      {&plugin.InputGain, 0},          {&plugin.Mode, 0},           {&plugin.Clip, 110000},
      {&plugin.ClipAtEnd, 140400},     {&plugin.Harmonics, 6},      {&plugin.HarmonicsGain, 6},
      {&plugin.Harmonic5, 6},          {&plugin.Compander, 140500}, {&plugin.CompanderDryWet, 140500},
      {&plugin.CompanderRelease, 140500}};
  for (const auto& [parameter, tag] : tags)
    EXPECT_EQ(parameter->GetVersion(), tag) << Text(ZStringT<60>(parameter->GetIdentifier()));
  EXPECT_EQ(plugin.Compander.GetColor(), ZColor(127, 93, 0, 255));
  EXPECT_EQ(plugin.CompanderRatio.GetColor().A, 0);
}

// Inside a plug-in that gives its modules reader/writer locks the
// compander's curve is rebuilt under the state lock. The audio thread only
// tries it: with another reader in, a change waits for a later block; with
// a writer in, the block runs without the compander. Neither waits nor
// allocates.
TEST_F(SaturatorTest, TheCompanderLockIsOnlyTriedOnTheAudioThread) {
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  std::unique_ptr<ZSaturatorPlugin> made(&dynamic_cast<ZSaturatorPlugin&>(MakeSaturator(params)));
  made->UseReaderWriterLocks();
  ZSaturatorPlugin& plugin = Host.Open(std::move(made));
  ASSERT_EQ(plugin.GetCompanderLock(), &plugin.GetStateLock());
  plugin.Mode.SetParameterEdited(1.0);
  plugin.Antialiasing.SetOn(false);
  plugin.Compander.SetOn(true);
  plugin.CompanderRatio.SetEditedAndProcessing(4.0);
  Apply(plugin);
  const Signal in = Sine(512, 220.0, 48000.0, 0.8);
  RunBlocks(Host, plugin, {in, in}, 512);
  ASSERT_EQ(plugin.GetCompanderRatio(), 4.0);

  plugin.CompanderRatio.SetEditedAndProcessing(2.0);
  Apply(plugin);
  {
    const int stride = std::max(plugin.GetBusStride(), 2);
    ZHostBuffers inBuffers(1, stride, 512), outBuffers(1, stride, 512);
    for (int c = 0; c < 2; ++c) std::copy(in.begin(), in.end(), inBuffers.Channel(0, c));
    ZTestLockHolder reader(plugin.GetStateLock(), 0);
    const long long allocations = ZTestThreadAllocations();
    const int64 waits = ZLockWaitCount();
    Host.ProcessBlock(inBuffers.Get(), outBuffers.Get(), 512);
    EXPECT_EQ(ZTestThreadAllocations() - allocations, 0);
    EXPECT_EQ(ZLockWaitCount() - waits, 0);
    EXPECT_EQ(plugin.GetCompanderRatio(), 4.0);
    EXPECT_TRUE(plugin.IsChangePending());
  }
  RunBlocks(Host, plugin, {in, in}, 512);
  EXPECT_EQ(plugin.GetCompanderRatio(), 2.0);

  // A writer in: the block is the curve alone, as with the compander off.
  Signal l = in, r = in, with(512), without(512), spare(512);
  float* inputs[2] = {l.data(), r.data()};
  float* outputs[2] = {with.data(), spare.data()};
  {
    ZTestLockHolder writer(plugin.GetStateLock(), 1);
    const int64 waits = ZLockWaitCount();
    plugin.ProcessBasicPlugin(inputs, outputs, 512);
    EXPECT_EQ(ZLockWaitCount() - waits, 0);
  }
  plugin.CompanderActive = 0;
  outputs[0] = without.data();
  plugin.ProcessBasicPlugin(inputs, outputs, 512);
  for (size_t i = 0; i < 512; ++i) ASSERT_EQ(with[i], without[i]) << i;
}

// Without the global meters setting the saturator feeds no gain-reduction
// meter; with it, every block reports.
TEST_F(SaturatorTest, TheGlobalMetersSettingSwitchesTheReports) {
  EXPECT_GE(CountMeterReports<ZSaturatorPlugin>(true).first, 8);
  EXPECT_EQ(CountMeterReports<ZSaturatorPlugin>(false).first, 0);
}

}  // namespace
}  // namespace ZSaturatorPluginTests
