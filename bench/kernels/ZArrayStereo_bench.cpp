#include "dsp/kernels/ZArrayStereo.h"

#include "ZKernelBenchPair.h"

namespace {

// Destinations f0 and the upper half of f0, sources f1 and f2.
const bool arrayStereoRegistered[] = {
    ZKERNEL_BENCH_PAIR(ZArray_LRtoMS_Float, 16, b.f0.data(), b.f0.data() + n + 8, b.f1.data(), b.f2.data(), n),
    ZKERNEL_BENCH_PAIR(ZArray_MStoLR_Float, 16, b.f0.data(), b.f0.data() + n + 8, b.f1.data(), b.f2.data(), n),
    ZKERNEL_BENCH_PAIR(ZArray_StereoControl_Float, 16, b.f0.data(), b.f0.data() + n + 8, b.f1.data(), b.f2.data(), n,
                       1.4f, 1),
    ZKERNEL_BENCH_PAIR_AS("ZArray_StereoControlInterpolated_Float/power", ZArray_StereoControlInterpolated_Float, 16,
                          b.f0.data(), b.f0.data() + n + 8, b.f1.data(), b.f2.data(), n, 1.0, 0.5 / n, 1),
    ZKERNEL_BENCH_PAIR_AS("ZArray_StereoControlInterpolated_Float/linear", ZArray_StereoControlInterpolated_Float, 16,
                          b.f0.data(), b.f0.data() + n + 8, b.f1.data(), b.f2.data(), n, 1.0, 0.5 / n, 0),
};

} // namespace
