// Polynomial curve kernels: portable member against the AVX2 member.
#include "dsp/kernels/ZInterpolationPolynomial.h"

#include "ZCurveBench.h"

namespace {

ZInterpolation::Quadratic QuadraticCurve() {
  ZInterpolation::Quadratic q;
  q.C2 = -0.5, q.C1 = 1.25, q.C0 = 0.1;
  return q;
}

ZInterpolation::BezierQuadratic BezierCurve() {
  ZInterpolation::BezierQuadratic b;
  b.C2 = -1.0, b.C1 = 1.5, b.C0 = 0.2;
  // TScale is the reciprocal of RootSlope: 1 / 0.6.
  b.TOffset = -0.5, b.RootConstant = 0.25, b.RootSlope = 0.6, b.TScale = 1.0 / 0.6;
  return b;
}

ZInterpolation::Cubic CubicCurve() {
  ZInterpolation::Cubic c;
  c.C3 = 2.0, c.C2 = -3.0, c.C1 = 1.2, c.C0 = 0.1;
  return c;
}

// The offset distinguishes the uses: 0 for the left half, -0.5 for the right half, which starts at
// the 0.5 split, and -0.1 for the single curve.
ZInterpolation::FourthOrder FourthCurve(double offset) {
  ZInterpolation::FourthOrder f;
  f.Offset = offset, f.C4 = 1.5, f.C3 = -2.0, f.C2 = 0.75, f.C1 = 0.5, f.C0 = 0.05;
  return f;
}

ZInterpolation::DoubleFourthOrder DoubleFourthCurve() {
  ZInterpolation::DoubleFourthOrder d;
  // The right half's offset of -0.5 matches Split, so each half is given positions relative to its
  // own start.
  d.Left = FourthCurve(0.0), d.Right = FourthCurve(-0.5), d.Split = 0.5;
  return d;
}

// Built once at namespace scope, so each benchmark of a curve reads the same record and none is
// rebuilt per iteration.
const ZInterpolation::Quadratic kQuadratic = QuadraticCurve();
const ZInterpolation::BezierQuadratic kBezier = BezierCurve();
const ZInterpolation::Cubic kCubic = CubicCurve();
const ZInterpolation::FourthOrder kFourth = FourthCurve(-0.1);
const ZInterpolation::DoubleFourthOrder kDoubleFourth = DoubleFourthCurve();

// Expands to four ZCURVE_BENCH, and each of those registers a Default and an AVX2 benchmark: eight
// per curve. On processors below AVX2, the AVX2 ones skip with an error.
#define ZPOLYNOMIAL_BENCH(Curve, record)                                                  \
  ZCURVE_BENCH(ZInterpolation_##Curve##_GetIncreasing_Float, Increasing, float, record)   \
  ZCURVE_BENCH(ZInterpolation_##Curve##_GetIncreasing_Double, Increasing, double, record) \
  ZCURVE_BENCH(ZInterpolation_##Curve##_GetByIndices_Float, ByIndices, float, record)     \
  ZCURVE_BENCH(ZInterpolation_##Curve##_GetByIndices_Double, ByIndices, double, record)

// Four curves times eight gives 32 benchmarks. DoubleFourthOrder adds only its four ByIndices
// benchmarks, with no Increasing ones.
ZPOLYNOMIAL_BENCH(Quadratic, kQuadratic)
ZPOLYNOMIAL_BENCH(BezierQuadratic, kBezier)
ZPOLYNOMIAL_BENCH(Cubic, kCubic)
ZPOLYNOMIAL_BENCH(FourthOrder, kFourth)
ZCURVE_BENCH(ZInterpolation_DoubleFourthOrder_GetByIndices_Float, ByIndices, float, kDoubleFourth)
ZCURVE_BENCH(ZInterpolation_DoubleFourthOrder_GetByIndices_Double, ByIndices, double, kDoubleFourth)

} // namespace
