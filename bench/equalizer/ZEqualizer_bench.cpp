// The equalizer's band sections against the same sections run as plain
// scalar direct-form passes in double (six serial peak bands, stereo,
// 48 kHz, blocks of 512), both timed in the same run on the same input,
// alternating, medians reported; and the advanced dynamics stage with
// look-ahead, link and side-chain equalizer: time per sample and the
// allocations of its processing thread.
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "core/ZLock.h"
#include "dsp/equalizer/ZDynamicsProcessorAdvanced.h"
#include "dsp/equalizer/ZEqualizerProcessor.h"
#include "support/ZAllocationCounter.h"

namespace ZEqualizerBench {

constexpr int Block = 512;
constexpr int Bands = 6;

// Each call reseeds, so channels get distinct but repeatable noise: seeds 1 and 2 for the
// equalizer, 3 and 4 for the dynamics.
std::vector<float> Noise(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

// One section in direct form I, double throughout.
struct DirectForm {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  void Run(const float* in, float* out, int n) {
    for (int i = 0; i < n; ++i) {
      const double x = in[i];
      // Direct form I: a1 and a2 are subtracted, so they are stored with the sign that makes this
      // sum the section's output.
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      out[i] = float(y);
    }
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // The vector is taken by value, so the caller's order is unchanged; for an even count this
  // returns the upper middle element.
  return v[v.size() / 2];
}

void EqualizerAgainstDirectForm(benchmark::State& state) {
  ZEqualizerProcessor<(char)0> eq;
  eq.Create(nullptr, Bands, 0);
  for (int i = 0; i < Bands; ++i) {
    ZEqualizerBandPoint& band = eq.GetBand(i);
    band.Enabled = true;
    band.type = ZFilterType::Peak;
    // Band gains step down by 1.5: 4.0, 2.5, 1.0, −0.5, −2.0, −3.5.
    band.Y = 4.0 - 1.5 * i;
  }
  eq.Setup(2, 48000.0);
  eq.Initialize();
  ZEqualizerProcessor<(char)0>::State states[2];
  for (auto& s : states) eq.InitializeState(s);
  // The section count comes from the equalizer after Initialize rather than from Bands, and the
  // per-section counter divides by it.
  const int sections = eq.ActiveSectionCount;
  std::vector<DirectForm> anchors[2];
  for (auto& channel : anchors)
    for (int k = 0; k < sections; ++k) {
      const ZFilter& f = eq.Sections[k]->Section;
      // p1 and p2 are negated because Run subtracts a1 and a2.
      channel.push_back(DirectForm{f.b0, f.b1, f.b2, -f.p1, -f.p2});
    }
  const std::vector<float> input[2] = {Noise(Block, 1), Noise(Block, 2)};
  std::vector<float> out[2] = {std::vector<float>(Block), std::vector<float>(Block)};
  std::vector<double> eqTimes, anchorTimes, eqCycles;
  // With Iterations(20000) fixed, reserving max_iterations keeps push_back from allocating inside
  // the timed loop.
  eqTimes.reserve(size_t(state.max_iterations));
  anchorTimes.reserve(size_t(state.max_iterations));
  eqCycles.reserve(size_t(state.max_iterations));
  using Clock = std::chrono::steady_clock;
  auto runEq = [&] {
    for (int c = 0; c < 2; ++c) eq.ProcessSamples(c, states[c], input[c].data(), out[c].data(), Block);
    benchmark::DoNotOptimize(out[0].data());
  };
  auto runAnchor = [&] {
    for (int c = 0; c < 2; ++c) {
      const float* source = input[c].data();
      for (DirectForm& f : anchors[c]) {
        f.Run(source, out[c].data(), Block);
        // Each later section reads the previous output in place, which works because Run reads
        // in[i] before it writes out[i].
        source = out[c].data();
      }
    }
    benchmark::DoNotOptimize(out[0].data());
  };
  bool eqFirst = true;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      // Which side runs first flips each iteration, so over 20000 iterations each side runs first
      // 10000 times.
      const bool isEq = (side == 0) == eqFirst;
      // Cycles are counted only for the equalizer side.
      const unsigned long long c0 = __rdtsc();
      const auto t0 = Clock::now();
      if (isEq)
        runEq();
      else
        runAnchor();
      const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
      if (isEq) {
        eqTimes.push_back(ns);
        eqCycles.push_back(double(__rdtsc() - c0));
      } else {
        anchorTimes.push_back(ns);
      }
    }
    eqFirst = !eqFirst;
  }
  const double samples = 2.0 * Block;
  const double eqNs = Median(eqTimes), anchorNs = Median(anchorTimes);
  state.counters["sections"] = sections;
  state.counters["eq_ns_per_sample"] = eqNs / samples;
  state.counters["direct_ns_per_sample"] = anchorNs / samples;
  state.counters["ratio"] = eqNs / anchorNs;
  // Cycles per sample per section: with six sections, the median is divided by 1024 × 6 = 6144.
  state.counters["eq_tsc_per_sample_section"] = Median(eqCycles) / (samples * sections);
}
BENCHMARK(EqualizerAgainstDirectForm)->Iterations(20000);

void AdvancedDynamics(benchmark::State& state) {
  ZDynamicsProcessorAdvanced dyn;
  ZLock lock;
  dyn.preprocessor.SideChainEq.Create(nullptr, 6, 0);
  dyn.preprocessor.SideChainEqEnabled = 1;
  dyn.synchronizer = &lock;
  // A look-ahead of 96 samples is 2 ms at 48 kHz.
  dyn.LookAheadDelay = 96;
  dyn.LinkChannels = 0.5;
  dyn.reportLevel = dyn.reportGain = 1;
  dyn.Reset(48000.0);
  ZDynamicsProcessor::Settings settings;
  settings.SampleRate = 48000.0;
  ZDynamicsProcessor::ItemSettings item{0.25, 4.0, 0.1, 96.0, 1};
  ZDynamicsProcessor::CreateShape(&item, 1, nullptr, settings.Shape, 20.0, 0);
  dyn.Initialize(settings);
  ZDynamicsProcessorAdvanced::State channels[2];
  ZDynamicsProcessorAdvanced::State* states[2] = {&channels[0], &channels[1]};
  for (auto* s : states) {
    dyn.ResetState(*s);
    dyn.InitializeState(*s);
    // Each state reserves room for a full block before any processing.
    s->Reserve(Block);
  }
  dyn.preprocessor.InitializeSideChainEq();
  std::vector<float> l = Noise(Block, 3), r = Noise(Block, 4), ol(Block), orr(Block);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  // One untimed call ahead of the allocation baseline, so allocations made by a first call are not
  // counted.
  dyn.ProcessChannels(in, out, nullptr, Block, 2, states, 0);
  std::vector<double> times;
  times.reserve(size_t(state.max_iterations));
  const long long before = ZTestThreadAllocations();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    dyn.ProcessChannels(in, out, nullptr, Block, 2, states, 0);
    benchmark::DoNotOptimize(ol.data());
    times.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["allocations"] = double(ZTestThreadAllocations() - before);
  // The median call time spread over two channels of 512 samples.
  state.counters["ns_per_sample"] = Median(times) / (2.0 * Block);
}
BENCHMARK(AdvancedDynamics);

}  // namespace ZEqualizerBench
