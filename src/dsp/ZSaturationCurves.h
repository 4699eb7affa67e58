#pragma once
// The saturation curves for one sample: the scaled curve values, the fold,
// the antiderivatives of the antialiased form and the per-sample rule. Shared
// by ZSaturation's per-sample routines and every kernel build; everything
// has internal linkage, so no build's copy can stand in for another's.
#include <math.h>
#include <stdint.h>

#include "dsp/ZSaturation.h"

namespace {
namespace ZSaturationCurves {

// c_in and c_out of each curve, by ZSaturationCurve value.
constexpr float CurveIn[7] = {1.57079637f, 1.19419193f, 1.0f, 1.0f, 3.14159274f, 3.0f, 6.28318548f};
constexpr float CurveOut[7] = {0.636619747f, 0.83738637f, 0.5f, 1.0f, 0.318309873f, 0.333333343f, 0.159154937f};
// The antialiased argument scale C.
constexpr double AntialiasScale[7] = {1.5707963267948966, 1.1941918983186133, 1, 1, 3.1415926535897931, 3,
                                      6.2831853071795862};

// f(u) for u >= 0, single precision. Soft 4 is handled by Value.
template <int Curve>
inline float Shape(float u) {
  if constexpr (Curve == ZSaturationCurve::Soft1) return sinf(u);
  if constexpr (Curve == ZSaturationCurve::Soft2) {
    const float u2 = u * u;
    return u - (0.15f * u2 * u + 0.15f * u2);
  }
  if constexpr (Curve == ZSaturationCurve::Soft3) return 1.0f - (u - 1.0f) * (u - 1.0f);
  if constexpr (Curve == ZSaturationCurve::Clip1) return tanhf(u);
  if constexpr (Curve == ZSaturationCurve::Clip2) {
    const float u2 = u * u;
    return u * (27.0f + u2) / (27.0f + 9.0f * u2);
  }
  if constexpr (Curve == ZSaturationCurve::Clip3) return atanf(u);
  return u;
}

// v(d) = OutputScale f(InputScale d); Soft 4: d / (1 + (InputScale d)^2).
template <int Curve>
inline float Value(const ZSaturationBase& s, float d) {
  if constexpr (Curve == ZSaturationCurve::Soft4) {
    const float u = s.InputScale * d;
    return d / (1.0f + u * u);
  } else {
    return s.OutputScale * Shape<Curve>(s.InputScale * d);
  }
}

// Magnitudes above 1 fold back and forth over 0..1 (a triangle of period
// 2). Magnitudes of 2^31 or more (all even whole numbers) and NaN give 0.
inline float Fold(float ax) {
  if (!(ax < 2147483648.0f)) return 0.0f;
  const int32_t n = int32_t(ax);
  const float r = ax - float(n);
  return (n & 1) ? 1.0f - r : r;
}

// The antiderivative of the curve (without c_out) at u = C x, continued
// linearly beyond |x| = 1. Fused selects the multiply-add forms.
template <int Curve, bool Fused>
inline double Antiderivative(double u, bool beyond) {
  const double a = fabs(u), u2 = u * u;
  auto fma2 = [](double x, double y, double z) { return Fused ? __builtin_fma(x, y, z) : x * y + z; };
  switch (Curve) {
    case ZSaturationCurve::Soft1:
      return beyond ? a - 0.5707963267948966 : 1.0 - cos(u);
    case ZSaturationCurve::Soft2:
      return beyond ? fma2(0.72482321771191827, a, -0.31394781631824953)
                    : u2 * fma2(a, -0.05, fma2(u2, -0.0375, 0.5));
    case ZSaturationCurve::Soft3:
      return beyond ? a - 0.33333333333333326 : u2 - a * u2 / 3;
    case ZSaturationCurve::Soft4:
      return beyond ? fma2(0.5, a, -0.15342640972002736) : 0.5 * log(fma2(u, u, 1.0));
    case ZSaturationCurve::Clip1:
      return beyond ? fma2(0.99627207622074998, a, -0.67956986137361275) : log(cosh(u));
    case ZSaturationCurve::Clip2:
      return beyond ? a - 0.65160751883437396 : u2 / 18 + (4.0 / 3.0) * log(fma2(9.0, u2, 27.0)) - 4.394449155;
    default:  // Clip 3
      return beyond ? fma2(1.4129651365067377, a, -1.8503844667068492)
                    : fma2(a, atan(a), -0.5 * log(fma2(u, u, 1.0)));
  }
}

// The antialiased curve value of x in curve units, moving the state on.
template <int Curve, bool Fused>
inline double Antialiased(ZSaturationState& state, float x) {
  const double u = AntialiasScale[Curve] * double(x);
  const double F = Antiderivative<Curve, Fused>(u, fabs(double(x)) > 1.0);
  const double diff = u - state.LastInput;
  const double value = fabs(diff) > 1e-10 ? (F - state.LastIntegral) / diff : state.LastOutput;
  state.LastInput = u;
  state.LastIntegral = F;
  state.LastOutput = value;
  return value;
}

// The saturated magnitude of ax (before the sign) for the knee and fold
// flags; folding only above 1.
template <int Curve, bool Knee, bool Fold>
inline float Magnitude(const ZSaturationBase& s, float ax) {
  const float N = s.Normalization, T = s.Threshold;
  if constexpr (!Knee && !Fold) return ax >= 1.0f ? s.SaturatedLevel : N * Value<Curve>(s, ax);
  if constexpr (Knee && !Fold) {
    if (ax < T) return N * ax;
    return ax >= 1.0f ? s.SaturatedLevel : N * (T + Value<Curve>(s, ax - T));
  }
  if constexpr (!Knee && Fold) return N * Value<Curve>(s, ax > 1.0f ? ZSaturationCurves::Fold(ax) : ax);
  if (ax < T) return N * ax;
  float d = ax - T;
  if (ax > 1.0f) d = ZSaturationCurves::Fold(d * s.FoldScale) * (1.0f - T);
  return N * (T + Value<Curve>(s, d));
}

// The mix: x + DryWet ((y - x) + EvenHarmonics h^2), h = min(|y - x|, |y|);
// Square false leaves the square term out; Fused rounds each multiply-add
// once.
template <bool Square, bool Fused = false>
inline float Mix(const ZSaturationBase& s, float x, float y) {
  auto fma2 = [](float a, float b, float c) { return Fused ? __builtin_fmaf(a, b, c) : a * b + c; };
  if constexpr (Square) {
    const float h = fminf(fabsf(y - x), fabsf(y));
    return fma2(fma2(h * h, s.EvenHarmonics, y - x), s.DryWet, x);
  } else {
    return fma2(s.DryWet, y - x, x);
  }
}

inline float WithSign(float s, float x) { return x < 0.0f ? -s : s; }

}  // namespace ZSaturationCurves
}  // namespace
