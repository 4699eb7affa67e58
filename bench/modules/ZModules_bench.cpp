// Real-time factors of the effect modules: 10 s of stereo 48 kHz noise
// through each module's processing road (Full_Process) in blocks of 64 and
// 512 samples, beside a copy of both channels of the same blocks. Module
// and copy alternate within one run on the same input; the figures are the
// medians of each side: rtf (seconds of audio per second of processing)
// and the module's time as a multiple of the copy's. The second argument
// "road" 0 times the module's own processing (ProcessBasicPlugin) alone, 1
// the whole road a host drives (locks, sub-blocks, automation, meters).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "modules/ZModulePlugins.h"
#include "modules/ZSaturatorPlugin.h"

namespace {

constexpr double Rate = 48000.0;
constexpr int Length = 480000;  // 10 s

using Factory = ZAudioPlugin& (*)(ZPluginCreateParams&);

std::unique_ptr<ZAudioPlugin> MakeModule(Factory factory) {
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  std::unique_ptr<ZAudioPlugin> module(&factory(params));
  module->InitializePlugin();
  module->SetSampleRate(Rate);
  module->SetCurrentChannels(2);
  module->Setup();
  return module;
}

double Median(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Noise {
  Noise() : Channels(4, std::vector<float>(Length)) {
    uint32_t seed = 12345;
    for (auto& channel : Channels)
      for (float& x : channel) {
        seed = seed * 1664525u + 1013904223u;
        x = float(double(seed >> 8) / double(1u << 23) - 1.0) * 0.5f;
      }
  }
  std::vector<std::vector<float>> Channels;  // main left, right, side-chain left, right
};
const Noise& Input() {
  static const Noise noise;
  return noise;
}

// The module over the 10 s against the copy, alternating; configure sets
// parameters before the run.
void ModuleAgainstCopy(benchmark::State& state, Factory factory,
                       const std::function<void(ZAudioPlugin&)>& configure) {
  const int block = int(state.range(0));
  const bool road = state.range(1) != 0;
  std::unique_ptr<ZAudioPlugin> module = MakeModule(factory);
  if (configure) configure(*module);
  const Noise& noise = Input();
  std::vector<float> out[2] = {std::vector<float>(Length), std::vector<float>(Length)};
  std::vector<float> copy[2] = {std::vector<float>(Length), std::vector<float>(Length)};
  const int stride = std::max(module->GetBusStride(), 2);
  std::vector<float*> in(size_t(2 * stride), nullptr);
  float* outs[2];
  ZMIDIState transport;
  std::vector<double> moduleTimes, copyTimes;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int first = 0; first < Length; first += block) {
      const int n = std::min(block, Length - first);
      for (int c = 0; c < 2; ++c) {
        in[size_t(c)] = const_cast<float*>(noise.Channels[size_t(c)].data()) + first;
        in[size_t(stride + c)] = const_cast<float*>(noise.Channels[size_t(2 + c)].data()) + first;
        outs[c] = out[c].data() + first;
      }
      if (road)
        module->Full_Process(in.data(), outs, n, transport);
      else
        module->ProcessBasicPlugin(in.data(), outs, n);
    }
    const auto t1 = Clock::now();
    for (int first = 0; first < Length; first += block) {
      const int n = std::min(block, Length - first);
      for (int c = 0; c < 2; ++c)
        std::memcpy(copy[c].data() + first, noise.Channels[size_t(c)].data() + first, sizeof(float) * size_t(n));
    }
    const auto t2 = Clock::now();
    moduleTimes.push_back(std::chrono::duration<double>(t1 - t0).count());
    copyTimes.push_back(std::chrono::duration<double>(t2 - t1).count());
    benchmark::DoNotOptimize(out[0].data());
    benchmark::DoNotOptimize(copy[0].data());
    benchmark::ClobberMemory();
  }
  const double m = Median(moduleTimes), c = Median(copyTimes);
  const double seconds = Length / Rate;
  state.counters["rtf"] = m > 0 ? seconds / m : 0.0;
  state.counters["copy_rtf"] = c > 0 ? seconds / c : 0.0;
  state.counters["x_copy"] = c > 0 ? m / c : 0.0;
  module->DestroyPlugin();
}

void VolumePanoramaDefaults(benchmark::State& state) {
  ModuleAgainstCopy(state, ZVolumePanoramaPluginBasicInterface, nullptr);
}
void VolumePanoramaGainPanoramaWidening(benchmark::State& state) {
  ModuleAgainstCopy(state, ZVolumePanoramaPluginBasicInterface, [](ZAudioPlugin& p) {
    auto& v = dynamic_cast<ZVolumePanoramaPlugin&>(p);
    v.Gain.SetEditedAndProcessing(-3.0);
    v.Panorama.SetEditedAndProcessing(0.3);
    v.Widening.SetEditedAndProcessing(0.5);
  });
}
void DelayModulation(benchmark::State& state) { ModuleAgainstCopy(state, ZDelayModPluginBasicInterface, nullptr); }
void DelayModulationSinc(benchmark::State& state) {
  ModuleAgainstCopy(state, ZDelayModPluginBasicInterface, [](ZAudioPlugin& p) {
    p.GetShared().Sinc = 1;
    p.Setup();
  });
}
void Ratio(benchmark::State& state) { ModuleAgainstCopy(state, ZRatioPluginBasicInterface, nullptr); }
void RatioMultiband(benchmark::State& state) { ModuleAgainstCopy(state, ZRatioMBPluginInterface, nullptr); }
void Generator(benchmark::State& state) {
  ModuleAgainstCopy(state, ZOscillatorPluginBasicInterface,
                    [](ZAudioPlugin& p) { p.Settings.SleepOnSilence = 0; });
}

// The saturator has no descriptor; made as the multiband limiter makes it.
ZAudioPlugin& SaturatorInterface(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZSaturatorPluginBasic>(params, true);
}
// Defaults: "Soft 1", antialiased, 50 % even term, fully wet.
void Saturator(benchmark::State& state) { ModuleAgainstCopy(state, SaturatorInterface, nullptr); }
// The whole chain: input gain, threshold, compander and harmonics.
void SaturatorCompanderHarmonics(benchmark::State& state) {
  ModuleAgainstCopy(state, SaturatorInterface, [](ZAudioPlugin& p) {
    auto& s = dynamic_cast<ZSaturatorPlugin&>(p);
    s.InputGain.SetEditedAndProcessing(6.0);
    s.Threshold.SetEditedAndProcessing(0.5);
    s.DryWet.SetEditedAndProcessing(0.8);
    s.Compander.SetOn(true);
    s.Harmonics.SetOn(true);
    s.Harmonic3.SetEditedAndProcessing(0.3);
    s.SetChangePending();
  });
}
// Six band limiters and the saturator as the final stage.
void LimiterMultiband(benchmark::State& state) { ModuleAgainstCopy(state, ZLimiterMBPluginInterface, nullptr); }

}  // namespace

// Blocks of 64 and 512 samples; processing alone and the whole road.
#define ZMODULES_BENCH(name) \
  BENCHMARK(name)->ArgNames({"block", "road"})->ArgsProduct({{64, 512}, {0, 1}})->Unit(benchmark::kMillisecond)
ZMODULES_BENCH(VolumePanoramaDefaults);
ZMODULES_BENCH(VolumePanoramaGainPanoramaWidening);
ZMODULES_BENCH(DelayModulation);
ZMODULES_BENCH(DelayModulationSinc);
ZMODULES_BENCH(Ratio);
ZMODULES_BENCH(RatioMultiband);
ZMODULES_BENCH(Generator);
ZMODULES_BENCH(Saturator);
ZMODULES_BENCH(SaturatorCompanderHarmonics);
ZMODULES_BENCH(LimiterMultiband);
#undef ZMODULES_BENCH
