// Committed pictures of the product preset window in the default skin: with
// the folder list and without it. Texts are drawn, so the font rasteriser's
// tolerance (2 per channel) applies. VANDRELL_UPDATE_SNAPSHOTS=1 writes
// them again; look at them before committing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data/ZFile.h"
#include "plugin/ZCustomPresetEditor.h"
#include "product/ZCustomPlugin.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZCustomPresetEditorSnapshotsTests {
namespace {

namespace fs = std::filesystem;

class PresetWindowSnapshots : public ZSkinnedStyleTest {
protected:
  void SetUp() override {
    ZSkinnedStyleTest::SetUp();
    char pattern[] = "/tmp/zpresetpngXXXXXX";
    Home = mkdtemp(pattern);
    Environment.Set("HOME", Home);
    Environment.Set("XDG_DATA_DIRS", Home + "/global");
    Environment.Unset("XDG_DATA_HOME");
    ZFile::SystemPath::ResetForTesting();
    Frame.Create({640, 380});
    UseDefaultSkin();
  }
  void TearDown() override {
    Plugin.reset();
    ZCustomPlugin::DefinitionForTesting = nullptr;
    ZCustomPlugin::DefinitionForTestingSize = 0;
    ZSkinnedStyleTest::TearDown();
    std::error_code ignored;
    fs::remove_all(Home, ignored);
    ZFile::SystemPath::ResetForTesting();
  }
  ZBitmap Picture(const std::string& definition) {
    Xml = definition;
    ZCustomPlugin::DefinitionForTesting = Xml.data();
    ZCustomPlugin::DefinitionForTestingSize = int(Xml.size());
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    Plugin = std::make_unique<ZCustomPlugin>(params);
    Plugin->InitializePlugin();
    const std::string folder = Home + "/Documents/Pellwick/Vandrell";
    for (const char* file : {"Bass/Lead.preset", "Bass/Sub 9.preset", "Bass/Sub 10.preset", "Pads/Warm.preset",
                             "@Drums/Kick.preset", "Init.preset"}) {
      fs::create_directories(fs::path(folder + "/" + file).parent_path());
      std::ofstream(folder + "/" + file) << "<preset/>";
    }
    Plugin->GetCustomPresetFolder(ZStringT<60>()) = ZStringT<60>("Bass");
    Plugin->GetCustomPresetName(ZStringT<60>()) = ZStringT<60>("Sub 9");
    auto* asking = new ZControl(*Window, ZStringT<60>("presets"));
    std::unique_ptr<ZAudioPlugin::ZCustomPresetEditor> window(
        new ZAudioPlugin::ZCustomPresetEditor(*asking, *Plugin, ZStringT<60>()));
    window->Show();
    window->Initialized = false;
    window->FirstInitialize();
    // The window takes the size its layout asks for.
    const ZVector2DT<int> size(std::min(window->Size.x, Frame.GetWidth()), std::min(window->Size.y, Frame.GetHeight()));
    Frame.Fill(ZColor(40, 40, 40, 255));
    window->WholeFramePainting = true;
    window->PerformPaintDispatch();
    window->WholeFramePainting = false;
    ZBitmap out;
    out.Create(size);
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x) out.At(x, y) = Frame.At(x, y);
    window->DestroySystemWindow();
    return out;
  }

  std::string Home, Xml;
  ZScopedEnvironment Environment;
  std::unique_ptr<ZCustomPlugin> Plugin;
};

TEST_F(PresetWindowSnapshots, WithAndWithoutFolders) {
  const fs::path folder = fs::path(VANDRELL_TESTS_DIR) / "product/snapshots";
  ZBitmap folders = Picture("<plugin name=\"Vandrell\" company=\"Pellwick\" multi=\"2\" publicmulti=\"2\"/>");
  ZExpectSnapshot(folders, folder / "presetwindow-folders.png", {"folders"}, 2);
  ZBitmap flat =
      Picture("<plugin name=\"Vandrell\" company=\"Pellwick\" multi=\"2\" publicmulti=\"2\" presetfolders=\"0\"/>");
  ZExpectSnapshot(flat, folder / "presetwindow-flat.png", {"flat"}, 2);
}

}  // namespace
}  // namespace ZCustomPresetEditorSnapshotsTests
