/*
 * Defines the dispatch entry for ZArray_ZCypher from its kernel list.
 */
#include "dsp/kernels/ZArrayCypher.h"

ZARRAY_CYPHER_KERNELS(ZKERNEL_DEFINE_DISPATCH)
