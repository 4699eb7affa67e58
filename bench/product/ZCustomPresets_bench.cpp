// Stepping through the product's presets: one CustomLoadPresetPrevNext in a
// tree of 2 000 preset files (20 folders of 50 files, each with a
// sub-folder of 50 more) against listing the same tree with
// ZFile::GetFileList and sorting it with SortAlphaNum, in one run. The
// step's cost includes the load of the small preset file it lands on.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../ZAlternated.h"
#include "data/ZFile.h"
#include "plugin/ZCustomPluginData.h"
#include "product/ZCustomPlugin.h"

namespace {

struct PresetTree {
  PresetTree() {
    char pattern[] = "/tmp/zpresetbenchXXXXXX";
    Home = mkdtemp(pattern);
    setenv("HOME", Home.c_str(), 1);
    setenv("XDG_DATA_DIRS", (Home + "/global").c_str(), 1);
    ZFile::SystemPath::ResetForTesting();
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    Plugin = std::make_unique<ZCustomPlugin>(params);
    Plugin->InitializePlugin();
    Root = Plugin->GetCustomPresetsPath(ZStringT<60>(), 0);
    const ZBuffer utf8 = Root.GetUTF8(0);
    const std::string root(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
    const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preset 1=\"0.5\" 2=\"0.25\"/>\n";
    for (int f = 0; f < 20; ++f) {
      const std::string folder = root + "/Folder " + std::to_string(f);
      std::filesystem::create_directories(folder + "/Deep");
      for (int i = 0; i < 50; ++i) {
        std::ofstream(folder + "/Preset " + std::to_string(i) + ".preset") << body;
        std::ofstream(folder + "/Deep/Preset " + std::to_string(i) + ".preset") << body;
      }
    }
  }
  ~PresetTree() {
    Plugin.reset();
    std::error_code ignored;
    std::filesystem::remove_all(Home, ignored);
  }
  std::string Home;
  std::unique_ptr<ZCustomPlugin> Plugin;
  ZStringT<60> Root;
};

void BM_PresetStepVsFileList(benchmark::State& state) {
  static PresetTree tree;
  ZCustomPlugin& plugin = *tree.Plugin;
  auto step = [&] { plugin.CustomLoadPresetPrevNext(1, ZStringT<60>()); };
  auto list = [&] {
    ZStringList files;
    ZFileFilter filter;
    filter.Add(ZStringT<60>(), ZStringT<60>("preset"));
    ZFile::GetFileList(0, 1, tree.Root, tree.Root, 1, files, &filter, nullptr);
    files.SortAlphaNum();
    benchmark::DoNotOptimize(files.GetCount());
  };
  ZAlternatedRun(state, step, list, 4, "filelist");
}
BENCHMARK(BM_PresetStepVsFileList)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
