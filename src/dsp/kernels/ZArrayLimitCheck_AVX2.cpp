// AVX2 and AVX-512 members: the shared body over 8-lane integer vectors.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayLimitCheck.h"

#include "dsp/kernels/ZArrayLimitCheck.inc"
