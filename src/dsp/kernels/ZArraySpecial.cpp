#include "dsp/kernels/ZArraySpecial.h"

ZARRAY_SPECIAL_KERNELS(ZKERNEL_DEFINE_DISPATCH)
