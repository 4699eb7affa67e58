#pragma once
// Float kernels with at most one source array: scalar arithmetic, clamping,
// gain ramps and the silence test.
//
// Call through the pointers (ZArray_Limit_FloatPtr, ...). Any thread; no
// allocation, no lock, nothing thrown. A count of 0 or less reads and writes
// nothing (the silence test then answers false).
//
// Overlap: the destination may be the source (in place gives the out-of-place
// result); any other overlap gives the result of the plain ascending element
// loop.
//
// Rounding: every step rounds to float in the order of the formulas below.
// The AVX2 builds fuse x * factor + addend in MultiplyAdd, MultiplyAddIncreasing
// and MultiplyThenAdd (one rounding), so those may differ from the portable
// build in the last bit; all other kernels agree in every build for finite
// input, apart from the rounding of the ramps' double running values.
//
// Ramps (CopyIncreasing, MultiplyIncreasing, MultiplyAddIncreasing): the
// factor of element i is start + i * step, kept in double and rounded to
// float just before use. Callers pass step = (target - start) / count, so the
// target is reached at the first element of the next block.
//
//   IsAboveThresholdAbs  true when some |src[i]| >= threshold (NaN never does);
//                        reads nothing beyond the aligned vector of the first hit
//   NegI                 data[i] = -data[i] (sign bit flipped: 0 gives -0)
//   CopyIncreasing       dst[i] = g[i]
//   Mod1                 dst[i] = x - floor(x), in 0..1 inclusive
//   SubtractFrom         dst[i] = a - x
//   Limit                t = x < upper ? x : upper; dst[i] = t > lower ? t : lower
//   LimitSilencingNaN    as Limit with a NaN x taken as +0 (NaN can't go to a side)
//   IsWithinLimit        true when every |src[i]| <= limit (a NaN never is) and
//                        limit is normal and positive or +infinity (else false):
//                        then LimitSilencingNaN to -limit .. limit leaves every
//                        value as it is in every build, bit for bit, but for
//                        denormals, which a clamp reading them as zero flushes
//   AreWithinLimit       IsWithinLimit of first and of second, in one pass
//   CopyAreWithinLimit   first to firstOut and second to secondOut, bit for bit,
//                        and AreWithinLimit of the two destinations, in one pass
//   PairPeakBits         the largest of |x|'s bits (the sign bit cleared) over
//                        first and second, 0 for a count of 0 or less: every
//                        |x| <= limit exactly when it is at most limit's bits,
//                        and a NaN's exceed every other value's
//   CopyPairPeakBits     first to firstOut and second to secondOut as
//                        CopyAreWithinLimit, and PairPeakBits of the two
//                        destinations, in one pass
//   MaxAbs               the largest |src[i]|, or +0 (also for a count of 0);
//                        a NaN never counts. The same bits in every build.
//   MultiplyIncreasing   dst[i] = x * g[i]
//   MultiplyAdd          dst[i] = dst[i] + x * factor
//   MultiplyAddIncreasing dst[i] = dst[i] + x * g[i]
//   AddThenMultiply      dst[i] = (x + addend) * factor
//   AddThenMultiplyAndLimit  (x + addend) * factor, then clamped as Limit
//   MultiplyThenAdd      dst[i] = x * factor + addend
//   Sqr4                 dst[i] = (x * x) * (x * x)
//   AddAndConvertFloat   dst[i] = dst[i] + x
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_GAIN_KERNELS(X)                                                                                 \
  X(bool, ZArray_IsAboveThresholdAbs_Float, (const float* src, int count, float threshold),                     \
    (src, count, threshold))                                                                                   \
  X(void, ZArray_NegI_Float, (float* data, int count), (data, count))                                          \
  X(void, ZArray_CopyIncreasing_Float, (float* dst, int count, double start, double step),                     \
    (dst, count, start, step))                                                                                 \
  X(void, ZArray_Mod1_Float, (float* dst, const float* src, int count), (dst, src, count))                     \
  X(void, ZArray_SubtractFrom_Float, (float* dst, const float* src, int count, float a), (dst, src, count, a)) \
  X(void, ZArray_Limit_Float, (float* dst, const float* src, int count, float lower, float upper),             \
    (dst, src, count, lower, upper))                                                                           \
  X(void, ZArray_LimitSilencingNaN_Float, (float* dst, const float* src, int count, float lower, float upper), \
    (dst, src, count, lower, upper))                                                                           \
  X(bool, ZArray_IsWithinLimit_Float, (const float* src, int count, float limit), (src, count, limit))        \
  X(bool, ZArray_AreWithinLimit_Float, (const float* first, const float* second, int count, float limit),      \
    (first, second, count, limit))                                                                             \
  X(bool, ZArray_CopyAreWithinLimit_Float,                                                                    \
    (float* firstOut, float* secondOut, const float* first, const float* second, int count, float limit),      \
    (firstOut, secondOut, first, second, count, limit))                                                        \
  X(uint32_t, ZArray_PairPeakBits_Float, (const float* first, const float* second, int count),               \
    (first, second, count))                                                                                    \
  X(uint32_t, ZArray_CopyPairPeakBits_Float,                                                                  \
    (float* firstOut, float* secondOut, const float* first, const float* second, int count),                   \
    (firstOut, secondOut, first, second, count))                                                               \
  X(float, ZArray_MaxAbs_Float, (const float* src, int count), (src, count))                                   \
  X(void, ZArray_MultiplyIncreasing_Float, (float* dst, const float* src, int count, double start, double step), \
    (dst, src, count, start, step))                                                                            \
  X(void, ZArray_MultiplyAdd_Float, (float* dst, const float* src, int count, float factor),                   \
    (dst, src, count, factor))                                                                                 \
  X(void, ZArray_MultiplyAddIncreasing_Float,                                                                  \
    (float* dst, const float* src, int count, double start, double step), (dst, src, count, start, step))      \
  X(void, ZArray_AddThenMultiply_Float, (float* dst, const float* src, int count, float addend, float factor),  \
    (dst, src, count, addend, factor))                                                                         \
  X(void, ZArray_AddThenMultiplyAndLimit_Float,                                                                \
    (float* dst, const float* src, int count, float addend, float factor, float lower, float upper),           \
    (dst, src, count, addend, factor, lower, upper))                                                           \
  X(void, ZArray_MultiplyThenAdd_Float, (float* dst, const float* src, int count, float factor, float addend),  \
    (dst, src, count, factor, addend))                                                                         \
  X(void, ZArray_Sqr4_Float, (float* dst, const float* src, int count), (dst, src, count))                     \
  X(void, ZArray_AddAndConvertFloat_Float, (float* dst, const float* src, int count), (dst, src, count))

ZARRAY_GAIN_KERNELS(ZKERNEL_DECLARE)

// Element indices of the AVX2 ramp in groups of eight ordered 0, 1, 4, 5, 2,
// 3, 6, 7 (the order its in-lane shuffle undoes). Shared by the AVX2 builds;
// not for callers.
constexpr int kZArrayRampIndices = 4096;
struct ZArrayRampIndexTable {
  alignas(64) double Values[kZArrayRampIndices];
};
extern const ZArrayRampIndexTable ZArrayRampIndices;
