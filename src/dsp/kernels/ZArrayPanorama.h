#pragma once
// Panorama kernels: place a stereo pair in the stereo field by moving signal
// between the channels (panning right takes part of the left channel into
// the right one, so each source channel keeps its full gain), with an overall
// gain, optionally a pan law, a constant-power width stage and per-sample
// gains, writing or adding into the destinations.
//
// Call through the pointers (ZArray_Panorama_FloatPtr, ...). Any thread; no
// allocation, no lock, nothing thrown. A count of 0 or less reads and writes
// nothing.
//
// Arguments: left and right destination, left and right source, count, the
// kernel's scalars, then add (0 writes, non-zero adds to the destinations)
// and gains (per-sample gains of both sources, count long, or null for 1).
// A destination may be the very array of either source; otherwise no
// destination may overlap a source, the gains or the other destination. Each
// sample reads everything before it writes, so in-place calls give the
// out-of-place result.
//
// For gain g and pan p (-1 left .. 0 centre .. +1 right; any value is used
// as given):
//   p >= 0 (also -0): cLL = (1 - p) g, cRL = 0,      cLR = p g, cRR = g
//   p <  0:           cLL = g,         cRL = -p g,   cLR = 0,   cRR = (1 + p) g
//   left = cLL * L + cRL * R, right = cLR * L + cRR * R
// with L, R the sources times gains[i] when given.
//
//   Panorama               gain, pan: constant coefficients
//   PanoramaIncreasing     gain, gain step, pan, pan step: g_i = gain + i * step,
//                          p_i likewise, in single precision, coefficients per
//                          sample
//   PanoramaLaw            gain, pan, law: the coefficients times
//                          o = 1 + (law - 1) * |p| (1 at the centre, law at +-1)
//   PanoramaLawIncreasing  gain, gain step, pan, pan step, law, law step: each
//                          output sum times o of the sample's law and pan
//   PanoramaWidening       gain, pan, width: L' = a L + b R, R' = b L + a R with
//                          the constant-power width coefficients (a = (1 + w) k,
//                          b = (1 - w) k, k = 0.5 / sqrt(0.5 w^2 + 0.5) from the
//                          processor's estimate and one Newton step), then panned
//
// Ramps: callers pass step = (target - start) / count, so the target applies
// from the next block's first sample.
// Rounding: the AVX2 builds fuse one product of each sum (and the law factor),
// so results may differ from the portable build in the last bits.
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_PANORAMA_KERNELS(X)                                                                            \
  X(void, ZArray_Panorama_Float,                                                                              \
    (float* dstL, float* dstR, const float* srcL, const float* srcR, int count, float gain, float pan,        \
     char add, const float* gains),                                                                           \
    (dstL, dstR, srcL, srcR, count, gain, pan, add, gains))                                                   \
  X(void, ZArray_PanoramaIncreasing_Float,                                                                    \
    (float* dstL, float* dstR, const float* srcL, const float* srcR, int count, float gain, float gainStep,    \
     float pan, float panStep, char add, const float* gains),                                                 \
    (dstL, dstR, srcL, srcR, count, gain, gainStep, pan, panStep, add, gains))                                \
  X(void, ZArray_PanoramaLaw_Float,                                                                           \
    (float* dstL, float* dstR, const float* srcL, const float* srcR, int count, float gain, float pan,        \
     float law, char add, const float* gains),                                                                \
    (dstL, dstR, srcL, srcR, count, gain, pan, law, add, gains))                                              \
  X(void, ZArray_PanoramaLawIncreasing_Float,                                                                 \
    (float* dstL, float* dstR, const float* srcL, const float* srcR, int count, float gain, float gainStep,    \
     float pan, float panStep, float law, float lawStep, char add, const float* gains),                       \
    (dstL, dstR, srcL, srcR, count, gain, gainStep, pan, panStep, law, lawStep, add, gains))                  \
  X(void, ZArray_PanoramaWidening_Float,                                                                      \
    (float* dstL, float* dstR, const float* srcL, const float* srcR, int count, float gain, float pan,        \
     float width, char add, const float* gains),                                                              \
    (dstL, dstR, srcL, srcR, count, gain, pan, width, add, gains))

ZARRAY_PANORAMA_KERNELS(ZKERNEL_DECLARE)
