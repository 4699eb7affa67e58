// The product with the demo state (tools/demo/demo_state.xml), stereo, at
// 44.1 and 96 kHz with the state's oversampling set to 1x and 2x: blocks of
// 512 samples of a chord with a little noise (made beforehand), each block timed in the
// thread's CPU time (other processes on the core don't count). A block
// with a spectral frame costs several without, so the real-time factor is
// the audio's duration over the summed CPU time of all blocks; counters
// also give the median block and the load average at the end of the run.
//
//   taskset -c 3 build/release/bench/bench_product --benchmark_filter=ProductDemo
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/ZModule.h"
#include "data/ZBuffer.h"
#include "plugin/ZAudioPluginInterface.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "../../tools/demo/ZDemoReference.h"

namespace {

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void BM_ProductDemo(benchmark::State& state) {
  const double rate = double(state.range(0));
  const int factor = int(state.range(1));
  constexpr int Block = 512;
  ZInstallProduct();
  std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto host = ZDemoReference::Open(text, factor, rate);
  if (!host) {
    state.SkipWithError("the demo state did not load");
    return;
  }
  ZDemoReference::Buffers buffers(Block);
  std::vector<float>(&in)[2] = buffers.In;
  std::vector<float>(&out)[2] = buffers.Out;
  // Four seconds of input made beforehand and read in a loop, so that the
  // timed blocks hold the product's work only.
  const int cycle = int(4 * rate) / Block * Block;
  std::vector<float> signal(static_cast<size_t>(cycle));
  unsigned noise = 1;
  for (int i = 0; i < cycle; ++i) {
    const double t = double(i) / rate;
    noise = noise * 1664525u + 1013904223u;
    signal[size_t(i)] = float(0.3 * std::sin(6.283185307179586 * 220.0 * t) +
                              0.15 * std::sin(6.283185307179586 * 331.0 * t) +
                              0.02 * (double(noise >> 8) / 16777216.0 - 0.5));
  }
  long long position = 0;
  auto fill = [&] {
    const float* from = signal.data() + position % cycle;
    for (int i = 0; i < Block; ++i) {
      in[0][size_t(i)] = from[i];
      in[1][size_t(i)] = 0.9f * from[i];
    }
    position += Block;
  };
  auto block = [&] {
    fill();
    host->ProcessAudio(buffers.Inputs, buffers.Outputs, Block);
  };
  // Two seconds first: the delay lines fill and the frame lists grow.
  while (position < static_cast<long long>(2 * rate)) block();
  std::vector<double> times;
  times.reserve(1 << 16);
  for (auto _ : state) {
    fill();
    const double a = ThreadSeconds();
    host->ProcessAudio(buffers.Inputs, buffers.Outputs, Block);
    const double b = ThreadSeconds();
    if (times.size() < times.capacity()) times.push_back(b - a);
    benchmark::DoNotOptimize(out[0].data());
  }
  double total = 0;
  for (double t : times) total += t;
  std::sort(times.begin(), times.end());
  const double median = times.empty() ? 0.0 : times[times.size() / 2];
  double load[1] = {0};
  getloadavg(load, 1);
  state.counters["median_block_us"] = median * 1e6;
  state.counters["realtime_x"] = total > 0 ? double(times.size()) * (Block / rate) / total : 0.0;
  state.counters["load"] = load[0];
  state.SetLabel(std::to_string(int(rate)) + " Hz, " + std::to_string(1 << factor) + "x");
  host.reset();
}

BENCHMARK(BM_ProductDemo)
    ->Args({44100, 0})
    ->Args({44100, 1})
    ->Args({96000, 0})
    ->Args({96000, 1})
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
