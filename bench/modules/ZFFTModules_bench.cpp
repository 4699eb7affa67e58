// The spectral modules beside the spectral wrapper with identity spectra
// (the framing alone): 10 s of stereo 48 kHz noise through each one's
// processing road (Full_Process) in blocks of 64 and 512 samples. Module and
// wrapper alternate within one run on the same input; the figures are the
// medians of each side: rtf (seconds of audio per second of processing) of
// both, and the module's time as a multiple of the wrapper's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "modules/ZModulePlugins.h"

namespace ZFFTModulesBench {

constexpr double Rate = 48000.0;
constexpr int Length = 480000;  // 10 s

// The wrapper passing every spectrum through.
class IdentityCore : public ZAudioPlugin, public ZAudioPluginSpectralBaseMethods {
public:
  explicit IdentityCore(const ZPluginCreateParams& params) : ZAudioPlugin(params) {}
  void ProcessBasicPlugin(float** inputs, float** outputs, int size) override {
    for (int c = 0; c < GetChannelCount(); ++c) std::memcpy(outputs[c], inputs[c], sizeof(float) * size_t(size));
  }
};
using IdentitySpectral = ZAudioPluginSpectralT<IdentityCore, 1>;

template <class P>
std::unique_ptr<ZAudioPlugin> Make() {
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  std::unique_ptr<ZAudioPlugin> plugin(new P(params));
  plugin->InitializePlugin();
  plugin->SetSampleRate(Rate);
  plugin->SetCurrentChannels(2);
  plugin->Setup();
  return plugin;
}

std::vector<std::vector<float>> MakeNoise() {
  std::vector<std::vector<float>> channels(2, std::vector<float>(Length));
  uint32_t seed = 4711;
  for (auto& channel : channels)
    for (float& x : channel) {
      seed = seed * 1664525u + 1013904223u;
      x = float(double(seed >> 8) / double(1u << 23) - 1.0) * 0.5f;
    }
  return channels;
}

double Median(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// Seconds for the 10 s in blocks.
double Run(ZAudioPlugin& plugin, const std::vector<std::vector<float>>& noise, std::vector<float>* out, int block) {
  const int stride = std::max(plugin.GetBusStride(), 2);
  std::vector<float*> in(size_t(stride), nullptr), outs(size_t(stride), nullptr);
  ZMIDIState transport;
  const auto t0 = std::chrono::steady_clock::now();
  for (int first = 0; first < Length; first += block) {
    const int n = std::min(block, Length - first);
    for (int c = 0; c < 2; ++c) {
      in[size_t(c)] = const_cast<float*>(noise[size_t(c)].data()) + first;
      outs[size_t(c)] = out[c].data() + first;
    }
    plugin.Full_Process(in.data(), outs.data(), n, transport);
  }
  const auto t1 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(out[0].data());
  return std::chrono::duration<double>(t1 - t0).count();
}

template <class Module>
void AgainstIdentity(benchmark::State& state, void (*prepare)(Module&) = nullptr) {
  const int block = int(state.range(0));
  std::unique_ptr<ZAudioPlugin> module = Make<Module>();
  if (prepare) {
    prepare(static_cast<Module&>(*module));
    module->Setup();
  }
  std::unique_ptr<ZAudioPlugin> identity = Make<IdentitySpectral>();
  static const std::vector<std::vector<float>> noise = MakeNoise();
  std::vector<float> out[2] = {std::vector<float>(Length), std::vector<float>(Length)};
  std::vector<double> moduleTimes, identityTimes;
  for (auto _ : state) {
    moduleTimes.push_back(Run(*module, noise, out, block));
    identityTimes.push_back(Run(*identity, noise, out, block));
  }
  const double m = Median(moduleTimes), i = Median(identityTimes);
  const double seconds = Length / Rate;
  state.counters["rtf"] = m > 0 ? seconds / m : 0;
  state.counters["rtf_identity"] = i > 0 ? seconds / i : 0;
  state.counters["x_identity"] = i > 0 ? m / i : 0;
}

void BM_SpectralDelayDefaults(benchmark::State& state) { AgainstIdentity<ZSpectralDelayPlugin>(state); }
// A free delay of whole frames (23 hops of 512), and one of 23 frames and
// 224 samples, which blends two frames per bin.
void BM_SpectralDelayWholeFrames(benchmark::State& state) {
  AgainstIdentity<ZSpectralDelayPlugin>(state, [](ZSpectralDelayPlugin& delay) {
    delay.Sync.Enabled.SetOn(false);
    delay.Delay.SetEditedAndProcessing((23 * 512 + 0.5) / Rate);
  });
}
void BM_SpectralDelayBetweenFrames(benchmark::State& state) {
  AgainstIdentity<ZSpectralDelayPlugin>(state, [](ZSpectralDelayPlugin& delay) {
    delay.Sync.Enabled.SetOn(false);
    delay.Delay.SetEditedAndProcessing(0.25);
  });
}
void BM_TransformerDefaults(benchmark::State& state) { AgainstIdentity<ZTransformerPlugin>(state); }

BENCHMARK(BM_SpectralDelayDefaults)->Arg(64)->Arg(512)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectralDelayWholeFrames)->Arg(512)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectralDelayBetweenFrames)->Arg(512)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformerDefaults)->Arg(64)->Arg(512)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace ZFFTModulesBench
