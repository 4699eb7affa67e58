#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayMovingAverage.h"

// AVX2 build: the same scalar code with the per-sample loops unrolled by two.
namespace {
constexpr int kUnroll = 2;
} // namespace

#include "dsp/kernels/ZArrayMovingAverage.inc"
