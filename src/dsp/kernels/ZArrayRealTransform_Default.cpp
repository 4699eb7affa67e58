#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayRealTransformBuild.h"

// Portable build: the shared steps from the first pair on.
void ZK(ZArray_SplitSpectra_Complex)(float* z, const float* w, int half) {
  ZSplitSpectraEnds(z, half);
  ZSplitSpectraFrom(z, w, 1, half - 1);
}

void ZK(ZArray_JoinSpectra_Complex)(float* x, const float* w, int half) {
  ZJoinSpectraEnds(x, half);
  ZJoinSpectraFrom(x, w, 1, half - 1);
}
