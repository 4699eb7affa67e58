// Modulators running on an audio thread (automated "Enabled" with a
// restore, every mode) while the user-interface side sets the plug-in up,
// changes modes and detector times, saves and loads. Meant for the ThreadSanitizer build;
// VANDRELL_STRESS_SECONDS sets how long it runs (one second by default).
#include <gtest/gtest.h>

#include <memory>

#include "plugin/lfo/ZLFO.h"
#include "support/ZRaceTest.h"

namespace ZLFORaceTests {

class ModulatedPlugin : public ZRacePlugin {
public:
  ModulatedPlugin() : ZRacePlugin("Modulated") { SetLFOCount(2); }
};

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
  const int blocks = ZRunRace(
      host,
      [&](int n) {
        if (n % 16 == 0) host.QueueAutomation(0, enabled, (n / 16) % 2 ? 0.0 : 1.0);
      },
      [&](int round) {
        ZAudioPlugin::ZLFO& changing = *plugin.GetLFOs()[1];
        changing.SetMode(round % (ZLFOMode::Pitch + 1));
        // Follower and gate times re-configure the detector on the tick.
        changing.FollowerSettings.RMSLength.SetParameterEdited((round % 8) / 8.0);
        changing.EnvelopeSettings.Hold.SetParameterEdited((round % 5) / 5.0);
        EXPECT_TRUE(ZSaveAndLoad(host));
        if (round % 4 == 0) host.Setup(false);
        plugin.ProcessUpdate();
        host.Tick();
      });
  EXPECT_GT(blocks, 0);
}

}  // namespace ZLFORaceTests
