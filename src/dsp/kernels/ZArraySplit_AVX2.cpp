// AVX2 and AVX-512 members: the shared bodies over 8-lane vectors, with the
// weighted product's addition fused.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArraySplit.h"
#include "dsp/kernels/ZArrayLanes.h"
#include "ipp/ipps.h"

#include "dsp/kernels/ZArraySplit.inc"
