// The product's preset files: the folders of the preset IDs, saving and
// loading with the other IDs' selections, stepping through a folder tree,
// seeding from the shared folder, the definition and host-state checks and
// what loading does besides.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ZException.h"
#include "data/ZFile.h"
#include "data/ZXmlStore.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZMultiParameter.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZLockHolder.h"
#include "support/ZRecordingHost.h"
#include "support/ZScopedHome.h"

namespace ZCustomPresetsTests {
namespace {

namespace fs = std::filesystem;

std::string Text(const ZStringT<60>& text) {
  const ZBuffer utf8 = text.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
}
ZStringT<60> Z(const std::string& text) { return ZStringT<60>(text.c_str()); }

class CustomPresetsTest : public AudioPluginFixture {
protected:
  ~CustomPresetsTest() override {
    ZCustomPlugin::DefinitionForTesting = nullptr;
    ZCustomPlugin::DefinitionForTestingSize = 0;
  }
  void UseDefinition(const std::string& xml) {
    Xml = xml;
    ZCustomPlugin::DefinitionForTesting = Xml.data();
    ZCustomPlugin::DefinitionForTestingSize = int(Xml.size());
  }
  std::unique_ptr<ZCustomPlugin> Make() {
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    auto plugin = std::make_unique<ZCustomPlugin>(params);
    plugin->InitializePlugin();
    return plugin;
  }
  std::string UserFolder() const { return Home + "/Documents/Pellwick/Vandrell"; }
  std::string SharedFolder() const { return Home + "/global/Pellwick/Documents/Pellwick/Vandrell"; }
  static void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void SetMulti(ZCustomPlugin& plugin, int index, double value) {
    plugin.GetMultiParameters()[index]->SetValueAndEdited(value);
  }
  static double Multi(ZCustomPlugin& plugin, int index) { return plugin.GetMultiParameters()[index]->GetEditedValue(); }
  static std::string LoadError(const std::function<void()>& body) {
    try {
      body();
    } catch (const ZException& e) {
      return Text(e.GetMessage());
    }
    return std::string();
  }

  ZScopedHome Scope{"zpresets"};
  const std::string& Home = Scope.Path;
  std::string Xml;
};

// The product with a drum ID over macro controls 1 and 3 and the output
// module, and a stored module kept out of presets.
const char* const DrumsDefinition =
    "<plugin name=\"Vandrell\" company=\"Pell wick\" multi=\"4\" publicmulti=\"4\">"
    "<storemodule id=\"Limiter 1\" presets=\"0\"/>"
    "<presetid name=\"Drums 2\" Modules=\" Out \"> 1 , ,3</presetid></plugin>";

TEST_F(CustomPresetsTest, MainPresetRoundTripsAsPlainXmlAndBecomesCurrent) {
  auto plugin = Make();
  EXPECT_EQ(Text(plugin->GetCustomPresetsPath(ZStringT<60>(), 0)), UserFolder());
  EXPECT_EQ(Text(plugin->GetCustomPresetName(ZStringT<60>())), "INIT");
  // A fresh instance's INIT has no file yet.
  EXPECT_NE(LoadError([&] { plugin->CustomLoadPreset(ZStringT<60>()); }).find("could not be opened"), std::string::npos);

  SetMulti(*plugin, 0, 0.25);
  SetMulti(*plugin, 11, 0.75);
  fs::create_directories(UserFolder() + "/Bass");
  plugin->CustomSavePreset(Z("Bass"), Z("Lead"), ZStringT<60>());
  const std::string file = Read(UserFolder() + "/Bass/Lead.preset");
  EXPECT_EQ(file.rfind("<?xml", 0), 0u) << file;
  EXPECT_NE(file.find("<preset"), std::string::npos);
  EXPECT_EQ(Text(plugin->GetCustomPresetFolder(ZStringT<60>())), "Bass");
  EXPECT_EQ(Text(plugin->GetCustomPresetName(ZStringT<60>())), "Lead");

  SetMulti(*plugin, 0, 0.5);
  SetMulti(*plugin, 11, 0.0);
  plugin->CustomLoadPreset(ZStringT<60>());
  EXPECT_NEAR(Multi(*plugin, 0), 0.25, 1e-9);
  EXPECT_NEAR(Multi(*plugin, 11), 0.75, 1e-9);
  // The loaded values are the current slot's.
  EXPECT_NEAR(plugin->GetCustomPluginData()->Values[0][11], 0.75, 1e-9);
}

TEST_F(CustomPresetsTest, FurtherIDCoversItsGroupAndModulesAndTheMainPresetCarriesItsSelection) {
  UseDefinition(DrumsDefinition);
  auto plugin = Make();
  const ZStringT<60> drums("drums 2");
  EXPECT_EQ(Text(plugin->GetCustomPresetsPath(drums, 0)), Home + "/Documents/Pellwick/Vandrell/@Drums 2");

  SetMulti(*plugin, 0, 0.5);
  SetMulti(*plugin, 1, 0.5);
  fs::create_directories(Home + "/Documents/Pellwick/Vandrell/@Drums 2/Kits");
  plugin->CustomSavePreset(Z("Kits"), Z("Kick 1"), drums);
  ZXmlItem drumsFile;
  drumsFile.Load(Z(Home + "/Documents/Pellwick/Vandrell/@Drums 2/Kits/Kick 1.preset"));
  EXPECT_TRUE(drumsFile.HasAttribute(ZStringAndHashT<24>("1")));
  EXPECT_FALSE(drumsFile.HasAttribute(ZStringAndHashT<24>("2")));
  EXPECT_TRUE(drumsFile.HasAttribute(ZStringAndHashT<24>("3")));
  EXPECT_NE(drumsFile.GetExistingSubItem(Z("Out")), nullptr);
  EXPECT_EQ(drumsFile.GetExistingSubItem(Z("Presets")), nullptr);

  // The main preset names the drum selection under the ID's letters; the
  // module kept out of presets is missing.
  plugin->CustomSavePreset(ZStringT<60>(), Z("Song"), ZStringT<60>());
  ZXmlItem mainFile;
  mainFile.Load(Z(UserFolder() + "/Song.preset"));
  EXPECT_EQ(mainFile.GetExistingSubItem(Z("Limiter 1")), nullptr);
  ZXmlItem* child = mainFile.GetExistingSubItem(Z("Presets"))->GetExistingSubItem(Z("Drums"));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(Text(child->Value.GetString()), "Kits");
  EXPECT_EQ(Text(child->GetAttribute(ZStringAndHashT<24>("name"), ZStringT<60>())), "Kick 1");

  // Loading the drum preset sets only its group.
  SetMulti(*plugin, 0, 0.0);
  SetMulti(*plugin, 1, 0.0);
  plugin->CustomLoadPreset(drums);
  EXPECT_NEAR(Multi(*plugin, 0), 0.5, 1e-9);
  EXPECT_NEAR(Multi(*plugin, 1), 0.0, 1e-9);

  // The main file's load restores the selection; an item load does not.
  plugin->GetCustomPresetName(drums) = Z("Other");
  ZXmlItem pasted(mainFile.Name);
  plugin->CustomSavePreset(pasted, ZStringT<60>());
  plugin->CustomLoadPreset(pasted, ZStringT<60>());
  EXPECT_EQ(Text(plugin->GetCustomPresetName(drums)), "Other");
  plugin->CustomLoadPreset(ZStringT<60>());
  EXPECT_EQ(Text(plugin->GetCustomPresetName(drums)), "Kick 1");
  EXPECT_EQ(Text(plugin->GetCustomPresetFolder(drums)), "Kits");
}

TEST_F(CustomPresetsTest, StoredSelectionsOutsideThePresetFoldersFallBackToInit) {
  UseDefinition(DrumsDefinition);
  auto plugin = Make();
  const ZStringT<60> drums("Drums 2");
  struct Case {
    const char* Folder;
    const char* Name;
    const char* ExpectFolder;
    const char* ExpectName;
  };
  const Case cases[] = {{"Kits", "", "Kits", "INIT"},          {"/etc", "passwd", "", "INIT"},
                        {"a/../../..", "x", "", "INIT"},       {"Kits", "../../../secret", "", "INIT"},
                        {"~/other", "x", "", "INIT"},          {"Kits/Deep", "Snare", "Kits/Deep", "Snare"}};
  for (const Case& c : cases) {
    const std::string xml = std::string("<preset><Presets><Drums name=\"") + c.Name + "\">" + c.Folder +
                            "</Drums></Presets></preset>";
    Write(UserFolder() + "/Shared.preset", xml);
    plugin->GetCustomPresetFolder(ZStringT<60>()) = ZStringT<60>();
    plugin->GetCustomPresetName(ZStringT<60>()) = Z("Shared");
    plugin->CustomLoadPreset(ZStringT<60>());
    EXPECT_EQ(Text(plugin->GetCustomPresetFolder(drums)), c.ExpectFolder) << c.Folder << " " << c.Name;
    EXPECT_EQ(Text(plugin->GetCustomPresetName(drums)), c.ExpectName) << c.Folder << " " << c.Name;
  }

  // The same holds for the host state, where an empty name is the initial
  // settings too.
  for (const Case& c : cases) {
    ZXmlItem state(Z("State"));
    state.SetAttribute(ZStringAndHashT<24>("PresetFolderADrums 2"), ZVariant(Z(c.Folder)));
    state.SetAttribute(ZStringAndHashT<24>("PresetNameADrums 2"), ZVariant(Z(c.Name)));
    ZXmlStore store(state, 0);
    plugin->Store(store);
    EXPECT_EQ(Text(plugin->GetCustomPresetName(drums)), c.ExpectName) << c.Folder << " " << c.Name;
  }
}

TEST_F(CustomPresetsTest, DefinitionNumbersOutsideTheMacroControlsStopInitialisation) {
  for (const char* piece : {"0", "99", "x"}) {
    UseDefinition(std::string("<plugin multi=\"4\"><presetid name=\"Drums\">1, ") + piece + "</presetid></plugin>");
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    ZCustomPlugin plugin(params);
    EXPECT_EQ(LoadError([&] { plugin.InitializePlugin(); }),
              std::string("Preset ID Drums: multiparameter ") + piece + " does not exist.");
  }
  // Pieces are trimmed and empty ones skipped.
  UseDefinition("<plugin multi=\"4\"><presetid name=\"Drums\"> 4 ,, 2 </presetid></plugin>");
  auto plugin = Make();
  const ZStaticList<int32, 0>& group = *plugin->GetCustomPluginData()->PresetGroups[0];
  ASSERT_EQ(group.GetCount(), 2);
  EXPECT_EQ(group[0], 3);
  EXPECT_EQ(group[1], 1);
}

TEST_F(CustomPresetsTest, SteppingWalksTheTreeInNaturalOrder) {
  UseDefinition(DrumsDefinition);
  auto plugin = Make();
  // An emptied factory folder stays empty.
  fs::create_directories(UserFolder() + "/Factory");
  for (const char* file : {"a/Preset 9.preset", "a/Preset 10.preset", "b/c/x.preset", "top.preset", "@Drums 2/k.preset",
                           "n@me.preset", "readme.txt"})
    Write(UserFolder() + "/" + file, "<preset/>");
  const ZStringT<60> main;
  struct Step {
    int Delta;
    const char* Folder;
    const char* Name;
  };
  // From INIT (no file) either step lands on the first file.
  const Step steps[] = {{-1, "a", "Preset 9"}, {1, "a", "Preset 10"}, {1, "b/c", "x"}, {1, "", "top"},
                        {1, "a", "Preset 9"},  {-1, "", "top"}, {-1, "b/c", "x"}};
  for (const Step& s : steps) {
    plugin->CustomLoadPresetPrevNext(s.Delta, main);
    EXPECT_EQ(Text(plugin->GetCustomPresetFolder(main)), s.Folder) << s.Name;
    EXPECT_EQ(Text(plugin->GetCustomPresetName(main)), s.Name);
  }
  // One file: both steps reload it; the "@" folder is the drum ID's own.
  const ZStringT<60> drums("Drums 2");
  for (int delta : {1, -1, 1}) {
    plugin->CustomLoadPresetPrevNext(delta, drums);
    EXPECT_EQ(Text(plugin->GetCustomPresetName(drums)), "k");
    EXPECT_EQ(Text(plugin->GetCustomPresetFolder(drums)), "");
  }
  // No file at all: nothing changes.
  fs::remove(UserFolder() + "/@Drums 2/k.preset");
  plugin->CustomLoadPresetPrevNext(1, drums);
  EXPECT_EQ(Text(plugin->GetCustomPresetName(drums)), "k");
}

TEST_F(CustomPresetsTest, UserFolderIsSeededFromTheSharedFolderOnce) {
  Write(SharedFolder() + "/Factory/Warm.preset", "<preset/>");
  auto plugin = Make();
  plugin->GetCustomPresetsPath(ZStringT<60>(), 0);
  EXPECT_TRUE(fs::exists(UserFolder() + "/Factory/Warm.preset"));
  fs::remove(UserFolder() + "/Factory/Warm.preset");
  plugin->GetCustomPresetsPath(ZStringT<60>(), 0);
  EXPECT_FALSE(fs::exists(UserFolder() + "/Factory/Warm.preset"));
}

TEST_F(CustomPresetsTest, LoadingTakesOneUndoStepTellsTheHostAndWaitsForTheStateLockWithReset) {
  UseDefinition("<plugin name=\"Vandrell\" company=\"Pellwick\" multi=\"2\" publicmulti=\"2\" resetonpreset=\"1\"/>");
  ZRecordingHost host;
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  ZCustomPlugin& plugin = host.Open(std::make_unique<ZCustomPlugin>(params), 48000.0, 2, 2);
  plugin.CustomSavePreset(ZStringT<60>(), Z("One"), ZStringT<60>());
  host.ClearCalls();
  const int steps = plugin.GetUndoList().Items.GetCount();
  std::atomic<bool> loaded{false};
  auto held = std::make_unique<ZTestLockHolder>(plugin.GetStateLock());
  std::thread loader([&] {
    plugin.CustomLoadPreset(ZStringT<60>());
    loaded = true;
  });
  // A short look only: the load must not be seen finishing while the lock
  // is held (a slow machine cannot make this fail wrongly).
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(loaded.load());
  held.reset();
  loader.join();
  EXPECT_TRUE(loaded.load());
  EXPECT_EQ(plugin.GetUndoList().Items.GetCount(), steps + 1);
  EXPECT_EQ(host.Count(ZHostCall::PresetChanged), 1);
  // The reset ran: its set-up reports the latency again.
  EXPECT_GE(host.Count(ZHostCall::Latency), 1);
}

// A factory preset of macro values alone, and its undo and redo, while
// another thread holds the locks a block takes: none waits for them (the
// blocks would pass dry meanwhile). Each shows its values at once, keeps
// them in the current slot, tells the host of them (and of the preset) and
// leaves them to the next block; undo and redo keep the history.
TEST_F(CustomPresetsTest, ValuesOnlyPresetsAndTheirUndoWaitForNoLockOfTheBlocks) {
  ZInstallProduct();
  ZRecordingHost host;
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  ZCustomPlugin& plugin = host.Open(std::make_unique<ZCustomPlugin>(params), 48000.0, 2, 2);
  ZAudioPlugin::ZMultiParameter& mix = *plugin.GetMultiParameters()[0];
  const int mixIndex = plugin.GetParameterIndex(mix.ValueParameter);
  const double initial = mix.GetEditedValue();
  plugin.GetCustomPresetFolder(ZStringT<60>()) = Z("Factory");
  plugin.GetCustomPresetName(ZStringT<60>()) = Z("Quarter Echo");
  const int steps = plugin.GetUndoList().Items.GetCount();
  const struct {
    const char* What;
    std::function<void()> Step;
    double Mix;
    int PresetNotices;
  } rows[] = {
      {"load", [&] { plugin.CustomLoadPreset(ZStringT<60>()); }, 0.5, 1},
      {"undo", [&] { plugin.Undo(); }, initial, 0},
      {"redo", [&] { plugin.Redo(); }, 0.5, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    host.ClearCalls();
    std::atomic<bool> done{false};
    std::thread stepper;
    {
      ZTestLockHolder processing(plugin.GetProcessingLock());
      ZTestLockHolder state(plugin.GetStateLock());
      stepper = std::thread([&] {
        row.Step();
        done = true;
      });
      for (int ms = 0; ms < 5000 && !done.load(); ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_TRUE(done.load()) << "waited for the locks the blocks take";
    }
    stepper.join();
    EXPECT_TRUE(plugin.IsValueLoadPending());
    EXPECT_DOUBLE_EQ(mix.GetEditedValue(), row.Mix);
    EXPECT_DOUBLE_EQ(plugin.GetCustomPluginData()->Values[0][0], row.Mix);
    bool told = false;
    for (const ZHostCall& call : host.GetCalls(ZHostCall::Perform))
      told = told || (call.Parameter == mixIndex && call.Value == row.Mix);
    EXPECT_TRUE(told) << "the host did not hear Mix";
    EXPECT_EQ(host.Count(ZHostCall::PresetChanged), row.PresetNotices);
  }
  // One step for the load, one for the state it replaced.
  EXPECT_EQ(plugin.GetUndoList().Items.GetCount(), steps + 2);
  ZHostBuffers in(1, 2, 64), out(1, 2, 64);
  host.ProcessBlock(in.Get(), out.Get(), 64);
  EXPECT_FALSE(plugin.IsValueLoadPending());
}

TEST_F(CustomPresetsTest, SlotsKeepTheirOwnSelectionsCopiedAndStored) {
  UseDefinition(DrumsDefinition);
  auto plugin = Make();
  const ZStringT<60> drums("Drums 2");
  plugin->GetCustomPresetFolder(ZStringT<60>()) = Z("Bass");
  plugin->GetCustomPresetName(ZStringT<60>()) = Z("Lead");
  plugin->GetCustomPresetName(drums) = Z("Kick");
  plugin->CustomPerformAB();
  EXPECT_EQ(Text(plugin->GetCustomPresetName(ZStringT<60>())), "INIT");
  plugin->GetCustomPresetName(ZStringT<60>()) = Z("Pad");
  // Copying B into A takes the names and the folders of every ID.
  plugin->CustomPerformCopyAB();
  plugin->CustomPerformAB();
  EXPECT_EQ(Text(plugin->GetCustomPresetName(ZStringT<60>())), "Pad");
  EXPECT_EQ(Text(plugin->GetCustomPresetFolder(ZStringT<60>())), "");
  EXPECT_EQ(Text(plugin->GetCustomPresetName(drums)), "INIT");
  plugin->GetCustomPresetName(ZStringT<60>()) = Z("Strings");
  plugin->CustomPerformAB();

  // The host state keeps the current slot and both slots' selections.
  ZXmlItem state(Z("State"));
  {
    ZXmlStore store(state, ZXmlStore::Saving);
    plugin->Store(store);
  }
  EXPECT_EQ(Text(state.GetAttribute(ZStringAndHashT<24>("AB"), ZStringT<60>())), "1");
  EXPECT_EQ(Text(state.GetAttribute(ZStringAndHashT<24>("PresetNameA"), ZStringT<60>())), "Strings");
  EXPECT_EQ(Text(state.GetAttribute(ZStringAndHashT<24>("PresetNameB"), ZStringT<60>())), "Pad");
  auto other = Make();
  ZXmlStore load(state, 0);
  other->Store(load);
  EXPECT_EQ(Text(other->GetCustomPresetName(ZStringT<60>())), "Pad");
  other->CustomPerformAB();
  EXPECT_EQ(Text(other->GetCustomPresetName(ZStringT<60>())), "Strings");
}

}  // namespace
}  // namespace ZCustomPresetsTests
