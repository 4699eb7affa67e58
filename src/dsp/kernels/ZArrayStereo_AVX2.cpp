// AVX2 build (compiled again as the AVX-512 members): 256-bit vectors; a * b + c is fused.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayMixVector.h"
#include "dsp/kernels/ZArrayStereo.h"

#include "dsp/kernels/ZArrayStereo.inc"
