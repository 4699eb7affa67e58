#include "dsp/kernels/ZArrayExtra.h"

ZARRAY_EXTRA_KERNELS(ZKERNEL_DEFINE_DISPATCH)
