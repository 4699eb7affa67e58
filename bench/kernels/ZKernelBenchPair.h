#pragma once
// Portable against AVX2 member of one kernel, called directly, out of place,
// over 16 .. 65536 elements. The buffers are filled once per size; the call
// gets them and the element count.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/ZTypes.h"

struct ZKernelBenchBuffers {
  std::vector<float> f0, f1, f2;  // n + 8 floats each (f1 for complex: 2n + 8)
  std::vector<double> d0, d1;     // 2n + 8 doubles each
  std::vector<int64> positions;   // n + 8
};

using ZKernelBenchCall = void (*)(ZKernelBenchBuffers&, int n);

inline void ZKernelBenchRun(benchmark::State& state, ZKernelBenchCall call, int bytesPerElement) {
  const int n = static_cast<int>(state.range(0));
  // Flush-to-zero and denormals-are-zero, as on the audio thread: values
  // folded again and again must not slow down in the denormal range.
  _mm_setcsr(_mm_getcsr() | 0x8040);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dist(0.0, 1.0);
  ZKernelBenchBuffers b;
  for (auto* v : {&b.f0, &b.f1, &b.f2}) {
    v->resize(2 * size_t(n) + 8);
    for (float& x : *v) x = float(dist(rng));
  }
  for (auto* v : {&b.d0, &b.d1}) {
    v->resize(2 * size_t(n) + 8);
    for (double& x : *v) x = dist(rng);
  }
  b.positions.resize(size_t(n) + 8);
  for (auto _ : state) {
    call(b, n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * n * bytesPerElement);
}

// Registers "<name>/Default" and "<name>/AVX2".
inline bool ZKernelBenchPair(const char* name, ZKernelBenchCall portable, ZKernelBenchCall avx2, int bytesPerElement) {
  for (auto [build, call] : {std::pair{"Default", portable}, std::pair{"AVX2", avx2}})
    benchmark::RegisterBenchmark((std::string(name) + "/" + build).c_str(), ZKernelBenchRun, call, bytesPerElement)
        ->RangeMultiplier(4)
        ->Range(16, 65536);
  return true;
}

// Both members of kernel K, registered as `name`, with the arguments given
// in terms of the buffers `b` and the count `n`.
#define ZKERNEL_BENCH_PAIR_AS(name, K, bytes, ...)                                                      \
  ZKernelBenchPair(name, +[](ZKernelBenchBuffers& b, int n) { K##_Default(__VA_ARGS__); },            \
                   +[](ZKernelBenchBuffers& b, int n) { K##_AVX2(__VA_ARGS__); }, bytes)
#define ZKERNEL_BENCH_PAIR(K, bytes, ...) ZKERNEL_BENCH_PAIR_AS(#K, K, bytes, __VA_ARGS__)
