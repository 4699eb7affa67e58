/*
 * Expands the segment kernel list with the dispatch-definition macro.
 */
#include "dsp/kernels/ZEnvelopeSegments.h"

ZENVELOPE_SEGMENT_KERNELS(ZKERNEL_DEFINE_DISPATCH)
