#pragma once
// Per-bin kernels of a phase vocoder's resynthesis (sines, cosines and
// products in one pass) and of a level follower's logarithms (float
// lanes). Any thread; no lock; nothing
// allocates. A count of 0 or less touches nothing.
//
// ZArray_Resynthesize_Double(out, magnitudes, phases, count)
//   out[2i] += float(magnitudes[i] cos phases[i]),
//   out[2i + 1] += float(magnitudes[i] sin phases[i]). out must not overlap
//   the inputs.
// ZArray_LogOffset_Float(dst, src, offset, count)
//   dst[i] = ln(src[i] + offset) as a float (the sum in float), widened.
//
// The portable build gives the C library's values: sin and cos of the
// double phase, the product in double narrowed to float; log10 in double
// times ln 10, rounded to float (the steps these kernels replace, to the
// bit). The AVX2 builds: the double sine and cosine of ZVecMath (within
// 2 ulp for |phase| up to 2^28), the same products; the logarithm in
// float lanes, within 2 float ulp of ln in double rounded (2e-7 absolute
// near 0). NaN gives NaN.
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_RESYNTHESIS_KERNELS(X)                                                                       \
  X(void, ZArray_Resynthesize_Double, (float* out, const double* magnitudes, const double* phases, int count), \
    (out, magnitudes, phases, count))                                                                       \
  X(void, ZArray_LogOffset_Float, (double* dst, const float* src, float offset, int count), (dst, src, offset, count))

ZARRAY_RESYNTHESIS_KERNELS(ZKERNEL_DECLARE)
