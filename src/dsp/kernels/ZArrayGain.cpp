#include "dsp/kernels/ZArrayGain.h"

ZARRAY_GAIN_KERNELS(ZKERNEL_DEFINE_DISPATCH)
