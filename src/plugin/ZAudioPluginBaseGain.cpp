// The block helpers of ZAudioPluginBase: gain, panorama and stereo widening
// of one block: a gain glides over a fixed count of samples to a new value,
// a panorama or widening that moved since the previous block ramps over the
// block. The per-sample work is the vector kernels'.
#include <algorithm>
#include <cmath>

#include "accelerate/vDSP.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZArrayPanorama.h"
#include "dsp/kernels/ZArrayStereo.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"
#include "dsp/ZSampleGlide.h"
#include "ipp/ipps.h"
#include "plugin/ZAudioPluginBase.h"
#include "plugin/ZParameterGain.h"

namespace {

using ZPanParameter = ZParameterDoubleT<ZValuePanorama, double>;
using ZWideningParameter = ZParameterDoubleT<ZValueWidening, double>;

// Magnitudes below 1e-10 count as zero. Every no-op test on gains, steps, positions and widths in
// this file goes through it, apart from the pan law's looser 1e-5 test.
bool IsSmall(double x) { return std::fabs(x) < 1e-10; }

double LimitPosition(double position) { return ZPrivate::ZLimitDoubleToRange(position, -1.0, 1.0); }

// A gain of start + i * step on one channel. The rules skip the work that
// would not change the destination.
void ApplyGain(const float* src, float* dst, int n, float start, float step, char add) {
  // A non-zero step needs the ramping kernels. For example, start 0.5 and step 0.001 over 4
  // samples give the factors 0.5, 0.501, 0.502 and 0.503. Only a constant gain reaches the cheaper
  // cases below.
  if (!IsSmall(step)) {
    if (add)
      ZArray_MultiplyAddIncreasing_FloatPtr(dst, src, n, start, step);
    else
      ZArray_MultiplyIncreasing_FloatPtr(dst, src, n, start, step);
  } else if (add) {
    // Adding a signal at zero gain leaves the destination as it is, so nothing is done.
    if (!IsSmall(start)) ZArray_MultiplyAdd_FloatPtr(dst, src, n, start);
  } else if (!IsSmall(double(start) - 1.0)) {
    // vDSP takes the scalar by address, which is why start is a float parameter. The test against
    // 1 is done in double.
    vDSP_vsmul(src, 1, &start, dst, 1, vDSP_Length(n));
  } else if (src != dst) {
    // Unity gain only copies, and an in-place block needs nothing at all.
    ippsCopy_32f(src, dst, n);
  }
}

// A gain per sample (a glide's): plain loops, so that a sample's result
// never depends on where the block around it was cut.
void ApplyGains(const float* src, float* dst, int n, const float* gains, char add) {
  if (add)
    for (int i = 0; i < n; ++i) dst[i] += src[i] * gains[i];
  else
    for (int i = 0; i < n; ++i) dst[i] = src[i] * gains[i];
}

// The sources unchanged into the destinations: copied, or added with add.
void PassThrough(const float* src, float* dst, int n, char add) {
  // The sum is taken with the multiply-add kernel at a factor of exactly 1.
  if (add)
    ZArray_MultiplyAdd_FloatPtr(dst, src, n, 1.0f);
  else if (src != dst)
    ippsCopy_32f(src, dst, n);
}

// The block's position: a ramp from where the previous block ended towards
// the new value (kept inside -1..1), or a constant position.
struct ZPanPosition {
  // True only in the block where the parameter moved.
  bool Ramp;
  double Start;  // the constant position without a ramp
  // Per-sample change of the position; 0 without a ramp.
  double Step;
};

ZPanPosition NextPanPosition(ZPanParameter& pan, int n, double offset) {
  const double value = pan.GetProcessingValue();
  const double previous = pan.GetPreviousValue();
  // An unchanged value gives a constant position, with the offset applied and clamped.
  if (!ZPrivate::ZDoubleDiffers(value, previous)) return {false, LimitPosition(value + offset), 0.0};
  // Storing the value now means the next block sees no change and does not ramp again. The old
  // value is already held in previous.
  pan.SetPreviousValue(value);
  const double start = LimitPosition(previous + offset);
  // The delta is cut so that the ramp's end stays inside -1..1. Example: previous 0.5 and offset
  // 0.4 give a start of 0.9. A value of 0.9 asks for +0.4, but only 0.1 is left, so over n = 100
  // the step is 0.001.
  const double delta =
      value > previous ? std::min(1.0 - start, value - previous) : std::max(-1.0 - start, value - previous);
  return {true, start, delta / n};
}

// The pan law factor's law for the law parameter's decibels: 6 dB gives 1.
double PanLaw(ZParameterGainT<ZValueGainCO>& law) {
  // 0.11512925464970228 is ln(10)/20, so this is 10^((dB - 6)/20). 6 dB gives 1, 12 dB about
  // 1.995, and 0 dB about 0.501.
  return std::exp((law.GetProcessingValue() - 6.0) * 0.11512925464970228);
}

}  // namespace

// Channels that already share a buffer are skipped; n <= 0 does nothing.
void ZAudioPluginBase::CopySourceToDestination(float** src, float** dst, int n) {
  if (n <= 0) return;
  for (int c = 0; c < mChannelCount; ++c)
    if (src[c] != dst[c]) ippsCopy_32f(src[c], dst[c], n);
}

void ZAudioPluginBase::ZeroDestination(float** dst, int n) {
  if (n <= 0) return;
  for (int c = 0; c < mChannelCount; ++c) vDSP_vclr(dst[c], 1, vDSP_Length(n));
}

// In place and replacing, not adding.
void ZAudioPluginBase::ProcessGain(ZParameterDoubleBase& gain, float** channels, int n, double factor) {
  ProcessGain(gain, channels, channels, n, factor, 0);
}

void ZAudioPluginBase::ProcessGain(ZParameterDoubleBase& gain, float** src, float** dst, int n, double factor,
                                   char add) {
  if (n <= 0) return;
  float gains[ZSampleGlide::Length];
  double constant;
  const int gliding = gain.ProcessGainGlide(n, gains, constant, factor);
  for (int c = 0; c < mChannelCount; ++c) {
    ApplyGains(src[c], dst[c], gliding, gains, add);
    if (gliding < n) ApplyGain(src[c] + gliding, dst[c] + gliding, n - gliding, float(constant), 0.0f, add);
  }
}

void ZAudioPluginBase::ProcessGainSingleChannel(float* src, float* dst, int n, double start, double step, char add) {
  if (n <= 0) return;
  ApplyGain(src, dst, n, float(start), float(step), add);
}

void ZAudioPluginBase::ProcessGainSingleChannel(ZParameterDoubleBase& gain, float* src, float* dst, int n,
                                                double factor, char add) {
  if (n <= 0) return;
  float gains[ZSampleGlide::Length];
  double constant;
  const int gliding = gain.ProcessGainGlide(n, gains, constant, factor);
  ApplyGains(src, dst, gliding, gains, add);
  if (gliding < n) ApplyGain(src + gliding, dst + gliding, n - gliding, float(constant), 0.0f, add);
}

void ZAudioPluginBase::ProcessGainPan(ZParameterDoubleBase& gain, ZPanParameter& pan, float** src, float** dst, int n,
                                      double factor, double panOffset, char add) {
  if (n <= 0) return;
  if (mChannelCount != 2) {
    ProcessGain(gain, src, dst, n, factor, add);
    return;
  }
  const ZPanPosition position = NextPanPosition(pan, n, panOffset);
  if (!position.Ramp && IsSmall(position.Start)) {
    ProcessGain(gain, src, dst, n, factor, add);
    return;
  }
  float gains[ZSampleGlide::Length];
  double constant;
  const int gliding = gain.ProcessGainGlide(n, gains, constant, factor);
  if (gliding > 0) {
    // The glide's samples: their gains first, then the panorama at unit gain.
    float left[ZSampleGlide::Length], right[ZSampleGlide::Length];
    ApplyGains(src[0], left, gliding, gains, 0);
    ApplyGains(src[1], right, gliding, gains, 0);
    if (position.Ramp)
      ZArray_PanoramaIncreasing_FloatPtr(dst[0], dst[1], left, right, gliding, 1.0f, 0.0f, float(position.Start),
                                         float(position.Step), add, nullptr);
    else
      ZArray_Panorama_FloatPtr(dst[0], dst[1], left, right, gliding, 1.0f, float(position.Start), add, nullptr);
  }
  const int rest = n - gliding;
  if (rest <= 0) return;
  float* l = dst[0] + gliding;
  float* r = dst[1] + gliding;
  if (position.Ramp)
    ZArray_PanoramaIncreasing_FloatPtr(l, r, src[0] + gliding, src[1] + gliding, rest, float(constant), 0.0f,
                                       float(position.Start + gliding * position.Step), float(position.Step), add,
                                       nullptr);
  else
    ZArray_Panorama_FloatPtr(l, r, src[0] + gliding, src[1] + gliding, rest, float(constant), float(position.Start),
                             add, nullptr);
}

// Pan at fixed unity gain: a start of 1 and a step of 0.
void ZAudioPluginBase::ProcessPan(ZPanParameter& pan, float* srcLeft, float* srcRight, float* dstLeft,
                                  float* dstRight, int n, char add) {
  if (n <= 0) return;
  const ZPanPosition position = NextPanPosition(pan, n, 0.0);
  if (position.Ramp) {
    ZArray_PanoramaIncreasing_FloatPtr(dstLeft, dstRight, srcLeft, srcRight, n, 1.0f, 0.0f, float(position.Start),
                                       float(position.Step), add, nullptr);
  } else if (!IsSmall(position.Start)) {
    ZArray_Panorama_FloatPtr(dstLeft, dstRight, srcLeft, srcRight, n, 1.0f, float(position.Start), add, nullptr);
  } else {
    PassThrough(srcLeft, dstLeft, n, add);
    PassThrough(srcRight, dstRight, n, add);
  }
}

// The law variant falls back to the plain pan whenever the factor is within 1e-5 of 1, which
// happens at 6 dB.
void ZAudioPluginBase::ProcessPan(ZPanParameter& pan, ZParameterGainT<ZValueGainCO>& law, float* srcLeft,
                                  float* srcRight, float* dstLeft, float* dstRight, int n, char add) {
  if (n <= 0) return;
  const double lawFactor = PanLaw(law);
  if (std::fabs(lawFactor - 1.0) < 1e-5) {
    ProcessPan(pan, srcLeft, srcRight, dstLeft, dstRight, n, add);
    return;
  }
  const ZPanPosition position = NextPanPosition(pan, n, 0.0);
  if (position.Ramp) {
    ZArray_PanoramaLawIncreasing_FloatPtr(dstLeft, dstRight, srcLeft, srcRight, n, 1.0f, 0.0f, float(position.Start),
                                          float(position.Step), float(lawFactor), 0.0f, add, nullptr);
  } else if (!IsSmall(position.Start)) {
    ZArray_PanoramaLaw_FloatPtr(dstLeft, dstRight, srcLeft, srcRight, n, 1.0f, float(position.Start),
                                float(lawFactor), add, nullptr);
  } else {
    // The law factor is 1 at the centre.
    PassThrough(srcLeft, dstLeft, n, add);
    PassThrough(srcRight, dstRight, n, add);
  }
}

// Widens channels 0 and 1 in place; with fewer than two channels nothing happens. Width is 1 +
// value. On a change the width is interpolated. Example: previous 0 to value 0.5 over n = 64 goes
// from 1 towards 1.5 in steps of 0.0078125.
void ZAudioPluginBase::ProcessWidening(ZWideningParameter& widening, float** channels, int n, char normalise) {
  if (n <= 0 || mChannelCount < 2) return;
  float* left = channels[0];
  float* right = channels[1];
  const double value = widening.GetProcessingValue();
  const double previous = widening.GetPreviousValue();
  if (ZPrivate::ZDoubleDiffers(value, previous)) {
    // Recording the value first stops the interpolation from repeating in the next block.
    widening.SetPreviousValue(value);
    ZArray_StereoControlInterpolated_FloatPtr(left, right, left, right, n, 1.0 + previous, (value - previous) / n,
                                              normalise);
  } else if (!IsSmall(value)) {
    // A width that rounds to 1 only copies, which in place leaves the block.
    ZArray_StereoControl_FloatPtr(left, right, left, right, n, float(1.0 + value), normalise);
  }
}
