#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZOscillatorKernels.h"

// Portable members: four-lane SSE blocks, then one sample at a time. The
// lanes of the powers, exponentials, sines and cosines call the C library
// one lane at a time; every product and sum is rounded on its own.
#include "dsp/kernels/ZOscillatorKernels.inc"
