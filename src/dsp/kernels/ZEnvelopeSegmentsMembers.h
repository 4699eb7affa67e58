#pragma once
// The segment kernels' members, written once for both build sources. The
// including source defines, in its anonymous namespace and with its own
// instruction set:
//   MulAdd(a, b, c)                  a * b + c as that build rounds it
//   Identity, ItemStairs, ItemPulses, ItemSaw, ItemTriangles
//                                    shapes built from the record, callable on
//                                    that build's vectors and on scalars
//   IncreasingLanes(shape, out, start, step, count)
//                                    out[i] = shape(start + i * step)
//   ByIndicesLanes(shape, out, in, count)
//                                    out[i] = shape(in[i]), in place allowed
//   ApplySines(segment, out, in, count)
//                                    the sine shape, in place allowed
// Only build sources include this (after ZKernelBuild.h).
#include <math.h>

#include "accelerate/vDSP.h"
#include "dsp/kernels/ZArrayDouble.h"
#include "dsp/kernels/ZArrayGain.h"

namespace {

// The positions into out: the ramp kernel, or a fill for a step too small to
// advance.
inline void FillPositions(float* out, double start, double step, int count) {
  if (fabs(step) >= 1e-10) {
    ZArray_CopyIncreasing_FloatPtr(out, count, start, step);
  } else {
    const float s = float(start);
    vDSP_vfill(&s, out, 1, vDSP_Length(count));
  }
}
inline void FillPositions(double* out, double start, double step, int count) {
  if (fabs(step) >= 1e-10) {
    ZArray_CopyIncreasing_DoublePtr(out, count, start, step);
  } else {
    vDSP_vfillD(&start, out, 1, vDSP_Length(count));
  }
}

struct ApplyLanes {
  template <class Shape, class T>
  static __attribute__((always_inline)) inline void Run(const ZEnvelopeComputerItemData& segment, T* out, const T* in,
                                                        int count) {
    ByIndicesLanes(Shape(segment), out, in, count);
  }
};

struct ApplySinesShape {
  template <class Shape, class T>
  static __attribute__((always_inline)) inline void Run(const ZEnvelopeComputerItemData& segment, T* out, const T* in,
                                                        int count) {
    ApplySines(segment, out, in, count);
  }
};

// Stairs and sines: the positions into out, then the shape in place.
template <class Shape, class Apply, class T>
__attribute__((always_inline)) inline void FillThenApply(const ZEnvelopeComputerItemData& segment, T* out, double start,
                                                         double step, int count) {
  if (count <= 0) return;
  FillPositions(out, start, step, count);
  Apply::template Run<Shape>(segment, out, out, count);
}

} // namespace

// Linear: values v + i * d in double; the float kernel rounds each value once.
void ZK(ZEnvelope_ItemLinear_GetIncreasing_Float)(const ZEnvelopeComputerItemData& segment, float* out, double start,
                                                  double step, int count) {
  IncreasingLanes(Identity(), out, MulAdd(start, segment.Param2, segment.Param1), step * segment.Param2, count);
}

void ZK(ZEnvelope_ItemLinear_GetIncreasing_Double)(const ZEnvelopeComputerItemData& segment, double* out, double start,
                                                   double step, int count) {
  IncreasingLanes(Identity(), out, MulAdd(start, segment.Param2, segment.Param1), step * segment.Param2, count);
}

void ZK(ZEnvelope_ItemLinear_GetByIndices_Float)(const ZEnvelopeComputerItemData& segment, float* out,
                                                 const float* positions, int count) {
  if (count <= 0) return;
  ZArray_MultiplyThenAdd_FloatPtr(out, positions, count, float(segment.Param2), float(segment.Param1));
}

void ZK(ZEnvelope_ItemLinear_GetByIndices_Double)(const ZEnvelopeComputerItemData& segment, double* out,
                                                  const double* positions, int count) {
  if (count <= 0) return;
  ZArray_MultiplyThenAdd_DoublePtr(out, positions, count, segment.Param2, segment.Param1);
}

// Pulses, saw and triangles form their positions in registers.
#define ZSEGMENT_INCREASING_IN_LANES(Shape)                                                                            \
  void ZK(ZEnvelope_##Shape##_GetIncreasing_Float)(const ZEnvelopeComputerItemData& segment, float* out, double start, \
                                                   double step, int count) {                                           \
    IncreasingLanes(Shape(segment), out, start, step, count);                                                          \
  }                                                                                                                    \
  void ZK(ZEnvelope_##Shape##_GetIncreasing_Double)(const ZEnvelopeComputerItemData& segment, double* out,             \
                                                    double start, double step, int count) {                            \
    IncreasingLanes(Shape(segment), out, start, step, count);                                                          \
  }

#define ZSEGMENT_INCREASING_IN_PLACE(Shape, Apply)                                                                     \
  void ZK(ZEnvelope_##Shape##_GetIncreasing_Float)(const ZEnvelopeComputerItemData& segment, float* out, double start, \
                                                   double step, int count) {                                           \
    FillThenApply<Shape, Apply>(segment, out, start, step, count);                                                     \
  }                                                                                                                    \
  void ZK(ZEnvelope_##Shape##_GetIncreasing_Double)(const ZEnvelopeComputerItemData& segment, double* out,             \
                                                    double start, double step, int count) {                            \
    FillThenApply<Shape, Apply>(segment, out, start, step, count);                                                     \
  }

#define ZSEGMENT_BY_INDICES(Shape, Apply)                                                                 \
  void ZK(ZEnvelope_##Shape##_GetByIndices_Float)(const ZEnvelopeComputerItemData& segment, float* out,   \
                                                  const float* positions, int count) {                    \
    Apply::template Run<Shape>(segment, out, positions, count);                                           \
  }                                                                                                       \
  void ZK(ZEnvelope_##Shape##_GetByIndices_Double)(const ZEnvelopeComputerItemData& segment, double* out, \
                                                   const double* positions, int count) {                  \
    Apply::template Run<Shape>(segment, out, positions, count);                                           \
  }

ZSEGMENT_INCREASING_IN_PLACE(ItemStairs, ApplyLanes)
ZSEGMENT_BY_INDICES(ItemStairs, ApplyLanes)
ZSEGMENT_INCREASING_IN_LANES(ItemPulses)
ZSEGMENT_BY_INDICES(ItemPulses, ApplyLanes)
ZSEGMENT_INCREASING_IN_LANES(ItemSaw)
ZSEGMENT_BY_INDICES(ItemSaw, ApplyLanes)
ZSEGMENT_INCREASING_IN_LANES(ItemTriangles)
ZSEGMENT_BY_INDICES(ItemTriangles, ApplyLanes)
ZSEGMENT_INCREASING_IN_PLACE(ItemSines, ApplySinesShape)
ZSEGMENT_BY_INDICES(ItemSines, ApplySinesShape)

#undef ZSEGMENT_INCREASING_IN_LANES
#undef ZSEGMENT_INCREASING_IN_PLACE
#undef ZSEGMENT_BY_INDICES
