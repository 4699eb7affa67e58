// Per-sample modulation of a parameter with 4 slots of 4 stream items over
// 256 samples, against a plain scalar loop of the same arithmetic over the
// same streams (each slot: first item times its amount, then Mul, Add and
// Max items, the slots summed, times the depth, added to the positions and
// clamped). And one 32-sample sub-block of 12 smoothing macro controls with
// 8 bindings each, against the 96 bare target writes (edited, then
// processing value) that sub-block makes. Run each pair in one process,
// interleaved, and compare medians:
//   bench_plugin --benchmark_filter='Modulation|Macro' --benchmark_repetitions=9
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/ZNoWaitScope.h"
#include "plugin/ZMultiParameter.h"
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

constexpr int MacroCount = 12;
constexpr int MacroBindings = 8;
constexpr int SubBlock = 32;

// 12 macro controls at 48 kHz, each driving 8 of 96 percent targets, all
// smoothing from 0 towards 1 at a speed of 1 second (then from 0 again).
class MacroPlugin : public ZAudioPlugin {
public:
  MacroPlugin() : ZAudioPlugin(Params()) {
    for (int i = 0; i < MacroCount * MacroBindings; ++i) {
      ZStringT<60> number;
      number.InitializeInt(i);
      Names[i] = ZStringT<60>("Target ");
      Names[i] << number;
      Targets[i].Value.Max = 1;
      Targets[i].SetD(this, ZStringT<4>(Names[i]), ZStringT<4>(Names[i]), "");
    }
    CreateMultiParameters(MacroCount);
    InitializeParameters(1);
    SetSampleRate(48000);
    for (int m = 0; m < MacroCount; ++m) {
      ZMultiParameter& multi = *GetMultiParameters()[m];
      ZLockerT<1> lock(multi.Lock, true, 1);
      for (int k = 0; k < MacroBindings; ++k) {
        auto* binding = new ZMultiParameterItem(*this);
        binding->TargetID = Names[m * MacroBindings + k];
        binding->UpdateParameterAssociation();
        multi.Bindings.Add(binding);
      }
      multi.PrepareParameters();
      multi.Speed.SetParameterEdited(0.1);  // 1 second of the 0..10 range
      multi.ValueParameter.SetEditedAndProcessing(1.0);
      multi.AppliedValue = 0;
    }
  }
  static ZPluginCreateParams Params() {
    ZPluginCreateParams params;
    params.Name = "Macros";
    return params;
  }
  ZStringT<60> Names[MacroCount * MacroBindings];
  ZParameterDoubleT<ZValuePercents, double> Targets[MacroCount * MacroBindings];
};

MacroPlugin& Macros() {
  static MacroPlugin* plugin = new MacroPlugin;
  return *plugin;
}

void MacroSmoothingSubBlock(benchmark::State& state) {
  MacroPlugin& plugin = Macros();
  const ZNoWaitScope audio;
  // Both sides must write every target each sub-block.
  const double before = plugin.Targets[95].GetProcessingValue();
  plugin.GetMultiParameters()[11]->ProcessBeforeAudioProcessing(SubBlock);
  if (plugin.Targets[95].GetProcessingValue() == before) state.SkipWithError("the macro controls write nothing");
  for (auto _ : state) {
    for (ZAudioPlugin::ZMultiParameter* multi : plugin.GetMultiParameters()) {
      multi->ProcessBeforeAudioProcessing(SubBlock);
      if (multi->AppliedValue > 0.99) multi->AppliedValue = 0;
    }
  }
  benchmark::DoNotOptimize(plugin.Targets[0].GetProcessingValue());
}
BENCHMARK(MacroSmoothingSubBlock);

void MacroBareTargetWrites(benchmark::State& state) {
  MacroPlugin& plugin = Macros();
  const ZNoWaitScope audio;
  double a = 0;
  for (auto _ : state) {
    a += SubBlock / 48000.0;
    if (a > 0.99) a = 0;
    for (auto& target : plugin.Targets)
      if (target.SetParameterEdited(a)) target.SetParameterProcessing(a);
  }
  benchmark::DoNotOptimize(plugin.Targets[0].GetProcessingValue());
}
BENCHMARK(MacroBareTargetWrites);

}  // namespace
}  // namespace ZModulationBench
