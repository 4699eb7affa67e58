#pragma once
// Exponential curve kernels: envelope segments of the form
//   t = (x + Offset) * Scale
//   v = (1 - max(0, 1 - t^Power)^Power2) * Height + Base
// and pairs of them split at a position (DoubleExponential: x < Split uses
// Left, everything else Right).
//
//   GetIncreasing  out[i] = v(start + i*step): the positions are written into
//                  out first (through ZArray_CopyIncreasing_*Ptr; a step with
//                  |step| < 1e-10 counts as none and fills start), then the
//                  curve is evaluated in place. The float kernel evaluates at
//                  the float-rounded positions.
//   GetByIndices   out[i] = v(positions[i])
//
// Precision:
//   Exponential float   single precision, the record's fields rounded to
//                       float. Portable: powf. AVX2: vector power
//                       approximation on groups of 8 and 4, powf for the last
//                       0..3 elements, the last step fused.
//   Exponential double  double precision. Portable: pow. AVX2: vector power on
//                       groups of 4 and 2, pow for a last odd element, fused.
//   DoubleExponential   double precision with the library pow in every build
//                       (the float kernels widen the positions and round only
//                       the result); the AVX2 builds fuse the last step.
//   Builds agree to a few float ulp (float) or a few double ulp (double) where
//   the curve is well conditioned; no caller depends on bit equality.
//
// Positions before the segment start (t < 0) have no defined value: the
// vector power gives NaN there for any exponent, the library power for
// fractional ones. The clamp turns such a NaN into 0, so these positions come
// out as Base + Height rather than NaN.
//
// Overlap: the Exponential kernels allow out == positions and no other
// overlap. The DoubleExponential kernels give the result of the ascending
// element loop for any overlap.
//
// A count of 0 or less writes nothing. Any thread; no allocation, no lock,
// nothing thrown.
#include "dsp/ZInterpolation.h"
#include "dsp/kernels/ZKernel.h"

#define ZINTERPOLATION_EXPONENTIAL_KERNELS(X)                                                                 \
  X(void, ZInterpolation_Exponential_GetIncreasing_Float,                                                     \
    (const ZInterpolation::Exponential& curve, float* out, double start, double step, int count),             \
    (curve, out, start, step, count))                                                                         \
  X(void, ZInterpolation_Exponential_GetIncreasing_Double,                                                    \
    (const ZInterpolation::Exponential& curve, double* out, double start, double step, int count),            \
    (curve, out, start, step, count))                                                                         \
  X(void, ZInterpolation_Exponential_GetByIndices_Float,                                                      \
    (const ZInterpolation::Exponential& curve, float* out, const float* positions, int count),                \
    (curve, out, positions, count))                                                                           \
  X(void, ZInterpolation_Exponential_GetByIndices_Double,                                                     \
    (const ZInterpolation::Exponential& curve, double* out, const double* positions, int count),              \
    (curve, out, positions, count))                                                                           \
  X(void, ZInterpolation_DoubleExponential_GetByIndices_Float,                                                \
    (const ZInterpolation::DoubleExponential& curve, float* out, const float* positions, int count),          \
    (curve, out, positions, count))                                                                           \
  X(void, ZInterpolation_DoubleExponential_GetByIndices_Double,                                               \
    (const ZInterpolation::DoubleExponential& curve, double* out, const double* positions, int count),        \
    (curve, out, positions, count))

ZINTERPOLATION_EXPONENTIAL_KERNELS(ZKERNEL_DECLARE)
