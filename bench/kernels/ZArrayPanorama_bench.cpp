#include "dsp/kernels/ZArrayPanorama.h"

#include "ZKernelBenchPair.h"

namespace {

// Destinations f0 and the upper half of f0, sources f1 and f2, gains the
// upper half of f1.
const bool arrayPanoramaRegistered[] = {
    ZKERNEL_BENCH_PAIR(ZArray_Panorama_Float, 16, b.f0.data(), b.f0.data() + n + 8, b.f1.data(), b.f2.data(), n, 0.8f,
                       0.3f, 0, nullptr),
    ZKERNEL_BENCH_PAIR(ZArray_PanoramaIncreasing_Float, 16, b.f0.data(), b.f0.data() + n + 8, b.f1.data(), b.f2.data(), n,
                       0.8f, 0.1f / n, -0.3f, 0.6f / n, 0, nullptr),
    ZKERNEL_BENCH_PAIR(ZArray_PanoramaLaw_Float, 16, b.f0.data(), b.f0.data() + n + 8, b.f1.data(), b.f2.data(), n, 1.0f,
                       -0.4f, 0.5f, 0, nullptr),
    ZKERNEL_BENCH_PAIR(ZArray_PanoramaLawIncreasing_Float, 16, b.f0.data(), b.f0.data() + n + 8, b.f1.data(), b.f2.data(),
                       n, 1.0f, 0.0f, -0.4f, 0.8f / n, 0.5f, 0.0f, 0, nullptr),
    ZKERNEL_BENCH_PAIR_AS("ZArray_PanoramaWidening_Float/add+gains", ZArray_PanoramaWidening_Float, 20, b.f0.data(),
                          b.f0.data() + n + 8, b.f1.data(), b.f2.data(), n, 1.0f, 0.2f, 0.5f, 1, b.f1.data() + n + 8),
};

} // namespace
