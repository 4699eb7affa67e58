// AVX2 and AVX-512 members: the shared bodies over 8-lane vectors, with
// x * factor + addend fused.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZArrayLanes.h"

#include "dsp/kernels/ZArrayGain.inc"
