// Exponential curve kernels: portable member against the AVX2 member, out of
// place, positions over one segment (t in 0 .. 1).
#include "dsp/kernels/ZInterpolationExponential.h"

#include <cmath>

#include "ZCurveBench.h"

namespace {

// The segment (0, 0.1) .. (1, 0.9) with curvature 0.4.
ZInterpolation::Exponential Curve() {
  ZInterpolation::Exponential c;
  c.Offset = 0, c.Scale = 1, c.Base = 0.1, c.Height = 0.8;
  c.Power = std::exp(3 * 0.4), c.Power2 = 1 / c.Power;
  return c;
}

// Two halves meeting at (0.5, 0.5).
ZInterpolation::DoubleExponential DoubleCurve() {
  ZInterpolation::DoubleExponential d;
  d.Split = 0.5;
  d.Left = Curve(), d.Left.Scale = 2, d.Left.Height = 0.4;
  d.Right = d.Left, d.Right.Offset = -0.5, d.Right.Base = 0.5, d.Right.Power = 0.6, d.Right.Power2 = 1 / 0.6;
  return d;
}

ZCURVE_BENCH(ZInterpolation_Exponential_GetByIndices_Float, ByIndices, float, Curve())
ZCURVE_BENCH(ZInterpolation_Exponential_GetByIndices_Double, ByIndices, double, Curve())
ZCURVE_BENCH(ZInterpolation_Exponential_GetIncreasing_Float, Increasing, float, Curve())
ZCURVE_BENCH(ZInterpolation_Exponential_GetIncreasing_Double, Increasing, double, Curve())
ZCURVE_BENCH(ZInterpolation_DoubleExponential_GetByIndices_Float, ByIndices, float, DoubleCurve())
ZCURVE_BENCH(ZInterpolation_DoubleExponential_GetByIndices_Double, ByIndices, double, DoubleCurve())

} // namespace
