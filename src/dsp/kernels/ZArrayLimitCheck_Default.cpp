// Portable member: the shared body over 4-lane SSE integer vectors.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayLimitCheck.h"

#include "dsp/kernels/ZArrayLimitCheck.inc"
