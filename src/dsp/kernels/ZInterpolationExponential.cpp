#include "dsp/kernels/ZInterpolationExponential.h"

ZINTERPOLATION_EXPONENTIAL_KERNELS(ZKERNEL_DEFINE_DISPATCH)
