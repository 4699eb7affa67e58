// A tree of 2,000 controls built from a parsed definition beside the same
// tree built in code: 40 panels, each with a two-column grid of 49 labels,
// buttons and static texts carrying an id and a text. The definition side
// pays for the name lookups, the creators and every control reading all of
// its keys; the code side constructs the same classes, sets the same texts
// and adds the controls to the same layouts. Both sides delete their tree
// inside the timed part.
//
// BM_DefinitionBesideCode alternates the two sides, one tree each, and
// reports the medians in milliseconds and their ratio; the two single
// benchmarks give either side alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ZBenchPairs.h"
#include "core/ZStringFormatter.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "gui/controls/ZButton.h"
#include "gui/ZControl.h"
#include "gui/ZControlContent.h"
#include "gui/ZLayoutGrid.h"
#include "gui/controls/ZPanel.h"
#include "gui/definitions/ZControlXmlLoader.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"

namespace ZDefinitionLoadBench {
namespace {

constexpr int Panels = 40;
constexpr int PerPanel = 49;  // 40 panels + 40 * 49 = 2,000 controls
const char* const Kinds[] = {"label", "button", "static"};

struct Scene {
  ZWindowsModule Module;
  ZFlatTestStyle Style;
  ZXmlItem Definition;

  Scene() {
    Module.DefaultStyle = &Style;
    std::string text = "<window id=\"Root\">";
    for (int p = 0; p < Panels; ++p) {
      text += "<panel id=\"p" + std::to_string(p) + "\"><grid columns=\"2\">";
      for (int i = 0; i < PerPanel; ++i) {
        const std::string id = std::to_string(p) + "_" + std::to_string(i);
        text += std::string("<") + Kinds[i % 3] + " id=\"c" + id + "\" text=\"Item " + id + "\"/>";
      }
      text += "</grid></panel>";
    }
    text += "</window>";
    ZMemoryStream stream;
    stream.Write(text.data(), int64(text.size()));
    stream.Seek(0, ZStream::Begin);
    Definition.LoadXML(stream);
    ZGetControlXmlLoader();  // made before timing
  }
  ~Scene() { Module.DefaultStyle = nullptr; }

  int FromDefinition() {
    auto* root = new ZControl(Module.GetRootControl(), ZStringT<60>());
    root->LoadDefinition(Definition);
    const int count = root->GetChildCount();
    delete root;
    return count;
  }

  int InCode() {
    auto* root = new ZControl(Module.GetRootControl(), ZStringT<60>("Root"));
    for (int p = 0; p < Panels; ++p) {
      auto* panel = new ZPanel(*root, ZStringFormatter("p{0}").arg(p).GetString(), 1);
      auto* grid = new ZLayoutGrid(*panel, 2);
      for (int i = 0; i < PerPanel; ++i) {
        const ZStringT<60> id = ZStringFormatter("c{0}_{1}").arg(p).arg(i).GetString();
        const ZContent content(ZStringFormatter("Item {0}_{1}").arg(p).arg(i).GetString(), 24);
        ZControl* control;
        switch (i % 3) {
          case 0: control = new ZLabel(*panel, id, content); break;
          case 1: control = new ZButton(*panel, id, content); break;
          default: control = new ZStatic(*panel, id, content, 0); break;
        }
        grid->Add(*control);
      }
    }
    const int count = root->GetChildCount();
    delete root;
    return count;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

using ZBenchPairs::Clock;
using ZBenchPairs::Median;
using ZBenchPairs::Milliseconds;

void BM_TreeFromDefinition(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) benchmark::DoNotOptimize(scene.FromDefinition());
}
BENCHMARK(BM_TreeFromDefinition)->Unit(benchmark::kMillisecond);

void BM_TreeInCode(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) benchmark::DoNotOptimize(scene.InCode());
}
BENCHMARK(BM_TreeInCode)->Unit(benchmark::kMillisecond);

void BM_DefinitionBesideCode(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<double> definition, code;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(scene.FromDefinition());
    definition.push_back(Milliseconds(Clock::now() - start));
    start = Clock::now();
    benchmark::DoNotOptimize(scene.InCode());
    code.push_back(Milliseconds(Clock::now() - start));
  }
  const double d = Median(definition), c = Median(code);
  state.counters["definition_ms"] = d;
  state.counters["code_ms"] = c;
  state.counters["ratio"] = c > 0 ? d / c : 0.0;
  state.counters["pairs"] = double(definition.size());
}
BENCHMARK(BM_DefinitionBesideCode)->Iterations(41)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZDefinitionLoadBench
