// Saves, loads, set-ups and edits from the user-interface side racing
// automated blocks on an audio thread. Meant for the ThreadSanitizer build.
#include <gtest/gtest.h>

#include <memory>

#include "support/ZRaceTest.h"

namespace ZSettingsRaceTests {

class SettingsRaceTest : public AudioPluginFixture {};

TEST_F(SettingsRaceTest, SavesLoadsAndEditsRaceAutomatedBlocks) {
  ZRecordingHost host;
  ZRacePlugin& plugin = host.Open(std::make_unique<ZRacePlugin>("Race"), 48000.0);
  const int mix = plugin.GetParameterIndex(plugin.Mix);
  const int drive = plugin.GetParameterIndex(plugin.Drive);
  ASSERT_GE(mix, 0);
  ASSERT_GE(drive, 0);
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

}  // namespace ZSettingsRaceTests
