// Portable members: the shared operators over 4-lane SSE vectors, every
// product and sum rounded on its own.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZModulationOp.h"
#include "dsp/kernels/ZArrayLanes.h"

#include "dsp/kernels/ZModulationOp.inc"
