#include "dsp/kernels/ZArrayBins.h"

ZARRAY_BINS_KERNELS(ZKERNEL_DEFINE_DISPATCH)
