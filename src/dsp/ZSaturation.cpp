/*
 * Configures and runs a waveshaper. Initialize turns the mode, threshold and flags into scale
 * factors, output levels and two function pointers, one per sample and one per block. Both
 * pointers are picked from template instances by curve, antialiasing, knee and fold.
 * ProcessSamples and ProcessChannels then call whichever pointers the last Initialize chose,
 * setting DryWet and EvenHarmonics before each sample or block.
 */
#include "dsp/ZSaturation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/ZSaturationCurves.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZSaturationProcess.h"
#include "gui/style/ZWindowsModule.h"

namespace Curves = ZSaturationCurves;

template <bool AA, bool Knee, bool Fold, int Curve>
float ZSaturationBase::ProcessSampleT(ZSaturationState& state, float x) const {
  // The antialiased path shapes the signed sample with state and only scales it by Normalization.
  // The other path shapes the magnitude and restores the sign of x, which makes the curve odd.
  float y;
  if constexpr (AA) {
    y = float(Curves::Antialiased<Curve, false>(state, x)) * Normalization;
  } else {
    y = Curves::WithSign(Curves::Magnitude<Curve, Knee, Fold>(*this, std::fabs(x)), x);
  }
  return Curves::Mix<true>(*this, x, y);
}

// Defines three members for each curve that ZSATURATION_CURVES lists. The stateful and stateless
// forms return the same plain curve value and leave the state unused; the AA form returns the
// antialiased value without Normalization.
#define ZSATURATION_CURVE_ROUTINES(Name)                                                                          \
  float ZSaturationBase::Process##Name(ZSaturationState&, float d) const {                                       \
    return Curves::Value<ZSaturationCurve::Name>(*this, d);                                                     \
  }                                                                                                              \
  float ZSaturationBase::Process##Name##_NoState(float d) const {                                               \
    return Curves::Value<ZSaturationCurve::Name>(*this, d);                                                     \
  }                                                                                                              \
  float ZSaturationBase::Process##Name##AA(ZSaturationState& state, float x) const {                            \
    return float(Curves::Antialiased<ZSaturationCurve::Name, false>(state, x));                                 \
  }
ZSATURATION_CURVES(ZSATURATION_CURVE_ROUTINES)
#undef ZSATURATION_CURVE_ROUTINES

namespace {

using SampleFn = ZSaturationBase::ProcessSampleFnType;

template <int Curve>
SampleFn SampleRoutine(bool aa, bool knee, bool fold) {
  // Antialiasing overrides knee and fold, so one antialiased instance per curve serves every knee
  // and fold setting.
  if (aa) return &ZSaturationBase::ProcessSampleT<true, false, false, Curve>;
  if (knee)
    return fold ? &ZSaturationBase::ProcessSampleT<false, true, true, Curve>
                : &ZSaturationBase::ProcessSampleT<false, true, false, Curve>;
  return fold ? &ZSaturationBase::ProcessSampleT<false, false, true, Curve>
              : &ZSaturationBase::ProcessSampleT<false, false, false, Curve>;
}

SampleFn SampleRoutineOf(int curve, bool aa, bool knee, bool fold) {
  switch (curve) {
    case ZSaturationCurve::Soft1: return SampleRoutine<ZSaturationCurve::Soft1>(aa, knee, fold);
    case ZSaturationCurve::Soft2: return SampleRoutine<ZSaturationCurve::Soft2>(aa, knee, fold);
    case ZSaturationCurve::Soft3: return SampleRoutine<ZSaturationCurve::Soft3>(aa, knee, fold);
    case ZSaturationCurve::Soft4: return SampleRoutine<ZSaturationCurve::Soft4>(aa, knee, fold);
    case ZSaturationCurve::Clip1: return SampleRoutine<ZSaturationCurve::Clip1>(aa, knee, fold);
    case ZSaturationCurve::Clip2: return SampleRoutine<ZSaturationCurve::Clip2>(aa, knee, fold);
    // Any curve number not listed falls to Clip3, here and in CurveValue.
    default: return SampleRoutine<ZSaturationCurve::Clip3>(aa, knee, fold);
  }
}

float CurveValue(const ZSaturationBase& s, int curve, float d) {
  switch (curve) {
    case ZSaturationCurve::Soft1: return Curves::Value<ZSaturationCurve::Soft1>(s, d);
    case ZSaturationCurve::Soft2: return Curves::Value<ZSaturationCurve::Soft2>(s, d);
    case ZSaturationCurve::Soft3: return Curves::Value<ZSaturationCurve::Soft3>(s, d);
    case ZSaturationCurve::Soft4: return Curves::Value<ZSaturationCurve::Soft4>(s, d);
    case ZSaturationCurve::Clip1: return Curves::Value<ZSaturationCurve::Clip1>(s, d);
    case ZSaturationCurve::Clip2: return Curves::Value<ZSaturationCurve::Clip2>(s, d);
    default: return Curves::Value<ZSaturationCurve::Clip3>(s, d);
  }
}

}  // namespace

void ZSaturationProcessSamplesDisabled(const ZSaturation&, ZSaturationState&, const float* in, float* out, int count) {
  // memmove allows overlapping buffers; when in and out are the same buffer, nothing needs
  // copying.
  if (count > 0 && in != out) std::memmove(out, in, size_t(count) * sizeof(float));
}

void ZSaturation::Initialize(int mode, double threshold, bool normalize, bool antialiasing) {
  // Antialiasing stays off with a knee (threshold above 1e-8), in the folding modes 7 and 8, or
  // while the global ZWindows switch is off. The change test compares this combined result.
  const bool aa = antialiasing && threshold <= 1e-8 && mode < 7 && ZWindows::SaturationAntialiasing.load(std::memory_order_relaxed);
  // Nothing is rebuilt when all settings match. The threshold is compared after rounding to float,
  // the precision in which it is stored.
  if (mode == Mode && aa == Antialiasing && normalize == Normalize &&
      std::fabs(double(Threshold) - double(float(threshold))) < 1e-10)
    return;
  Mode = mode;
  Threshold = float(threshold);
  Antialiasing = aa;
  Normalize = normalize;
  if (threshold > 1e-8) {
    const double r = 1.0 - threshold;
    // Example: threshold 0.5 gives r 0.5, InputScale and FoldScale 2, and OutputScale 0.5. A
    // threshold within 1e-10 of 1 uses 1 instead of dividing by almost zero, and FoldScale stops
    // at 100000.
    const float s = threshold >= 0.9999999999 ? 1.0f : float(1.0 / r);
    InputScale = s;
    FoldScale = std::min(100000.0f, s);
    OutputScale = float(r);
  } else {
    InputScale = OutputScale = FoldScale = 1.0f;
  }
  // Outside modes 0 to 8 the samples pass through with unit levels, and no curve factors are
  // applied.
  if (mode < 0 || mode > 8) {
    ProcessSampleFn = &ZSaturationBase::ProcessSampleDisabled;
    ProcessSamplesFn = &ZSaturationProcessSamplesDisabled;
    CurveTop = Normalization = SaturatedLevel = 1.0f;
    return;
  }
  const int curve = ZSaturationCurve::OfMode(mode);
  // The per-curve factors multiply onto the threshold scales, so both apply.
  InputScale *= ZSaturationCurves::CurveIn[curve];
  OutputScale *= ZSaturationCurves::CurveOut[curve];
  const bool knee = threshold > 1e-8;
  const bool fold = mode == 7 || mode == 8;
  ProcessSampleFn = SampleRoutineOf(curve, aa, knee, fold);
  ProcessSamplesFn = ZGetSaturationProcessSamplesFnPtr(aa, knee, fold, mode);
  // CurveTop is the curve's value at 1 - Threshold, taken after the scales are final, since
  // Curves::Value receives the object.
  CurveTop = CurveValue(*this, curve, 1.0f - Threshold);
  if (normalize) {
    // Dividing by Threshold + CurveTop makes the saturated level 1. The antialiased path
    // multiplies by Normalization alone, so OutputScale is folded in here.
    Normalization = 1.0f / (Threshold + CurveTop);
    if (aa) Normalization *= OutputScale;
    SaturatedLevel = 1.0f;
  } else {
    Normalization = aa ? OutputScale : 1.0f;
    SaturatedLevel = Threshold + CurveTop;
  }
}

void ZSaturation::ProcessSamples(ZSaturationState& state, const float* in, float* out, int count, double dryWet,
                                 double dryWetStep) {
  // A constant mix goes to the block routine in one call. A ramp needs DryWet rewritten before
  // each sample, so it runs sample by sample.
  if (std::fabs(dryWetStep) < 1e-10) {
    DryWet = float(dryWet);
    ProcessSamplesFn(*this, state, in, out, count);
    return;
  }
  double m = dryWet;
  // The ramp accumulates in double, so sample i uses dryWet + i * dryWetStep.
  for (int i = 0; i < count; ++i, m += dryWetStep) {
    DryWet = float(m);
    out[i] = ProcessSample(state, in[i]);
  }
}

void ZSaturation::ProcessChannels(ZSaturationState* states, float** in, float** out, int count, int channels,
                                  bool perSample, double dryWet, double dryWetStep, double gain, double gainStep,
                                  double evenHarmonics, double evenHarmonicsStep) {
  if (perSample) {
    if (channels <= 0 || count <= 0) return;
    for (int c = 0; c < channels; ++c) {
      // Each channel restarts all three ramps from their start values, so channels stay aligned;
      // the gain multiplies the input before shaping.
      double mix = dryWet, even = evenHarmonics, g = gain;
      for (int i = 0; i < count; ++i) {
        DryWet = float(mix);
        EvenHarmonics = float(even);
        out[c][i] = ProcessSample(states[c], float(g) * in[c][i]);
        mix += dryWetStep;
        even += evenHarmonicsStep;
        g += gainStep;
      }
    }
    return;
  }
  // Block mode holds the start values of dry/wet and even harmonics for the whole block and
  // ignores their steps.
  DryWet = float(dryWet);
  EvenHarmonics = float(evenHarmonics);
  for (int c = 0; c < channels; ++c) {
    // The gained input goes into out first (ramped, constant, or a plain copy), so the saturator
    // then runs in place on out.
    if (std::fabs(gainStep) >= 1e-10) {
      ZArray_MultiplyIncreasing_FloatPtr(out[c], in[c], count, gain, gainStep);
    } else if (std::fabs(gain - 1.0) >= 1e-10) {
      const float g = float(gain);
      for (int i = 0; i < count; ++i) out[c][i] = in[c][i] * g;
    } else if (in[c] != out[c] && count > 0) {
      std::memmove(out[c], in[c], size_t(count) * sizeof(float));
    }
    ProcessSamplesFn(*this, states[c], out[c], out[c], count);
  }
}
