#include "dsp/kernels/ZArrayPanorama.h"

ZARRAY_PANORAMA_KERNELS(ZKERNEL_DEFINE_DISPATCH)
