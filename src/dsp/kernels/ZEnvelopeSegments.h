#pragma once
// Envelope segment kernels: one segment of the envelope evaluator rendered at
// many positions.
//
//   GetIncreasing (segment, out, start, step, count)
//       out[i] = value(start + i * step), the positions formed in double
//   GetByIndices  (segment, out, positions, count)
//       out[i] = value(positions[i]); out may be positions itself (in place),
//       partial overlap is not allowed
//
// Called through the pointers (ZEnvelope_ItemLinear_GetIncreasing_FloatPtr,
// ...) by the evaluator's segment items only. Any thread; no allocation, no
// lock, nothing thrown, nothing checked but the count: a count of 0 or less
// writes nothing. Positions are not clipped to the segment; outside it the
// formula continues. The record's fields are the evaluator's (all finite).
//
// Shapes, with t the truncated or floored phase:
//   Linear     Param2 * p + Param1
//   Stairs     k * Param5 + Param2,  k = int32 trunc((p - Param1) * Param4)
//   Pulses     k even ? Param2 : Param3,  k = int32 trunc((p - Param1) * Param5)
//   Saw        (t - floor t) * Param3 + Param2,  t = (p - Param1) * Param4
//   Triangles  (1 - |2 (t - floor t) - 1|) * Param3 + Param2,  t = (p - Param1) * Param5
//   Sines      sin((p - Param1) * Param5 - pi/2) * Param3 + Param2
//
// Precision: the double kernels compute in double. The float kernels convert
// the fields they read and each position to float and compute in float,
// except the linear GetIncreasing (double, each value rounded once) and the
// linear GetByIndices (float multiply-add of the float positions).
//
// Stairs and sines GetIncreasing write the positions into out first (the ramp
// kernels, or a fill when |step| < 1e-10) and transform out in place; the
// linear GetByIndices is one call of the multiply-then-add kernel.
//
// Builds agree up to the last bits: the AVX2 builds fuse multiply-adds, and
// the sines use an inline vector sine there. A position within rounding
// distance of a step or half-period boundary may land on either neighbour.
#include "dsp/ZEnvelope.h"
#include "dsp/kernels/ZKernel.h"

#define ZENVELOPE_SEGMENT_SHAPE_KERNELS(X, Shape)                                                  \
  X(void, ZEnvelope_##Shape##_GetIncreasing_Float,                                                 \
    (const ZEnvelopeComputerItemData& segment, float* out, double start, double step, int count),  \
    (segment, out, start, step, count))                                                            \
  X(void, ZEnvelope_##Shape##_GetIncreasing_Double,                                                \
    (const ZEnvelopeComputerItemData& segment, double* out, double start, double step, int count), \
    (segment, out, start, step, count))                                                            \
  X(void, ZEnvelope_##Shape##_GetByIndices_Float,                                                  \
    (const ZEnvelopeComputerItemData& segment, float* out, const float* positions, int count),     \
    (segment, out, positions, count))                                                              \
  X(void, ZEnvelope_##Shape##_GetByIndices_Double,                                                 \
    (const ZEnvelopeComputerItemData& segment, double* out, const double* positions, int count),   \
    (segment, out, positions, count))

#define ZENVELOPE_SEGMENT_KERNELS(X)                \
  ZENVELOPE_SEGMENT_SHAPE_KERNELS(X, ItemLinear)    \
  ZENVELOPE_SEGMENT_SHAPE_KERNELS(X, ItemStairs)    \
  ZENVELOPE_SEGMENT_SHAPE_KERNELS(X, ItemPulses)    \
  ZENVELOPE_SEGMENT_SHAPE_KERNELS(X, ItemSaw)       \
  ZENVELOPE_SEGMENT_SHAPE_KERNELS(X, ItemTriangles) \
  ZENVELOPE_SEGMENT_SHAPE_KERNELS(X, ItemSines)

ZENVELOPE_SEGMENT_KERNELS(ZKERNEL_DECLARE)
