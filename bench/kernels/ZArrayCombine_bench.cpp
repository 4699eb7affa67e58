/*
 * Registers Default and AVX2 benchmarks of the combining kernels on the shared buffers, plus a
 * memcpy reference. Arguments placed at data() + n + 8 use the upper half of the 2n + 8 floats, so
 * they stay apart from the lower n.
 */
#include "dsp/kernels/ZArrayCombine.h"

#include <cstring>

#include "ZKernelBenchPair.h"

namespace {

// Two channels, f1 and f2, for the sum-of-squares kernels.
float** Channels(ZKernelBenchBuffers& b) {
  // thread_local static, so the returned list outlives the call. It is re-pointed each time
  // because each size has its own buffers.
  static thread_local float* list[2];
  list[0] = b.f1.data();
  list[1] = b.f2.data();
  return list;
}

// An array of results, so each registration runs during static initialization.
const bool arrayCombineRegistered[] = {
    ZKERNEL_BENCH_PAIR(ZArray_Combine_Float, 12, b.f0.data(), b.f1.data(), b.f2.data(), n, 0.5f, -0.25f),
    ZKERNEL_BENCH_PAIR(ZArray_CombineI_Float, 12, b.f0.data(), b.f1.data(), n, 0.5f, 0.5f),
    ZKERNEL_BENCH_PAIR(ZArray_CombineByArraysI_Float, 20, b.f0.data(), b.f1.data(), n, b.f2.data(),
                       b.f2.data() + n + 8),
    ZKERNEL_BENCH_PAIR(ZArray_CombineIncreasing_Float, 12, b.f0.data(), b.f1.data(), b.f2.data(), n, 1.0, -1.0 / n,
                       0.0, 1.0 / n),
    ZKERNEL_BENCH_PAIR(ZArray_DryWet_Float, 16, b.f0.data(), b.f1.data(), b.f2.data(), n, b.f0.data() + n + 8),
    ZKERNEL_BENCH_PAIR(ZArray_MultiplyArraysComplexConjugate_Float, 24, b.f0.data(), b.f1.data(), b.f2.data(), n),
    ZKERNEL_BENCH_PAIR(ZArray_SumSquares_Float, 12, b.f0.data(), Channels(b), 2, n),
    ZKERNEL_BENCH_PAIR(ZArray_SumSquaresAndMultiply_Float, 12, b.f0.data(), Channels(b), 2, n, 0.5f),
};

// Reference for the accumulating mix: a plain copy of as many floats.
void ZArray_CombineI_Float_MemcpyReference(benchmark::State& state) {
  // 8 bytes per element: four read and four written, matching a copy of n floats.
  ZKernelBenchRun(
      state, +[](ZKernelBenchBuffers& b, int n) { std::memcpy(b.f0.data(), b.f1.data(), size_t(n) * sizeof(float)); },
      8);
}
BENCHMARK(ZArray_CombineI_Float_MemcpyReference)->RangeMultiplier(4)->Range(16, 65536);

} // namespace
