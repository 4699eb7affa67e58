#pragma once
// ZOscillatorTransformation: applies an oscillator shape transformation by
// its type number through the oscillator kernel table.
//
//   type 0       the plain read of positions (cubic when cubic is nonzero)
//   types 1..29  the transformation kernel of that type, with the arguments
//                passed on unchanged
//   other types  nothing is called and out is not written
//
// Any thread; no allocation, no lock, nothing thrown. The arguments follow
// the kernels' contract (dsp/kernels/ZOscillatorKernels.h): positions in
// [0, 1], amounts[i >> shift] in [0, 1], out apart from amounts.
//
// ProcessSamples reads count samples along a running phase from start by
// step (ratios of the cycle, wrapping), cubic or linear, and returns the
// phase after them as the kernel gives it.
#include "dsp/ZOscillatorInterpolator.h"

class ZOscillatorTransformation {
 public:
  static void ProcessSamplesByIndices(const ZOscillatorInterpolator& interpolator, int type, float* out,
                                      const float* positions, const float* amounts, int shift, int count,
                                      char cubic);
  static double ProcessSamples(const ZOscillatorInterpolator& interpolator, float* out, double start, double step,
                               int count, char cubic);
};
