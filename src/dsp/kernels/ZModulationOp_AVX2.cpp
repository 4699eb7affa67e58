// AVX2 and AVX-512 members: the shared operators over 8-lane vectors, the
// final multiply-add of Max, Min and the stream operators fused, in the
// vectors and in the element loop alike.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZModulationOp.h"
#include "dsp/kernels/ZArrayLanes.h"

#include "dsp/kernels/ZModulationOp.inc"
