/*
 * Expands the resynthesis kernel list into one dispatch definition per kernel.
 */
#include "dsp/kernels/ZArrayResynthesis.h"

ZARRAY_RESYNTHESIS_KERNELS(ZKERNEL_DEFINE_DISPATCH)
