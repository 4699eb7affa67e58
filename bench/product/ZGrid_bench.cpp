// The grid's cost over running its modules by hand: nine gain modules,
// stereo, blocks of 64, 256 and 1024 samples, either all on lane 0 or three
// per lane over three lanes (lanes 1 and 2 read lane 0 and are mixed into
// the output). The anchor runs the same nine modules' Full_Process one
// after the other on one buffer pair. Grid and anchor alternate within one
// run on the same input; the grid figures carry the overhead in ns per
// module per sample against the anchor's median of the same block size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "product/ZAudioPluginModular.h"

namespace {

constexpr int ModuleCount = 9;

class BenchGain : public ZAudioPlugin {
public:
  BenchGain() : ZAudioPlugin(Params("Gain")) {}
  static ZPluginCreateParams Params(const char* name) {
    ZPluginCreateParams params;
    params.Name = name;
    return params;
  }
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < samples; ++i) outputs[c][i] = inputs[c][i] * 0.999f;
  }
};

ZAudioPlugin& MakeBenchGain(ZPluginCreateParams&) { return *new BenchGain(); }

class BenchGrid : public ZAudioPluginModular {
public:
  BenchGrid(bool lanes, bool meters) : ZAudioPluginModular(BenchGain::Params("Grid")) {
    SetLaneCount(6);
    SetHostFlag(HostFlagMeters, meters);
    AddPluginDescriptor(new ZPluginDescriptor("Gain", "", "", "Bench", MakeBenchGain, "", 1, 1, false));
    SetSampleRate(48000.0);
    SetCurrentChannels(2);
    Setup();
    for (int i = 0; i < ModuleCount; ++i) {
      const int lane = lanes ? i / 3 : 0;
      const int stage = lanes ? i % 3 : i;
      ZModularSubPlugin& slot = PutPlugin(ZVector2DT<int>(lane, stage), *GetPluginDescriptorByID("Gain"), false);
      if (lanes && lane > 0 && stage == 0) slot.InputLanes[0] = 0;
    }
    ProcessGridAndUpdate();
  }
};

struct Buffers {
  explicit Buffers(int n) : In(2, std::vector<float>(size_t(n), 0.25f)), Out(2, std::vector<float>(size_t(n))) {
    for (int c = 0; c < 2; ++c) {
      in[c] = In[size_t(c)].data();
      out[c] = Out[size_t(c)].data();
    }
  }
  std::vector<std::vector<float>> In, Out;
  float* in[2];
  float* out[2];
};

double Median(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// The anchor's and the grid's median ns per block, timed alternately.
void GridAgainstSequence(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool lanes = state.range(1) != 0;
  const bool meters = state.range(2) != 0;
  BenchGrid grid(lanes, meters);
  std::vector<std::unique_ptr<BenchGain>> modules;
  for (int i = 0; i < ModuleCount; ++i) {
    modules.push_back(std::make_unique<BenchGain>());
    modules.back()->SetSampleRate(48000.0);
    modules.back()->SetCurrentChannels(2);
    modules.back()->Setup();
  }
  Buffers gridBuffers(n), sequenceBuffers(n);
  ZMIDIState transport;
  std::vector<double> gridTimes, sequenceTimes;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = Clock::now();
    grid.ProcessBasicPlugin(gridBuffers.in, gridBuffers.out, n);
    auto t1 = Clock::now();
    modules[0]->Full_Process(sequenceBuffers.in, sequenceBuffers.out, n, transport);
    for (int i = 1; i < ModuleCount; ++i)
      modules[size_t(i)]->Full_Process(sequenceBuffers.out, sequenceBuffers.out, n, transport);
    auto t2 = Clock::now();
    gridTimes.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    sequenceTimes.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
    benchmark::DoNotOptimize(gridBuffers.out[0][0]);
    benchmark::DoNotOptimize(sequenceBuffers.out[0][0]);
  }
  const double g = Median(gridTimes), s = Median(sequenceTimes);
  state.counters["grid_ns"] = g;
  state.counters["sequence_ns"] = s;
  state.counters["ratio"] = s > 0 ? g / s : 0.0;
  state.counters["overhead_ns_per_module_sample"] = (g - s) / (ModuleCount * double(n));
}

}  // namespace

BENCHMARK(GridAgainstSequence)
    ->ArgNames({"block", "lanes", "meters"})
    ->ArgsProduct({{64, 256, 1024}, {0, 1}, {0, 1}})
    ->MinTime(0.2);
