// Portable members: the shared bodies over 4-lane SSE vectors, multiply and
// add rounded separately, floor through the C library.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZArrayLanes.h"

#include "dsp/kernels/ZArrayGain.inc"
