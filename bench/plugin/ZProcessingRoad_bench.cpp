// The processing road through the facade: ProcessAudio of a plug-in that
// does nothing, on in-place stereo buffers holding a sine at 48 kHz, for
// blocks of 32 to 4096 samples, plain, with 8 note events per block, and
// with 4 parameters ramping through 8 points per block. In the same run,
// alternating with every block, the floor: a bare loop copying both
// channels. Counters: the medians of both in ns per sample, their ratio,
// the road's cost per block, and the allocations of the processing thread
// (must be 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ZBenchAllocations.h"
#include "core/ZEvent.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZParameterDouble.h"

namespace ZProcessingRoadBench {
namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;
constexpr int Parameters = 4;

class NoOpPlugin : public ZAudioPlugin {
public:
  NoOpPlugin() : ZAudioPlugin(Params()) {
    Settings.SleepOnSilence = 0;
    for (int i = 0; i < Parameters; ++i) {
      mParameters.push_back(std::make_unique<Percent>(0.0, 100.0));
      const char16_t text[] = {u'P', char16_t(u'0' + i)};
      const ZStringT<4> name(text, 2);
      mParameters.back()->SetD(this, name, name, "");
    }
  }
  void LoadUpdate() override {}
  int Index(int parameter) { return GetParameterIndex(*mParameters[size_t(parameter)]); }

private:
  static ZPluginCreateParams Params() {
    ZPluginCreateParams p;
    p.Name = "RoadBench";
    return p;
  }
  std::vector<std::unique_ptr<Percent>> mParameters;
};

class Facade : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
};

enum Variant { Plain, Notes, Ramps };

double Median(std::vector<double>& v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void BM_ProcessingRoad(benchmark::State& state, Variant variant) {
  const int n = int(state.range(0));
  const int8 savedMode = ZAudioPluginBase::AutomationCompatibilityMode;
  ZAudioPluginBase::AutomationCompatibilityMode = 0;  // no configuration file read
  Facade facade;
  auto owned = std::make_unique<NoOpPlugin>();
  NoOpPlugin& plugin = *owned;
  facade.SetPlugin(*owned.release(), ZStringT<60>("VST3"));
  facade.SetSampleRate(48000.0);
  facade.SetChannels(2, 2);
  facade.Setup(false);
  facade.InterfaceInitialized();
  std::vector<int> indices;
  for (int p = 0; p < Parameters; ++p) indices.push_back(plugin.Index(p));

  const size_t length = static_cast<size_t>(n);
  std::vector<float> left(length), right(length), copyL(length), copyR(length);
  for (int i = 0; i < n; ++i) {
    left[size_t(i)] = float(0.5 * std::sin(i * 0.0575));
    right[size_t(i)] = float(0.5 * std::cos(i * 0.0575));
  }
  float* channels[2] = {left.data(), right.data()};
  long long block = 0;
  auto road = [&] {
    if (variant == Notes)
      for (int e = 0; e < 8; ++e) {
        char bytes[4] = {char(e % 2 ? 0x80 : 0x90), char(60 + e / 2), 100, 0};
        plugin.ScheduleMIDIEvent(e * n / 8, bytes);
      }
    if (variant == Ramps)
      for (int p = 0; p < Parameters; ++p)
        for (int k = 0; k < 8; ++k)
          plugin.ProcessHostAutomationRequest(1 + k * n / 8, indices[size_t(p)], ((k + p + block) & 1) ? 0.8 : 0.2);
    facade.ProcessAudio(channels, channels, n);
    ++block;
  };
  auto bareCopy = [&] {
    std::memcpy(copyL.data(), left.data(), size_t(n) * sizeof(float));
    std::memcpy(copyR.data(), right.data(), size_t(n) * sizeof(float));
    benchmark::DoNotOptimize(copyL.data());
    benchmark::DoNotOptimize(copyR.data());
    benchmark::ClobberMemory();
  };
  // The first blocks end the first-block state and let the queues reach
  // their working size.
  for (int i = 0; i < 8; ++i) road();
  ZEventProcessor::Global.ExecuteEvents();

  using Clock = std::chrono::steady_clock;
  std::vector<double> roadTimes, floorTimes;
  roadTimes.reserve(1 << 16);
  floorTimes.reserve(1 << 16);
  const long long allocationsBefore = ZBenchThreadAllocations;
  long long blocks = 0;
  for (auto _ : state) {
    const Clock::time_point a = Clock::now();
    road();
    const Clock::time_point b = Clock::now();
    bareCopy();
    const Clock::time_point c = Clock::now();
    if (roadTimes.size() < roadTimes.capacity()) {
      roadTimes.push_back(double(std::chrono::nanoseconds(b - a).count()));
      floorTimes.push_back(double(std::chrono::nanoseconds(c - b).count()));
    }
    ++blocks;
    if (blocks % 64 == 0) ZBenchDrainUserInterface(state);
  }
  const long long allocations = ZBenchThreadAllocations - allocationsBefore;
  const double roadBlock = Median(roadTimes);
  const double floorBlock = Median(floorTimes);
  state.SetItemsProcessed(blocks * n);
  state.counters["road_ns_per_sample"] = roadBlock / n;
  state.counters["floor_ns_per_sample"] = floorBlock / n;
  state.counters["road_to_floor"] = floorBlock > 0.0 ? roadBlock / floorBlock : 0.0;
  state.counters["road_ns_per_block"] = roadBlock;
  state.counters["allocations"] = double(allocations);
  ZEventProcessor::Global.ExecuteEvents();
  ZAudioPluginBase::AutomationCompatibilityMode = savedMode;
}

void Blocks(benchmark::internal::Benchmark* b) {
  for (int n = 32; n <= 4096; n *= 2) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK_CAPTURE(BM_ProcessingRoad, plain, Plain)->Apply(Blocks);
BENCHMARK_CAPTURE(BM_ProcessingRoad, notes8, Notes)->Apply(Blocks);
BENCHMARK_CAPTURE(BM_ProcessingRoad, ramps4x8, Ramps)->Apply(Blocks);

}  // namespace
}  // namespace ZProcessingRoadBench
