#pragma once
// Timing helpers of the paired benchmarks, whose two sides alternate and
// report medians.
#include <algorithm>
#include <chrono>
#include <vector>

namespace ZBenchPairs {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Milliseconds one call of f takes (steady clock).
template <class F>
double Time(F&& f) {
  const auto start = Clock::now();
  f();
  return Milliseconds(Clock::now() - start);
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace ZBenchPairs
