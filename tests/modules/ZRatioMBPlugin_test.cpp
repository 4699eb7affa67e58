#include <gtest/gtest.h>

#include "modules/ZModulePlugins.h"
#include "modules/ZModuleTest.h"
#include "modules/ZRatioMBPlugin.h"

namespace ZRatioMBPluginTests {
namespace {

using namespace ZModuleTest;

using RatioMBTest = ModuleFixture<ZRatioMBPlugin, ZRatioMBPluginInterface>;

TEST_F(RatioMBTest, HostsSixBasicRatioModulesAtTheirDefaults) {
  ZRatioMBPlugin& plugin = Open();
  EXPECT_FALSE(plugin.HasOption(ZAudioPlugin::OptionBasic));
  EXPECT_FALSE(plugin.HasOption(ZAudioPlugin::OptionOversamplingParameters));
  EXPECT_EQ(plugin.GetInputBusCount(), 2);
  ASSERT_EQ(plugin.GetBandPluginCount(), ZRatioMBPlugin::BandCount);
  for (int i = 0; i < plugin.GetBandPluginCount(); ++i) {
    auto* band = dynamic_cast<ZRatioPluginBasic*>(&plugin.GetBandPlugin(i));
    ASSERT_NE(band, nullptr) << i;
    EXPECT_TRUE(band->HasOption(ZAudioPlugin::OptionBasic)) << i;
    EXPECT_EQ(band->GetParentPlugin(), &plugin) << i;
    EXPECT_EQ(band->Ratio.GetProcessingValue(), 0.5) << i;
    EXPECT_EQ(band->Mode.GetIndex(), int(ZRatioBlender::ConstantPower)) << i;
    EXPECT_EQ(band->Gain.GetProcessingValue(), 0.0) << i;
    EXPECT_EQ(band->Volume.GetProcessingValue(), 1.0) << i;
    EXPECT_EQ(band->Panorama.GetProcessingValue(), 0.0) << i;
  }
}

TEST_F(RatioMBTest, NeitherAllocatesNorWaitsWithEveryParameterAutomated) {
  ZTestGlobalsScope globals;
  ZRatioMBPlugin& plugin = Open();
  ExpectNeitherAllocationNorWait(Host, plugin);
}

}  // namespace
}  // namespace ZRatioMBPluginTests
