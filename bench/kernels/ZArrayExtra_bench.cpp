#include "dsp/kernels/ZArrayExtra.h"

#include "ZKernelBenchPair.h"

namespace {

int outCount;

// Stretches read f1[-1] .. f1[srcCount + 1]: the source starts one float in.
// Step 1 takes the contiguous path, step 0.7 gathers. The slope kernel works
// on a spectrum at 44.1 kHz; the complex exponential on n complex values;
// the logarithm and exponential of doubles on values in 0 .. 1.
const bool arrayExtraRegistered =
    ZKERNEL_BENCH_PAIR(ZArray_CopyIncreasingMaxCntInt64_Int64, 8, b.positions.data(), n, 0, 4294967296LL,
                       int64(n) << 32, outCount) &&
    ZKERNEL_BENCH_PAIR_AS("ZArrayStretch_CubicFast_Step1", ZArrayStretch_CubicFast, 8, b.f0.data(), n,
                          b.f1.data() + 1, n, 0.0, 1.0) &&
    ZKERNEL_BENCH_PAIR_AS("ZArrayStretch_CubicFast_Step0.7", ZArrayStretch_CubicFast, 8, b.f0.data(), n,
                          b.f1.data() + 1, n, 0.0, 0.7) &&
    ZKERNEL_BENCH_PAIR(ZArray_SlopeFFT, 8, b.f0.data(), b.f1.data(), n, 3.0, 44100.0) &&
    ZKERNEL_BENCH_PAIR(ZArrayExpC, 16, b.f0.data(), b.f1.data(), n) &&
    ZKERNEL_BENCH_PAIR(ZArray_Log10_Double, 16, b.d0.data(), b.d1.data(), n) &&
    ZKERNEL_BENCH_PAIR(ZArray_Exp_Double, 16, b.d0.data(), b.d1.data(), n);

} // namespace
