// The parameter kinds of the modulator's settings: the rate's fourth-power
// frequency, the power-of-two FFT size and the gain and volume forms.
#include <gtest/gtest.h>

#include <cmath>

#include "core/ZGlobals.h"
#include "plugin/lfo/ZLFOTestPlugin.h"
#include "support/ZStringTest.h"

namespace ZLFOParametersTests {
namespace {

using ZLFOTestSupport::LFOPlugin;

class LFOParameterTest : public AudioPluginFixture {};

TEST_F(LFOParameterTest, RateIsAFourthPowerFrequency) {
  LFOPlugin plugin;
  auto& frequency = plugin.LFO().Frequency;
  struct Case {
    double Ratio, Hertz;
    const char16_t* Text;
  };
  const Case cases[] = {{0, 0.001, u"0.0010 Hz"}, {1, 100, u"100.0 Hz"}, {0.5, 0.001 + 99.999 * 0.0625, u"6.251 Hz"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ratio);
    frequency.SetParameterEdited(c.Ratio);
    EXPECT_NEAR(frequency.GetFrequency(), c.Hertz, 1e-12);
    EXPECT_EQ(U16(frequency.GetParameterValueText()), c.Text);
    EXPECT_NEAR(frequency.GetParameterEdited(), c.Ratio, 1e-12);
  }
  // One step is 1/4000 of the ratio scale; at the top it stays.
  frequency.SetParameterEdited(0.5);
  frequency.Value.Increase(1);
  EXPECT_NEAR(frequency.GetParameterEdited(), 0.50025, 1e-12);
  frequency.SetParameterEdited(1);
  frequency.Value.Increase(1);
  EXPECT_EQ(frequency.GetFrequency(), 100.0);
  // Texts parse to the ratio of their frequency, kHz included (clamped).
  EXPECT_NEAR(frequency.ParseParameterValueText(ZStringT<60>("6.251 Hz")), 0.5, 1e-4);
  EXPECT_EQ(frequency.ParseParameterValueText(ZStringT<60>("2.5 kHz")), 1.0);
}

TEST_F(LFOParameterTest, FFTSizeIsAPowerOfTwoExponent) {
  LFOPlugin plugin;
  auto& size = plugin.LFO().PitchSettings.FFTSize;
  EXPECT_EQ(size.GetInt(), 12);
  EXPECT_EQ(U16(size.GetParameterValueText()), u"4096");
  EXPECT_EQ(size.GetParameterValueCount(), 7);
  EXPECT_NEAR(size.GetParameterDefaultValue(), 4.0 / 6, 1e-12);
  // Host ratios go to the nearest exponent; the same exponent reports no
  // change.
  EXPECT_TRUE(size.SetParameterEdited(1.0));
  EXPECT_EQ(size.GetInt(), 14);
  EXPECT_FALSE(size.SetParameterEdited(0.99));
  EXPECT_EQ(U16(size.GetParameterValueTextFrom01(0)), u"256");
  struct Case {
    const char* Text;
    int Exponent;
  };
  // "5000" is 4096 (exponent 12); below 2 gives exponent 0, clamped to 8.
  const Case cases[] = {{"4096", 12}, {"5000", 12}, {"16384", 14}, {"3", 8}, {"-5", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_NEAR(size.ParseParameterValueText(ZStringT<60>(c.Text)), (c.Exponent - 8) / 6.0, 1e-12);
  }
}

TEST_F(LFOParameterTest, GainAndVolumeFormsRampInAmplitude) {
  LFOPlugin plugin;
  auto& level = plugin.LFO().FollowerSettings.LevelMax;  // decibels, -120 .. 0
  level.SetEditedAndProcessing(-6.0206);
  double start = 0, step = 0;
  level.ProcessGainParameter(100, start, step, 1.0);  // settles the previous value
  level.SetEditedAndProcessing(0.0);
  EXPECT_TRUE(level.ProcessGainParameter(100, start, step, 1.0));
  EXPECT_NEAR(start, 0.5, 1e-4);
  EXPECT_NEAR(step, 0.005, 1e-6);
  EXPECT_FALSE(level.ProcessGainParameter(100, start, step, 1.0));
  EXPECT_NEAR(start, 1.0, 1e-12);
  EXPECT_EQ(step, 0.0);
  // A factor of 2 from -12 dB gives about -5.98 dB; 1000 clamps to 0 dB.
  level.SetEditedAndProcessing(-12.0);
  level.SetGain(2.0);
  EXPECT_NEAR(level.GetEditedValue(), -12.0 + 6.0206, 1e-3);
  level.SetGain(1000.0);
  EXPECT_EQ(level.GetEditedValue(), 0.0);

  auto& threshold = plugin.LFO().FollowerSettings.Threshold;  // amplitude 0 .. 1
  threshold.SetEditedAndProcessing(0.25);
  threshold.SetGain(2.0);
  EXPECT_DOUBLE_EQ(threshold.GetEditedValue(), 0.5);
}


// Four of the follower's help texts come from the documentation's entries,
// shared with the dynamics modules; the envelope's detector keeps its own.
TEST_F(LFOParameterTest, FollowerHelpComesFromTheDocumentation) {
  const char* const entries[][2] = {{"D_Attack", "Attack <b>time</b>."},
                                    {"D_Release", "Release time."},
                                    {"D_PeakHold", "Peak hold time."},
                                    {"D_RMSLength", "RMS {{{D_Release}}}"}};
  for (const auto& entry : entries)
    ZGlobalsInstance.Documentation.Add(ZStringT<60>(entry[0]), ZStringT<60>(entry[1]));
  {
    LFOPlugin plugin;
    auto& follower = plugin.LFO().FollowerSettings;
    EXPECT_EQ(U16(follower.Attack.GetHelpMessage()), u"Attack <b>time</b>.");
    EXPECT_EQ(U16(follower.Release.GetHelpMessage()), u"Release time.");
    EXPECT_EQ(U16(follower.Hold.GetHelpMessage()), u"Peak hold time.");
    EXPECT_EQ(U16(follower.RMSLength.GetHelpMessage()), u"RMS Release time.");
    EXPECT_EQ(U16(follower.Delay.GetHelpMessage()),
              u"<name>Delay</name> defines how much the follower output should be delayed. It is a powerful way "
              u"to keep attacks intact for example.");
    EXPECT_EQ(U16(plugin.LFO().EnvelopeSettings.Attack.GetHelpMessage()),
              u"<name>Attack</name> defines how fast the detector reacts.");
  }
  for (const auto& entry : entries) ZGlobalsInstance.Documentation.Delete(ZStringT<60>(entry[0]), 0);
  // Without the entries the help is empty, not a stale text.
  LFOPlugin plugin;
  EXPECT_TRUE(plugin.LFO().FollowerSettings.Attack.GetHelpMessage().IsEmpty());
}

}  // namespace
}  // namespace ZLFOParametersTests
