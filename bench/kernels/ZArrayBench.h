#pragma once
// Shared set-up of the float array kernel benchmarks: each kernel's portable
// and AVX2 members, called directly, out of place, over 16 .. 65536 elements.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Two destinations and two sources, apart from each other.
struct ZBenchArrays {
  float* d1;
  float* d2;
  const float* a;
  const float* b;
};

using ZBenchCall = void (*)(const ZBenchArrays&, int n);

#ifndef ZBENCH_OFFSET
#define ZBENCH_OFFSET 0
#endif

struct ZBenchKernel {
  const char* name;
  ZBenchCall portable;
  ZBenchCall avx2;
  int bytesPerElement; // memory read and written per element, for the rate
};

inline void ZBenchRun(benchmark::State& state, ZBenchCall call, int bytesPerElement) {
  const int n = static_cast<int>(state.range(0));
  // Four arrays, each starting on a cache line (plus ZBENCH_OFFSET floats);
  // the source has room for n * 8 (the padding-removal kernels read factor * n).
  const size_t stride = (size_t(n) * 8 + 16 + 15) & ~size_t(15);
  std::vector<float> storage(4 * stride + 16);
  float* base = storage.data() + ((16 - (reinterpret_cast<uintptr_t>(storage.data()) & 63) / 4) & 15) + ZBENCH_OFFSET;
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (float& x : storage) x = dist(rng);
  const ZBenchArrays arrays{base, base + stride, base + 2 * stride, base + 3 * stride};
  for (auto _ : state) {
    call(arrays, n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * n * bytesPerElement);
}

inline bool ZBenchRegister(const std::vector<ZBenchKernel>& kernels) {
  for (const ZBenchKernel& k : kernels) {
    for (auto [build, call] : {std::pair{"Default", k.portable}, std::pair{"AVX2", k.avx2}}) {
      benchmark::RegisterBenchmark((std::string(k.name) + "/" + build).c_str(), ZBenchRun, call, k.bytesPerElement)
          ->RangeMultiplier(4)
          ->Range(16, 65536);
    }
  }
  return true;
}

// {name, portable call, AVX2 call, bytes} for kernel K, whose arguments are
// written with the ZBenchArrays `x` and the count `n`.
#define ZBENCH_KERNEL(K, bytes, ...)                                                   \
  ZBenchKernel {                                                                       \
    #K, +[](const ZBenchArrays& x, int n) { K##_Default(__VA_ARGS__); },               \
        +[](const ZBenchArrays& x, int n) { K##_AVX2(__VA_ARGS__); }, bytes            \
  }
