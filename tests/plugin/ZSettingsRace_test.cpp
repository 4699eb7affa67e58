// Saves, loads, set-ups and edits from the user-interface side racing
// automated blocks on an audio thread. Meant for the ThreadSanitizer build;
// VANDRELL_STRESS_SECONDS sets how long it runs (one second by default).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "plugin/ZParameterDouble.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"

namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;

class RacePlugin : public TestAudioPlugin {
public:
  RacePlugin() : TestAudioPlugin("Race") {
    Mix.SetD(this, "Mix", "Mix", "");
    Drive.SetD(this, "Drive", "Drive", "");
  }
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    const float gain = float(Mix.GetProcessingValue());
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < samples; ++i) outputs[c][i] = inputs[c][i] * gain;
  }

  Percent Mix{0.0, 1.0};
  Percent Drive{0.0, 1.0};
};

double StressSeconds() {
  const char* text = std::getenv("VANDRELL_STRESS_SECONDS");
  const double seconds = text ? std::atof(text) : 1.0;
  return seconds > 0.0 ? seconds : 1.0;
}

class SettingsRaceTest : public AudioPluginFixture {};

TEST_F(SettingsRaceTest, SavesLoadsAndEditsRaceAutomatedBlocks) {
  ZRecordingHost host;
  RacePlugin& plugin = host.Open(std::make_unique<RacePlugin>(), 48000.0);
  const int mix = plugin.GetParameterIndex(plugin.Mix);
  const int drive = plugin.GetParameterIndex(plugin.Drive);
  ASSERT_GE(mix, 0);
  ASSERT_GE(drive, 0);
  ZHostBuffers in(1, 2, 256), out(1, 2, 256);
  in.FillAll(0.5f);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};

  std::thread audio([&] {
    int n = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      host.QueueAutomation(n % 256, mix, (n % 100) / 100.0);
      host.QueueAutomation(0, drive, (n % 7) / 7.0);
      host.ProcessBlock(in.Get(), out.Get(), 256);
      blocks.fetch_add(1, std::memory_order_relaxed);
      ++n;
    }
  });

  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(StressSeconds());
  int rounds = 0;
  while (std::chrono::steady_clock::now() < end || rounds < 20) {
    ZMemoryStream saved;
    host.SaveSettings(saved);
    ZBuffer bytes = saved.GetZBufferAndDetach();
    EXPECT_TRUE(host.LoadSettings(bytes));
    // An edit from the editor: the parameter's menu resets it.
    plugin.ProcessParameterRClickMenu(drive, ZAudioPlugin::MenuDefaultValue, nullptr);
    plugin.SetBypass(rounds % 2 != 0);
    if (rounds % 4 == 0) host.Setup(false);
    host.Tick();
    ++rounds;
  }
  stop = true;
  audio.join();
  EXPECT_GT(blocks.load(), 0);
  EXPECT_EQ(plugin.GetSendSuppression(), 0);
}

}  // namespace
