// Envelope segment kernels: portable member against the AVX2 member. The
// records are those of a segment from 0 to 1 with 4 steps or cycles; the
// stairs, sines and linear by-indices members call the ramp or multiply-add
// kernel through its pointer, which runs the processor's build.
#include "dsp/kernels/ZEnvelopeSegments.h"

#include <cmath>

#include "ZCurveBench.h"

namespace {

const ZEnvelopeComputerItemData kLinear{1, -0.25, 0.75, 0, 0, 0};
const ZEnvelopeComputerItemData kStairs{1, 0, -0.25, 0.25, 4, 0.2};
const ZEnvelopeComputerItemData kPulses{1, 0, 0.9, 0.1, 0.125, 8};
const ZEnvelopeComputerItemData kSaw{1, 0, 0.1, 0.8, 4, 0};
const ZEnvelopeComputerItemData kTriangles{1, 0, 0.1, 0.8, 0, 3.5};
const ZEnvelopeComputerItemData kSines{1, 0, 0.5, 0.4, 0, 7 * M_PI};

#define ZSEGMENT_BENCH(Item, record)                                                \
  ZCURVE_BENCH(ZEnvelope_##Item##_GetIncreasing_Float, Increasing, float, record)   \
  ZCURVE_BENCH(ZEnvelope_##Item##_GetIncreasing_Double, Increasing, double, record) \
  ZCURVE_BENCH(ZEnvelope_##Item##_GetByIndices_Float, ByIndices, float, record)     \
  ZCURVE_BENCH(ZEnvelope_##Item##_GetByIndices_Double, ByIndices, double, record)

ZSEGMENT_BENCH(ItemLinear, kLinear)
ZSEGMENT_BENCH(ItemStairs, kStairs)
ZSEGMENT_BENCH(ItemPulses, kPulses)
ZSEGMENT_BENCH(ItemSaw, kSaw)
ZSEGMENT_BENCH(ItemTriangles, kTriangles)
ZSEGMENT_BENCH(ItemSines, kSines)

} // namespace
