// The processing road through the facade: ProcessAudio of a plug-in that
// passes its input through, stereo, a sine at 48 kHz, for blocks of 32 to
// 4096 samples: in place (one buffer pair) and out of place (input pair to
// output pair), plain, with 8 note events per block, and with 4 parameters
// ramping through 8 points per block. The floor, in the same run: a bare
// copy of both channels from one pair of buffers to another.
//
// The main rows run the plug-in as it ships (sleep on silence on) behind a
// host that announces its longest block, HostMaxBlock, once, whatever the
// block; the `_nosleep_exactmax` rows keep sleep on silence off and
// announce each row's block length as the maximum.
//
// Both sides are timed alike: a batch of blocks between two reads of the
// thread's processor clock, rounds alternating which side goes first, the
// medians of the rounds reported. Every buffer is allocated on its own and
// staggered within its page, so that no source and destination share their
// address modulo 4 KiB (a store then stalls the following loads of the
// other stream on the processor's aliasing check, for the floor as much as
// for the road). Counters: both medians per block and per sample, their
// ratio, and the allocations of the processing thread (must be 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "../ZAlternated.h"
#include "ZBenchAllocations.h"
#include "core/ZEvent.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZParameterDouble.h"

namespace ZProcessingRoadBench {
namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;
constexpr int Parameters = 4;
// The longest block the rows use, announced as a host announces its own.
constexpr int HostMaxBlock = 4096;

// Passes the input through: nothing to do in place, a copy otherwise.
class PassPlugin : public ZAudioPlugin {
public:
  explicit PassPlugin(bool shipped) : ZAudioPlugin(Params()) {
    if (!shipped) Settings.SleepOnSilence = 0;
    for (int i = 0; i < Parameters; ++i) {
      mParameters.push_back(std::make_unique<Percent>(0.0, 100.0));
      const char16_t text[] = {u'P', char16_t(u'0' + i)};
      const ZStringT<4> name(text, 2);
      mParameters.back()->SetD(this, name, name, "");
    }
  }
  void LoadUpdate() override {}
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    if (!inputs) return;
    for (int c = 0; c < 2; ++c)
      if (inputs[c] && outputs[c] && inputs[c] != outputs[c])
        std::memcpy(outputs[c], inputs[c], size_t(samples) * sizeof(float));
  }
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
// The plug-in's shipped settings and the host's maximum block, or sleep on
// silence off and the row's block as the maximum.
enum Setting { Shipped, NoSleepExactMax };

// A buffer of its own, page aligned and then moved by `stagger` bytes.
class Staggered {
public:
  Staggered(size_t count, size_t stagger) {
    const size_t bytes = (count * sizeof(float) + stagger + 8191) / 4096 * 4096;
    mBase = static_cast<float*>(std::aligned_alloc(4096, bytes));
    mData = mBase + stagger / sizeof(float);
    std::memset(mBase, 0, bytes);
  }
  ~Staggered() { std::free(mBase); }
  Staggered(const Staggered&) = delete;
  Staggered& operator=(const Staggered&) = delete;
  float* Data() const { return mData; }

private:
  float* mBase = nullptr;
  float* mData = nullptr;
};

void BM_ProcessingRoad(benchmark::State& state, Variant variant, bool inPlace, Setting setting = Shipped) {
  const int n = int(state.range(0));
  const int8 savedMode = ZAudioPluginBase::AutomationCompatibilityMode;
  ZAudioPluginBase::AutomationCompatibilityMode = 0;  // no configuration file read
  Facade facade;
  auto owned = std::make_unique<PassPlugin>(setting == Shipped);
  PassPlugin& plugin = *owned;
  facade.SetPlugin(*owned.release(), ZStringT<60>("VST3"));
  facade.SetSampleRate(48000.0);
  facade.SetChannels(2, 2);
  // As a host announces its longest block before it processes.
  facade.SetMaximumBlockSize(setting == Shipped ? HostMaxBlock : n);
  facade.Setup(false);
  facade.InterfaceInitialized();
  std::vector<int> indices;
  for (int p = 0; p < Parameters; ++p) indices.push_back(plugin.Index(p));

  // Eight streams, each 9 cache lines on from the one before within the
  // page (the road's own scratch is the plug-in's).
  const size_t length = size_t(n);
  std::vector<std::unique_ptr<Staggered>> buffers;
  for (size_t k = 0; k < 8; ++k) buffers.push_back(std::make_unique<Staggered>(length, k * 576));
  float* roadInL = buffers[0]->Data();
  float* roadInR = buffers[1]->Data();
  float* roadOutL = inPlace ? roadInL : buffers[2]->Data();
  float* roadOutR = inPlace ? roadInR : buffers[3]->Data();
  float* floorInL = buffers[4]->Data();
  float* floorInR = buffers[5]->Data();
  float* floorOutL = buffers[6]->Data();
  float* floorOutR = buffers[7]->Data();
  for (int i = 0; i < n; ++i) {
    roadInL[i] = floorInL[i] = float(0.5 * std::sin(i * 0.0575));
    roadInR[i] = floorInR[i] = float(0.5 * std::cos(i * 0.0575));
  }
  float* inputs[2] = {roadInL, roadInR};
  float* outputs[2] = {roadOutL, roadOutR};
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
    facade.ProcessAudio(inputs, outputs, n);
    ++block;
  };
  auto copy = [&] {
    std::memcpy(floorOutL, floorInL, length * sizeof(float));
    std::memcpy(floorOutR, floorInR, length * sizeof(float));
    benchmark::DoNotOptimize(floorOutL);
    benchmark::DoNotOptimize(floorOutR);
  };
  // The first blocks end the first-block state and let the queues reach
  // their working size.
  for (int i = 0; i < 8; ++i) {
    road();
    copy();
  }
  ZEventProcessor::Global.ExecuteEvents();

  // About 30 us of floor per batch: long against the clock read.
  const int batch = std::max(16, 262144 / n);
  auto timeBatch = [batch](auto& call) {
    const double start = ZAlternatedNow();
    for (int k = 0; k < batch; ++k) {
      call();
      benchmark::ClobberMemory();
    }
    return (ZAlternatedNow() - start) / batch;
  };
  // Room for every round up front: the processing thread's count covers
  // the whole loop, so nothing of the benchmark's own may allocate in it.
  std::vector<double> roadTimes, floorTimes;
  constexpr size_t MaxRounds = 1 << 18;
  roadTimes.reserve(MaxRounds);
  floorTimes.reserve(MaxRounds);
  long long allocations = 0;
  bool roadFirst = true;
  for (auto _ : state) {
    const long long before = ZBenchThreadAllocations;
    double roadTime = 0.0, floorTime = 0.0;
    if (roadFirst) {
      roadTime = timeBatch(road);
      floorTime = timeBatch(copy);
    } else {
      floorTime = timeBatch(copy);
      roadTime = timeBatch(road);
    }
    allocations += ZBenchThreadAllocations - before;
    if (roadTimes.size() < MaxRounds) {
      roadTimes.push_back(roadTime);
      floorTimes.push_back(floorTime);
    }
    roadFirst = !roadFirst;
    // The user-interface tick, outside the timing and the count.
    state.PauseTiming();
    const long long counted = ZBenchThreadAllocations;
    ZEventProcessor::Global.ExecuteEvents();
    ZBenchThreadAllocations = counted;
    state.ResumeTiming();
  }
  const double roadBlock = ZBenchMedian(roadTimes);
  const double floorBlock = ZBenchMedian(floorTimes);
  state.SetItemsProcessed(state.iterations() * batch * n);
  state.counters["road_ns_per_sample"] = roadBlock / n;
  state.counters["floor_ns_per_sample"] = floorBlock / n;
  state.counters["road_to_floor"] = floorBlock > 0.0 ? roadBlock / floorBlock : 0.0;
  state.counters["road_ns_per_block"] = roadBlock;
  state.counters["floor_ns_per_block"] = floorBlock;
  state.counters["allocations"] = double(allocations);
  state.SetLabel(ZAlternatedLoad());
  ZEventProcessor::Global.ExecuteEvents();
  ZAudioPluginBase::AutomationCompatibilityMode = savedMode;
}

void Blocks(benchmark::internal::Benchmark* b) {
  for (int n = 32; n <= HostMaxBlock; n *= 2) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
  b->MinTime(0.3);
}
BENCHMARK_CAPTURE(BM_ProcessingRoad, plain_inplace, Plain, true)->Apply(Blocks);
BENCHMARK_CAPTURE(BM_ProcessingRoad, plain_apart, Plain, false)->Apply(Blocks);
BENCHMARK_CAPTURE(BM_ProcessingRoad, notes8_inplace, Notes, true)->Apply(Blocks);
BENCHMARK_CAPTURE(BM_ProcessingRoad, ramps4x8_inplace, Ramps, true)->Apply(Blocks);
BENCHMARK_CAPTURE(BM_ProcessingRoad, plain_inplace_nosleep_exactmax, Plain, true, NoSleepExactMax)->Apply(Blocks);
BENCHMARK_CAPTURE(BM_ProcessingRoad, plain_apart_nosleep_exactmax, Plain, false, NoSleepExactMax)->Apply(Blocks);

}  // namespace
}  // namespace ZProcessingRoadBench
