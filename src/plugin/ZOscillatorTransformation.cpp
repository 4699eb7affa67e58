#include "plugin/ZOscillatorTransformation.h"

#include "dsp/kernels/ZOscillatorKernels.h"

void ZOscillatorTransformation::ProcessSamplesByIndices(const ZOscillatorInterpolator& interpolator, int type,
                                                        float* out, const float* positions, const float* amounts,
                                                        int shift, int count, char cubic) {
  if (type == 0) {
    if (cubic)
      ZOsc_GetFrom01CubicByIndicesPtr(interpolator, out, positions, count);
    else
      ZOsc_GetFrom01ByIndicesPtr(interpolator, out, positions, count);
    return;
  }
  if (type < 1 || type > ZOscTransformTypeCount) return;
  (*ZOscTransformPtrs[type - 1])(interpolator, out, positions, amounts, shift, count, cubic);
}

double ZOscillatorTransformation::ProcessSamples(const ZOscillatorInterpolator& interpolator, float* out,
                                                 double start, double step, int count, char cubic) {
  if (cubic) return ZOsc_GetFrom01CubicPtr(interpolator, out, start, step, count);
  return ZOsc_GetFrom01Ptr(interpolator, out, start, step, count);
}
