#pragma once
// Timing pieces of the benchmarks that alternate contenders within one
// iteration: a median and the mean time of repeated calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

inline double ZBenchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Nanoseconds per call of f over `repeat` calls.
template <class F>
double ZBenchNanoseconds(F&& f, int repeat) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeat; ++i) {
    f();
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / repeat;
}
