// The dynamics follower as the limiter runs it ("Fast" attack and release,
// fixed release coefficient, 1 ms and 10 ms, unlinked stereo in blocks of
// 512) over a beating chord (argument 0: long runs of attack and of
// release) and the chord with a strong 9 kHz partial (1: mostly runs of one
// to three samples, as after the product's audio-rate modulation), against
// its steps written one pass each (tests/support/ZFollowerSteps.h): both in
// one run, alternated, medians.
//
//   taskset -c 3 build/release/bench/bench_dsp --benchmark_filter=DynamicsFollower
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "../ZAlternated.h"
#include "support/ZFollowerSteps.h"

namespace {

void BM_DynamicsFollower(benchmark::State& state) {
  constexpr int Block = 512, Blocks = 64;
  std::vector<float> signal(size_t(Block) * Blocks);
  unsigned noise = 1;
  for (size_t i = 0; i < signal.size(); ++i) {
    const double t = double(i) / 44100.0;
    noise = noise * 1664525u + 1013904223u;
    double v = 0.3 * std::sin(6.283185307179586 * 220.0 * t) + 0.15 * std::sin(6.283185307179586 * 331.0 * t) +
               0.02 * (double(noise >> 8) / 16777216.0 - 0.5);
    if (state.range(0) == 1) v += 0.2 * std::sin(6.283185307179586 * 9000.0 * t);
    signal[i] = float(v * v);
  }
  struct Side {
    ZDynamicsProcessorFollower follower;
    ZDynamicsProcessorFollower::State states[2];
    std::vector<float> block = std::vector<float>(Block);
    int at = 0;
    Side() {
      ZDynamicsProcessorFollower::Settings s;
      s.InitDefaults();
      s.SampleRate = 44100.0;
      follower.Initialize(s);
      for (auto& st : states) {
        follower.ResetState(st);
        follower.InitializeState(st);
      }
    }
  } ours, steps;
  auto run = [&](Side& side, bool plain) {
    for (auto& st : side.states) {
      std::copy_n(signal.data() + size_t(side.at) * Block, Block, side.block.data());
      if (plain)
        ZFollowerByTheSteps(side.follower, st, side.block.data(), Block);
      else
        side.follower.ProcessFollower(st, side.block.data(), Block);
      benchmark::DoNotOptimize(side.block.data());
    }
    side.at = (side.at + 1) % Blocks;
  };
  ZAlternatedRun(state, [&] { run(ours, false); }, [&] { run(steps, true); }, 64, "steps");
}

BENCHMARK(BM_DynamicsFollower)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
