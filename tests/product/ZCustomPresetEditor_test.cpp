// The product preset window over the product: its two layouts, the lists
// it fills from disk, its actions with their questions, and the plug-in's
// toggle that opens and closes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data/ZFile.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZCustomPresetEditor.h"
#include "product/ZCustomPlugin.h"
#include "support/ZDialogWatcher.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZShownWindowTest.h"

namespace ZCustomPresetEditorTests {
namespace {

namespace fs = std::filesystem;

class CustomPresetEditorTest : public ZShownWindowTest {
protected:
  void SetUp() override {
    ZShownWindowTest::SetUp();
    char pattern[] = "/tmp/zpresetwinXXXXXX";
    Home = mkdtemp(pattern);
    Environment.Set("HOME", Home);
    Environment.Set("XDG_DATA_DIRS", Home + "/global");
    Environment.Unset("XDG_DATA_HOME");
    ZFile::SystemPath::ResetForTesting();
    Main->Show();
  }
  void TearDown() override {
    if (Plugin) Plugin->SetCustomPresetsWindow(nullptr);
    Plugin.reset();
    ZCustomPlugin::DefinitionForTesting = nullptr;
    ZCustomPlugin::DefinitionForTestingSize = 0;
    std::error_code ignored;
    fs::remove_all(Home, ignored);
    ZFile::SystemPath::ResetForTesting();
    ZShownWindowTest::TearDown();
  }
  void Make(const std::string& definition = std::string()) {
    Xml = definition;
    if (!Xml.empty()) {
      ZCustomPlugin::DefinitionForTesting = Xml.data();
      ZCustomPlugin::DefinitionForTestingSize = int(Xml.size());
    }
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    Plugin = std::make_unique<ZCustomPlugin>(params);
    Plugin->InitializePlugin();
  }
  std::string Folder() const { return Home + "/Documents/Pellwick/Vandrell"; }
  static void Write(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "<preset/>";
  }
  static std::string Row(ZStringListBox& list, int row) { return ZDialogNarrow(list.GetItem(row).GetText()); }

  std::string Home, Xml;
  ZScopedEnvironment Environment;
  std::unique_ptr<ZCustomPlugin> Plugin;
};

TEST_F(CustomPresetEditorTest, FoldersAndPresetsComeFromDiskWithTheCurrentOnesSelected) {
  Make();
  for (const char* file : {"Bass/Lead.preset", "Bass/Sub 10.preset", "Bass/Sub 9.preset", "@Drums/Kick.preset",
                           "Pads/Deep/Far.preset", "Top.preset"})
    Write(Folder() + "/" + file);
  Plugin->GetCustomPresetFolder(ZStringT<60>()) = ZStringT<60>("bass");
  Plugin->GetCustomPresetName(ZStringT<60>()) = ZStringT<60>("lead");
  ZAudioPlugin::ZCustomPresetEditor window(*Main, *Plugin, ZStringT<60>());
  EXPECT_EQ(ZDialogNarrow(window.Caption), "Presets");
  ASSERT_NE(window.FolderList, nullptr);
  // The factory presets' folder among the user's own.
  ASSERT_EQ(window.FolderList->GetCount(), 4);
  EXPECT_EQ(Row(*window.FolderList, 0), "Root");
  EXPECT_EQ(Row(*window.FolderList, 1), "Bass");
  EXPECT_EQ(Row(*window.FolderList, 2), "Factory");
  EXPECT_EQ(Row(*window.FolderList, 3), "Pads");
  EXPECT_EQ(window.FolderList->Current, 1);
  ASSERT_EQ(window.PresetList->GetCount(), 3);
  EXPECT_EQ(Row(*window.PresetList, 1), "Sub 9");
  EXPECT_EQ(Row(*window.PresetList, 2), "Sub 10");
  EXPECT_EQ(window.PresetList->Current, 0);
  // A current preset two levels down shows Root.
  Plugin->GetCustomPresetFolder(ZStringT<60>()) = ZStringT<60>("Pads/Deep");
  window.ActualiseFolderList();
  EXPECT_EQ(window.FolderList->Current, 0);
}

TEST_F(CustomPresetEditorTest, WithoutFoldersThePresetListIsAloneAndUncaptioned) {
  Make("<plugin name=\"Vandrell\" company=\"Pellwick\" multi=\"2\" publicmulti=\"2\" presetfolders=\"0\">"
       "<presetid name=\"Drums\">1</presetid></plugin>");
  Write(Folder() + "/@Drums/Kick.preset");
  ZAudioPlugin::ZCustomPresetEditor window(*Main, *Plugin, ZStringT<60>("Drums"));
  EXPECT_EQ(ZDialogNarrow(window.Caption), "Presets for DRUMS");
  EXPECT_EQ(window.FolderList, nullptr);
  EXPECT_TRUE(window.PresetList->Caption.IsEmpty());
  ASSERT_EQ(window.PresetList->GetCount(), 1);
  EXPECT_EQ(Row(*window.PresetList, 0), "Kick");
}

TEST_F(CustomPresetEditorTest, ActionsAskTheirQuestionsAndRefreshTheLists) {
  Make();
  Write(Folder() + "/Lead.preset");
  ZDialogWatcher watcher(System);
  ZAudioPlugin::ZCustomPresetEditor window(*Main, *Plugin, ZStringT<60>());
  ZOnNotifyParams none;

  // A new folder, then a new preset in Root.
  watcher.Typed = "Keys";
  window.OnNewFolder(none);
  EXPECT_TRUE(fs::is_directory(Folder() + "/Keys"));
  ASSERT_EQ(window.FolderList->GetCount(), 3);
  EXPECT_EQ(Row(*window.FolderList, 2), "Keys");
  watcher.Typed = "Pad";
  window.OnNewPreset(none);
  EXPECT_TRUE(fs::exists(Folder() + "/Pad.preset"));
  EXPECT_EQ(ZDialogNarrow(Plugin->GetCustomPresetName(ZStringT<60>())), "Pad");
  ASSERT_EQ(window.PresetList->GetCount(), 2);
  EXPECT_EQ(window.PresetList->Current, 1);

  // Replace and delete ask first; No changes nothing.
  watcher.Typed.reset();
  watcher.Answer = 1;
  window.OnDeletePreset(none);
  EXPECT_TRUE(fs::exists(Folder() + "/Pad.preset"));
  watcher.Answer = 0;
  window.OnReplacePreset(none);
  window.OnDeletePreset(none);
  EXPECT_FALSE(fs::exists(Folder() + "/Pad.preset"));
  // Deleting keeps the name current.
  EXPECT_EQ(ZDialogNarrow(Plugin->GetCustomPresetName(ZStringT<60>())), "Pad");
  ASSERT_EQ(window.PresetList->GetCount(), 1);
  ASSERT_GE(watcher.Shown.size(), 5u);
  EXPECT_EQ(watcher.Shown[0].Caption, "Create new preset folder");
  EXPECT_EQ(watcher.Shown[1].Caption, "Create new preset");
  EXPECT_EQ(watcher.Texts()[2], "Question: Are you sure you want to delete preset 'Pad'?");
  EXPECT_EQ(watcher.Texts()[3], "Question: Are you sure you want to replace preset 'Pad'?");
  EXPECT_EQ(watcher.Shown[2].DefaultButton, 0);

  // A load that fails shows its error; the selection stays.
  fs::remove(Folder() + "/Lead.preset");
  watcher.Shown.clear();
  window.OnLoadPreset(none);
  ASSERT_EQ(watcher.Shown.size(), 1u);
  EXPECT_EQ(watcher.Shown[0].Caption, "Error");
  EXPECT_EQ(ZDialogNarrow(Plugin->GetCustomPresetName(ZStringT<60>())), "Lead");
}

TEST_F(CustomPresetEditorTest, ShowCustomPresetsOpensClosesAndReopens) {
  Make("<plugin name=\"Vandrell\" company=\"Pellwick\" multi=\"2\" publicmulti=\"2\">"
       "<presetid name=\"Drums\">1</presetid></plugin>");
  Plugin->ShowCustomPresets(*Main, ZStringT<60>());
  auto* first = dynamic_cast<ZAudioPlugin::ZCustomPresetEditor*>(Plugin->GetCustomPresetsWindow());
  ASSERT_NE(first, nullptr);
  // Shown once laid out: the next click closes it, whichever display.
  first->Size = ZVector2DT<int>(300, 300);
  Plugin->ShowCustomPresets(*Main, ZStringT<60>("Drums"));
  EXPECT_EQ(Plugin->GetCustomPresetsWindow(), nullptr);
  Plugin->ShowCustomPresets(*Main, ZStringT<60>("Drums"));
  auto* second = dynamic_cast<ZAudioPlugin::ZCustomPresetEditor*>(Plugin->GetCustomPresetsWindow());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ZDialogNarrow(second->PresetID), "Drums");
  // An undeclared ID shows its error and leaves no window.
  ZDialogWatcher watcher(System);
  second->Size = ZVector2DT<int>(0, 0);
  Plugin->ShowCustomPresets(*Main, ZStringT<60>("Bass"));
  EXPECT_EQ(Plugin->GetCustomPresetsWindow(), nullptr);
  ASSERT_EQ(watcher.Shown.size(), 1u);
  EXPECT_EQ(watcher.Texts()[0], "Error: Unknown preset ID.");
}

}  // namespace
}  // namespace ZCustomPresetEditorTests
