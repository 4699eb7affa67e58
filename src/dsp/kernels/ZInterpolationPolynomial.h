#pragma once
// Polynomial curve kernels: one interpolation curve (dsp/ZInterpolation.h)
// rendered at many positions.
//
//   GetIncreasing (curve, out, start, step, count)
//       out[i] = v(start + i * step); the positions are running sums in
//       double per vector lane, so they equal start + i * step up to rounding
//   GetByIndices  (curve, out, positions, count)
//       out[i] = v(positions[i]); any overlap of out and positions gives the
//       plain ascending loop's result (out == positions is the usual case)
//
// Called through the pointers (ZInterpolation_Cubic_GetIncreasing_FloatPtr,
// ...). Any thread; no allocation, no lock, no call, nothing thrown; the
// record is not validated. A count of 0 or less writes nothing.
//
//   Quadratic          (C2 x + C1) x + C0
//   BezierQuadratic    t = sqrt(max(0, RootSlope x + RootConstant)) TScale + TOffset,
//                      v = (C2 t + C1) t + C0; the Linear flag is not read, the
//                      caller picks the quadratic kernels when it is set
//   Cubic              ((C3 x + C2) x + C1) x + C0
//   FourthOrder        u = x + Offset, v = (C1 u + C0) + u^2 ((C3 u + C2) + C4 u^2)
//   DoubleFourthOrder  x < Split uses Left, otherwise Right (Split itself too);
//                      by indices only: the caller cuts an even run at Split
//
// Precision: the double kernels compute in double. The float quadratic
// computes in float (coefficients rounded to float, GetIncreasing positions
// rounded to float); the other float kernels compute in double from the
// widened positions and round each value once.
//
// The AVX2 builds fuse every multiply-add (Horner steps, radicand, lane
// starts), so they differ from the portable build in the last bits.
#include "dsp/ZInterpolation.h"
#include "dsp/kernels/ZKernel.h"

#define ZINTERPOLATION_POLYNOMIAL_KERNELS(X)                                                           \
  X(void, ZInterpolation_Quadratic_GetIncreasing_Float,                                                \
    (const ZInterpolation::Quadratic& curve, float* out, double start, double step, int count),        \
    (curve, out, start, step, count))                                                                  \
  X(void, ZInterpolation_Quadratic_GetIncreasing_Double,                                               \
    (const ZInterpolation::Quadratic& curve, double* out, double start, double step, int count),       \
    (curve, out, start, step, count))                                                                  \
  X(void, ZInterpolation_Quadratic_GetByIndices_Float,                                                 \
    (const ZInterpolation::Quadratic& curve, float* out, const float* positions, int count),           \
    (curve, out, positions, count))                                                                    \
  X(void, ZInterpolation_Quadratic_GetByIndices_Double,                                                \
    (const ZInterpolation::Quadratic& curve, double* out, const double* positions, int count),         \
    (curve, out, positions, count))                                                                    \
  X(void, ZInterpolation_BezierQuadratic_GetIncreasing_Float,                                          \
    (const ZInterpolation::BezierQuadratic& curve, float* out, double start, double step, int count),  \
    (curve, out, start, step, count))                                                                  \
  X(void, ZInterpolation_BezierQuadratic_GetIncreasing_Double,                                         \
    (const ZInterpolation::BezierQuadratic& curve, double* out, double start, double step, int count), \
    (curve, out, start, step, count))                                                                  \
  X(void, ZInterpolation_BezierQuadratic_GetByIndices_Float,                                           \
    (const ZInterpolation::BezierQuadratic& curve, float* out, const float* positions, int count),     \
    (curve, out, positions, count))                                                                    \
  X(void, ZInterpolation_BezierQuadratic_GetByIndices_Double,                                          \
    (const ZInterpolation::BezierQuadratic& curve, double* out, const double* positions, int count),   \
    (curve, out, positions, count))                                                                    \
  X(void, ZInterpolation_Cubic_GetIncreasing_Float,                                                    \
    (const ZInterpolation::Cubic& curve, float* out, double start, double step, int count),            \
    (curve, out, start, step, count))                                                                  \
  X(void, ZInterpolation_Cubic_GetIncreasing_Double,                                                   \
    (const ZInterpolation::Cubic& curve, double* out, double start, double step, int count),           \
    (curve, out, start, step, count))                                                                  \
  X(void, ZInterpolation_Cubic_GetByIndices_Float,                                                     \
    (const ZInterpolation::Cubic& curve, float* out, const float* positions, int count),               \
    (curve, out, positions, count))                                                                    \
  X(void, ZInterpolation_Cubic_GetByIndices_Double,                                                    \
    (const ZInterpolation::Cubic& curve, double* out, const double* positions, int count),             \
    (curve, out, positions, count))                                                                    \
  X(void, ZInterpolation_FourthOrder_GetIncreasing_Float,                                              \
    (const ZInterpolation::FourthOrder& curve, float* out, double start, double step, int count),      \
    (curve, out, start, step, count))                                                                  \
  X(void, ZInterpolation_FourthOrder_GetIncreasing_Double,                                             \
    (const ZInterpolation::FourthOrder& curve, double* out, double start, double step, int count),     \
    (curve, out, start, step, count))                                                                  \
  X(void, ZInterpolation_FourthOrder_GetByIndices_Float,                                               \
    (const ZInterpolation::FourthOrder& curve, float* out, const float* positions, int count),         \
    (curve, out, positions, count))                                                                    \
  X(void, ZInterpolation_FourthOrder_GetByIndices_Double,                                              \
    (const ZInterpolation::FourthOrder& curve, double* out, const double* positions, int count),       \
    (curve, out, positions, count))                                                                    \
  X(void, ZInterpolation_DoubleFourthOrder_GetByIndices_Float,                                         \
    (const ZInterpolation::DoubleFourthOrder& curve, float* out, const float* positions, int count),   \
    (curve, out, positions, count))                                                                    \
  X(void, ZInterpolation_DoubleFourthOrder_GetByIndices_Double,                                        \
    (const ZInterpolation::DoubleFourthOrder& curve, double* out, const double* positions, int count), \
    (curve, out, positions, count))

ZINTERPOLATION_POLYNOMIAL_KERNELS(ZKERNEL_DECLARE)
