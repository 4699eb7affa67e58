// The product's editor painted whole through the software drawer at 594 x
// 646 and 1188 x 1292, beside the same frame's drawer calls, recorded once
// and replayed straight on a drawer of the same bitmap: what the control
// tree and the skinned controls cost over the drawing itself. The two sides
// alternate in one run; medians in ms per frame. Then the editor's Load of
// the product's definition, in ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../gui/ZBenchDrawing.h"
#include "../gui/ZBenchPairs.h"
#include "editor/ZCustomEditor.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZWindowsModule.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"

namespace ZProductEditorBench {
namespace {

using ZBenchPairs::Clock;
using ZBenchPairs::Milliseconds;
using ZBenchPairs::Time;
using ZBenchDrawing::Call;
using ZBenchDrawing::RecordingDrawer;

struct Scene {
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  std::unique_ptr<ZCustomPlugin> Plugin;
  std::unique_ptr<ZAudioPlugin::ZPluginWindow> Window;
  ZAudioPlugin::ZCustomEditor* Editor = nullptr;
  ZBitmap Frame;
  RecordingDrawer Drawer{&Frame};
  std::vector<Call> Calls;
  ZBitmap Painted;

  explicit Scene(ZVector2DT<int> size) {
    Module.DefaultStyle = &Style;
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    Plugin = std::make_unique<ZCustomPlugin>(params);
    Plugin->InitializePlugin();
    Window.reset(Plugin->CreatePluginWindowObject(Plugin->GetEditorParentControl(), ZStringT<60>("Editor")));
    Editor = dynamic_cast<ZAudioPlugin::ZCustomEditor*>(Window.get());
    Frame.Create(size);
    System.Drawer = &Drawer;
    Editor->Style = &Style;
    Editor->HasSystemWindow = true;
    Editor->Initialized = true;
    if (!Editor->Renderer) Editor->Renderer = new ZRenderer_ToWindow;
    Editor->SetSize(size);
    Editor->InitializeControl();
    for (int i = 0; i < Editor->Children.GetCount(); ++i) Editor->Children[i]->InitializeControl();
    // The first frame decodes and scales the images; the second is recorded.
    PaintWhole();
    Drawer.Into = &Calls;
    PaintWhole();
    Drawer.Into = nullptr;
    Painted = Frame;
  }
  ~Scene() {
    System.Drawer = nullptr;
    Editor->HasSystemWindow = false;
    Plugin->DestroyEditorContents();
    Window.reset();
    Module.DefaultStyle = nullptr;
  }
  void PaintWhole() {
    Frame.Fill(ZColor(0, 0, 0, 255));
    Editor->WholeFramePainting = true;
    Editor->PerformPaintDispatch();
    Editor->WholeFramePainting = false;
  }
  void Replay(ZDrawer& drawer) {
    Frame.Fill(ZColor(0, 0, 0, 255));
    for (const Call& c : Calls) c(drawer);
  }
  bool SameAsPainted() const {
    const int n = Frame.GetWidth() * Frame.GetHeight();
    for (int i = 0; i < n; ++i)
      if (!(Frame.GetPixels()[i] == Painted.GetPixels()[i])) return false;
    return true;
  }
};

void BM_ProductEditorFrameAgainstItsDrawerCalls(benchmark::State& state) {
  Scene scene(ZVector2DT<int>(int(state.range(0)), int(state.range(1))));
  ZDrawerToZBitmap direct(&scene.Frame);
  scene.Replay(direct);
  if (scene.Drawer.Unrecorded || !scene.SameAsPainted()) {
    state.SkipWithError("the replayed frame differs from the painted one");
    return;
  }
  std::vector<double> painted, replayed, ratios;
  for (auto _ : state) {
    const double a = Time([&] { scene.PaintWhole(); });
    const double b = Time([&] { scene.Replay(direct); });
    painted.push_back(a);
    replayed.push_back(b);
    ratios.push_back(a / b);
    benchmark::DoNotOptimize(scene.Frame.GetPixels());
  }
  state.counters["painted_ms"] = ZBenchPairs::Median(painted);
  state.counters["replayed_ms"] = ZBenchPairs::Median(replayed);
  state.counters["ratio"] = ZBenchPairs::Median(ratios);
  state.counters["calls"] = double(scene.Calls.size());
}
BENCHMARK(BM_ProductEditorFrameAgainstItsDrawerCalls)
    ->Args({594, 646})
    ->Args({1188, 1292})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

void BM_ProductEditorLoad(benchmark::State& state) {
  ZWindowsModule module;
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  ZCustomPlugin plugin(params);
  plugin.InitializePlugin();
  LoadCustomPluginBitmaps();
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      ZAudioPlugin::ZCustomEditor editor(plugin.GetEditorParentControl(), ZStringT<60>("Editor"), plugin, false);
      editor.Load();
      times.push_back(Milliseconds(Clock::now() - start));
      plugin.DestroyEditorContents();
    }
  }
  state.counters["load_ms"] = ZBenchPairs::Median(times);
}
BENCHMARK(BM_ProductEditorLoad)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZProductEditorBench
