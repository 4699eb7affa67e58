// The global GUI settings "GPU.xml": the values of a process without the
// file, loading with absent-key defaults, saving only what differs, and the
// tick interval that follows the frame rate.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "appkit/NSApplication.h"
#include "data/ZFile.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZPathFormat.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZStreamTest.h"

namespace ZGPUSettingsTests {
namespace {

class GPUSettings : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(ZWindows::GetUsers(), 0);
    NSApplication::sharedApplication()->resetForTesting();
    Reset();
  }
  void TearDown() override { Reset(); }
  // The values of a process that found no file.
  static void Reset() {
    ZWindows::EnableGPU = 2;
    ZWindows::EnableHDPI = true;
    ZWindows::FPS = 40;
    ZWindows::EnablePluginKeyboardInput = false;
    ZWindows::PluginSleepOnSilence = true;
    ZWindows::SaturationAntialiasing = true;
    ZWindows::SamplePreloadingLength = 1;
    ZWindows::SampleMaxMemory = 10000;
    ZWindows::SampleMinimizeSize = true;
    ZWindows::ParallelLoadingThreads = 4;
    ZWindows::SampleRoot = ZStringT<60>();
    ZWindows::EnableTabletMode = false;
    ZXmlItem::DisableZBX = 0;
  }
  static ZStringT<60> Path() {
    return ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60>(ZWindows::GPUSettingsFile), 0);
  }
  static void Write(const std::string& text) { std::ofstream(Narrow(Path()), std::ios::binary) << text; }
  static ZXmlItem Read() {
    ZXmlItem item(ZStringT<60>("GPU"));
    item.Load(Path());
    return item;
  }
  static std::string Attribute(const ZXmlItem& item, const char* name) {
    const ZStringAndHashT<24> key{ZStringT<60>(name)};
    return item.HasAttribute(key) ? Narrow(item.GetAttribute().GetString()) : "(absent)";
  }
};

// With no file on disk the module keeps every value Reset set, and its tick interval is 1000 / 40
// = 25 ms; building the module creates no settings file either.
TEST_F(GPUSettings, WithoutAFileTheInitialValuesStayAndTheTickIs25Milliseconds) {
  ZWindowsModule module;
  EXPECT_EQ(ZWindows::EnableGPU, 2);
  EXPECT_FALSE(ZWindows::EnablePluginKeyboardInput);
  EXPECT_EQ(ZWindows::SampleMaxMemory, 10000);
  EXPECT_TRUE(ZWindows::SampleRoot.IsEmpty());
  EXPECT_TRUE(ZWindows::DefaultCollapsePluginToolbar);
  EXPECT_EQ(module.GetWindows()->GetInterval(), 25);
  EXPECT_FALSE(ZFile::Exists(Path()));
}

TEST_F(GPUSettings, AnEmptyFileKeepsTheInitialValuesAndARootAloneGivesTheDefaults) {
  // An empty file is treated like a missing one: EnableGPU keeps the no-file value 2.
  Write("");
  {
    // The inner scope destroys this module before the next one is built, so the second load starts
    // from a fresh module.
    ZWindowsModule module;
    EXPECT_EQ(ZWindows::EnableGPU, 2);
  }
  // A bare root element loads every absent key with its default, and those differ from the no-file
  // values: EnableGPU 1 rather than 2, keyboard input on, SampleMaxMemory 4000 rather than 10000.
  Write("<GPU/>");
  ZWindowsModule module;
  EXPECT_EQ(ZWindows::EnableGPU, 1);
  EXPECT_TRUE(ZWindows::EnablePluginKeyboardInput);
  EXPECT_EQ(ZWindows::SampleMaxMemory, 4000);
  EXPECT_EQ(Narrow(ZWindows::SampleRoot), Narrow(ZWindows::SampleRootDefault));
}

// The tick is 1000 divided by the loaded rate and truncated: 100 gives 10 and 60 gives 16 (from
// 16.67). The largest int32 still gives 1 ms rather than 0. A rate of 0 or below is replaced by 40
// on load, so its tick is 25.
TEST_F(GPUSettings, TheFrameRateSetsTheTickAndOneThatGivesNoIntervalLoadsAs40) {
  struct Case {
    const char* fps;
    int loaded, interval;
  };
  for (const Case& c : {Case{"100", 100, 10}, Case{"60", 60, 16}, Case{"0", 40, 25}, Case{"-5", 40, 25},
                        Case{"2147483647", 2147483647, 1}}) {
    SCOPED_TRACE(c.fps);
    Write(std::string("<GPU FPS=\"") + c.fps + "\"/>");
    ZWindowsModule module;
    EXPECT_EQ(ZWindows::FPS, c.loaded);
    EXPECT_EQ(module.GetWindows()->GetInterval(), c.interval);
  }
  // Saving restarts the tick at the current rate.
  ZWindowsModule module;
  // The module just built loaded the file from the last case. Assigning FPS on its own does not
  // touch the tick; only the store below does.
  ZWindows::FPS = 100;
  ZWindows::StoreGPUSettings();
  EXPECT_EQ(module.GetWindows()->GetInterval(), 10);
}

TEST_F(GPUSettings, TheAccelerationSwitchWritesZeroOrTwoAndDefaultsAreLeftOut) {
  // Before saving, the existing file is read back. The unknown key survives the save, while FPS
  // 40, which equals its default, is dropped from the file.
  Write("<GPU Unknown=\"kept\" Enable=\"1\" FPS=\"40\"/>");
  ZWindows::EnableGPU = 0;
  ZWindows::StoreGPUSettings();
  ZXmlItem saved = Read();
  EXPECT_EQ(Attribute(saved, "Enable"), "0");
  EXPECT_EQ(Attribute(saved, "Unknown"), "kept");
  EXPECT_EQ(Attribute(saved, "FPS"), "(absent)");
  EXPECT_EQ(Attribute(saved, "SampleMaxMemory"), "10000");  // the no-file value differs from the default
  // Keyboard input is off in the no-file values but on by default, so it is written out as 0.
  EXPECT_EQ(Attribute(saved, "EnablePluginKeyboardInput"), "0");

  // Acceleration on is written as 2, not left out, because the absent-key default is 1.
  ZWindows::EnableGPU = 2;
  ZWindows::StoreGPUSettings();
  EXPECT_EQ(Attribute(Read(), "Enable"), "2");
}

TEST_F(GPUSettings, SavingAndLoadingMoveEveryKey) {
  // Every key is set away from its no-file value. SampleMaxMemory and SampleRoot are set to their
  // defaults, so the save below must leave both out.
  ZWindows::EnableGPU = 0;
  ZWindows::EnableHDPI = false;
  ZWindows::EnablePluginKeyboardInput = true;
  ZWindows::PluginSleepOnSilence = false;
  ZWindows::SaturationAntialiasing = false;
  ZWindows::SampleMaxMemory = 4000;
  ZWindows::ParallelLoadingThreads = 8;
  ZWindows::EnableTabletMode = true;
  ZWindows::SampleRoot = ZWindows::SampleRootDefault;
  ZWindows::StoreGPUSettings();
  const ZXmlItem saved = Read();
  EXPECT_EQ(Attribute(saved, "SampleMaxMemory"), "(absent)");
  EXPECT_EQ(Attribute(saved, "SampleRoot"), "(absent)");

  Reset();
  ZXmlItem item = Read();
  // Given a store over an item, StoreGPUSettings takes its values from the item, here the file
  // just written, rather than writing them.
  ZXmlStore store(item, 0);
  ZWindows::StoreGPUSettings(store);
  EXPECT_EQ(ZWindows::EnableGPU, 0);
  EXPECT_FALSE(ZWindows::EnableHDPI);
  EXPECT_TRUE(ZWindows::EnablePluginKeyboardInput);
  EXPECT_FALSE(ZWindows::PluginSleepOnSilence);
  EXPECT_FALSE(ZWindows::SaturationAntialiasing);
  EXPECT_EQ(ZWindows::ParallelLoadingThreads, 8);
  EXPECT_TRUE(ZWindows::EnableTabletMode);
}

// The path built from the user data folder is expected to load unchanged. A root that names no
// folder falls back to SampleRootDefault.
TEST_F(GPUSettings, ASampleRootThatNamesNoFolderLoadsAsTheDefault) {
  const ZStringT<60> folder = ZModuleDataFolders::GetDataPath_User(ZStringT<60>("Samples here"), 0);
  for (const ZStringT<60>& root : {folder, ZStringT<60>("/no/such/folder")}) {
    ZXmlItem item(ZStringT<60>("GPU"));
    item.SetAttribute(ZStringAndHashT<24>("SampleRoot"), ZVariant(root));
    ZXmlStore store(item, 0);
    ZWindows::StoreGPUSettings(store);
    EXPECT_EQ(Narrow(ZWindows::SampleRoot), Narrow(root.Compare(folder) == 0 ? folder : ZWindows::SampleRootDefault));
  }
}

}  // namespace
}  // namespace ZGPUSettingsTests
