/*
 * Times float array kernels at a range of lengths, with a plain memory copy beside them as the
 * yardstick. The copy registers through the library's macro, the kernels through one table whose
 * initializer runs at static initialization, so both are in place before the benchmarks run.
 */
#include "dsp/kernels/ZArrayGain.h"

#include <cstring>

#include "ZArrayBench.h"

namespace {

// The floor of the element rate: a copy of the same number of floats.
void Memcpy(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // Allocated and filled before the timed loop, so neither cost enters the result.
  std::vector<float> src(n, 1.0f), dst(n);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), sizeof(float) * n);
    benchmark::ClobberMemory();
  }
  // Counts 4 bytes read and 4 written per float, the same 8 as the one-source, one-destination
  // kernels below, so the rates compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * n * 8);
}
// Lengths go up by fours: 16, 64, 256 and so on to 65536.
BENCHMARK(Memcpy)->RangeMultiplier(4)->Range(16, 65536);

// The number after each name is bytes per element: 4 for a call that only reads x.a, 8 with one
// destination. Steps of 1.0 / n make a ramp cover 0 to 1 at every length.
const bool arrayGainRegistered = ZBenchRegister({
    ZBENCH_KERNEL(ZArray_IsAboveThresholdAbs_Float, 4, x.a, n, 2.0f),
    ZBENCH_KERNEL(ZArray_NegI_Float, 8, x.d1, n),
    ZBENCH_KERNEL(ZArray_CopyIncreasing_Float, 4, x.d1, n, 0.0, 1.0 / n),
    ZBENCH_KERNEL(ZArray_Mod1_Float, 8, x.d1, x.a, n),
    ZBENCH_KERNEL(ZArray_SubtractFrom_Float, 8, x.d1, x.a, n, 1.0f),
    ZBENCH_KERNEL(ZArray_Limit_Float, 8, x.d1, x.a, n, -0.5f, 0.5f),
    ZBENCH_KERNEL(ZArray_IsWithinLimit_Float, 4, x.a, n, 2.0f),
    ZBENCH_KERNEL(ZArray_AreWithinLimit_Float, 8, x.a, x.b, n, 2.0f),
    ZBENCH_KERNEL(ZArray_CopyAreWithinLimit_Float, 16, x.d1, x.d2, x.a, x.b, n, 2.0f),
    ZBENCH_KERNEL(ZArray_MultiplyIncreasing_Float, 8, x.d1, x.a, n, 0.0, 1.0 / n),
    ZBENCH_KERNEL(ZArray_MultiplyAdd_Float, 12, x.d1, x.a, n, 1e-3f),
    ZBENCH_KERNEL(ZArray_MultiplyAddIncreasing_Float, 12, x.d1, x.a, n, 0.0, 1e-3 / n),
    ZBENCH_KERNEL(ZArray_AddThenMultiply_Float, 8, x.d1, x.a, n, 0.5f, 0.75f),
    ZBENCH_KERNEL(ZArray_AddThenMultiplyAndLimit_Float, 8, x.d1, x.a, n, 0.5f, 0.75f, -0.5f, 0.5f),
    ZBENCH_KERNEL(ZArray_MultiplyThenAdd_Float, 8, x.d1, x.a, n, 0.75f, 0.5f),
    ZBENCH_KERNEL(ZArray_Sqr4_Float, 8, x.d1, x.a, n),
    ZBENCH_KERNEL(ZArray_AddAndConvertFloat_Float, 12, x.d1, x.a, n),
});

} // namespace
