#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/ZXmlStore.h"
#include "modules/ZModulePlugins.h"
#include "modules/ZModuleTest.h"
#include "modules/ZOscillatorPlugin.h"

namespace ZOscillatorPluginTests {
namespace {

using namespace ZModuleTest;

// A top-level plug-in sleeps on silent input; a generator must sound.
class GeneratorTest : public ModuleFixture<ZOscillatorPlugin, ZOscillatorPluginBasicInterface> {
protected:
  ZOscillatorPlugin& OpenAwake() {
    ZOscillatorPlugin& plugin = Open();
    plugin.Settings.SleepOnSilence = 0;
    return plugin;
  }
};

// The frequency of a sine from its rising zero crossings (interpolated).
double MeasuredFrequency(const Signal& s, double rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t = double(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

double Peak(const Signal& s) {
  double peak = 0;
  for (float x : s) peak = std::max(peak, double(std::fabs(x)));
  return peak;
}

TEST_F(GeneratorTest, PlaysTheNoteOrTheStoredDefaultAtTheDefaultWetGain) {
  ZOscillatorPlugin& plugin = OpenAwake();
  const Signal silence(48000, 0.0f);
  // A fresh module plays note 72.
  std::vector<Signal> out = RunBlocks(Host, plugin, {silence, silence}, 512);
  EXPECT_NEAR(MeasuredFrequency(out[0], 48000), 523.2511, 523.2511 * 1e-4);
  EXPECT_NEAR(Peak(out[0]), 0.1, 1e-3);

  Host.QueueMIDI(0, 0x90, 69, 100);
  out = RunBlocks(Host, plugin, {silence, silence}, 512);
  EXPECT_EQ(plugin.GetNoteIndex(), 69);
  EXPECT_NEAR(MeasuredFrequency(out[0], 48000), 440.0, 440.0 * 1e-4);
  EXPECT_NEAR(MeasuredFrequency(out[1], 48000), 440.0, 440.0 * 1e-4);

  // Saved with its note; a state without "NoteIndex" is note 72 again.
  ZXmlStoreSave saved(ZStringT<60>("Doc"));
  plugin.PerformStoreAndUpdate(saved, false, true);
  EXPECT_EQ(saved.GetItem().GetExistingAttribute(ZStringAndHashT<24>("NoteIndex")).GetInt32(), 69);
  ZXmlItem empty(ZStringT<60>("Doc"));
  ZXmlStore load(empty, 0);
  plugin.PerformStoreAndUpdate(load, true, true);
  // The empty state turned sleeping on silence on again; its set-up put the
  // module to sleep, as a new one, and the input here is silence.
  plugin.Settings.SleepOnSilence = 0;
  out = RunBlocks(Host, plugin, {silence, silence}, 512);
  EXPECT_EQ(plugin.GetNoteIndex(), 72);
  EXPECT_NEAR(MeasuredFrequency(out[0], 48000), 523.2511, 523.2511 * 1e-4);
}

TEST_F(GeneratorTest, OffsetsWidthAndAFixedFrequencySetThePitch) {
  ZOscillatorPlugin& plugin = OpenAwake();
  const Signal silence(4800, 0.0f);
  plugin.Octaves.SetParameterEdited(plugin.Octaves.Value.ValueToRatio(-1));
  plugin.Octaves.InitializeByEdited();
  plugin.Width.SetEditedAndProcessing(2.0);
  plugin.SetChangePending();
  RunBlocks(Host, plugin, {silence, silence}, 512);
  // One octave down, a whole tone apart: left one semitone below, right one above.
  const double base = 440.0 * std::pow(2.0, 3 / 12.0) / 2;
  EXPECT_NEAR(plugin.GetFrequency(0), base * std::pow(2.0, -1 / 12.0), 1e-6);
  EXPECT_NEAR(plugin.GetFrequency(1), base * std::pow(2.0, 1 / 12.0), 1e-6);

  plugin.Frequency.SetEditedAndProcessing(1000.0);
  plugin.Width.SetEditedAndProcessing(0.0);
  plugin.SetChangePending();
  const std::vector<Signal> out = RunBlocks(Host, plugin, {Signal(48000), Signal(48000)}, 512);
  EXPECT_NEAR(MeasuredFrequency(out[0], 48000), 500.0, 500.0 * 1e-4);
  // Width 0 runs both channels in step.
  for (size_t i = 0; i < out[0].size(); ++i) ASSERT_EQ(out[0][i], out[1][i]) << i;
}

TEST_F(GeneratorTest, DryPassesTheInputAndWetZeroSilencesTheGenerator) {
  ZOscillatorPlugin& plugin = OpenAwake();
  plugin.Dry.SetEditedAndProcessing(1.0);
  plugin.Wet.SetEditedAndProcessing(0.0);
  const Signal noise = Noise(1024, 9);
  RunBlocks(Host, plugin, {noise, noise}, 256);
  const std::vector<Signal> out = RunBlocks(Host, plugin, {noise, noise}, 256);
  for (size_t i = 0; i < noise.size(); ++i) ASSERT_FLOAT_EQ(out[0][i], noise[i]) << i;
}

TEST_F(GeneratorTest, AShapeChangeIsSmoothedWhenAskedFor) {
  ZAudioEffectCrossFade fade;
  fade.Initialize(1, 100.0);
  std::vector<float> block(4, 0.0f);
  block[2] = 0.5f;
  block[3] = 1.0f;  // a ramp rising by 0.5 per sample
  float* channels[1] = {block.data()};
  fade.Process(channels, 4);
  fade.Arm();
  std::vector<float> next(4, -1.0f);  // a jump of 2.5 below the 1.5 due
  channels[0] = next.data();
  fade.Process(channels, 4);
  // The block continues the ramp's end, the correction fading by 1/100.
  EXPECT_NEAR(next[0], 1.5f - 2.5f / 100, 1e-6);
  EXPECT_NEAR(next[1] - next[0], -2.5f / 100, 1e-6);
}

TEST_F(GeneratorTest, NeitherAllocatesNorWaitsWithEveryParameterAutomated) {
  ZTestGlobalsScope globals;
  ZOscillatorPlugin& plugin = OpenAwake();
  ExpectNeitherAllocationNorWait(Host, plugin);
}

}  // namespace
}  // namespace ZOscillatorPluginTests
