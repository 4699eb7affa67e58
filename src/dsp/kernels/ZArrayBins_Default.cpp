#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayBinsBuild.h"

// Portable build: the element loops.
void ZK(ZArray_Multiply_Float)(float* dst, const float* a, const float* b, int count) {
  ZBinsMultiplyFrom(dst, a, b, 0, count);
}

void ZK(ZArray_MultiplyAccumulate_Float)(float* dst, const float* a, const float* b, int count) {
  ZBinsMultiplyAccumulateFrom(dst, a, b, 0, count);
}

void ZK(ZArray_ScaleBins_Complex)(float* dst, const float* src, const float* gains, int count) {
  ZBinsScaleFrom(dst, src, gains, 0, count);
}

void ZK(ZArray_FeedBins_Complex)(float* dst, const float* wet, const float* in, const float* gains, int count) {
  ZBinsFeedFrom(dst, wet, in, gains, 0, count);
}

void ZK(ZArray_PeakFlags_Float)(unsigned char* flags, const float* s, int count) {
  ZBinsPeakFlagsFrom(flags, s, 0, count);
}
