#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/ZSampleGlide.h"
#include "modules/ZModulePlugins.h"
#include "modules/ZModuleTest.h"
#include "modules/ZRatioPlugin.h"
#include "support/ZAudioPluginTest.h"

namespace ZRatioPluginTests {
namespace {

using namespace ZModuleTest;

using RatioTest = ModuleFixture<ZRatioPlugin, ZRatioPluginBasicInterface>;

TEST_F(RatioTest, RegistersItsParametersWithTheirDefaults) {
  ZRatioPlugin& plugin = Open();
  EXPECT_EQ(plugin.Ratio.GetProcessingValue(), 0.5);
  EXPECT_EQ(plugin.Mode.GetIndex(), int(ZRatioBlender::ConstantPower));
  EXPECT_EQ(plugin.Mode.GetParameterValueCount(), 8);
  EXPECT_EQ(Text(plugin.Panorama.GetStorageIdentifier(true, false)), "#panorama");
  EXPECT_EQ(Text(ZStringT<60>(plugin.Gain.GetShortName())), "Input");
  EXPECT_FALSE(plugin.Ratio.GetSetting(ZParameter::NotifyPlugin));
  EXPECT_TRUE(plugin.Mode.GetSetting(ZParameter::NotifyPlugin));
  EXPECT_FALSE(plugin.HasOption(ZAudioPlugin::OptionOversamplingParameters));
  EXPECT_EQ(plugin.Panorama.GetColor(), ZColor(0x00, 0x7F, 0x7D, 0xFF));
}

// Main and side-chain weights at r = 0.5, through the module: a constant
// main of 1 and side-chain of 2 give b + 2a.
TEST_F(RatioTest, TheModesWeighBothInputsAtTheMiddle) {
  struct Case {
    int Mode;
    float A, B;
  };
  const Case cases[] = {{ZRatioBlender::Squared, 0.25f, 0.25f},
                        {ZRatioBlender::Linear, 0.5f, 0.5f},
                        {ZRatioBlender::ConstantPower, 0.70710677f, 0.70710677f},
                        {ZRatioBlender::Transition, 1, 1},
                        {ZRatioBlender::Fade, 1, 1},
                        {ZRatioBlender::FadeSmooth, 1, 1},
                        {ZRatioBlender::Cut, 1, 1},
                        {ZRatioBlender::CutSmooth, 1, 1}};
  ZRatioPlugin& plugin = Open();
  const Signal one(128, 1.0f), two(128, 2.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(ZRatioBlender::TypeNames[c.Mode]);
    plugin.Mode.SetParameterEdited(plugin.Mode.Value.IndexToRatio(c.Mode));
    ASSERT_EQ(plugin.Mode.GetIndex(), c.Mode);
    const std::vector<Signal> out = RunBlocks(Host, plugin, {one, one, two, two}, 128);
    for (int i = 0; i < 128; ++i) {
      ASSERT_NEAR(out[0][size_t(i)], c.B + 2 * c.A, 1e-6) << i;
      ASSERT_NEAR(out[1][size_t(i)], c.B + 2 * c.A, 1e-6) << i;
    }
  }
}

TEST_F(RatioTest, WithoutSideChainTheOutputIsTheProcessedMainInput) {
  ZRatioPlugin& plugin = Open();
  plugin.Ratio.SetEditedAndProcessing(1.0);
  plugin.Gain.SetEditedAndProcessing(-6.0);
  const Signal main = Noise(256, 4);
  // The host hands the main buffers to the side-chain bus as well.
  ZHostBuffers in(2, std::max(plugin.GetBusStride(), 2), 256), out(1, std::max(plugin.GetBusStride(), 2), 256);
  std::copy(main.begin(), main.end(), in.Channel(0, 0));
  std::copy(main.begin(), main.end(), in.Channel(0, 1));
  float** pointers = in.Get();
  const int stride = std::max(plugin.GetBusStride(), 2);
  for (int k = 0; k < 2; ++k) {
    pointers[stride] = pointers[0];
    pointers[stride + 1] = pointers[1];
    Host.ProcessBlock(pointers, out.Get(), 256);
  }
  const float g = float(std::pow(10.0, -6.0 / 20));
  for (int i = 0; i < 256; ++i) ASSERT_NEAR(out.Channel(0, 0)[i], main[size_t(i)] * g, 1e-6) << i;
}

// The glide runs over its own count of samples: blocks of 64 and of 7 give
// the same ramp.
TEST_F(RatioTest, ALinearRatioStepGlidesOverAFixedCountOfSamplesAndTheMainGainsSpareTheSideChain) {
  ZRatioPlugin& plugin = Open();
  plugin.Mode.SetParameterEdited(plugin.Mode.Value.IndexToRatio(ZRatioBlender::Linear));
  plugin.Volume.SetEditedAndProcessing(0.5);
  const Signal zero(128, 0.0f), side(128, 1.0f);
  for (const int block : {64, 7}) {
    SCOPED_TRACE(block);
    plugin.Ratio.SetEditedAndProcessing(0.0);
    RunBlocks(Host, plugin, {zero, zero, side, side}, block);
    plugin.Ratio.SetEditedAndProcessing(1.0);
    std::vector<Signal> out = RunBlocks(Host, plugin, {zero, zero, side, side}, block);
    for (int i = 0; i < 128; ++i)
      ASSERT_NEAR(out[0][size_t(i)], std::min(i, ZSampleGlide::Length) / double(ZSampleGlide::Length), 1e-6) << i;
    out = RunBlocks(Host, plugin, {zero, zero, side, side}, block);
    // The side-chain alone, unchanged by the main input's volume.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(out[1][size_t(i)], 1.0f) << i;
  }
}

// A set-up in the middle of a glide starts from the ratio as it is: the
// glide toward it does not go on.
TEST_F(RatioTest, ASetUpEndsAGlideUnderWay) {
  ZRatioPlugin& plugin = Open();
  plugin.Mode.SetParameterEdited(plugin.Mode.Value.IndexToRatio(ZRatioBlender::Linear));
  const Signal zero(128, 0.0f), side(128, 1.0f), shortZero(10, 0.0f), shortSide(10, 1.0f);
  plugin.Ratio.SetEditedAndProcessing(0.0);
  RunBlocks(Host, plugin, {zero, zero, side, side}, 64);
  plugin.Ratio.SetEditedAndProcessing(1.0);
  RunBlocks(Host, plugin, {shortZero, shortZero, shortSide, shortSide}, 10);
  plugin.Setup();
  const std::vector<Signal> out = RunBlocks(Host, plugin, {zero, zero, side, side}, 64);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(out[0][size_t(i)], 1.0f) << i;
}

TEST_F(RatioTest, NeitherAllocatesNorWaitsWithEveryParameterAutomated) {
  ZTestGlobalsScope globals;
  ZRatioPlugin& plugin = Open();
  ExpectNeitherAllocationNorWait(Host, plugin);
}

}  // namespace
}  // namespace ZRatioPluginTests
