/*
 * Tests the multiband limiter: its band-mode limiters, their threshold offsets from the slope, and
 * the compensation that keeps their sum within full scale. Compensation goes either into a shared
 * factor the band thresholds link to or into the output gain. A saturator stage with a ceiling
 * runs last. The file also checks how an old parameter identifier reaches that stage and how slope
 * and mode are stored and loaded. Most tests change a setting and then run one quiet block so the
 * module applies it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "modules/ZLimiterMBPlugin.h"
#include "modules/ZModulePlugins.h"
#include "modules/ZModuleTest.h"
#include "modules/ZSaturatorPlugin.h"
#include "support/ZAudioPluginTest.h"

namespace ZLimiterMBPluginTests {
namespace {

using namespace ZModuleTest;

using LimiterMBTest = ModuleFixture<ZLimiterMBPlugin, ZLimiterMBPluginInterface>;

void RunQuietBlock(ZRecordingHost& host, ZLimiterMBPlugin& plugin) {
  // One 128-sample block of faint noise, a different seed per channel, so the module processes a
  // block and derives the changed settings.
  RunBlocks(host, plugin, {Noise(128, 1, 1e-3), Noise(128, 2, 1e-3)}, 128);
}

TEST_F(LimiterMBTest, BandsAreBandModeLimitersLinkedToTheCompensation) {
  ZLimiterMBPlugin& plugin = Open();
  ASSERT_EQ(plugin.GetBandPluginCount(), ZLimiterMBPlugin::BandCount);
  for (int i = 0; i < plugin.GetBandPluginCount(); ++i) {
    ZLimiterPlugin& band = plugin.GetBandLimiter(i);
    EXPECT_TRUE(band.BandMode) << i;
    // Each band reads the module's CompensationFactor by address, so one factor scales every band
    // threshold.
    EXPECT_EQ(band.BandThresholdLink, &plugin.CompensationFactor) << i;
  }
  EXPECT_EQ(plugin.Slope.GetProcessingValue(), -3.0);
  EXPECT_EQ(plugin.Slope.GetVersion(), 30);
}

TEST_F(LimiterMBTest, FlatSlopeOffsetsEveryBandByTheBandCountOffsetAndCompensates) {
  ZLimiterMBPlugin& plugin = Open();
  plugin.Slope.SetEditedAndProcessing(0.0);
  plugin.Mode = ZLimiterMBMode::AutomaticThreshold;
  RunQuietBlock(Host, plugin);
  double sum = 0.0;
  for (int i = 0; i < ZLimiterMBPlugin::BandCount; ++i) {
    // A flat slope puts each band at the same -7.2 dB, 0.4365 in linear terms.
    EXPECT_NEAR(plugin.GetBandLimiter(i).BandThresholdOffset, -7.2, 1e-12) << i;
    sum += std::pow(10.0, plugin.GetBandLimiter(i).BandThresholdOffset / 20.0);
  }
  // 2.6191 is six times 0.4365. The compensation 0.3818 is its reciprocal, so each band's limit
  // becomes about 1/6 and their sum comes to unity.
  EXPECT_NEAR(sum, 2.6191, 1e-4);
  EXPECT_NEAR(plugin.CompensationFactor, 0.3818, 1e-4);
  EXPECT_EQ(plugin.OutputFactor, 1.0f);
  // The bands' limit levels follow in the next block.
  RunQuietBlock(Host, plugin);
  // The band limit levels are derived one block after the offsets and factor, hence the second
  // quiet block.
  EXPECT_NEAR(plugin.GetBandLimiter(0).ThresholdLevelValue, std::pow(10.0, -7.2 / 20.0) * 0.38181, 1e-4);

  // Output compensation instead: the thresholds return to unity factor.
  plugin.Mode = ZLimiterMBMode::AutomaticOutputGain;
  RunQuietBlock(Host, plugin);
  // In output-gain mode the factor drops back to 1 and the same 0.3818 moves to OutputFactor.
  EXPECT_EQ(plugin.CompensationFactor, 1.0);
  EXPECT_NEAR(plugin.OutputFactor, 0.3818f, 1e-4f);
}

// A tilt never lowers a band below the base offset: the lowest band gets
// the largest offset for a negative slope, the highest for a positive one.
TEST_F(LimiterMBTest, SlopeTiltsTheOffsetsOverLogFrequency) {
  ZLimiterMBPlugin& plugin = Open();
  for (double slope : {-3.0, 3.0}) {
    SCOPED_TRACE(slope);
    plugin.Slope.SetEditedAndProcessing(slope);
    RunQuietBlock(Host, plugin);
    const double first = plugin.GetBandLimiter(0).BandThresholdOffset;
    const double last = plugin.GetBandLimiter(ZLimiterMBPlugin::BandCount - 1).BandThresholdOffset;
    for (int i = 0; i < ZLimiterMBPlugin::BandCount; ++i)
      EXPECT_GE(plugin.GetBandLimiter(i).BandThresholdOffset, -7.2 - 1e-12) << i;
    if (slope < 0)
      EXPECT_GT(first, last);
    else
      EXPECT_LT(first, last);
  }
}

// Loud noise: the band ceilings add up past full scale without
// compensation, and to unity with threshold compensation.
TEST_F(LimiterMBTest, ThresholdCompensationKeepsLoudNoiseWithinFullScale) {
  ZLimiterMBPlugin& plugin = Open();
  // Disabling the final stage measures the raw sum of the bands.
  plugin.MasterEnabled = false;  // the bands' sum itself
  // An amplitude of 15.85 is about +24 dB over full scale.
  const Signal left = Noise(48000, 3, 15.85), right = Noise(48000, 5, 15.85);
  float most[2] = {};
  const int modes[2] = {ZLimiterMBMode::Manual, ZLimiterMBMode::AutomaticThreshold};
  for (int m = 0; m < 2; ++m) {
    plugin.Mode = modes[m];
    const std::vector<Signal> out = RunBlocks(Host, plugin, {left, right}, 512);
    for (const Signal& s : out)
      for (size_t i = 4800; i < s.size(); ++i) most[m] = std::max(most[m], std::fabs(s[i]));
  }
  EXPECT_GT(most[0], 1.2f);
  EXPECT_LE(most[1], 1.0f);
  // The compensated output is limited, yet stays above 0.1, so it is not silenced.
  EXPECT_GT(most[1], 0.1f);
}

ZSaturatorPlugin& Stage(ZLimiterMBPlugin& plugin) {
  // A reference dynamic_cast throws std::bad_cast if the last stage is not a saturator.
  return dynamic_cast<ZSaturatorPlugin&>(*plugin.GetMasterPlugin());
}

TEST_F(LimiterMBTest, TheFinalStageIsASaturatorWithACeiling) {
  ZLimiterMBPlugin& plugin = Open();
  ASSERT_NE(plugin.GetMasterPlugin(), nullptr);
  ZSaturatorPlugin& stage = Stage(plugin);
  EXPECT_EQ(Text(plugin.GetMasterSectionName()), "Saturation");
  EXPECT_TRUE(stage.CeilingMode);
  EXPECT_FALSE(stage.FullFeatures || stage.CompanderAvailable || stage.ClipOptions || stage.ShowCurve);
  // No curve to show: the level line stays without a line.
  EXPECT_EQ(stage.LevelIndicator.LineCount, 0);
  EXPECT_EQ(stage.CurveGraph.Plugin, nullptr);
  std::vector<std::string> ids;
  for (int i = 0; i < stage.GetParameterList().GetCount(); ++i) {
    const std::string id = Text(stage.GetParameterList()[i]->GetStorageIdentifier(true, false));
    // Entries whose identifier is only "#" are skipped, leaving the stage's five stored
    // parameters.
    if (id != "#") ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"#OutputGain", "#depth", "#threshold", "#evenharmonics", "#mode"}));
  EXPECT_EQ(Text(stage.OutputGain.GetName()), "Ceiling");
  // R is 48 dB: the multiband limiter is a full plug-in.
  EXPECT_EQ(stage.OutputGain.Value.Min, -48.0);
  EXPECT_EQ(stage.OutputGain.Value.Max, 0.0);
  EXPECT_EQ(stage.OutputGain.GetProcessingValue(), 0.0);
  EXPECT_EQ(stage.DryWet.GetProcessingValue(), 0.2);
  EXPECT_EQ(stage.Mode.GetParameterValueCount(), 9);
}

// The module's ceiling is the stage's while the stage runs; loud noise
// leaves within it.
TEST_F(LimiterMBTest, LoudNoiseStaysWithinTheFinalStagesCeiling) {
  ZLimiterMBPlugin& plugin = Open();
  EXPECT_EQ(plugin.GetCeiling(), 1.0);
  Stage(plugin).OutputGain.SetEditedAndProcessing(-6.0);
  const Signal left = Noise(48000, 3, 15.85), right = Noise(48000, 5, 15.85);
  const std::vector<Signal> out = RunBlocks(Host, plugin, {left, right}, 512);
  // 0.11512925464970228 is ln 10 / 20, so this is -6 dB as an amplitude, about 0.5012.
  const float ceiling = float(std::exp(-6.0 * 0.11512925464970228));
  float most = 0.0f;
  for (const Signal& s : out)
    for (size_t i = 4800; i < s.size(); ++i) most = std::max(most, std::fabs(s[i]));
  EXPECT_LE(most, ceiling);
  EXPECT_GT(most, 0.25f);
  // While the stage runs, the module reports the stage's ceiling; with it disabled, -1.
  EXPECT_NEAR(plugin.GetCeiling(), ceiling, 1e-6);
  plugin.MasterEnabled = false;
  EXPECT_EQ(plugin.GetCeiling(), -1.0);
}

// States and hosts of the versions before the final stage had its section
// name the saturation threshold "Threshold".
TEST_F(LimiterMBTest, TheOldThresholdIdentifierReachesTheFinalStage) {
  ZLimiterMBPlugin& plugin = Open();
  EXPECT_EQ(Text(plugin.GetAlternativeID()), "Sorvik");
  struct Case {
    const char* Identifier;
    bool Rewritten;
    const char* Result;
  };
  for (const Case c : {Case{"Threshold", true, "Saturation - Threshold"}, Case{"threshold", false, "threshold"},
                       Case{"Slope", false, "Slope"}}) {
    ZStringT<60> id(c.Identifier);
    // The rewrite is case-sensitive: only "Threshold" is renamed to the stage's sectioned
    // identifier, and other names come back untouched with false.
    EXPECT_EQ(plugin.GetBCParameterID(id), c.Rewritten) << c.Identifier;
    EXPECT_EQ(Text(id), c.Result);
  }
  const int index = plugin.GetParameterByID(ZStringT<60>("Saturation - Threshold"));
  ASSERT_GE(index, 0);
  // Lookup by the old name resolves to the same parameter index as the new one.
  EXPECT_EQ(plugin.GetParameterByID(ZStringT<60>("Threshold")), index);
}

TEST_F(LimiterMBTest, StoresSlopeAndModeByName) {
  ZLimiterMBPlugin& plugin = Open();
  plugin.Slope.SetEditedAndProcessing(2.0);
  plugin.Mode = ZLimiterMBMode::AutomaticThreshold;
  ZXmlItem saved;
  {
    ZXmlStore store(saved, ZXmlStore::Saving);
    plugin.Store(store);
  }
  // The mode is written as its display text, not its number.
  EXPECT_EQ(Text(saved.GetExistingAttribute(ZStringT<60>("LimiterMode")).GetString()),
            "Automatic threshold compensation");
  plugin.Slope.SetEditedAndProcessing(0.0);
  plugin.Mode = ZLimiterMBMode::Manual;
  {
    // A store made without the Saving flag reads the item back, restoring the slope of 2 and the
    // threshold mode set before saving.
    ZXmlStore store(saved, 0);
    plugin.Store(store);
  }
  EXPECT_EQ(plugin.Slope.GetProcessingValue(), 2.0);
  EXPECT_EQ(plugin.Mode, int(ZLimiterMBMode::AutomaticThreshold));
}

}  // namespace
}  // namespace ZLimiterMBPluginTests
