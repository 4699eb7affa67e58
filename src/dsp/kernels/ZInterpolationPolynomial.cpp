/*
 * Gives each polynomial kernel in the header's list its ZKERNEL_DEFINE_DISPATCH definition.
 */
#include "dsp/kernels/ZInterpolationPolynomial.h"

ZINTERPOLATION_POLYNOMIAL_KERNELS(ZKERNEL_DEFINE_DISPATCH)
