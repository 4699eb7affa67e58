/*
 * Defines the dispatch entries for the kernels in ZARRAY_DOUBLE_KERNELS.
 */
#include "dsp/kernels/ZArrayDouble.h"

ZARRAY_DOUBLE_KERNELS(ZKERNEL_DEFINE_DISPATCH)
