#pragma once
// Oscillator kernels: reads of a single-cycle table (8192 samples with its
// guard samples, see ZOscillatorInterpolator) and the 29 shape
// transformations that warp the read positions or change the values read.
//
// Reads
//   ZOsc_GetFrom01ByIndices       linear read at positions[i]
//   ZOsc_GetFrom01CubicByIndices  Catmull-Rom read at positions[i]
//     A position p reads index trunc(8192 p) modulo 8192 with the fraction
//     8192 p - index; p must lie in [0, 262144). Vector lanes take the
//     neighbours modulo 8192, one-sample lanes through the guard samples, so
//     a table whose guards do not continue it cyclically reads differently
//     in its last interval depending on the lane. out may be positions.
//   ZOsc_GeneratePositions        positions of a running phase
//   ZOsc_GetFrom01, ZOsc_GetFrom01Cubic  reads along a running phase
//     The phase is a 32-bit accumulator: frac(start) * (2^32 - 1),
//     truncated, plus the increment so converted per sample (wrapping). They
//     return the phase after count samples (p * 2.3283064370807974e-10;
//     GeneratePositions: float(p) * 2^-32, coarser); count <= 0 writes
//     nothing and returns the converted start.
//
// Transformations: (interpolator, out, positions, amounts, shift, count,
// cubic). Sample i has position positions[i] in [0, 1] and amount
// amounts[i >> shift] in [0, 1] (the caller keeps both in range; nothing is
// clamped or checked); shift 30 makes one amount serve the whole call. cubic
// picks the cubic read. out must not overlap amounts; out may be positions
// except for the window kinds, SyncAM and Invert, which read the positions
// again after writing out.
//
// Builds agree to single-precision rounding, not bit for bit: vector lanes
// divide through a reciprocal estimate with one correction, the AVX2 build
// fuses multiply-adds and computes exponentials, logarithms, sines and
// cosines in its lanes, while the portable build and every one-sample tail
// (the last count mod 4 samples) divide exactly and call the C library.
//
// Any thread; no allocation, no lock, nothing thrown. ReverseBlend, SelfAM,
// ReversedAM, Recurse1 and Recurse2 keep two 256-float arrays on the stack.
#include "dsp/ZOscillatorInterpolator.h"
#include "dsp/kernels/ZKernel.h"

#define ZOSC_TRANSFORM_PARAMS                                                                            \
  (const ZOscillatorInterpolator& interpolator, float* out, const float* positions, const float* amounts, \
   int shift, int count, char cubic)
#define ZOSC_TRANSFORM_ARGS (interpolator, out, positions, amounts, shift, count, cubic)
#define ZOSC_TRANSFORM(X, Name) X(void, Name, ZOSC_TRANSFORM_PARAMS, ZOSC_TRANSFORM_ARGS)

// In table order: slot 5 + k - 1 serves transformation type k.
#define ZOSCILLATOR_KERNELS(X)                                                                                 \
  X(void, ZOsc_GetFrom01ByIndices,                                                                             \
    (const ZOscillatorInterpolator& interpolator, float* out, const float* positions, int count),             \
    (interpolator, out, positions, count))                                                                     \
  X(void, ZOsc_GetFrom01CubicByIndices,                                                                        \
    (const ZOscillatorInterpolator& interpolator, float* out, const float* positions, int count),             \
    (interpolator, out, positions, count))                                                                     \
  X(double, ZOsc_GeneratePositions, (float* out, double start, double increment, int count),                  \
    (out, start, increment, count))                                                                            \
  X(double, ZOsc_GetFrom01,                                                                                    \
    (const ZOscillatorInterpolator& interpolator, float* out, double start, double increment, int count),      \
    (interpolator, out, start, increment, count))                                                              \
  X(double, ZOsc_GetFrom01Cubic,                                                                               \
    (const ZOscillatorInterpolator& interpolator, float* out, double start, double increment, int count),      \
    (interpolator, out, start, increment, count))                                                              \
  ZOSC_TRANSFORM(X, ZOscTransform_PWM)                                                                         \
  ZOSC_TRANSFORM(X, ZOscTransform_PWMSmooth)                                                                   \
  ZOSC_TRANSFORM(X, ZOscTransform_PWMPadded)                                                                   \
  ZOSC_TRANSFORM(X, ZOscTransform_Sync)                                                                        \
  ZOSC_TRANSFORM(X, ZOscTransform_SyncWindow)                                                                  \
  ZOSC_TRANSFORM(X, ZOscTransform_SyncWindowFull)                                                              \
  ZOSC_TRANSFORM(X, ZOscTransform_SyncAM)                                                                      \
  ZOSC_TRANSFORM(X, ZOscTransform_ASync)                                                                       \
  ZOSC_TRANSFORM(X, ZOscTransform_ASyncWindow)                                                                 \
  ZOSC_TRANSFORM(X, ZOscTransform_ASyncWindowFull)                                                             \
  ZOSC_TRANSFORM(X, ZOscTransform_Bend)                                                                        \
  ZOSC_TRANSFORM(X, ZOscTransform_Phase)                                                                       \
  ZOSC_TRANSFORM(X, ZOscTransform_MirrorDouble)                                                                \
  ZOSC_TRANSFORM(X, ZOscTransform_MirrorPWM)                                                                   \
  ZOSC_TRANSFORM(X, ZOscTransform_MirrorSmooth)                                                                \
  ZOSC_TRANSFORM(X, ZOscTransform_Reverse)                                                                     \
  ZOSC_TRANSFORM(X, ZOscTransform_ReverseBlend)                                                                \
  ZOSC_TRANSFORM(X, ZOscTransform_Invert)                                                                      \
  ZOSC_TRANSFORM(X, ZOscTransform_InvertVertical)                                                              \
  ZOSC_TRANSFORM(X, ZOscTransform_Maximize)                                                                    \
  ZOSC_TRANSFORM(X, ZOscTransform_ZeroUnder)                                                                   \
  ZOSC_TRANSFORM(X, ZOscTransform_Power)                                                                       \
  ZOSC_TRANSFORM(X, ZOscTransform_Quantize)                                                                    \
  ZOSC_TRANSFORM(X, ZOscTransform_SelfAM)                                                                      \
  ZOSC_TRANSFORM(X, ZOscTransform_ReversedAM)                                                                  \
  ZOSC_TRANSFORM(X, ZOscTransform_Recurse1)                                                                    \
  ZOSC_TRANSFORM(X, ZOscTransform_Recurse2)                                                                    \
  ZOSC_TRANSFORM(X, ZOscTransform_RecurseSynced1)                                                              \
  ZOSC_TRANSFORM(X, ZOscTransform_RecurseSynced2)

ZOSCILLATOR_KERNELS(ZKERNEL_DECLARE)

using ZOscTransformFn = void(*) ZOSC_TRANSFORM_PARAMS;

// Number of transformation types; type k (1 .. count) is served by
// *ZOscTransformPtrs[k - 1].
inline constexpr int ZOscTransformTypeCount = 29;

// The pointers of the transformation slots, in type order.
extern ZOscTransformFn* const ZOscTransformPtrs[ZOscTransformTypeCount];
