// Host automation through the event-split road: 512-sample blocks in which
// each of 32 continuous parameters gets 63 automation points (the most one
// ramp holds beside its start), handed over as an adapter does
// (ProcessHostAutomationRequest) and then processed sub-block by sub-block
// (Full_Process_Blocks). Reports the time per sample and the allocations the
// processing thread made once the plug-in was set up (must be 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "ZBenchAllocations.h"
#include "core/ZEvent.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterDouble.h"

// Allocations of this executable, counted per thread (the other benchmarks
// of the executable read the count too).
thread_local long long ZBenchThreadAllocations = 0;

[[gnu::noinline]] void* operator new(std::size_t size) {
  ++ZBenchThreadAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ZAutomationBench {
namespace {

constexpr int BlockLength = 512;
constexpr int Parameters = 32;
constexpr int PointsPerParameter = 63;

using Percent = ZParameterDoubleT<ZValuePercents, double>;

// A plug-in with 32 continuous parameters whose DSP reads them once per
// sub-block.
class RampPlugin : public ZAudioPlugin {
public:
  RampPlugin() : ZAudioPlugin(Params()) {
    for (int i = 0; i < Parameters; ++i) {
      mParameters.push_back(std::make_unique<Percent>(0.0, 100.0));
      const char16_t text[] = {u'P', char16_t(u'0' + i / 10), char16_t(u'0' + i % 10)};
      const ZStringT<4> name(text, 3);
      mParameters.back()->SetD(this, name, name, "");
    }
  }
  void LoadUpdate() override {}
  void ProcessBasicPlugin(float**, float**, int samples) override {
    for (auto& p : mParameters) Sum += p->GetParameterProcessing() * samples;
    ++SubBlocks;
  }
  void Wake() { mSleeping = false; }
  int Index(int parameter) { return GetParameterIndex(*mParameters[size_t(parameter)]); }
  void Block() {
    ZLockerT<0> processing(GetProcessingLock(), true, 0);
    ZLockerT<0> state(GetStateLock(), true, 0);
    PreProcessAudioInitial(BlockLength);
    Full_Process_Blocks(nullptr, nullptr, BlockLength);
  }

  double Sum = 0.0;
  long long SubBlocks = 0;

private:
  static ZPluginCreateParams Params() {
    ZPluginCreateParams p;
    p.Name = "AutomationBench";
    return p;
  }
  std::vector<std::unique_ptr<Percent>> mParameters;
};

void BM_Automation_63PointsOn32Parameters(benchmark::State& state) {
  const int8 savedMode = ZAudioPluginBase::AutomationCompatibilityMode;
  ZAudioPluginBase::AutomationCompatibilityMode = 0;  // no configuration file read
  auto plugin = std::make_unique<RampPlugin>();
  plugin->InitializePlugin();
  plugin->SetSampleRate(48000.0);
  plugin->SetCurrentChannels(2);
  plugin->Setup();
  plugin->Wake();
  std::vector<int> indices;
  for (int p = 0; p < Parameters; ++p) indices.push_back(plugin->Index(p));

  long long block = 0;
  using Clock = std::chrono::steady_clock;
  Clock::duration handOver{}, road{};
  auto run = [&] {
    // The adapter's hand-over: points every 8 samples, each parameter a
    // little later than the one before, values alternating.
    const Clock::time_point start = Clock::now();
    for (int p = 0; p < Parameters; ++p)
      for (int k = 0; k < PointsPerParameter; ++k) {
        const double value = ((k + p + block) & 1) ? 0.8 : 0.2;
        plugin->ProcessHostAutomationRequest(1 + k * 8 + p % 8, indices[size_t(p)], value);
      }
    const Clock::time_point handedOver = Clock::now();
    plugin->Block();
    road += Clock::now() - handedOver;
    handOver += handedOver - start;
    ++block;
  };
  // The first blocks end the first-block state and let the user-interface
  // queue reach its working size.
  for (int i = 0; i < 4; ++i) run();
  ZEventProcessor::Global.ExecuteEvents();

  handOver = road = Clock::duration{};
  const long long allocationsBefore = ZBenchThreadAllocations;
  const long long subBlocksBefore = plugin->SubBlocks;
  long long blocks = 0;
  for (auto _ : state) {
    run();
    ++blocks;
    if (blocks % 64 == 0) ZBenchDrainUserInterface(state);
  }
  const long long allocations = ZBenchThreadAllocations - allocationsBefore;
  benchmark::DoNotOptimize(plugin->Sum);
  state.SetItemsProcessed(blocks * BlockLength);
  state.counters["ns_per_sample"] =
      benchmark::Counter(double(blocks * BlockLength), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations"] = double(allocations);
  // The two halves of a block: the requests, and the road with its ramps.
  const double samples = double((blocks ? blocks : 1) * BlockLength);
  state.counters["hand_over_ns_per_sample"] = double(std::chrono::nanoseconds(handOver).count()) / samples;
  state.counters["road_ns_per_sample"] = double(std::chrono::nanoseconds(road).count()) / samples;
  state.counters["sub_blocks_per_block"] = double(plugin->SubBlocks - subBlocksBefore) / double(blocks ? blocks : 1);
  plugin->DestroyPlugin();
  plugin.reset();
  ZEventProcessor::Global.ExecuteEvents();
  ZAudioPluginBase::AutomationCompatibilityMode = savedMode;
}
BENCHMARK(BM_Automation_63PointsOn32Parameters)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ZAutomationBench
