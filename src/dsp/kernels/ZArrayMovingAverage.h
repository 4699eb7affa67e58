#pragma once
// Moving average of a float array over a window of W samples.
//
// Output j averages the samples j - h .. j + f - 1 with h = W / 2 and
// f = W - h (odd W is centred; even W has one more sample before j than
// after). Samples outside the array count as zero and the divisor is always
// W, so outputs near the ends are attenuated. With clamp non-zero, negative
// outputs (remainders of the running sums over non-negative input) become 0.
//
// Running sums in double precision, linear in count whatever W. dst must not
// overlap src (the source is read ahead of the destination); only src[0] ..
// src[count - 1] is read. A count of 0 or less touches nothing; a window
// below 1 is taken as 1 (a copy). All builds are the same scalar code and
// give identical results. Any thread; no allocation, no lock, no exception.
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_MOVING_AVERAGE_KERNELS(X)                                                           \
  X(void, ZArray_MovingAverage_Float, (float* dst, const float* src, int count, int window, char clamp), \
    (dst, src, count, window, clamp))

ZARRAY_MOVING_AVERAGE_KERNELS(ZKERNEL_DECLARE)
