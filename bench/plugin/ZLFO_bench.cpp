// A modulator writing 32 targets per 256-sample sub-block (48 kHz, 1 Hz,
// mode "Normal", range rule "to the maximum"), against the anchor: the same
// 32 SetParameterEdited / SetParameterProcessing calls made directly with
// the same kind of changing values. Both sides alternate block by block in
// one run; counters: the medians per block, their ratio and the processing
// thread's allocations (must be 0). Then the modes "Normal", "Random"
// (per-target values, smooth), "MIDI Envelope", "Envelope" (the level
// follower with the transient and pitch blends at 50 %) and "Pitch" (a
// 440 Hz sine into the 4096-point detector at the default accuracy) per
// block, as ns per sample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "ZBenchAllocations.h"
#include "core/ZEvent.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/lfo/ZLFO.h"

namespace {

using LFOBenchPercent = ZParameterDoubleT<ZValuePercents, double>;
constexpr int LFOBenchTargets = 32;
constexpr int LFOBenchBlock = 256;

class LFOBenchPlugin : public ZAudioPlugin {
public:
  LFOBenchPlugin() : ZAudioPlugin(Params()) {
    for (int i = 0; i < LFOBenchTargets; ++i) {
      ZStringT<60> name("Target ");
      ZStringT<60> digits;
      digits.InitializeInt(i, 10);
      name << digits;
      Targets[i].SetD(this, name, "", "");
    }
    SetLFOCount(1);
    InitializePlugin();
    SetSampleRate(48000.0);
    SetCurrentChannels(2);
    Setup();
    ZLFO& lfo = *GetLFOs()[0];
    for (int i = 0; i < LFOBenchTargets; ++i) {
      auto* binding = new ZLFOParameter(*this);
      binding->TargetIndex = GetParameterIndex(Targets[i]);
      binding->RangeMode = ZParameterAccess::RangeToMaxValue;
      lfo.Bindings.Add(binding);
    }
    lfo.PrepareParameters();
    lfo.Enabled.SetOn(true);
  }
  ~LFOBenchPlugin() override { DestroyPlugin(); }
  void LoadUpdate() override {}

  LFOBenchPercent Targets[LFOBenchTargets] = {
      {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0},
      {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0},
      {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0},
      {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}};

private:
  static ZPluginCreateParams Params() {
    ZPluginCreateParams p;
    p.Name = "LFOBench";
    return p;
  }
};

double LFOBenchMedian(std::vector<double>& v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void BM_LFOWritesAgainstDirectCalls(benchmark::State& state) {
  LFOBenchPlugin plugin;
  ZAudioPlugin::ZLFO& lfo = *plugin.GetLFOs()[0];
  double anchorPhase = 0.0;
  auto modulator = [&] { lfo.Process(nullptr, LFOBenchBlock, 2); };
  auto direct = [&] {
    // The same shape of work: one changing value per block into 32 targets.
    const double value = 0.5 + 0.5 * std::sin(6.283185307179586 * anchorPhase);
    anchorPhase += LFOBenchBlock / 48000.0;
    for (LFOBenchPercent& target : plugin.Targets)
      if (target.SetParameterEdited(value)) target.SetParameterProcessing(value);
  };
  for (int i = 0; i < 8; ++i) {
    modulator();
    direct();
  }
  ZEventProcessor::Global.ExecuteEvents();

  using Clock = std::chrono::steady_clock;
  std::vector<double> lfoTimes, anchorTimes;
  lfoTimes.reserve(1 << 16);
  anchorTimes.reserve(1 << 16);
  const long long allocationsBefore = ZBenchThreadAllocations;
  for (auto _ : state) {
    const Clock::time_point a = Clock::now();
    modulator();
    const Clock::time_point b = Clock::now();
    direct();
    const Clock::time_point c = Clock::now();
    if (lfoTimes.size() < lfoTimes.capacity()) {
      lfoTimes.push_back(std::chrono::duration<double, std::nano>(b - a).count());
      anchorTimes.push_back(std::chrono::duration<double, std::nano>(c - b).count());
    }
  }
  const long long allocations = ZBenchThreadAllocations - allocationsBefore;
  ZEventProcessor::Global.ExecuteEvents();
  const double lfoMedian = LFOBenchMedian(lfoTimes);
  const double anchorMedian = LFOBenchMedian(anchorTimes);
  state.counters["lfo_ns_per_block"] = lfoMedian;
  state.counters["direct_ns_per_block"] = anchorMedian;
  state.counters["ratio"] = anchorMedian > 0 ? lfoMedian / anchorMedian : 0.0;
  state.counters["allocations"] = double(allocations);
}
BENCHMARK(BM_LFOWritesAgainstDirectCalls)->Iterations(20000);

// One mode's block with its 32 targets, as ns per sample.
void BM_LFOMode(benchmark::State& state) {
  LFOBenchPlugin plugin;
  ZAudioPlugin::ZLFO& lfo = *plugin.GetLFOs()[0];
  lfo.SetMode(int(state.range(0)));
  lfo.RandomSettings.EachTargetDifferent = true;
  lfo.EnvelopeSettings.Mode = ZLFOEnvelopeMode::MIDI;
  if (state.range(0) == ZLFOMode::Envelope) {
    lfo.PitchModulation.SetEditedAndProcessing(0.5);
    lfo.TransientModulation.SetEditedAndProcessing(0.5);
  }
  std::vector<float> tone(LFOBenchBlock * 64);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.5 * std::sin(6.283185307179586 * 440.0 * double(i) / 48000.0));
  float* inputs[2] = {tone.data(), tone.data()};
  const auto block = [&](long long index) {
    float* at = tone.data() + (index % 64) * LFOBenchBlock;
    inputs[0] = inputs[1] = at;
    lfo.Process(inputs, LFOBenchBlock, 2);
  };
  for (int i = 0; i < 64; ++i) block(i);
  ZEventProcessor::Global.ExecuteEvents();
  const long long allocationsBefore = ZBenchThreadAllocations;
  long long blocks = 0;
  for (auto _ : state) {
    // A trigger edge every 64 blocks keeps the envelope moving.
    if (blocks % 64 == 0) lfo.EnvelopeSettings.Trigger.SetOn(blocks % 128 == 0);
    block(blocks);
    ++blocks;
  }
  state.counters["allocations"] = double(ZBenchThreadAllocations - allocationsBefore);
  state.counters["ns_per_sample"] =
      benchmark::Counter(double(blocks * LFOBenchBlock), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  ZEventProcessor::Global.ExecuteEvents();
}
BENCHMARK(BM_LFOMode)
    ->Arg(ZLFOMode::Normal)
    ->Arg(ZLFOMode::Random)
    ->Arg(ZLFOMode::MIDIEnvelope)
    ->Arg(ZLFOMode::Envelope)
    ->Arg(ZLFOMode::Pitch);

}  // namespace
