// What switching a module on or off costs the main thread: the product with
// its factory grid, stereo at 48 kHz in blocks of up to 512, and one
// ProcessGridAndUpdate per call (the plan rebuilt, every planned module and
// then the whole plug-in set up again at the same rate, block size and
// channel count). BM_GridRebuild times the whole rebuild; BM_ModuleSetup
// times one slot's Setup at a time, labelled by the module, the share of
// each module in it. Thread CPU time, the median over the calls, the load
// at the end in the label.
//
//   taskset -c 3 build/rel/bench/bench_product --benchmark_filter='GridRebuild|ModuleSetup'
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../ZAlternated.h"
#include "data/ZBuffer.h"
#include "plugin/ZAudioPluginInterface.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"

namespace {

class RebuildHost : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
};

struct Product {
  Product() {
    ZInstallProduct();
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    Plugin = &static_cast<ZCustomPlugin&>(ZAudioPlugin::CreatePlugin(params));
    Host = std::make_unique<RebuildHost>();
    Host->SetPlugin(*Plugin, ZStringT<60>("VST3"));
    Host->SetSampleRate(48000.0);
    Host->SetChannels(2, 2);
    Host->SetMaximumBlockSize(512);
    Host->Setup(false);
    Host->InterfaceInitialized();
  }
  ZCustomPlugin* Plugin = nullptr;
  std::unique_ptr<RebuildHost> Host;
};

void BM_GridRebuild(benchmark::State& state) {
  Product product;
  std::vector<double> times;
  for (auto _ : state) {
    const double start = ZAlternatedNow();
    product.Plugin->ProcessGridAndUpdate();
    times.push_back(ZAlternatedNow() - start);
  }
  state.counters["median_ms"] = ZBenchMedian(times) * 1e-6;
  state.counters["modules"] = product.Plugin->GetSubPluginCount();
  state.SetLabel(ZAlternatedLoad());
}

void BM_ModuleSetup(benchmark::State& state) {
  Product product;
  const int index = int(state.range(0));
  if (index >= product.Plugin->GetSubPluginCount()) {
    state.SkipWithError("no such slot");
    return;
  }
  ZAudioPluginWithFX::ZSubPlugin& slot = product.Plugin->GetSubPlugin(index);
  std::vector<double> times;
  for (auto _ : state) {
    const double start = ZAlternatedNow();
    slot.Setup();
    times.push_back(ZAlternatedNow() - start);
  }
  state.counters["median_us"] = ZBenchMedian(times) * 1e-3;
  ZBuffer name = slot.GetFullName().GetUTF8(1);
  state.SetLabel(std::string(reinterpret_cast<const char*>(name.GetData())) + ", " + ZAlternatedLoad());
}

}  // namespace

BENCHMARK(BM_GridRebuild)->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleSetup)->DenseRange(0, 8)->MinTime(0.3)->Unit(benchmark::kMicrosecond);
