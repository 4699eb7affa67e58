// Saves, loads, set-ups, edits and host values from other threads racing
// automated blocks on an audio thread. Meant for the ThreadSanitizer build.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "support/ZRaceTest.h"

namespace ZSettingsRaceTests {

// The race plug-in opened in a recording host, its parameters at hand.
class SettingsRaceTest : public AudioPluginFixture {
protected:
  void SetUp() override {
    ASSERT_GE(mix, 0);
    ASSERT_GE(drive, 0);
  }

  ZRecordingHost host;
  ZRacePlugin& plugin = host.Open(std::make_unique<ZRacePlugin>("Race"), 48000.0);
  const int mix = plugin.GetParameterIndex(plugin.Mix);
  const int drive = plugin.GetParameterIndex(plugin.Drive);
};

TEST_F(SettingsRaceTest, SavesLoadsAndEditsRaceAutomatedBlocks) {
  const int blocks = ZRunRace(
      host,
      [&](int n) {
        host.QueueAutomation(n % 256, mix, (n % 100) / 100.0);
        host.QueueAutomation(0, drive, (n % 7) / 7.0);
      },
      [&](int round) {
        EXPECT_TRUE(ZSaveAndLoad(host));
        // An edit from the editor: the parameter's menu resets it.
        plugin.ProcessParameterRClickMenu(drive, ZAudioPlugin::MenuDefaultValue, nullptr);
        plugin.SetBypass(round % 2 != 0);
        if (round % 4 == 0) host.Setup(false);
        host.Tick();
      });
  EXPECT_GT(blocks, 0);
  EXPECT_EQ(plugin.GetSendSuppression(), 0);
}

// Host values from a second thread (a VST 2 host's editor thread) while
// saves hold the locks and automated blocks run: values that met a busy
// lock are kept without a race, and the newest one is applied.
TEST_F(SettingsRaceTest, HostValuesMeetingSavesAreKeptAndApplied) {
  std::atomic<bool> stop{false};
  std::thread editor([&] {
    for (int n = 0; !stop.load(std::memory_order_relaxed); ++n)
      plugin.ProcessHostAutomationRequest(0, drive, (n % 8) / 8.0);
  });
  const int blocks = ZRunRace(
      host,
      [&](int n) { host.QueueAutomation(n % 256, mix, (n % 100) / 100.0); },
      [&](int) {
        ZMemoryStream saved;
        host.SaveSettings(saved);
        host.Tick();
      });
  stop = true;
  editor.join();
  EXPECT_GT(blocks, 0);
  {
    ZBusyLock busy(plugin.GetStateLock());
    plugin.ProcessHostAutomationRequest(0, drive, 0.375);
  }
  ZHostBuffers in(1, 2, 256), out(1, 2, 256);
  host.ProcessBlock(in.Get(), out.Get(), 256);
  EXPECT_NEAR(plugin.Drive.GetParameterEdited(), 0.375, 1e-9);
}

}  // namespace ZSettingsRaceTests
