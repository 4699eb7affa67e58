// The preset window's refresh over a folder of 10,000 named presets with
// the default skin. BM_ActualiseBesideGetSize: Actualise with no filter
// beside 10,000 ZContentData::GetSize calls on ready contents of the same
// names (the measuring the filling cannot avoid). BM_ActualiseTwoWordSearch:
// Actualise with a two-word search over the whole library beside the same
// anchor. Both alternate their sides and report the medians, the ratio and
// the load.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../ZAlternated.h"
#include "ZBenchDrawing.h"
#include "core/ZGlobals.h"
#include "gui/ZRenderer.h"
#include "gui/presets/ZPresetWindow.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZDefaultSkin.h"
#include "support/ZRecordingWindowSystem.h"

namespace ZPresetWindowBench {
namespace {

using namespace ZBenchDrawing;
constexpr int Presets = 10000;

// Sets up a styled owner window, a manager whose library is read from a generated file, and the
// open preset window that both benchmarks refresh. Contents repeats the names in that file, so the
// anchor measures the same texts.
struct World {
  Fonts Faces;
  std::unique_ptr<ZWindowsModule> Module;
  std::unique_ptr<ZRecordingWindowSystem> System;
  std::unique_ptr<ZTexturedStyle> Style;
  std::unique_ptr<ZControl> Owner;
  ZPresetBase Object;
  ZPresetManager Manager;
  std::vector<ZContent> Contents;

  World() {
    ZGlobalsInstance.Initialize();
    Module = std::make_unique<ZWindowsModule>();
    System = std::make_unique<ZRecordingWindowSystem>();
    Style = ZMakeDefaultSkinStyle(*Module);
    // The default style is in place before the first control is created.
    Module->DefaultStyle = Style.get();
    Owner = std::make_unique<ZControl>(Module->GetRootControl(), ZStringT<60>("W"));
    Owner->MakeWindow(nullptr, ZStringT<60>("W"), 1, ZVector2DT<int>(0, 0), ZVector2DT<int>(300, 200), 0);
    Manager.Initialize(Object, ZStringT<60>("BenchWindow"), Owner.get(), ZStringT<60>());
    std::string body = "<x>";
    // The info text cycles through seven endings: preset 10 gets "warm pad 3", since 10 % 7 = 3.
    for (int i = 0; i < Presets; ++i)
      body += "<preset name=\"Preset " + std::to_string(i) + "\" info=\"warm pad " + std::to_string(i % 7) + "\"/>";
    body += "</x>";
    std::string path;
    const ZStringT<60> file = Manager.GetPresetFilePath();
    for (int i = 0; i < file.GetLength(); ++i) path += char(file[i]);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Truncating replaces a file left by an earlier run, and the temporary stream closes here,
    // before LoadXML reads the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << body;
    Manager.LoadXML();
    // The benchmarks dereference Manager.Window without a check, so the window has to be open
    // before they run.
    Manager.ShowPresetWindow(*Owner, false);
    for (int i = 0; i < Presets; ++i) Contents.emplace_back(ZStringT<60>(("Preset " + std::to_string(i)).c_str()));
  }
  // The order matters: the preset window goes before its owner, the module's pointer to the style
  // is cleared before the style is freed, and the module goes last.
  ~World() {
    Manager.DestroyPresetWindow();
    Owner.reset();
    Module->DefaultStyle = nullptr;
    Style.reset();
    System.reset();
    Module.reset();
  }
  void Measure() {
    // The list supplies the drawer, which is valid only inside this callback, so all the measuring
    // happens there.
    Manager.Window->List->Measure([&](ZDrawer& drawer) {
      int w = 0, h = 0;
      for (const ZContent& c : Contents) {
        c.GetSize(drawer, w, h);
        benchmark::DoNotOptimize(w);
      }
    });
  }
};

World& TheWorld() {
  static World world;
  return world;
}

void BM_ActualiseBesideGetSize(benchmark::State& state) {
  World& world = TheWorld();
  ZPresetManager::ZPresetWindow& w = *world.Manager.Window;
  // The world is shared, so the search text is reset here, outside the timed part, whichever
  // benchmark ran before.
  w.Search->SetText(ZStringT<60>());
  ZAlternatedRun(state, [&] { w.Actualise(); }, [&] { world.Measure(); }, 1, "getsize");
  state.counters["rows"] = w.List->GetCount();
}
BENCHMARK(BM_ActualiseBesideGetSize)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_ActualiseTwoWordSearch(benchmark::State& state) {
  World& world = TheWorld();
  ZPresetManager::ZPresetWindow& w = *world.Manager.Window;
  // Both words occur in the info of every seventh preset, though not side by side: "warm pad 3"
  // for presets 3, 10, 17 and so on. Other presets, such as 13, have the 3 in their name.
  w.Search->SetText(ZStringT<60>("warm 3"));
  ZAlternatedRun(state, [&] { w.Actualise(); }, [&] { world.Measure(); }, 1, "getsize");
  // The count is read while the search is still set, so it gives the rows found and not the whole
  // library.
  state.counters["rows"] = w.List->GetCount();
  w.Search->SetText(ZStringT<60>());
}
BENCHMARK(BM_ActualiseTwoWordSearch)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZPresetWindowBench
