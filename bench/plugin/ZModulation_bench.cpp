// Per-sample modulation of a parameter with 4 slots of 4 stream items over
// 256 samples, against a plain scalar loop of the same arithmetic over the
// same streams (each slot: first item times its amount, then Mul, Add and
// Max items, the slots summed, times the depth, added to the positions and
// clamped). Run both in one process, interleaved, and compare medians:
//   bench_plugin --benchmark_filter=Modulation --benchmark_repetitions=9 \
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "plugin/ZParameterDouble.h"
#include "plugin/modulation/ZModulationProcessorData.h"

namespace ZModulationBench {
namespace {

constexpr int Samples = 256;
constexpr int Slots = 4;
constexpr int Items = 4;
constexpr ZModulationProcessorOp::Enum Ops[Items] = {ZModulationProcessorOp::Mul, ZModulationProcessorOp::Mul,
                                                     ZModulationProcessorOp::Add, ZModulationProcessorOp::Max};

// A stream source whose stream, once made, stays valid.
class StreamSource : public ZModulationSource {
public:
  explicit StreamSource(int seed) : Seed(seed) { Name = "Stream"; }
  bool IsConstantInBlock(const ZVoiceInfo&, void*, int) override { return false; }
  bool IsStreamOutdated(const ZVoiceInfo&, void*) override { return false; }
  double GetValue(const ZVoiceInfo&, void*, ZParameter*, int, int) override { return 0.5; }
  void GenerateStream(const ZVoiceInfo&, void*, ZParameter*, float* out, int count) override {
    for (int i = 0; i < count; ++i) out[i] = float((i * (Seed + 3) % 97) / 97.0);
  }
  int Seed;
};

struct Setup {
  Setup() {
    for (int i = 0; i < Slots * Items; ++i) {
      Sources.push_back(std::make_unique<StreamSource>(i));
      Manager.AddSource(*Sources.back());
    }
    Target.SetD(nullptr, "Time", "", "");
    Target.EnableModulation(Manager);
    ZModulationProcessor& p = *Target.GetModulationProcessor();
    p.SetSlotCount(Slots);
    for (int s = 0; s < Slots; ++s) {
      p.SetItemCount(s, Items);
      for (int k = 0; k < Items; ++k) {
        ZModulationProcessorItem& item = p.GetItem(s, k);
        item.Source = s * Items + k;
        item.Operator = Ops[k];
        item.Amount.SetEditedAndProcessing(k == 0 ? 0.9 : 0.25 * k);
      }
    }
    p.GetData().Depth.SetEditedAndProcessing(0.3);
    VoiceState.Prepare(Manager.GetSourceCount(), Samples);
    Voice.Modulation = &VoiceState;
    for (int i = 0; i < Samples; ++i) Start[i] = float(i) / Samples;
    // The streams both sides read.
    for (int i = 0; i < Slots * Items; ++i) Streams[i] = Manager.GetStream(Voice, &Target, i, Samples);
  }

  std::vector<std::unique_ptr<StreamSource>> Sources;
  ZModulationManager Manager;
  ZParameterDoubleT<ZValuePercents, double> Target;
  ZModulationManagerVoice VoiceState;
  ZVoiceInfo Voice;
  float Start[Samples];
  const float* Streams[Slots * Items];
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void ModulationGenerate(benchmark::State& state) {
  Setup& s = Shared();
  const ZModulationProcessor& p = *s.Target.GetModulationProcessor();
  float positions[Samples];
  for (auto _ : state) {
    std::copy(s.Start, s.Start + Samples, positions);
    p.GenerateModulation<float>(s.Voice, positions, Samples);
    benchmark::DoNotOptimize(positions);
  }
}
BENCHMARK(ModulationGenerate);

void ModulationScalarLoop(benchmark::State& state) {
  Setup& s = Shared();
  ZModulationProcessor& p = *s.Target.GetModulationProcessor();
  float amounts[Slots][Items];
  for (int slot = 0; slot < Slots; ++slot)
    for (int k = 0; k < Items; ++k) amounts[slot][k] = float(p.GetItem(slot, k).Amount.GetProcessingValue());
  const float depth = float(p.GetData().Depth.GetProcessingValue());
  float positions[Samples];
  for (auto _ : state) {
    std::copy(s.Start, s.Start + Samples, positions);
    for (int i = 0; i < Samples; ++i) {
      float sum = 0;
      for (int slot = 0; slot < Slots; ++slot) {
        const float* const* st = s.Streams + slot * Items;
        const float* a = amounts[slot];
        float l = st[0][i] * a[0];
        l = l + (st[1][i] * l - l) * a[1];
        l = l + st[2][i] * a[2];
        l = l + (std::max(st[3][i], l) - l) * a[3];
        sum += l;
      }
      const float v = positions[i] + sum * depth;
      positions[i] = v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
    }
    benchmark::DoNotOptimize(positions);
  }
}
BENCHMARK(ModulationScalarLoop);

}  // namespace
}  // namespace ZModulationBench
