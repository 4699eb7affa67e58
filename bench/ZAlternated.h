#pragma once
// Two contenders timed in one run: rounds alternate which side goes first,
// each round times a batch of calls per side in thread CPU time, and the
// medians of the rounds give the figures. The ratio (ours / anchor) and the
// machine's load go into the benchmark's counters and label.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

inline double ZBenchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

inline double ZAlternatedNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

inline std::string ZAlternatedLoad() {
  std::string load;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    char text[128] = {};
    if (std::fgets(text, sizeof text, f)) load = text;
    std::fclose(f);
  }
  while (!load.empty() && (load.back() == '\n' || load.back() == ' ')) load.pop_back();
  return "load " + load;
}

// Medians over the rounds of the nanoseconds per call of each side, in the
// order given: each round times `batch` calls of one side between two clock
// reads, then as many of the next, the order reversing every round, so that
// no side always follows the same one.
template <class... Sides>
std::array<double, sizeof...(Sides)> ZAlternatedMediansOf(benchmark::State& state, int batch, Sides&&... sides) {
  constexpr size_t count = sizeof...(Sides);
  std::array<std::vector<double>, count> times;
  auto timeBatch = [batch](auto& call) {
    const double start = ZAlternatedNow();
    for (int k = 0; k < batch; ++k) {
      call();
      benchmark::ClobberMemory();
    }
    return (ZAlternatedNow() - start) / batch;
  };
  auto timeSide = [&](size_t side) {
    size_t k = 0;
    ((k++ == side ? times[side].push_back(timeBatch(sides)) : void()), ...);
  };
  for (int k = 0; k < 3; ++k) (sides(), ...);
  bool forward = true;
  for (auto _ : state) {
    for (size_t k = 0; k < count; ++k) timeSide(forward ? k : count - 1 - k);
    forward = !forward;
    benchmark::ClobberMemory();
  }
  std::array<double, count> medians{};
  for (size_t k = 0; k < count; ++k) medians[k] = ZBenchMedian(times[k]);
  return medians;
}

// The same for two sides, as {first, second}.
template <class First, class Second>
std::pair<double, double> ZAlternatedMedians(benchmark::State& state, First&& first, Second&& second, int batch) {
  const auto m = ZAlternatedMediansOf(state, batch, first, second);
  return {m[0], m[1]};
}

// Nanoseconds per call of each side (medians over the rounds); `batch`
// calls per side per round.
template <class Ours, class Anchor>
void ZAlternatedRun(benchmark::State& state, Ours&& ours, Anchor&& anchor, int batch, const char* anchorName) {
  const auto [ma, mb] = ZAlternatedMedians(state, ours, anchor, batch);
  state.counters["ours_ns"] = ma;
  state.counters[std::string(anchorName) + "_ns"] = mb;
  state.counters["ratio"] = mb > 0.0 ? ma / mb : 0.0;
  state.SetLabel(ZAlternatedLoad());
}
