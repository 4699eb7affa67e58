#pragma once
// Times an adapter against its anchor (the recording host doing the same
// work) in one run: each iteration processes a round of blocks through one
// side and then the other, the order swapping every round, and only the
// processing calls are timed (the host's work between blocks is not). The
// per-block medians of both sides and their ratio become counters; a round
// is long enough (tens of blocks) that one run reproduces its figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace ZBenchAlternate {

inline double Median(std::vector<double>& values) {
  if (values.empty()) return 0.0;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + long(middle), values.end());
  return values[middle];
}

// prepare() is the host's work before a block, block() the timed call.
template <class Prepare, class Block>
double MicrosecondsPerBlock(int blocks, Prepare& prepare, Block& block) {
  using Clock = std::chrono::steady_clock;
  Clock::duration total{};
  for (int i = 0; i < blocks; ++i) {
    prepare();
    const Clock::time_point start = Clock::now();
    block();
    total += Clock::now() - start;
  }
  return std::chrono::duration<double, std::micro>(total).count() / blocks;
}

// Register with UseManualTime(): the time column is the adapter's round.
template <class PrepareA, class BlockA, class PrepareB, class BlockB>
void Run(benchmark::State& state, int blocks, PrepareA prepareAdapter, BlockA adapter, PrepareB prepareAnchor,
         BlockB anchor) {
  std::vector<double> adapterTimes, anchorTimes;
  adapterTimes.reserve(1 << 16);
  anchorTimes.reserve(1 << 16);
  bool adapterFirst = true;
  for (auto _ : state) {
    double a = 0.0, b = 0.0;
    if (adapterFirst) {
      a = MicrosecondsPerBlock(blocks, prepareAdapter, adapter);
      b = MicrosecondsPerBlock(blocks, prepareAnchor, anchor);
    } else {
      b = MicrosecondsPerBlock(blocks, prepareAnchor, anchor);
      a = MicrosecondsPerBlock(blocks, prepareAdapter, adapter);
    }
    adapterFirst = !adapterFirst;
    adapterTimes.push_back(a);
    anchorTimes.push_back(b);
    state.SetIterationTime(a * blocks * 1e-6);
  }
  const double a = Median(adapterTimes), b = Median(anchorTimes);
  state.counters["adapter_us"] = a;
  state.counters["direct_us"] = b;
  state.counters["ratio"] = b > 0.0 ? a / b : 0.0;
}

}  // namespace ZBenchAlternate
