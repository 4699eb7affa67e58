/*
 * Checks where the shared configuration file and the per-product configuration files are placed,
 * how they are loaded and saved, and how loaded values reach the process-wide mode and switches of
 * the plug-in classes. The fixture points HOME at a temporary folder and clears the XDG variables,
 * so every path resolves to a user data folder inside that temporary folder. It also resets the
 * cached system path on both sides of each test. TearDown applies an empty item and restores the
 * saved mode, so no test leaks its settings into the next. The plug-in tests at the end drive the
 * same files through ZAudioPlugin's own load and save calls.
 */
#include "plugin/ZPluginConfiguration.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "core/ZModule.h"
#include "data/ZFile.h"
#include "data/ZFileStream.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZXmlItem.h"
#include "plugin/ZAudioPlugin.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

namespace {

using C = ZPluginConfiguration;

// The process-wide values: the mode and the five switches.
std::tuple<int, bool, bool, bool, bool, bool> Settings() {
  // The tuple order is the one every make_tuple expectation below follows: mode first, then
  // surround, ambisonics, confirmation, colours by type, style change to fit.
  return {ZAudioPluginBase::AutomationCompatibilityMode, ZAudioPlugin::SurroundActivated,
          ZAudioPlugin::AmbisonicsActivated,             ZAudioPlugin::ConfirmationEnabled,
          ZAudioPlugin::DefaultColorsByType,             ZAudioPlugin::AllowStyleChangeToFit};
}

// The maker's folders lie in a temporary HOME; the process-wide settings
// are put back afterwards.
class PluginConfiguration : public testing::Test {
protected:
  void SetUp() override {
    Env.Set("HOME", Temp.Path);
    Env.Unset("XDG_DATA_HOME");
    Env.Unset("XDG_DATA_DIRS");
    // The system path is reset after the environment changes, so paths are worked out again from
    // the temporary HOME rather than from an earlier value.
    ZFile::SystemPath::ResetForTesting();
    SavedMode = ZAudioPluginBase::AutomationCompatibilityMode;
  }
  void TearDown() override {
    ZFile::SystemPath::ResetForTesting();
    ZAudioPluginBase::AutomationCompatibilityMode = SavedMode;
    // An item with no attributes puts every switch to its default, as
    // WithoutASharedFileTheDefaultsHold shows: surround and ambisonics off, the other three on.
    // That also writes mode 0, which is why the saved mode is restored once more after it.
    C::ApplyShared(ZXmlItem("Configuration"));
    ZAudioPluginBase::AutomationCompatibilityMode = SavedMode;
  }

  // The file as a document, read in any form.
  static ZXmlItem Read(const std::string& path) {
    // ZXmlItem::Load is given the stream as it is, so the compressed file written by Save can be
    // read back here as well as plain text.
    ZXmlItem item;
    ZFileStream file(ZStringT<60>(path.c_str()), ZFileStream::ModeRead);
    item.Load(file);
    return item;
  }

  ZTempFolder Temp;
  ZScopedEnvironment Env;
  // Stands for the user data folder that the temporary HOME yields when XDG_DATA_HOME is unset;
  // each expected path is built from it.
  const std::string User = Temp / ".local/share/Pellwick";
  int8 SavedMode = -1;
};

// The shared file lies directly in the user folder, while an alternative path adds a sub-folder
// named after its argument and a fixed file name.
TEST_F(PluginConfiguration, PathsLieInTheMakersUserDataFolder) {
  EXPECT_EQ(Narrow(C::GetSharedPath()), User + "/ZPluginConfiguration.xml");
  EXPECT_EQ(Narrow(C::GetAlternativePath("Vandrell")), User + "/Vandrell/GlobalConfiguration.xml");
  // The alternative folder is made on the way.
  EXPECT_TRUE(ZFile::Exists(ZStringT<60>((User + "/Vandrell").c_str())));
}

TEST_F(PluginConfiguration, WithoutASharedFileTheDefaultsHold) {
  ZXmlItem item;
  C::Load(item, C::GetSharedPath());
  EXPECT_EQ(Narrow(item.Name), "Configuration");
  // Each value is first set opposite to its default, so the comparison proves that ApplyShared
  // wrote every one, the mode going from -1 to 0.
  ZAudioPluginBase::AutomationCompatibilityMode = -1;
  ZAudioPlugin::SurroundActivated = ZAudioPlugin::AmbisonicsActivated = true;
  ZAudioPlugin::ConfirmationEnabled = ZAudioPlugin::DefaultColorsByType = ZAudioPlugin::AllowStyleChangeToFit = false;
  C::ApplyShared(item);
  EXPECT_EQ(Settings(), std::make_tuple(0, false, false, true, true, true));
}

TEST_F(PluginConfiguration, SharedSettingsTakeTheLowByteOfTheirValue) {
  ZModuleDataFolders::GetDataPath_User("", 0);
  // Each attribute is applied through its low byte. 255 is 0xFF, which gives mode 1. 256 and 512
  // have a low byte of 0, so surround and colours by type are off. 3 turns ambisonics on, and -1
  // (low byte 0xFF) turns style change on.
  ZTempFolder::Put(User + "/ZPluginConfiguration.xml",
                   "<?xml version=\"1.0\"?>\n<Settings ACM=\"255\" Surround=\"256\" Ambisonics=\"3\" "
                   "ConfirmationEnabled=\"0\" DefaultColorsByType=\"512\" AllowStyleChangeToFit=\"-1\"/>\n");
  ZXmlItem item;
  C::Load(item, C::GetSharedPath());
  // The root's name is kept as the file has it. ApplyShared accepts a root that is not named
  // Configuration.
  EXPECT_EQ(Narrow(item.Name), "Settings");
  C::ApplyShared(item);
  // ACM 255 is stored as 1, never as -1 ("not loaded yet").
  EXPECT_EQ(Settings(), std::make_tuple(1, false, true, false, false, true));
}

TEST_F(PluginConfiguration, ADamagedFileKeepsTheItemAndNamesIt) {
  const std::string path = Temp / "damaged.xml";
  // Cut-off text, an empty file, bytes of no form: what the item held stays.
  for (const char* bytes : {"<Configuration GUI=\"2\"", "", "\x01\x02garbage"}) {
    ZTempFolder::Put(path, bytes);
    ZXmlItem item("Anything");
    item.SetAttribute("GUI", ZVariant(5));
    C::Load(item, ZStringT<60>(path.c_str()));
    EXPECT_EQ(Narrow(item.Name), "Configuration");
    ASSERT_TRUE(item.HasAttribute("GUI")) << bytes;
    // This no-argument GetAttribute, like every one in these tests, comes straight after
    // HasAttribute for the same name.
    EXPECT_EQ(item.GetAttribute().GetInt32(), 5);
  }
  // A readable file replaces the item's content.
  ZTempFolder::Put(path, "<Configuration GUI=\"2\"/>");
  ZXmlItem item("Anything");
  item.SetAttribute("Other", ZVariant(1));
  C::Load(item, ZStringT<60>(path.c_str()));
  EXPECT_EQ(Narrow(item.Name), "Configuration");
  // A successful load drops attributes the item had before. Other is gone and GUI now reads 2.
  EXPECT_FALSE(item.HasAttribute("Other"));
  ASSERT_TRUE(item.HasAttribute("GUI"));
  EXPECT_EQ(item.GetAttribute().GetInt32(), 2);
}

TEST_F(PluginConfiguration, SavingWritesCompressedZbxWithoutBandDefaults) {
  const ZStringT<60> path = C::GetAlternativePath("Vandrell");
  // Written by hand as text XML.
  ZTempFolder::Put(Narrow(path), "<Configuration GUI=\"1\"><BandPluginDefaultSettings A=\"1\"/>"
                                 "<Other/><bandplugindefaultsettings/></Configuration>");
  ZXmlItem item;
  C::Load(item, path);
  ASSERT_TRUE(item.HasAttribute("GUI"));
  EXPECT_EQ(item.GetAttribute().GetInt32(), 1);
  item.SetAttribute("GUI", ZVariant(3));
  // The rename shows that Save writes the root as Configuration whatever the item is called.
  item.Name = "Renamed";
  C::Save(item, path);

  const std::string bytes = ZTempFolder::Get(Narrow(path));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(uint8(bytes[0]), 0x78);  // a zlib stream, not text
  ZXmlItem back = Read(Narrow(path));
  EXPECT_EQ(Narrow(back.Name), "Configuration");
  ASSERT_TRUE(back.HasAttribute("GUI"));
  EXPECT_EQ(back.GetAttribute().GetInt32(), 3);
  // No child under that name survives the save, while Other is written back once.
  EXPECT_EQ(back.GetSubItemCountRecursive("BandPluginDefaultSettings"), 0);
  EXPECT_EQ(back.GetSubItemCountRecursive("Other"), 1);
}

TEST_F(PluginConfiguration, WithZbxDisabledTheFileIsXml) {
  const ZStringT<60> path = C::GetAlternativePath("Vandrell");
  ZXmlItem item;
  item.SetAttribute("GUI", ZVariant(2));
  // The flag is cleared right after Save so that later tests write compressed files again.
  ZXmlItem::DisableZBX = 1;
  C::Save(item, path);
  ZXmlItem::DisableZBX = 0;
  // The same bytes as the item's compressed text form.
  ZMemoryStream xml;
  item.SaveXML(xml, 1, 0);
  // The saved file matches SaveXML's output byte for byte, and Load still reads it back.
  EXPECT_EQ(ZTempFolder::Get(Narrow(path)), Contents(xml));
  ZXmlItem back;
  C::Load(back, path);
  ASSERT_TRUE(back.HasAttribute("GUI"));
  EXPECT_EQ(back.GetAttribute().GetInt32(), 2);
}

TEST_F(PluginConfiguration, AnUnwritablePathThrows) {
  ZXmlItem item;
  // The parent folders are never created here, so Save must throw. CatchZ reports -1 only when
  // nothing was thrown.
  EXPECT_NE(CatchZ([&] { C::Save(item, ZStringT<60>((Temp / "missing/folder/GlobalConfiguration.xml").c_str())); })
                .Code,
            -1);
}

// --- Through the plug-in -------------------------------------------------------------

TEST_F(PluginConfiguration, TheStartUpRoutineSetsTheProcessWideValues) {
  ZModuleDataFolders::GetDataPath_User("", 0);
  ZTempFolder::Put(User + "/ZPluginConfiguration.xml", "<Configuration ACM=\"2\" Surround=\"1\"/>");
  ZAudioPlugin plugin;
  // The mode is set to -1 first, so the assertion below shows that the start-up routine wrote it.
  // ACM 2 arrives as mode 1 and Surround 1 as on; the switches absent from the file keep their
  // defaults.
  ZAudioPluginBase::AutomationCompatibilityMode = -1;
  plugin.LoadGlobalConfigurationForAll();
  EXPECT_EQ(Settings(), std::make_tuple(1, true, false, true, true, true));

  ZXmlItem item;
  // The overload taking an item returns the file's raw attributes, so ACM is still 2 here rather
  // than the applied 1.
  plugin.LoadGlobalConfigurationForAll(item);
  ASSERT_TRUE(item.HasAttribute("ACM"));
  EXPECT_EQ(item.GetAttribute().GetInt32(), 2);
}

// What the editor does when the user switches layouts, and when it opens.
int SwitchLayout(ZAudioPlugin& plugin, int layout) {
  // Slot 0 is the path built from the module name, as the paths test shows. Reading back into a
  // fresh item proves the value came from the file and not from memory. A missing GUI counts as
  // layout 0.
  ZXmlItem item;
  plugin.LoadGlobalConfiguration(item, 0);
  item.SetAttribute("GUI", ZVariant(layout));
  plugin.SaveGlobalConfiguration(item);
  ZXmlItem fresh;
  plugin.LoadGlobalConfiguration(fresh, 0);
  return fresh.HasAttribute("GUI") ? fresh.GetAttribute().GetInt32() : 0;
}

TEST_F(PluginConfiguration, TheLayoutIsKeptInTheModulesFolder) {
  ZModule* module = ZCreateModule("Vandrell");
  // The reference keeps the module alive while the plug-in exists. The inner block destroys the
  // plug-in before ZModuleDecRef drops it.
  ZModuleAddRef(*module);
  module->SetName("Product");
  {
    ZAudioPluginBase::AutomationCompatibilityMode = 0;  // read by the first plug-in only
    ZPluginCreateParams params;
    params.Module = module;
    params.Name = "Vandrell";
    ZAudioPlugin plugin(params);
    // Slot 0 uses the module's name, Product, and slot 1 uses the plug-in's name.
    EXPECT_EQ(Narrow(plugin.GetGlobalConfigurationPath(0)), User + "/Product/GlobalConfiguration.xml");
    EXPECT_EQ(Narrow(plugin.GetGlobalConfigurationPath(1)), User + "/Vandrell/GlobalConfiguration.xml");

    ZXmlItem none;
    // With no file yet, the load yields an empty item named Configuration.
    plugin.LoadGlobalConfiguration(none, 0);
    EXPECT_EQ(Narrow(none.Name), "Configuration");
    EXPECT_FALSE(none.HasAttribute("GUI"));
    EXPECT_EQ(SwitchLayout(plugin, 2), 2);
    EXPECT_EQ(SwitchLayout(plugin, 0), 0);
    EXPECT_TRUE(ZFile::Exists(ZStringT<60>((User + "/Product/GlobalConfiguration.xml").c_str())));
  }
  ZModuleDecRef(*module);
}

TEST_F(PluginConfiguration, APluginWithoutModuleUsesItsIdentifier) {
  ZAudioPlugin plugin;
  // Without a module, slot 0 falls back to the identifier given here.
  plugin.InitializePluginID("Vandrell", "");
  EXPECT_EQ(Narrow(plugin.GetGlobalConfigurationPath(0)), User + "/Vandrell/GlobalConfiguration.xml");
  EXPECT_EQ(SwitchLayout(plugin, 3), 3);
}

}  // namespace
