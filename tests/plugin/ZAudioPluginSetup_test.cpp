/*
 * Checks how a plug-in turns its settings, sample rate and channel count into a working state:
 * oversampling, latency and tail, channel layout, block size and the built-in parts. Settings are
 * changed first and take effect in the set-up that follows, run by SetUpAt or Setup, and the
 * getters then show the result. On an initialised plug-in an oversampling edit brings its own
 * set-up, visible once the UI work is drained. A hosted plug-in is prepared by its parent, and
 * SetupSubPlugin hands it the parent's rate, channels and longest block. Pure arithmetic is tested
 * in tables through static functions.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "plugin/ZAudioPlugin.h"
#include "plugin/arp/ZArp.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterInt.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"

namespace {

using AP = ZAudioPlugin;
using Factor = AP::ZOversamplingFactor;

// The empty class gives these tests a suite name of their own on the shared fixture.
class AudioPluginSetupTest : public AudioPluginFixture {};

// Selects an item of an oversampling parameter as an edit would.
void SelectFactor(ZParameterEnumT<Factor>& parameter, int index) {
  // The edit takes a normalised value: item 0 maps to 0.0 and the last item, Count - 1, to 1.0.
  // The cast keeps the division from being done in whole numbers.
  parameter.SetParameterEdited(double(index) / (Factor::Count - 1));
}

// --- Oversampling factors ------------------------------------------------------------------

TEST_F(AudioPluginSetupTest, FactorsSelectTheSmallestTableEntryNotBelowThem) {
  struct Case {
    int Factor;
    const char16_t* Want;
  };
  const Case cases[] = {{0, u"1x"},     {1, u"1x"},      {2, u"2x"},      {3, u"3x"},   {8, u"8x"},
                        {9, u"16x"},    {10, u"16x"},    {16, u"16x"},    {17, u"32x"}, {1000, u"1024x"},
                        {1024, u"1024x"}, {1025, u"1x"}, {2048, u"1x"},   {-4, u"1x"}};
  // One plug-in serves the whole table, so a row starts from the previous row's choice. 1025 comes
  // straight after 1024, and its 1x shows that a factor beyond the table resets the selection; it
  // is neither ignored nor cut to 1024x.
  TestAudioPlugin plugin;
  ZParameterEnumT<Factor>& normal = *plugin.GetOversamplingParameter();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Factor);
    plugin.SetOversamplingFactor(c.Factor);
    EXPECT_EQ(U16(normal.GetParameterValueText()), c.Want);
  }
}

TEST_F(AudioPluginSetupTest, OfflineRenderingTakesTheLargerFactor) {
  // Normal and OfflineIndex are item positions in the parameter, while Want is the factor itself:
  // Factor::X3 selects the 3x item, and the result is 3.
  struct Case {
    bool Offline;
    int Normal;
    int OfflineIndex;
    int Want;
  };
  const Case cases[] = {{true, Factor::X3, Factor::X2, 3},
                        {true, Factor::X2, Factor::X4, 4},
                        {false, Factor::X2, Factor::X4, 2},
                        {false, Factor::X1, Factor::X1024, 1}};
  for (const Case& c : cases) {
    TestAudioPlugin plugin;
    SelectFactor(*plugin.GetOversamplingParameter(), c.Normal);
    SelectFactor(*plugin.GetOversamplingOfflineParameter(), c.OfflineIndex);
    plugin.SetOffline(c.Offline);
    // No set-up runs in this test, so the factor is worked out by a direct call. Offline it is the
    // larger choice, max(2, 4) = 4; otherwise the offline choice is ignored, even at 1024x.
    plugin.UpdateOversamplingFactor();
    EXPECT_EQ(plugin.GetOversamplingFactor(), c.Want) << c.Normal << "/" << c.OfflineIndex;
  }
}

TEST_F(AudioPluginSetupTest, AnOversamplingEditSetsThePluginUpForItsMode) {
  TestAudioPlugin plugin;
  TestFacade facade;
  plugin.SetPluginInterface(&facade);
  plugin.InitializePlugin();
  plugin.SetUpAt(48000);

  plugin.SetOversamplingFactor(2);
  // The set-up that an edit asks for is waited for here; without the drain the checks could still
  // see the old factor.
  ZTestDrainUi();
  EXPECT_EQ(plugin.GetOversamplingFactor(), 2);
  EXPECT_EQ(plugin.GetProcessingSampleRate(), 96000.0);
  EXPECT_EQ(facade.GetLatencyCheckRequest(), 1);
  EXPECT_EQ(facade.Reports.size(), 1u);

  // Offline, only the offline parameter sets the plug-in up.
  plugin.SetOffline(true);
  // The normal parameter now says 4x, but the factor stays at 2 and no report is added, so this
  // edit started no set-up.
  plugin.SetOversamplingFactor(4);
  ZTestDrainUi();
  EXPECT_EQ(plugin.GetOversamplingFactor(), 2);
  // This edit does start one. It takes max(4, 8) = 8 and sends the second report.
  SelectFactor(*plugin.GetOversamplingOfflineParameter(), Factor::X8);
  ZTestDrainUi();
  EXPECT_EQ(plugin.GetOversamplingFactor(), 8);
  EXPECT_EQ(facade.Reports.size(), 2u);
}

TEST_F(AudioPluginSetupTest, TheOversamplerFollowsFactorAndPhaseMode) {
  TestAudioPlugin plugin;
  plugin.SetUpAt(44100);
  EXPECT_EQ(plugin.GetOversampler(), nullptr);  // not needed at 1x
  EXPECT_EQ(plugin.GetEventTimingFactor(), 1);
  EXPECT_EQ(plugin.GetEventOffset(), 0);

  plugin.SetOversamplingFactor(4);
  plugin.SetBusCounts(2, 1);
  plugin.Setup();
  // Fetched after Setup, because the set-up creates the oversampler: at 1x the pointer was null.
  const ZAudioOversampling* oversampler = plugin.GetOversampler();
  ASSERT_NE(oversampler, nullptr);
  EXPECT_EQ(oversampler->GetFactor(), 4);
  EXPECT_EQ(oversampler->GetRate(), 44100.0);
  EXPECT_TRUE(oversampler->IsLinearPhase());  // "HQ oversampling" is on
  EXPECT_EQ(plugin.GetEventTimingFactor(), 4);
  // The offset is half the oversampler's latency, counted in processing samples. A latency of 768
  // host samples at 4x would give 768 * 4 / 2 = 1536.
  EXPECT_EQ(plugin.GetEventOffset(), oversampler->GetLatency() * 4 / 2);
  EXPECT_EQ(plugin.GetOversamplingStates().GetCount(), 2 * 2);

  // The phase mode is applied by the next set-up too. The oversampler is asked for anew
  // afterwards, since the earlier pointer need not outlive a set-up.
  plugin.GetHQOversamplingParameter()->SetOn(false);
  plugin.Setup();
  EXPECT_FALSE(plugin.GetOversampler()->IsLinearPhase());
  EXPECT_EQ(plugin.GetEventOffset(), 0);
}

// --- Latency and tail ---------------------------------------------------------------------------

TEST_F(AudioPluginSetupTest, FullLatencyAndTailArithmetic) {
  struct Case {
    // The same Value goes in once as a latency and once as a tail, which shows where the roundings
    // differ: 101 at 2x is 50.5 host samples, and the latency goes up to 51 while the tail goes
    // down to 50.
    int Value;
    int Factor;
    int Oversampler;
    int WantLatency;
    int WantTail;
  };
  const Case cases[] = {
      {100, 4, 768, 793, 793},  // 100 / 4 + 768
      {100, 1, 768, 100, 100},  // the oversampler counts from 2x on
      {101, 2, 0, 51, 50},  // whole host samples: the road delays the half sample
      {0, 2, 256, 256, 256},  // no tail of its own: only the oversampler's
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AP::ComputeFullLatency(c.Value, c.Factor, c.Oversampler), c.WantLatency) << c.Value << "@" << c.Factor;
    EXPECT_EQ(AP::ComputeFullTail(c.Value, c.Factor, c.Oversampler), c.WantTail) << c.Value << "@" << c.Factor;
  }
  // An endless tail stays endless at any factor.
  for (int factor : {1, 2, 16}) EXPECT_EQ(AP::ComputeFullTail(-1, factor, 1024), -1);
}

TEST_F(AudioPluginSetupTest, LatencyIsReportedAtTheHostRate) {
  TestAudioPlugin plugin;
  plugin.Latency = 100;
  plugin.Tail = 0;
  plugin.SetOversamplingFactor(4);
  plugin.SetUpAt(48000);
  const int oversampler = plugin.GetOversampler()->GetLatency();
  EXPECT_EQ(oversampler, 768);  // two FIR passes: half the taps plus a convolution block each
  EXPECT_EQ(plugin.GetFull_Latency(), 793);  // 100 / 4 + 768
  EXPECT_EQ(plugin.GetLatencyToReportToDAW(), 793);
  // With a tail of 0 for the plug-in itself, what remains is the oversampler's own.
  EXPECT_EQ(plugin.GetFull_TailSamples(), plugin.GetOversampler()->GetTailSize());
  // The switch is read when the question is asked, so the answer becomes 0 without another set-up.
  plugin.Settings.EnableLatencyReporting = 0;
  EXPECT_EQ(plugin.GetLatencyToReportToDAW(), 0);

  TestFacade facade;
  // The facade is attached after the first set-up, so the one report below comes from
  // SetupAndUpdateLatency alone.
  plugin.SetPluginInterface(&facade);
  plugin.SetupAndUpdateLatency();
  ASSERT_EQ(facade.Reports.size(), 1u);
  EXPECT_EQ(facade.Reports[0], 0);  // reporting off: the host hears 0
  EXPECT_EQ(plugin.GetLastReportedLatency(), 793);
  EXPECT_EQ(facade.GetLatencyCheckRequest(), 1);
}

// A host asks for latency and tail on its own thread (an Audio Unit's
// property, a VST 3 query) while set-ups switch the oversampling: it reads
// what the set-ups published, never the oversampler they rebuild.
TEST_F(AudioPluginSetupTest, HostThreadsReadLatencyAndTailBesideSetUpsThatSwitchTheFactor) {
  TestAudioPlugin plugin;
  plugin.Latency = 100;
  plugin.Tail = 0;
  plugin.SetUpAt(48000);
  std::atomic<bool> stop{false};
  // The host thread counts surprises instead of asserting, and the main thread judges the total
  // after the join, when no more can be added.
  std::atomic<int> unexpected{0};
  std::thread host([&] {
    while (!stop.load(std::memory_order_acquire)) {
      // 1x; 4x before the first design; 4x designed.
      const int latency = plugin.GetFull_Latency();
      // In numbers: 100 / 1 = 100, then 100 / 4 = 25 while the oversampler adds nothing yet, then
      // 25 + 768 = 793. A mix of two set-ups, such as 100 + 768 = 868, would be counted.
      if (latency != 100 && latency != 25 && latency != 793) unexpected.fetch_add(1);
      if (plugin.GetFull_TailSamples() < 0) unexpected.fetch_add(1);
    }
  });
  for (int i = 0; i < 12; ++i) {
    // Even rounds take 4x and odd ones 1x. The last round, i = 11, leaves 1x, which is why the
    // final latency is the plain 100.
    const int factor = i % 2 == 0 ? 4 : 1;
    plugin.SetOversamplingFactor(factor);
    plugin.Setup();
    ASSERT_EQ(plugin.GetOversamplingFactor(), factor);
  }
  stop.store(true, std::memory_order_release);
  host.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(plugin.GetOversamplingFactor(), 1);
  EXPECT_EQ(plugin.GetFull_Latency(), 100);
}

TEST_F(AudioPluginSetupTest, LatencyChangesArmTheDelayedReport) {
  TestAudioPlugin plugin;
  plugin.SetSampleRate(44100);
  // A continuous change waits a quarter of a second, 44100 / 4 = 11025 samples. The immediate
  // notice after it replaces that wait with 0, and -1 means that no report is pending.
  plugin.OnNotifyLatencyChangeContinuous();
  EXPECT_EQ(plugin.GetLatencyCountdown(), 11025);
  plugin.OnLatencyChange.ExecuteImmediately(ZOnNotifyParams(nullptr));
  EXPECT_EQ(plugin.GetLatencyCountdown(), 0);
  plugin.DisableNeedReportLatency();
  EXPECT_EQ(plugin.GetLatencyCountdown(), -1);

  // A hosted plug-in's set-up asks its own road for a report at once.
  TestAudioPlugin parent("Parent");
  parent.InitializePlugin();
  TestAudioPlugin sub("Sub");
  parent.PrepareSubPlugin(sub, true);
  sub.SetSampleRate(44100);
  // The request climbs: the hosted plug-in arms its own countdown and its parent's, because the
  // host hears of the latency through the parent.
  sub.SetupAndUpdateLatency();
  EXPECT_EQ(sub.GetLatencyCountdown(), 0);
  EXPECT_EQ(parent.GetLatencyCountdown(), 0);
}

TEST_F(AudioPluginSetupTest, LatencyDelaysAlignTheOtherPaths) {
  struct Case {
    const char* What;
    int Mode;
    int Channels;
    int Latency;
    uint8 Audition;
    // The four Want numbers say how many delays each path gets. Four channels in a left/right mode
    // leave 4 - 2 = 2 that pass through; Left mode on two channels leaves 2 - 1 = 1 outside the
    // mode. Those channels skip the processing but must arrive as late as the processed ones.
    int WantPassThrough;
    int WantChannelMode;
    int WantAudition;
    int WantDry;
  };
  const Case cases[] = {
      {"stereo", ZChannelMode::LeftRight, 2, 100, 0, 0, 0, 0, 2},
      {"no latency", ZChannelMode::LeftRight, 2, 0, 1, 0, 0, 0, 0},
      {"one channel of two", ZChannelMode::Left, 2, 100, 0, 0, 1, 0, 2},
      {"audition difference", ZChannelMode::LeftRight, 2, 100, 1, 0, 0, 2, 2},
      {"channels beyond the mode", ZChannelMode::LeftRight, 4, 100, 0, 2, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TestAudioPlugin plugin;
    plugin.Latency = c.Latency;
    plugin.Settings.ChannelMode = c.Mode;
    plugin.Settings.AuditionDifference = c.Audition;
    // Auto gain is on in each row, because the checks at the end of the loop need it active.
    plugin.Settings.AGC = 1;
    plugin.SetUpAt(44100, c.Channels);
    EXPECT_EQ(plugin.GetOwnLatency(), c.Latency);
    EXPECT_EQ(plugin.GetPassThroughDelays().GetCount(), c.WantPassThrough);
    EXPECT_EQ(plugin.GetChannelModeDelays().GetCount(), c.WantChannelMode);
    EXPECT_EQ(plugin.GetAuditionDelays().GetCount(), c.WantAudition);
    ASSERT_EQ(plugin.GetDryDelays().GetCount(), c.WantDry);
    // Each dry delay is as long as the plug-in's latency. In the row without latency the list is
    // empty and the loop body does not run.
    for (const ZDelay<float>* delay : plugin.GetDryDelays()) EXPECT_EQ(delay->GetCount(), c.Latency);
    EXPECT_TRUE(plugin.IsAutoGainActive());
    EXPECT_EQ(plugin.GetAutoGainLatency(), c.Latency);
    EXPECT_EQ(plugin.GetAutoGainControl().GetChannels(), plugin.GetProcessingChannels());
  }
}

// --- Channel layout ------------------------------------------------------------------------------

struct LayoutCase {
  const char* What;
  int Mode;
  int MaximumChannels;
  int Channels;
  // Counts from zero: 1 is the second order with (2 + 1) * (2 + 1) = 9 channels, 2 is the third
  // with 16.
  int AmbisonicsOrder;
  // The mode really used, as a number: 11 is surround and 12 ambisonics. Left/right, 0, is the
  // fallback when the product allows too few channels or the stored mode is unknown.
  int WantMode;
  int WantProcessing;
  int WantLimit;
  // Compared with GetChannelCount. In each row it is the smaller of WantProcessing and WantLimit:
  // a mono host gives min(1, 2) = 1 and Left mode min(2, 1) = 1.
  int WantBase;
  // The stride follows the host's channels and not those in use: second-order ambisonics works on
  // 9 channels of a bus of 16. A mono host still gets a stride of 2.
  int WantStride;
  bool WantMS;
};

// A plug-in whose product allows MaximumChannels.
class LayoutPlugin : public TestAudioPlugin {
public:
  explicit LayoutPlugin(int maximumChannels, const char* name = "Test") : TestAudioPlugin(name) {
    // Set in the constructor, so that the limit holds before InitializePlugin and the first
    // set-up.
    SetMaximumChannels(maximumChannels);
  }
};

TEST_F(AudioPluginSetupTest, ChannelModesOfAHostCreatedPlugin) {
  const LayoutCase cases[] = {
      {"left + right", ZChannelMode::LeftRight, 8, 2, 0, 0, 2, 2, 2, 2, false},
      {"mono host", ZChannelMode::LeftRight, 8, 1, 0, 0, 1, 2, 1, 2, false},
      {"left", ZChannelMode::Left, 8, 2, 0, 1, 2, 1, 1, 2, false},
      {"mono", ZChannelMode::Mono, 8, 2, 0, 3, 2, 1, 1, 2, true},
      {"mono + stereo", ZChannelMode::MonoStereo, 8, 2, 0, 5, 2, 2, 2, 2, true},
      {"surround", ZChannelMode::Surround, 8, 6, 0, 11, 6, 6, 6, 6, false},
      {"surround on a stereo product", ZChannelMode::Surround, 2, 6, 0, 0, 2, 2, 2, 6, false},
      {"ambisonics, second order", ZChannelMode::Ambisonics, 64, 16, 1, 12, 9, 9, 9, 16, false},
      {"ambisonics, third order", ZChannelMode::Ambisonics, 64, 16, 2, 12, 16, 16, 16, 16, false},
      {"ambisonics on a stereo product", ZChannelMode::Ambisonics, 2, 16, 2, 0, 2, 2, 2, 16, false},
      {"damaged mode", 99, 8, 2, 0, 0, 2, 2, 2, 2, false},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.What);
    LayoutPlugin plugin(c.MaximumChannels);
    plugin.InitializePlugin();
    plugin.Settings.ChannelMode = c.Mode;
    plugin.SetAmbisonicsOrder(c.AmbisonicsOrder);
    plugin.SetUpAt(44100, c.Channels);
    EXPECT_EQ(plugin.GetEffectiveChannelMode(), c.WantMode);
    EXPECT_EQ(plugin.GetProcessingChannels(), c.WantProcessing);
    EXPECT_EQ(plugin.GetModeChannelLimit(), c.WantLimit);
    EXPECT_EQ(plugin.GetChannelCount(), c.WantBase);
    EXPECT_EQ(plugin.GetBusStride(), c.WantStride);
    EXPECT_EQ(plugin.GetShared().MidSide, c.WantMS);
  }
}

TEST_F(AudioPluginSetupTest, DisabledSurroundChannelsNarrowTheMode) {
  LayoutPlugin plugin(8);
  plugin.InitializePlugin();
  plugin.Settings.ChannelMode = ZChannelMode::Surround;
  auto& flags = plugin.GetSurroundSettings().Channels;
  flags[1] = 0;
  flags[3] = 0;
  // Six channels with two switched off leave four, and the mode's limit and the channel count both
  // follow.
  plugin.SetUpAt(44100, 6);
  EXPECT_EQ(plugin.GetSurroundEnabledCount(), 4);
  EXPECT_EQ(plugin.GetModeChannelLimit(), 4);
  EXPECT_EQ(plugin.GetChannelCount(), 4);

  // None enabled: the first channel is.
  for (uint8& f : flags) f = 0;
  // The set-up repairs the flags themselves: with all of them at 0 it puts the first back to 1, so
  // the count never reaches 0. Rate and channels still hold from the earlier SetUpAt.
  plugin.Setup();
  EXPECT_EQ(plugin.GetSurroundEnabledCount(), 1);
  EXPECT_EQ(plugin.GetSurroundChannels()[0], 1);
  EXPECT_EQ(plugin.GetChannelCount(), 1);
}

TEST_F(AudioPluginSetupTest, HostedPluginsTakeTheirChannelsFromTheParent) {
  LayoutPlugin parent(16, "Parent");
  parent.InitializePlugin();
  parent.Settings.ChannelMode = ZChannelMode::Surround;
  parent.SetUpAt(48000, 16);
  ASSERT_EQ(parent.GetChannelCount(), 8);  // surround carries eight
  LayoutPlugin sub(64, "Sub");
  parent.PrepareSubPlugin(sub, true);
  // A stride that differs from the parent's, so that the check below can tell whether
  // SetupSubPlugin replaced it.
  sub.SetBusStride(5);
  parent.SetOversamplingFactor(2);
  // The parent has to be at its new rate and know its longest block before SetupSubPlugin hands
  // them on: 48000 * 2 = 96000 for the rate and 3000 * 2 = 6000 for the block.
  parent.Setup();
  parent.SetHostMaxBlockSize(3000);
  parent.SetupSubPlugin(sub, true);

  // The hosted plug-in's own maximum of 64 is cut to the parent's 16.
  EXPECT_EQ(sub.GetMaximumChannels(), 16);
  EXPECT_EQ(sub.GetBusStride(), parent.GetBusStride());
  EXPECT_EQ(sub.GetSampleRate(), 96000.0);
  EXPECT_EQ(sub.GetProcessingSampleRate(), 96000.0);
  EXPECT_EQ(sub.GetCurrentChannels(), 8);
  // Surround inside another plug-in takes the channels it is given.
  EXPECT_EQ(sub.GetEffectiveChannelMode(), ZChannelMode::Surround);
  EXPECT_EQ(sub.GetProcessingChannels(), 8);
  EXPECT_EQ(sub.GetModeChannelLimit(), 8);
  EXPECT_EQ(sub.GetChannelCount(), 8);
  EXPECT_EQ(sub.GetMaxBlockSize(), 512);
  // Its room holds the longest block the parent hands it: the parent's
  // longest, oversampled.
  EXPECT_EQ(sub.GetHostMaxBlockSize(), 6000);
}

TEST_F(AudioPluginSetupTest, FullChannelsReachTheMinimum) {
  TestAudioPlugin plugin;
  plugin.SetMinimumChannels(2);
  int count = 1;
  // The count is changed in place and only ever raised: 1 becomes 2, while 6 stays.
  plugin.PostProcessFullChannels(count);
  EXPECT_EQ(count, 2);
  count = 6;
  plugin.PostProcessFullChannels(count);
  EXPECT_EQ(count, 6);
}

// --- Block size -------------------------------------------------------------------------------------

TEST_F(AudioPluginSetupTest, BlockSizeShrinksWithTheChannelCount) {
  struct Case {
    int Requested;
    int Channels;
    int Want;
  };
  // From 8 channels on the size halves with each doubling of the count, down to 128: 1024 gives
  // 512 at 8, 256 at 16, 128 at 32 and still 128 at 64. A smaller request such as 100 is not
  // raised to that floor. The result is at least 1, so 0 and -5 both give 1.
  const Case cases[] = {{1024, 2, 1024}, {1024, 4, 1024}, {1024, 7, 1024}, {1024, 8, 512}, {1024, 15, 512},
                        {1024, 16, 256}, {1024, 32, 128}, {1024, 64, 128}, {100, 16, 100}, {0, 2, 1},
                        {-5, 32, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(AP::ComputeMaxBlockSize(c.Requested, c.Channels), c.Want) << c.Requested << "/" << c.Channels;
}

TEST_F(AudioPluginSetupTest, SixteenChannelsGiveBlocksOf256) {
  // Ambisonics of the third order in a plug-in the host created.
  LayoutPlugin host(64);
  host.InitializePlugin();
  host.Settings.ChannelMode = ZChannelMode::Ambisonics;
  host.SetAmbisonicsOrder(2);
  host.SetUpAt(48000, 16);
  EXPECT_EQ(host.GetChannelCount(), 16);
  EXPECT_EQ(host.GetMaxBlockSize(), 256);

  // A hosted plug-in given sixteen channels.
  LayoutPlugin parent(64, "Parent");
  parent.InitializePlugin();
  LayoutPlugin sub(64, "Sub");
  parent.PrepareSubPlugin(sub, false);
  // Here rate and channels are set directly and not through SetupSubPlugin. A hosted plug-in uses
  // all sixteen channels it is given, with no channel mode chosen.
  sub.SetSampleRate(48000);
  sub.SetCurrentChannels(16);
  sub.Setup();
  EXPECT_EQ(sub.GetChannelCount(), 16);
  EXPECT_EQ(sub.GetMaxBlockSize(), 256);

  // Four channels keep the requested size.
  LayoutPlugin four(8);
  four.InitializePlugin();
  four.Settings.ChannelMode = ZChannelMode::Surround;
  four.SetUpAt(48000, 4);
  EXPECT_EQ(four.GetChannelCount(), 4);
  EXPECT_EQ(four.GetMaxBlockSize(), 1024);

  // A block-size change notice recomputes it.
  four.SetRequestedMaxBlockSize(300);
  four.OnMaxBlockSizeChange.ExecuteImmediately(ZOnNotifyParams(nullptr));
  EXPECT_EQ(four.GetMaxBlockSize(), 300);
}

// --- The set-up sequence ------------------------------------------------------------------------------

TEST_F(AudioPluginSetupTest, WithoutASampleRateSetupDoesNothing) {
  // Never set, below 1 Hz, or not a number at all.
  for (double rate : {0.0, 0.5, -44100.0, std::nan(""), HUGE_VAL}) {
    SCOPED_TRACE(rate);
    TestAudioPlugin plugin;
    plugin.InitializePlugin();
    // 4x is selected so that the factor of 1 seen afterwards proves that the set-up stopped before
    // applying anything.
    plugin.SetOversamplingFactor(4);
    plugin.SetSampleRate(rate);
    plugin.Setup();
    EXPECT_EQ(plugin.GetOversamplingFactor(), 1);
    EXPECT_EQ(plugin.GetProcessingSampleRate(), 0.0);
    EXPECT_EQ(plugin.AnyChangeCalls, 0);
    EXPECT_EQ(plugin.GetOversampler(), nullptr);
  }
}

TEST_F(AudioPluginSetupTest, SetupResetsTransportAndState) {
  TestAudioPlugin plugin;
  plugin.InitializePlugin();
  plugin.SetOversamplingFactor(2);
  plugin.Settings.Limiter = 1;
  // Raised by hand, so that the cleared flag after the set-up shows something.
  plugin.SetChangePending();
  plugin.SetUpAt(44100);

  EXPECT_EQ(plugin.GetProcessingSampleRate(), 88200.0);
  // 0.02 * 88200 = 1764; counted at the host rate it would be 882.
  EXPECT_EQ(plugin.GetAutomationOffset(), 1764);  // 20 ms at the processing rate
  EXPECT_TRUE(plugin.IsFirstBlockAfterSetup());
  const AP::ZPluginMIDIState& midi = plugin.GetMIDIState();
  EXPECT_EQ(midi.Tempo, 120.0);
  EXPECT_EQ(midi.SongPosition, 0.0);
  EXPECT_EQ(midi.SamplePosition, 0);
  EXPECT_EQ(midi.Numerator, 4);
  EXPECT_EQ(midi.Denominator, 4);
  EXPECT_EQ(midi.CycleEnd, -1.0);
  EXPECT_EQ(midi.SampleRate, 88200.0);
  // The MIDI state points at the plug-in's own lock, so code that holds just the state still locks
  // the same object.
  EXPECT_EQ(midi.Lock, &plugin.GetStateLock());
  // Once after the plug-in's own set-up, once after the base set-up.
  EXPECT_EQ(plugin.AnyChangeCalls, 2);
  EXPECT_FALSE(plugin.IsChangePending());
  EXPECT_EQ(plugin.DestroyVoicesCalls, 1);  // SetupBasicPlugin
  // Silent until a block says otherwise.
  EXPECT_EQ(plugin.GetSilenceCountdown(), -100000000);
  EXPECT_TRUE(plugin.IsSilenceSecondStage());
  EXPECT_EQ(plugin.GetHeldNoteCount(), 0);
  EXPECT_EQ(plugin.GetLastNote(), -1);

  const AP::ZLimiterState& limiter = plugin.GetLimiter();
  EXPECT_TRUE(limiter.Active);
  EXPECT_EQ(limiter.Gain, 1.0);
  // The limiter counts in host samples, 44100 and not 88200: the time constant is 44100 / 100 =
  // 441 samples, or 10 ms.
  EXPECT_EQ(limiter.Release, std::exp(-100.0 / 44100));
  EXPECT_EQ(limiter.Channels.GetCount(), 2);
}

TEST_F(AudioPluginSetupTest, SetupPreparesTheBuiltInSubsystems) {
  TestAudioPlugin plugin;
  // The LFO count and the arpeggiator option are set before InitializePlugin, and the objects are
  // used after it.
  plugin.SetLFOCount(3);
  plugin.SetOption(AP::OptionArpeggiator, true);
  plugin.InitializePlugin();
  // The first is on with a target, the second on without one.
  auto* binding = new AP::ZLFOParameter(plugin);
  // Even a disabled binding counts as a target: this LFO is primed and makes IsAnyLFOProcessing
  // true.
  binding->Enabled = false;
  plugin.GetLFOs()[0]->Bindings.Add(binding);
  plugin.GetLFOs()[0]->Enabled.SetOn(true);
  plugin.GetLFOs()[1]->Enabled.SetOn(true);
  // 0.25 differs from the start value of 1, so a phase that was not reset would be noticed.
  for (AP::ZLFO* lfo : plugin.GetLFOs()) lfo->Phase = 0.25;
  plugin.SetUpAt(48000);

  for (AP::ZMultiParameter* multi : plugin.GetMultiParameters()) EXPECT_EQ(multi->GetPreparedRate(), 48000.0);
  EXPECT_EQ(plugin.GetArp()->GetPreparedRate(), 48000.0);
  for (int i = 0; i < 3; ++i) {
    // Initialize puts the phase back to 1; the set-up call does not move it.
    EXPECT_EQ(plugin.GetLFOs()[i]->Phase, 1.0) << i;
    EXPECT_EQ(plugin.GetLFOs()[i]->EnvelopeSettings.Envelope.SampleRate, 48000.0) << i;
  }
  // The phase moves by 1 in 48000 samples, which is one second at this rate.
  EXPECT_EQ(plugin.GetLFOs()[0]->PhaseIncrement, 1.0 / 48000.0);  // primed
  EXPECT_EQ(plugin.GetLFOs()[2]->PhaseIncrement, 0.0);            // off: not primed
  EXPECT_TRUE(plugin.IsAnyLFOProcessing());
  // On without a target does not count.
  plugin.GetLFOs()[0]->Enabled.SetOn(false);
  plugin.SetUpAt(48000);
  EXPECT_FALSE(plugin.IsAnyLFOProcessing());
}

TEST_F(AudioPluginSetupTest, SleepOnSilenceDependsOnSupport) {
  TestAudioPlugin plugin;
  plugin.SetOption(AP::OptionSleepOnSilenceSupported, false);
  plugin.SetSampleRate(44100);
  // Called directly, with nothing but a rate set. Without support the plug-in stays awake and the
  // silence countdown starts at 2 * 44100 = 88200 samples, two seconds.
  plugin.PerformDetectSleepOnSilenceAvailable();
  EXPECT_FALSE(plugin.HasOption(AP::OptionSleepOnSilenceAvailable));
  EXPECT_FALSE(plugin.IsSleeping());
  EXPECT_EQ(plugin.GetSilenceCountdown(), 88200);
  EXPECT_FALSE(plugin.IsSilenceSecondStage());

  // Inside another plug-in the decision waits for permission.
  TestAudioPlugin parent("Parent");
  parent.InitializePlugin();
  TestAudioPlugin sub("Sub");
  parent.PrepareSubPlugin(sub, false);
  sub.SetOption(AP::OptionSleepOnSilenceSupported, false);
  // Support is off here as well, yet the Available option stays on, because a hosted plug-in does
  // not decide before OptionSleepOnSilenceInsidePlugin is set.
  sub.SetUpAt(44100);
  EXPECT_TRUE(sub.HasOption(AP::OptionSleepOnSilenceAvailable));
  sub.SetOption(AP::OptionSleepOnSilenceInsidePlugin, true);
  // The permission is looked at during a set-up, so it takes another one to switch the Available
  // option off.
  sub.Setup();
  EXPECT_FALSE(sub.HasOption(AP::OptionSleepOnSilenceAvailable));
}

TEST_F(AudioPluginSetupTest, CustomAnalysersAreSetUpWhenActive) {
  TestAudioPlugin plugin;
  auto data = std::make_unique<AP::ZCustomPluginData>();
  data->Analyzers[3] = std::make_unique<AP::ZCustomPluginData::SpectralAnalyzer>();
  data->Tuners[5] = std::make_unique<ZTunerProcessors>();
  data->Tuners[5]->ReferencePitch = 432.0;
  // Moving the unique_ptr hands over ownership but leaves the object where it is, so this
  // reference stays good while the plug-in keeps the data.
  AP::ZCustomPluginData& custom = *data;
  plugin.SetCustomPluginData(std::move(data));
  plugin.SetUpAt(48000);
  EXPECT_EQ(custom.Analyzers[3]->GetRate(), 0.0);  // not active

  // Activating sets the analysers and tuners up at once, at the rate of the earlier set-up; no
  // further Setup call is needed.
  plugin.InitializeCustomAnalyzers(true);
  EXPECT_EQ(custom.Analyzers[3]->GetRate(), 48000.0);
  EXPECT_EQ(custom.Analyzers[3]->GetStateLock(), &plugin.GetStateLock());
  // The slot's reference pitch reaches both tuners and the strings.
  ZTunerProcessors& tuner = *custom.Tuners[5];
  EXPECT_EQ(tuner.Mono.ReferencePitch, 432.0);
  // The single-note tuner looks at 4096 samples, about 85 ms at 48000, and the string tuner at
  // 16384, about 341 ms.
  EXPECT_EQ(tuner.Mono.Size, 4096);
  EXPECT_EQ(tuner.Mono.SampleRate, 48000.0);
  EXPECT_EQ(tuner.Poly.ReferencePitch, 432.0);
  EXPECT_EQ(tuner.Poly.Size, 16384);
  EXPECT_EQ(tuner.Poly.SampleRate, 48000.0);
  // G3 lies 14 semitones below the reference A4, so 432 gives about 192.4 Hz where 440 would give
  // 196.
  EXPECT_DOUBLE_EQ(tuner.Poly.Frequencies[4], 432.0 * std::pow(2.0, -14.0 / 12.0));  // G3
}

}  // namespace
