// Portable build: 128-bit vectors; every product is rounded before its addition.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayMixVector.h"
#include "dsp/kernels/ZArrayPanorama.h"

#include "dsp/kernels/ZArrayPanorama.inc"
