/*
 * Registers Default and AVX2 benchmarks of the double kernels. ZKernelBenchPair always returns
 * true, so the && chain never short-circuits and every pair gets registered.
 */
#include "dsp/kernels/ZArrayDouble.h"

#include "ZKernelBenchPair.h"

namespace {

const bool arrayDoubleRegistered =
    ZKERNEL_BENCH_PAIR(ZArray_CopyIncreasing_Double, 8, b.d0.data(), n, 0.0, 1.0 / n) &&
    ZKERNEL_BENCH_PAIR(ZArray_Limit_Double, 16, b.d0.data(), b.d1.data(), n, 0.25, 0.75) &&
    ZKERNEL_BENCH_PAIR(ZArray_AddThenMultiply_Double, 16, b.d0.data(), b.d1.data(), n, 1.0, 0.5) &&
    ZKERNEL_BENCH_PAIR(ZArray_MultiplyThenAdd_Double, 16, b.d0.data(), b.d1.data(), n, 0.5, 1.0) &&
    ZKERNEL_BENCH_PAIR(ZArray_Sqr3_Double, 16, b.d0.data(), b.d1.data(), n) &&
    ZKERNEL_BENCH_PAIR(ZArray_Sqr4_Double, 16, b.d0.data(), b.d1.data(), n) &&
    // The point kernels: n points of two doubles.
    ZKERNEL_BENCH_PAIR(ZArray_Normalize_Double, 32, b.d0.data(), b.d1.data(), n) &&
    ZKERNEL_BENCH_PAIR(ZArray_Perpendicular_Double, 32, b.d0.data(), b.d1.data(), n);

} // namespace
