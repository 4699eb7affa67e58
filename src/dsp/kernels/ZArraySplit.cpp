#include "dsp/kernels/ZArraySplit.h"

ZARRAY_SPLIT_KERNELS(ZKERNEL_DEFINE_DISPATCH)
