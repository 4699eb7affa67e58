#include "dsp/kernels/ZArrayMovingAverage.h"

#include "ZKernelBenchPair.h"

namespace {

// Scalar in both builds (running sums); the AVX2 member only unrolls.
// Window 9 slides through the three stretches; a window longer than any
// array takes the loop that tests every sample.
const bool arrayMovingAverageRegistered =
    ZKERNEL_BENCH_PAIR_AS("ZArray_MovingAverage_Float_W9", ZArray_MovingAverage_Float, 8, b.f0.data(), b.f1.data(),
                          n, 9, 1) &&
    ZKERNEL_BENCH_PAIR_AS("ZArray_MovingAverage_Float_WLong", ZArray_MovingAverage_Float, 8, b.f0.data(),
                          b.f1.data(), n, 1 << 20, 0);

} // namespace
