// The product with the demo state (tools/demo/demo_state.xml), stereo, at
// 44.1 and 96 kHz with the state's oversampling set to 1x and 2x: blocks of
// 512 samples of a chord with a little noise (made beforehand), timed in
// the thread's CPU time (other processes on the core don't count) a batch
// of 16 blocks between two clock reads, as a read per block would charge
// the clock's own system call to the product. A block with a spectral frame
// costs several without, so the real-time factor is the audio's duration
// over the summed CPU time of all batches; median_block_us is the median
// batch's time over its 16 blocks; the load average is read at the end.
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
  // One input pair per block of a batch, each allocated on its own, filled
  // before the batch's clock starts; one output pair for all.
  constexpr int Batch = 16;
  std::vector<std::unique_ptr<ZDemoReference::Buffers>> buffers;
  for (int k = 0; k < Batch; ++k) buffers.push_back(std::make_unique<ZDemoReference::Buffers>(Block));
  std::vector<float>(&out)[2] = buffers[0]->Out;
  for (int k = 1; k < Batch; ++k)
    for (int c = 0; c < 2; ++c) buffers[size_t(k)]->Outputs[c] = out[c].data();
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
  auto fill = [&](ZDemoReference::Buffers& to) {
    const float* from = signal.data() + position % cycle;
    for (int i = 0; i < Block; ++i) {
      to.In[0][size_t(i)] = from[i];
      to.In[1][size_t(i)] = 0.9f * from[i];
    }
    position += Block;
  };
  // Two seconds first: the delay lines fill and the frame lists grow.
  while (position < static_cast<long long>(2 * rate)) {
    fill(*buffers[0]);
    host->ProcessAudio(buffers[0]->Inputs, buffers[0]->Outputs, Block);
  }
  std::vector<double> times;
  times.reserve(1 << 12);
  for (auto _ : state) {
    for (auto& k : buffers) fill(*k);
    const double a = ThreadSeconds();
    for (auto& k : buffers) host->ProcessAudio(k->Inputs, k->Outputs, Block);
    const double b = ThreadSeconds();
    if (times.size() < times.capacity()) times.push_back(b - a);
    benchmark::DoNotOptimize(out[0].data());
  }
  double total = 0;
  for (double t : times) total += t;
  std::sort(times.begin(), times.end());
  const double median = times.empty() ? 0.0 : times[times.size() / 2] / Batch;
  double load[1] = {0};
  getloadavg(load, 1);
  state.counters["median_block_us"] = median * 1e6;
  state.counters["realtime_x"] = total > 0 ? double(times.size()) * Batch * (Block / rate) / total : 0.0;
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
