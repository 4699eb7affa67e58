#include "modules/ZSaturatorPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "modules/ZModulePlugins.h"
#include "modules/ZModuleTest.h"
#include "support/ZAudioPluginTest.h"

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

}  // namespace
}  // namespace ZSaturatorPluginTests
