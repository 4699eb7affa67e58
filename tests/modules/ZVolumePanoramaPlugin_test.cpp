#include <gtest/gtest.h>

#include <cmath>

#include "dsp/ZSampleGlide.h"
#include "modules/ZModulePlugins.h"
#include "modules/ZVolumePanoramaPlugin.h"
#include "plugin/ZVoiceInfo.h"
#include "support/ZAudioPluginTest.h"
#include "modules/ZModuleTest.h"

namespace ZVolumePanoramaPluginTests {
namespace {

using namespace ZModuleTest;

using VolumePanoramaTest = ModuleFixture<ZVolumePanoramaPlugin, ZVolumePanoramaPluginBasicInterface>;

struct Settings {
  double Gain = 0, Volume = 1, GainLeft = 0, GainRight = 0, Pan = 0, Law = 6, Widening = 0;
};

// A stereo module opened in host with the settings as edited values.
ZVolumePanoramaPlugin& OpenWith(ZRecordingHost& host, const Settings& s) {
  ZVolumePanoramaPlugin& plugin =
      OpenModule<ZVolumePanoramaPlugin>(host, ZVolumePanoramaPluginBasicInterface, 48000.0, 2);
  plugin.Gain.SetEditedAndProcessing(s.Gain);
  plugin.Volume.SetEditedAndProcessing(s.Volume);
  plugin.GainLeft.SetEditedAndProcessing(s.GainLeft);
  plugin.GainRight.SetEditedAndProcessing(s.GainRight);
  plugin.Panorama.SetEditedAndProcessing(s.Pan);
  plugin.PanoramaLaw.SetEditedAndProcessing(s.Law);
  plugin.Widening.SetEditedAndProcessing(s.Widening);
  return plugin;
}

TEST_F(VolumePanoramaTest, RegistersItsSevenParametersInOrderWithTheirRangesAndDefaults) {
  ZVolumePanoramaPlugin& plugin = Open();
  struct Expected {
    const char* ID;
    double Min, Max, Default;
  };
  const Expected expected[] = {{"Volume", 0, 1, 1},        {"Gain", -24, 24, 0},     {"Panorama", -1, 1, 0},
                               {"PanoramaLaw", -12, 12, 6}, {"GainLeft", -24, 24, 0}, {"GainRight", -24, 24, 0},
                               {"Widening", -1, 2, 0}};
  ZPointerList<ZParameterWithGUI, 0>& list = plugin.GetParameterList();
  ASSERT_GE(list.GetCount(), 7);
  int first = 0;
  while (first < list.GetCount() && list[first] != static_cast<ZParameterWithGUI*>(&plugin.Volume)) ++first;
  for (int i = 0; i < 7; ++i) {
    auto* p = dynamic_cast<ZParameterDoubleBase*>(list[first + i]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Text(p->GetStorageIdentifier(true, false)), std::string("#") + expected[i].ID) << i;
  }
  EXPECT_EQ(plugin.PanoramaLaw.Value.Min, -12.0);
  EXPECT_EQ(plugin.PanoramaLaw.Value.Max, 12.0);
  EXPECT_EQ(plugin.PanoramaLaw.GetProcessingValue(), 6.0);
  EXPECT_EQ(plugin.Widening.Value.Min, -1.0);
  EXPECT_EQ(plugin.Widening.Value.Max, 2.0);
  EXPECT_NEAR(plugin.Widening.Value.Origin, 1.0 / 3.0, 1e-12);
  EXPECT_EQ(plugin.Volume.GetProcessingValue(), 1.0);
  EXPECT_EQ(Text(ZStringT<60>(plugin.Gain.GetShortName())), "Output");
  EXPECT_FALSE(plugin.Gain.GetSetting(ZParameter::NotifyPlugin));
  EXPECT_EQ(plugin.GetLatency(), 0);
  EXPECT_EQ(plugin.GetTailSamples(), 0);
}

TEST_F(VolumePanoramaTest, DefaultsPassSweepAndNoiseUnchanged) {
  ZVolumePanoramaPlugin& plugin = Open();
  const std::vector<Signal> in = {Sweep(4096, 20, 20000, 48000), Noise(4096, 3)};
  const std::vector<Signal> out = RunBlocks(Host, plugin, in, 512);
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1], in[1]);
}

TEST_F(VolumePanoramaTest, SettledStagesGiveTheirGainLaws) {
  const Signal L = Noise(256, 11), R = Noise(256, 12);
  struct Case {
    const char* Name;
    double Volume, Gain, Widening;
    // Expected left and right from L and R.
    double LL, LR, RL, RR;
  };
  const double k0 = 0.5 / std::sqrt(0.5), k3 = 0.5 / std::sqrt(5.0), g24 = std::pow(10.0, -1.2);
  const Case cases[] = {
      {"widening -1 (mono)", 1, 0, -1, k0, k0, k0, k0},
      {"widening 2", 1, 0, 2, 4 * k3, -2 * k3, -2 * k3, 4 * k3},
      {"gain -24 dB", 1, -24, 0, g24, 0, 0, g24},
      {"volume 0.5", 0.5, 0, 0, 0.25, 0, 0, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ZRecordingHost host;
    ZVolumePanoramaPlugin& plugin = OpenWith(host, {c.Gain, c.Volume, 0, 0, 0, 6, c.Widening});
    RunBlocks(host, plugin, {L, R}, 256);
    const std::vector<Signal> out = RunBlocks(host, plugin, {L, R}, 256);
    for (int i = 0; i < 256; ++i) {
      ASSERT_NEAR(out[0][i], c.LL * L[i] + c.LR * R[i], 2e-6) << i;
      ASSERT_NEAR(out[1][i], c.RL * L[i] + c.RR * R[i], 2e-6) << i;
    }
  }
}

// While gain and panorama ramp, unit trims let them share one pass; the
// result is the staged one (a trim a hair off unity takes the staged path
// in the ramping blocks).
TEST_F(VolumePanoramaTest, TheOnePassGainAndPanoramaMatchTheStages) {
  const Signal L = Sweep(1024, 30, 15000, 48000), R = Noise(1024, 31);
  std::vector<Signal> results[2];
  for (int staged = 0; staged < 2; ++staged) {
    ZRecordingHost host;
    ZVolumePanoramaPlugin& plugin =
        OpenModule<ZVolumePanoramaPlugin>(host, ZVolumePanoramaPluginBasicInterface, 48000.0, 2);
    plugin.GainLeft.SetEditedAndProcessing(staged ? 1e-9 : 0.0);
    plugin.Gain.SetEditedAndProcessing(-6.0);
    plugin.Panorama.SetEditedAndProcessing(0.4);
    plugin.Widening.SetEditedAndProcessing(0.5);
    // Ramps in the first blocks, then settled values.
    results[staged] = RunBlocks(host, plugin, {L, R}, 256);
    plugin.Panorama.SetEditedAndProcessing(-0.7);
    const std::vector<Signal> more = RunBlocks(host, plugin, {L, R}, 256);
    for (int c = 0; c < 2; ++c) results[staged][size_t(c)].insert(results[staged][size_t(c)].end(),
                                                                   more[size_t(c)].begin(), more[size_t(c)].end());
  }
  for (int c = 0; c < 2; ++c)
    for (size_t i = 0; i < results[0][size_t(c)].size(); ++i)
      ASSERT_NEAR(results[0][size_t(c)][i], results[1][size_t(c)][i], 1e-6) << c << " " << i;
}

// Every stage's settled value at once, against the stage laws worked in
// double: gain, volume squared, trims, the linear pan law scaled by the law
// factor, then the constant-power width.
TEST_F(VolumePanoramaTest, SettledValuesOfEveryStageGiveTheirCombinedLaw) {
  struct Case {
    const char* Name;
    Settings S;
  };
  const Case cases[] = {
      {"trims only", {0, 1, -6, 3, 0, 6, 0}},
      {"right, soft law, trims", {-3, 0.9, 2, -4, 0.3, -12, 0}},
      {"left, loud law, widening 2", {4, 0.7, 0, 1, -0.65, 12, 1}},
      {"hard right, mono width", {0, 1, 0, 0, 1, 0, -1}},
      {"everything", {-7.5, 0.8, -1.5, 2.5, -0.2, 3, 0.5}},
  };
  const Signal L = Noise(517, 41), R = Sweep(517, 40, 12000, 48000);
  const auto decibels = [](double x) { return std::pow(10.0, x / 20.0); };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.Name);
    const Settings& c = cs.S;
    ZRecordingHost host;
    ZVolumePanoramaPlugin& plugin = OpenWith(host, c);
    RunBlocks(host, plugin, {L, R}, 64);
    const std::vector<Signal> out = RunBlocks(host, plugin, {L, R}, 64);
    const double g = decibels(c.Gain) * c.Volume * c.Volume, p = c.Pan;
    const double o = 1 + (decibels(c.Law - 6) - 1) * std::fabs(p);
    const double w = 1 + c.Widening, k = 0.5 / std::sqrt(0.5 * w * w + 0.5), a = (1 + w) * k, b = (1 - w) * k;
    for (size_t i = 0; i < L.size(); ++i) {
      const double l = L[i] * g * decibels(c.GainLeft), r = R[i] * g * decibels(c.GainRight);
      const double pl = o * (p >= 0 ? (1 - p) * l : l - p * r), pr = o * (p >= 0 ? p * l + r : (1 + p) * r);
      ASSERT_NEAR(out[0][i], a * pl + b * pr, 2e-6) << i;
      ASSERT_NEAR(out[1][i], b * pl + a * pr, 2e-6) << i;
    }
  }
}

// Without panorama or widening no channel reaches the other, so an infinite
// sample stays where it is; and outputs that are the inputs give the
// out-of-place result.
TEST_F(VolumePanoramaTest, SettledBlocksKeepChannelsApartAndWorkInPlace) {
  ZVolumePanoramaPlugin& plugin = Open();
  const int n = 75;  // whole groups of lanes and a tail
  const auto run = [&](Signal& l, Signal& r, bool inPlace) {
    Signal ol(static_cast<size_t>(n)), orr(static_cast<size_t>(n));
    float* in[2] = {l.data(), r.data()};
    float* outOfPlace[2] = {ol.data(), orr.data()};
    plugin.ProcessBasicPlugin(in, inPlace ? in : outOfPlace, n);
    if (!inPlace) l = ol, r = orr;
  };
  for (double gain : {0.0, -5.0}) {
    plugin.Gain.SetEditedAndProcessing(gain);
    Signal warm = Noise(n, 1), right = Noise(n, 2);
    run(warm, right, false);  // the ramp to the new gain
    Signal l = Noise(n, 3), r = Noise(n, 4);
    r[7] = INFINITY;
    run(l, r, false);
    // Also the matrix remade for the new gain.
    const Signal source = Noise(n, 3);
    for (int i = 0; i < n; ++i)
      ASSERT_NEAR(l[size_t(i)], source[size_t(i)] * std::pow(10.0, gain / 20), 1e-6) << gain << " " << i;
    EXPECT_EQ(r[7], INFINITY);
  }
  plugin.Panorama.SetEditedAndProcessing(-0.4);
  plugin.Widening.SetEditedAndProcessing(1.5);
  Signal warm = Noise(n, 1), right = Noise(n, 2);
  run(warm, right, false);
  Signal l = Noise(n, 5), r = Noise(n, 6), l2 = l, r2 = r;
  run(l, r, false);
  run(l2, r2, true);
  EXPECT_EQ(l2, l);
  EXPECT_EQ(r2, r);
  EXPECT_NE(l, Noise(n, 5));
}

TEST_F(VolumePanoramaTest, MonoAppliesGainVolumeAndLeftGainOnly) {
  ZVolumePanoramaPlugin& plugin = Open(1);
  ASSERT_EQ(plugin.GetChannelCount(), 1);
  plugin.Gain.SetEditedAndProcessing(6.0);
  plugin.Volume.SetEditedAndProcessing(0.5);
  plugin.GainLeft.SetEditedAndProcessing(-6.0);
  plugin.GainRight.SetEditedAndProcessing(-24.0);
  plugin.Panorama.SetEditedAndProcessing(1.0);
  plugin.PanoramaLaw.SetEditedAndProcessing(-12.0);
  plugin.Widening.SetEditedAndProcessing(2.0);
  const Signal in = Noise(512, 5);
  RunBlocks(Host, plugin, {in}, 512);
  const std::vector<Signal> out = RunBlocks(Host, plugin, {in}, 512);
  for (int i = 0; i < 512; ++i) ASSERT_NEAR(out[0][i], in[i] * 0.25, 1e-6) << i;
}

// A new gain glides in decibels over a fixed count of samples, whatever the
// blocks: no step, and the same in blocks of 256 and of 7.
TEST_F(VolumePanoramaTest, AChangeGlidesOverAFixedCountOfSamplesWithoutAStep) {
  ZVolumePanoramaPlugin& plugin = Open();
  const Signal ones(256, 1.0f);
  for (const int block : {256, 7}) {
    SCOPED_TRACE(block);
    plugin.Gain.SetEditedAndProcessing(0.0);
    RunBlocks(Host, plugin, {ones, ones}, block);
    plugin.Gain.SetEditedAndProcessing(-24.0);
    const std::vector<Signal> ramp = RunBlocks(Host, plugin, {ones, ones}, block);
    constexpr int L = ZSampleGlide::Length;
    for (int i = 0; i < 256; ++i)
      ASSERT_NEAR(ramp[0][size_t(i)], std::pow(10.0, -1.2 * std::min(i, L) / L), 1e-5) << i;
    const std::vector<Signal> settled = RunBlocks(Host, plugin, {ones, ones}, block);
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(settled[1][size_t(i)], std::pow(10.0, -1.2), 1e-7) << i;
  }
}

// Without panorama and widening (whose voice form has its own loudness
// law) both paths apply the same gains.
TEST_F(VolumePanoramaTest, TheVoicePathMatchesTheBlockPathWhereTheirOrderAgrees) {
  ZVolumePanoramaPlugin& plugin = Open();
  plugin.Gain.SetEditedAndProcessing(-3.0);
  plugin.Volume.SetEditedAndProcessing(0.8);
  plugin.GainRight.SetEditedAndProcessing(2.0);
  const std::vector<Signal> in = {Noise(256, 21), Noise(256, 22)};
  RunBlocks(Host, plugin, in, 256);
  const std::vector<Signal> block = RunBlocks(Host, plugin, in, 256);

  Signal l = in[0], r = in[1], ol(256), orr(256);
  float* inputs[2] = {l.data(), r.data()};
  float* outputs[2] = {ol.data(), orr.data()};
  ZVoiceInfo voice;
  plugin.ProcessVoicesBefore(256);
  EXPECT_EQ(plugin.ProcessVoice(voice, nullptr, inputs, outputs, 256, true), 0);
  for (int i = 0; i < 256; ++i) {
    ASSERT_NEAR(ol[i], block[0][i], 1e-6) << i;
    ASSERT_NEAR(orr[i], block[1][i], 1e-6) << i;
  }
}

TEST_F(VolumePanoramaTest, NeitherAllocatesNorWaitsWithEveryParameterAutomated) {
  ZTestGlobalsScope globals;
  ZVolumePanoramaPlugin& plugin = Open();
  ExpectNeitherAllocationNorWait(Host, plugin);
}

}  // namespace
}  // namespace ZVolumePanoramaPluginTests
