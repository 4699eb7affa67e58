// Portable members: the shared bodies over 4-lane SSE vectors; padding
// removal vectorised for the factors 2, 4 and 8 only.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArraySplit.h"
#include "dsp/kernels/ZArrayLanes.h"
#include "ipp/ipps.h"

#include "dsp/kernels/ZArraySplit.inc"
