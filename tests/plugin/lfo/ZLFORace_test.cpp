// Modulators running on an audio thread (automated "Enabled" with a
// restore, every mode) while the user-interface side sets the plug-in up,
// changes modes and detector times, saves and loads. Meant for the ThreadSanitizer build;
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
#include "plugin/lfo/ZLFO.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"

namespace ZLFORaceTests {
namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;

class ModulatedPlugin : public TestAudioPlugin {
public:
  ModulatedPlugin() : TestAudioPlugin("Modulated") {
    Mix.SetD(this, "Mix", "Mix", "");
    Drive.SetD(this, "Drive", "Drive", "");
    SetLFOCount(2);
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

class LFORaceTest : public AudioPluginFixture {};

TEST_F(LFORaceTest, SetUpModeChangesAndStoresRaceRunningModulators) {
  ZRecordingHost host;
  ModulatedPlugin& plugin = host.Open(std::make_unique<ModulatedPlugin>(), 48000.0);
  for (int m = 0; m < 2; ++m) {
    ZAudioPlugin::ZLFO& lfo = *plugin.GetLFOs()[m];
    auto* binding = new ZAudioPlugin::ZLFOParameter(plugin);
    binding->TargetID = ZStringT<60>(m == 0 ? "Mix" : "Drive");
    binding->UpdateParameterAssociation();
    {
      ZLockerT<1> lock(lfo.Lock, true, 1);
      lfo.Bindings.Add(binding);
      lfo.PrepareParameters();
    }
    lfo.RestoreWhenDisabled = true;
    lfo.Enabled.SetParameterEdited(1);
  }
  host.Setup(false);
  const int enabled = plugin.GetParameterByIDIfExists(ZStringT<60>("Modulators - Mod 1 - Enabled"));
  ASSERT_GE(enabled, 0);
  ZHostBuffers in(1, 2, 256), out(1, 2, 256);
  in.FillAll(0.5f);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};

  std::thread audio([&] {
    int n = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      if (n % 16 == 0) host.QueueAutomation(0, enabled, (n / 16) % 2 ? 0.0 : 1.0);
      host.ProcessBlock(in.Get(), out.Get(), 256);
      blocks.fetch_add(1, std::memory_order_relaxed);
      ++n;
    }
  });

  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(StressSeconds());
  int rounds = 0;
  while (std::chrono::steady_clock::now() < end || rounds < 20) {
    ZAudioPlugin::ZLFO& changing = *plugin.GetLFOs()[1];
    changing.SetMode(rounds % (ZLFOMode::Pitch + 1));
    // Follower and gate times re-configure the detector on the tick.
    changing.FollowerSettings.RMSLength.SetParameterEdited((rounds % 8) / 8.0);
    changing.EnvelopeSettings.Hold.SetParameterEdited((rounds % 5) / 5.0);
    ZMemoryStream saved;
    host.SaveSettings(saved);
    ZBuffer bytes = saved.GetZBufferAndDetach();
    EXPECT_TRUE(host.LoadSettings(bytes));
    if (rounds % 4 == 0) host.Setup(false);
    plugin.ProcessUpdate();
    host.Tick();
    ++rounds;
  }
  stop = true;
  audio.join();
  EXPECT_GT(blocks.load(), 0);
}

}  // namespace
}  // namespace ZLFORaceTests
