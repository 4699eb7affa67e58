#pragma once
// Two contenders timed in one run: rounds alternate which side goes first,
// each round times a batch of calls per side in thread CPU time, and the
// medians of the rounds give the figures. The ratio (ours / anchor) and the
// machine's load go into the benchmark's counters and label.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

inline double ZBenchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Nanoseconds per call of f over `repeat` calls (steady clock).
template <class F>
double ZBenchNanoseconds(F&& f, int repeat) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeat; ++i) {
    f();
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / repeat;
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

// Medians over the rounds of the nanoseconds per call of each side, as
// {first, second}: each round times `batch` calls of one side between two
// clock reads, then as many of the other, the order swapping every round.
template <class First, class Second>
std::pair<double, double> ZAlternatedMedians(benchmark::State& state, First&& first, Second&& second, int batch) {
  std::vector<double> a, b;
  auto timeBatch = [batch](auto& call) {
    const double start = ZAlternatedNow();
    for (int k = 0; k < batch; ++k) {
      call();
      benchmark::ClobberMemory();
    }
    return (ZAlternatedNow() - start) / batch;
  };
  for (int k = 0; k < 3; ++k) {
    first();
    second();
  }
  bool firstFirst = true;
  for (auto _ : state) {
    if (firstFirst) {
      a.push_back(timeBatch(first));
      b.push_back(timeBatch(second));
    } else {
      b.push_back(timeBatch(second));
      a.push_back(timeBatch(first));
    }
    firstFirst = !firstFirst;
    benchmark::ClobberMemory();
  }
  return {ZBenchMedian(a), ZBenchMedian(b)};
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
