#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayMovingAverage.h"

// Portable build: one sample per loop pass.
namespace {
constexpr int kUnroll = 1;
} // namespace

#include "dsp/kernels/ZArrayMovingAverage.inc"
