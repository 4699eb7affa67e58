// The product with the demo state behind the VST 2 adapter, stereo at
// 44.1 kHz: the road (one block of 64 or 4096 samples) and one host read
// (a parameter's value, its display text, its name), each timed in the
// thread's CPU time a batch of calls between two clock reads. A batch holds
// 64 blocks of 64 samples or 2 of 4096 (after a second of audio, so that
// the delay lines are full), or one read of every parameter. Counters:
// ns_per_sample (the road) and ns_per_call (a read), each the median
// batch's; load is the load average at the end.
//
//   taskset -c 3 build/release/bench/bench_product --benchmark_filter=HostReads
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

#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "hosts/vst2/ZVST2Entry.h"
#include "plugin/ZAudioPlugin.h"
#include "product/ZAudioPluginModule.h"
#include "vst2/vst2host.h"

namespace {

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The product behind the adapter with the demo state, set to the block
// size, resumed, a second of a chord played through it.
class Product {
public:
  explicit Product(int block) : Block(block) {
    ZInstallProduct();
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    ZAudioPlugin& plugin = ZAudioPlugin::CreatePlugin(params);
    {
      Vst2::RecordingHost::CreationScope scope(Host);
      Adapter = new Vst2::ZAudioPluginVSTAdapter(&Vst2::RecordingHost::Callback, plugin, ZVST2UniqueID);
    }
    Host.Attach(Adapter->getAeffect());
    Host.Dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Host.Dispatch(Vst2::effSetBlockSize, 0, block);
    Host.Dispatch(Vst2::effMainsChanged, 0, 1);
    std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
    std::vector<char> state((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Loaded = Host.Dispatch(Vst2::effSetChunk, 0, Vst2::VstIntPtr(state.size()), state.data()) == 1;
    // Each channel's buffer allocated on its own.
    for (int c = 0; c < 2; ++c) {
      In[c] = std::make_unique<std::vector<float>>(size_t(block));
      Out[c] = std::make_unique<std::vector<float>>(size_t(block));
      InPointers[c] = In[c]->data();
      OutPointers[c] = Out[c]->data();
    }
    for (long long played = 0; played < 44100; played += block) Play();
  }
  ~Product() { Host.Close(); }
  Vst2::AEffect* Effect() { return Host.Effect(); }
  void Play() {
    for (int i = 0; i < Block; ++i) {
      const double t = double(Position++) / 44100.0;
      const float v = float(0.3 * std::sin(6.283185307179586 * 220.0 * t) + 0.15 * std::sin(6.283185307179586 * 331.0 * t));
      (*In[0])[size_t(i)] = v;
      (*In[1])[size_t(i)] = 0.9f * v;
    }
    Effect()->processReplacing(Effect(), InPointers, OutPointers, Block);
  }

  Vst2::RecordingHost Host;
  Vst2::ZAudioPluginVSTAdapter* Adapter = nullptr;
  int Block;
  bool Loaded = false;
  long long Position = 0;
  std::unique_ptr<std::vector<float>> In[2], Out[2];
  float* InPointers[2] = {};
  float* OutPointers[2] = {};
};

void Finish(benchmark::State& state, std::vector<double>& times, double per, const char* counter) {
  std::sort(times.begin(), times.end());
  double load[1] = {0};
  getloadavg(load, 1);
  state.counters[counter] = times.empty() ? 0.0 : 1e9 * times[times.size() / 2] / per;
  state.counters["load"] = load[0];
}

void BM_HostReadsRoad(benchmark::State& state) {
  const int block = int(state.range(0));
  Product product(block);
  if (!product.Loaded) {
    state.SkipWithError("the demo state did not load");
    return;
  }
  const int batch = std::max(2, 4096 / block);
  std::vector<double> times;
  times.reserve(1 << 14);
  for (auto _ : state) {
    const double a = ThreadSeconds();
    for (int k = 0; k < batch; ++k) product.Play();
    const double b = ThreadSeconds();
    state.SetIterationTime(b - a);
    if (times.size() < times.capacity()) times.push_back(b - a);
    benchmark::DoNotOptimize(product.OutPointers[0][0]);
  }
  Finish(state, times, double(batch) * block, "ns_per_sample");
  state.SetLabel(std::to_string(block) + " samples");
}

// 0: getParameter, 1: effGetParamDisplay, 2: effGetParamName.
void BM_HostReadsRead(benchmark::State& state) {
  const int kind = int(state.range(0));
  Product product(512);
  if (!product.Loaded) {
    state.SkipWithError("the demo state did not load");
    return;
  }
  Vst2::AEffect* effect = product.Effect();
  const int count = effect->numParams;
  std::vector<double> times;
  times.reserve(1 << 14);
  char text[Vst2::kVstMaxParamStrLen + 1] = {};
  float sum = 0;
  for (auto _ : state) {
    const double a = ThreadSeconds();
    for (int i = 0; i < count; ++i) {
      if (kind == 0)
        sum += effect->getParameter(effect, i);
      else
        product.Host.Dispatch(kind == 1 ? Vst2::effGetParamDisplay : Vst2::effGetParamName, i, 0, text);
    }
    const double b = ThreadSeconds();
    state.SetIterationTime(b - a);
    if (times.size() < times.capacity()) times.push_back(b - a);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(text[0]);
  }
  Finish(state, times, double(count), "ns_per_call");
  static const char* const Labels[] = {"getParameter", "effGetParamDisplay", "effGetParamName"};
  state.SetLabel(Labels[kind]);
}

}  // namespace

BENCHMARK(BM_HostReadsRoad)->Arg(64)->Arg(4096)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_HostReadsRead)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->MinTime(1.0);
