#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZOscillatorKernels.h"

#include "dsp/kernels/ZVecMath.h"

// AVX2 members (compiled again as the AVX-512 members): eight-lane blocks,
// then one four-lane block, then one sample at a time; table samples are
// gathered, multiply-adds fused, and the lanes compute their exponentials,
// logarithms, sines and cosines inline. The one-sample tails call the C
// library as the portable build does.
#include "dsp/kernels/ZOscillatorKernels.inc"
