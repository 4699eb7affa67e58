#pragma once
// The output check of a stereo road in one pass: whether two channels both
// lie within a limit, as two calls of IsWithinLimit (ZArrayGain.h) would
// answer, value for value and in every build. One pass instead of two
// saves a call and the reduction for the second channel.
//
// Call through the pointer (ZArray_IsWithinLimit2_FloatPtr). Any thread; no
// allocation, no lock, nothing thrown.
//
//   IsWithinLimit2  IsWithinLimit(a, count, limit) && IsWithinLimit(b, count,
//                   limit): true when every |a[i]| and |b[i]| is 0, or normal
//                   and <= limit, and limit is normal and positive or
//                   +infinity; a count of 0 or less gives true for such a limit
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_LIMIT_CHECK_KERNELS(X)                                                                   \
  X(bool, ZArray_IsWithinLimit2_Float, (const float* a, const float* b, int count, float limit), \
    (a, b, count, limit))

ZARRAY_LIMIT_CHECK_KERNELS(ZKERNEL_DECLARE)
