#pragma once
// Shared set-up of the segment and curve kernel benchmarks: the portable
// member against the AVX2 member of one kernel, called directly, out of
// place, over 16 .. 65536 positions spread over one segment (0 .. 1).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/ZSystemInformation.h"

inline bool ZCurveBenchRunnable(benchmark::State& state, bool avx2) {
  if (avx2 && ZSystemInformationBase::GetInstructionSet() < 8) {
    state.SkipWithError("processor below AVX2");
    return false;
  }
  return true;
}

template <class T, class Record, class Fn>
void ZCurveBenchByIndices(benchmark::State& state, const Record& record, Fn fn, bool avx2) {
  if (!ZCurveBenchRunnable(state, avx2)) return;
  const int n = static_cast<int>(state.range(0));
  std::vector<T> x(n), out(n);
  for (int i = 0; i < n; ++i) x[i] = T(double(i) / n);
  for (auto _ : state) {
    fn(record, out.data(), x.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

template <class T, class Record, class Fn>
void ZCurveBenchIncreasing(benchmark::State& state, const Record& record, Fn fn, bool avx2) {
  if (!ZCurveBenchRunnable(state, avx2)) return;
  const int n = static_cast<int>(state.range(0));
  std::vector<T> out(n);
  for (auto _ : state) {
    fn(record, out.data(), 0.0, 1.0 / n, n);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// Both members of kernel K (operation Op: Increasing or ByIndices) over
// element type T, on the record `record`.
#define ZCURVE_BENCH(K, Op, T, record)                                                                \
  void K##_Default_Bench(benchmark::State& s) { ZCurveBench##Op<T>(s, record, &K##_Default, false); } \
  void K##_AVX2_Bench(benchmark::State& s) { ZCurveBench##Op<T>(s, record, &K##_AVX2, true); }        \
  BENCHMARK(K##_Default_Bench)->RangeMultiplier(4)->Range(16, 65536);                                 \
  BENCHMARK(K##_AVX2_Bench)->RangeMultiplier(4)->Range(16, 65536);
