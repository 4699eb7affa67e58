#pragma once
// The polynomial curve kernels' members, written once over the lane
// operations of the build source that includes this (after ZKernelBuild.h).
// That source defines, in its anonymous namespace:
//   VD, VF, kDoubleLanes, kFloatLanes   its double and float vectors
//   Set, Add, Mul, MulAdd, Sqrt, NonNegative, Select, Below
//                                       lane operations; Mul, MulAdd and Sqrt
//                                       also for scalars. MulAdd(a, b, c) is
//                                       a * b + c as the build rounds it
//   LoadD, StoreD, LoadF, StoreF, WidenLo, WidenHi, Narrow
//   LaneStarts(start, step, first)      lane k = start + (first + k) * step
// A curve's vector and scalar forms group their operations the same way, so
// a value does not depend on whether it falls into a vector or the remainder.
// The loops are always inlined, so each member holds its own vector code.
#include <stddef.h>
#include <stdint.h>

namespace {

// ---- curves -----------------------------------------------------------------
// Each curve copies its coefficients, as scalars and as broadcast vectors, so
// the stores into out cannot make the loops reload them.

// Vector types are no template arguments here (their attributes would be
// dropped): a template picks its lane type through these flags instead.
template <bool Vector, bool Double>
struct Lane;
template <>
struct Lane<true, true> {
  using T = VD;
};
template <>
struct Lane<true, false> {
  using T = VF;
};
template <>
struct Lane<false, true> {
  using T = double;
};
template <>
struct Lane<false, false> {
  using T = float;
};

// Single precision throughout for the float kernels (coefficients rounded to
// float), double for the double kernels.
template <bool Double>
struct Quadratic {
  using V = typename Lane<true, Double>::T;
  using S = typename Lane<false, Double>::T;
  S c2, c1, c0;
  V v2, v1, v0;
  explicit Quadratic(const ZInterpolation::Quadratic& q)
      : c2(S(q.C2)), c1(S(q.C1)), c0(S(q.C0)), v2(Set(c2)), v1(Set(c1)), v0(Set(c0)) {}
  V operator()(V x) const { return MulAdd(MulAdd(v2, x, v1), x, v0); }
  S operator()(S x) const { return MulAdd(MulAdd(c2, x, c1), x, c0); }
};
using QuadraticF = Quadratic<false>;
using QuadraticD = Quadratic<true>;

struct Bezier {
  ZInterpolation::BezierQuadratic b;
  VD c2, c1, c0, tOffset, rootConstant, rootSlope, tScale;
  explicit Bezier(const ZInterpolation::BezierQuadratic& r)
      : b(r), c2(Set(r.C2)), c1(Set(r.C1)), c0(Set(r.C0)), tOffset(Set(r.TOffset)), rootConstant(Set(r.RootConstant)),
        rootSlope(Set(r.RootSlope)), tScale(Set(r.TScale)) {}
  VD operator()(VD x) const {
    const VD t = MulAdd(Sqrt(NonNegative(MulAdd(rootSlope, x, rootConstant))), tScale, tOffset);
    return MulAdd(MulAdd(c2, t, c1), t, c0);
  }
  double operator()(double x) const {
    double r = MulAdd(b.RootSlope, x, b.RootConstant);
    r = r > 0.0 ? r : 0.0;
    const double t = MulAdd(Sqrt(r), b.TScale, b.TOffset);
    return MulAdd(MulAdd(b.C2, t, b.C1), t, b.C0);
  }
};

struct Cubic {
  ZInterpolation::Cubic c;
  VD c3, c2, c1, c0;
  explicit Cubic(const ZInterpolation::Cubic& r) : c(r), c3(Set(r.C3)), c2(Set(r.C2)), c1(Set(r.C1)), c0(Set(r.C0)) {}
  VD operator()(VD x) const { return MulAdd(MulAdd(MulAdd(c3, x, c2), x, c1), x, c0); }
  double operator()(double x) const { return MulAdd(MulAdd(MulAdd(c.C3, x, c.C2), x, c.C1), x, c.C0); }
};

// A fourth-order polynomial at u (the offset already added):
// (C1 u + C0) + u^2 ((C3 u + C2) + C4 u^2).
template <bool Vector, class V = typename Lane<Vector, true>::T>
V FourthAt(V u, V c4, V c3, V c2, V c1, V c0) {
  const V u2 = Mul(u, u);
  return MulAdd(u2, MulAdd(c4, u2, MulAdd(c3, u, c2)), MulAdd(c1, u, c0));
}
// The double curve's grouping of the inner sum: (C4 u^2 + C2) + C3 u.
template <bool Vector, class V = typename Lane<Vector, true>::T>
V SplitFourthAt(V u, V c4, V c3, V c2, V c1, V c0) {
  const V u2 = Mul(u, u);
  return MulAdd(u2, MulAdd(c3, u, MulAdd(c4, u2, c2)), MulAdd(c1, u, c0));
}

template <bool Vector>
struct FourthTerms {
  using V = typename Lane<Vector, true>::T;
  V offset, c4, c3, c2, c1, c0;
};

inline FourthTerms<true> VectorTerms(const ZInterpolation::FourthOrder& f) {
  return {Set(f.Offset), Set(f.C4), Set(f.C3), Set(f.C2), Set(f.C1), Set(f.C0)};
}
inline FourthTerms<false> ScalarTerms(const ZInterpolation::FourthOrder& f) {
  return {f.Offset, f.C4, f.C3, f.C2, f.C1, f.C0};
}

struct FourthAtU {
  FourthTerms<true> v;
  FourthTerms<false> s;
  explicit FourthAtU(const ZInterpolation::FourthOrder& f) : v(VectorTerms(f)), s(ScalarTerms(f)) {}
  VD operator()(VD u) const { return FourthAt<true>(u, v.c4, v.c3, v.c2, v.c1, v.c0); }
  double operator()(double u) const { return FourthAt<false>(u, s.c4, s.c3, s.c2, s.c1, s.c0); }
};

struct FourthAtX : FourthAtU {
  using FourthAtU::FourthAtU;
  VD operator()(VD x) const { return FourthAtU::operator()(Add(x, v.offset)); }
  double operator()(double x) const { return FourthAtU::operator()(x + s.offset); }
};

// Each lane picks its half: Left below Split, Right otherwise.
struct DoubleFourth {
  FourthTerms<true> l, r;
  FourthTerms<false> ls, rs;
  VD split;
  double splitS;
  explicit DoubleFourth(const ZInterpolation::DoubleFourthOrder& d)
      : l(VectorTerms(d.Left)), r(VectorTerms(d.Right)), ls(ScalarTerms(d.Left)), rs(ScalarTerms(d.Right)),
        split(Set(d.Split)), splitS(d.Split) {}
  VD operator()(VD x) const {
    const VD m = Below(x, split);
    return SplitFourthAt<true>(Add(x, Select(m, l.offset, r.offset)), Select(m, l.c4, r.c4), Select(m, l.c3, r.c3),
                               Select(m, l.c2, r.c2), Select(m, l.c1, r.c1), Select(m, l.c0, r.c0));
  }
  double operator()(double x) const {
    if (x < splitS) return SplitFourthAt<false>(x + ls.offset, ls.c4, ls.c3, ls.c2, ls.c1, ls.c0);
    return SplitFourthAt<false>(x + rs.offset, rs.c4, rs.c3, rs.c2, rs.c1, rs.c0);
  }
};

// ---- loops ------------------------------------------------------------------

// True when out begins less than `bytes` after in, but not at in: a block
// would read positions that the ascending loop has already overwritten.
inline bool StartsWithin(const void* out, const void* in, size_t bytes) {
  const uintptr_t d = reinterpret_cast<uintptr_t>(out) - reinterpret_cast<uintptr_t>(in);
  return d != 0 && d < bytes;
}

// Remainder of an even run: restart at start + i * step, then add step.
template <class T, class Eval>
__attribute__((always_inline)) inline void IncreasingRest(T* out, double start, double step, int i, int count,
                                                          const Eval& eval) {
  double p = MulAdd(double(i), step, start);
  for (; i < count; ++i, p += step) out[i] = eval(p);
}

template <class Curve>
__attribute__((always_inline)) inline void IncreasingD(const Curve& curve, double* out, double start, double step,
                                                       int count) {
  int i = 0;
  if (count >= kDoubleLanes) {
    VD p = LaneStarts(start, step, 0);
    const VD advance = Set(kDoubleLanes * step);
    for (; i + kDoubleLanes <= count; i += kDoubleLanes, p = Add(p, advance)) StoreD(out + i, curve(p));
  }
  IncreasingRest(out, start, step, i, count, [&](double x) { return curve(x); });
}

// Float values from positions in double: two double vectors per float vector.
template <class Group>
__attribute__((always_inline)) inline int IncreasingFloatGroups(float* out, double start, double step, int count,
                                                                const Group& group) {
  int i = 0;
  if (count >= kFloatLanes) {
    VD lo = LaneStarts(start, step, 0), hi = LaneStarts(start, step, kDoubleLanes);
    const VD advance = Set(kFloatLanes * step);
    for (; i + kFloatLanes <= count; i += kFloatLanes, lo = Add(lo, advance), hi = Add(hi, advance))
      StoreF(out + i, group(lo, hi));
  }
  return i;
}

// Computed in double, each value rounded once.
template <class Curve>
__attribute__((always_inline)) inline void IncreasingFViaD(const Curve& curve, float* out, double start, double step,
                                                           int count) {
  const int i =
      IncreasingFloatGroups(out, start, step, count, [&](VD lo, VD hi) { return Narrow(curve(lo), curve(hi)); });
  IncreasingRest(out, start, step, i, count, [&](double x) { return float(curve(x)); });
}

// Computed in float from the positions rounded to float.
template <class Curve>
__attribute__((always_inline)) inline void IncreasingFInF(const Curve& curve, float* out, double start, double step,
                                                          int count) {
  const int i = IncreasingFloatGroups(out, start, step, count, [&](VD lo, VD hi) { return curve(Narrow(lo, hi)); });
  IncreasingRest(out, start, step, i, count, [&](double x) { return curve(float(x)); });
}

template <class Curve>
__attribute__((always_inline)) inline void ByIndicesD(const Curve& curve, double* out, const double* in, int count) {
  int i = 0;
  if (!StartsWithin(out, in, kDoubleLanes * sizeof(double)))
    for (; i + kDoubleLanes <= count; i += kDoubleLanes) StoreD(out + i, curve(LoadD(in + i)));
  for (; i < count; ++i) out[i] = curve(in[i]);
}

template <class Curve>
__attribute__((always_inline)) inline void ByIndicesFViaD(const Curve& curve, float* out, const float* in, int count) {
  int i = 0;
  if (!StartsWithin(out, in, kFloatLanes * sizeof(float))) {
    for (; i + kFloatLanes <= count; i += kFloatLanes) {
      const VF x = LoadF(in + i);
      StoreF(out + i, Narrow(curve(WidenLo(x)), curve(WidenHi(x))));
    }
  }
  for (; i < count; ++i) out[i] = float(curve(double(in[i])));
}

template <class Curve>
__attribute__((always_inline)) inline void ByIndicesFInF(const Curve& curve, float* out, const float* in, int count) {
  int i = 0;
  if (!StartsWithin(out, in, kFloatLanes * sizeof(float)))
    for (; i + kFloatLanes <= count; i += kFloatLanes) StoreF(out + i, curve(LoadF(in + i)));
  for (; i < count; ++i) out[i] = curve(in[i]);
}

} // namespace

// ---- members ----------------------------------------------------------------

void ZK(ZInterpolation_Quadratic_GetIncreasing_Float)(const ZInterpolation::Quadratic& curve, float* out, double start,
                                                      double step, int count) {
  IncreasingFInF(QuadraticF(curve), out, start, step, count);
}
void ZK(ZInterpolation_Quadratic_GetIncreasing_Double)(const ZInterpolation::Quadratic& curve, double* out,
                                                       double start, double step, int count) {
  IncreasingD(QuadraticD(curve), out, start, step, count);
}
void ZK(ZInterpolation_Quadratic_GetByIndices_Float)(const ZInterpolation::Quadratic& curve, float* out,
                                                     const float* positions, int count) {
  ByIndicesFInF(QuadraticF(curve), out, positions, count);
}
void ZK(ZInterpolation_Quadratic_GetByIndices_Double)(const ZInterpolation::Quadratic& curve, double* out,
                                                      const double* positions, int count) {
  ByIndicesD(QuadraticD(curve), out, positions, count);
}

void ZK(ZInterpolation_BezierQuadratic_GetIncreasing_Float)(const ZInterpolation::BezierQuadratic& curve, float* out,
                                                            double start, double step, int count) {
  IncreasingFViaD(Bezier(curve), out, start, step, count);
}
void ZK(ZInterpolation_BezierQuadratic_GetIncreasing_Double)(const ZInterpolation::BezierQuadratic& curve, double* out,
                                                             double start, double step, int count) {
  IncreasingD(Bezier(curve), out, start, step, count);
}
void ZK(ZInterpolation_BezierQuadratic_GetByIndices_Float)(const ZInterpolation::BezierQuadratic& curve, float* out,
                                                           const float* positions, int count) {
  ByIndicesFViaD(Bezier(curve), out, positions, count);
}
void ZK(ZInterpolation_BezierQuadratic_GetByIndices_Double)(const ZInterpolation::BezierQuadratic& curve, double* out,
                                                            const double* positions, int count) {
  ByIndicesD(Bezier(curve), out, positions, count);
}

void ZK(ZInterpolation_Cubic_GetIncreasing_Float)(const ZInterpolation::Cubic& curve, float* out, double start,
                                                  double step, int count) {
  IncreasingFViaD(Cubic(curve), out, start, step, count);
}
void ZK(ZInterpolation_Cubic_GetIncreasing_Double)(const ZInterpolation::Cubic& curve, double* out, double start,
                                                   double step, int count) {
  IncreasingD(Cubic(curve), out, start, step, count);
}
void ZK(ZInterpolation_Cubic_GetByIndices_Float)(const ZInterpolation::Cubic& curve, float* out, const float* positions,
                                                 int count) {
  ByIndicesFViaD(Cubic(curve), out, positions, count);
}
void ZK(ZInterpolation_Cubic_GetByIndices_Double)(const ZInterpolation::Cubic& curve, double* out,
                                                  const double* positions, int count) {
  ByIndicesD(Cubic(curve), out, positions, count);
}

// The even runs step from start + Offset, so u is formed once.
void ZK(ZInterpolation_FourthOrder_GetIncreasing_Float)(const ZInterpolation::FourthOrder& curve, float* out,
                                                        double start, double step, int count) {
  IncreasingFViaD(FourthAtU(curve), out, start + curve.Offset, step, count);
}
void ZK(ZInterpolation_FourthOrder_GetIncreasing_Double)(const ZInterpolation::FourthOrder& curve, double* out,
                                                         double start, double step, int count) {
  IncreasingD(FourthAtU(curve), out, start + curve.Offset, step, count);
}
void ZK(ZInterpolation_FourthOrder_GetByIndices_Float)(const ZInterpolation::FourthOrder& curve, float* out,
                                                       const float* positions, int count) {
  ByIndicesFViaD(FourthAtX(curve), out, positions, count);
}
void ZK(ZInterpolation_FourthOrder_GetByIndices_Double)(const ZInterpolation::FourthOrder& curve, double* out,
                                                        const double* positions, int count) {
  ByIndicesD(FourthAtX(curve), out, positions, count);
}

void ZK(ZInterpolation_DoubleFourthOrder_GetByIndices_Float)(const ZInterpolation::DoubleFourthOrder& curve, float* out,
                                                             const float* positions, int count) {
  ByIndicesFViaD(DoubleFourth(curve), out, positions, count);
}
void ZK(ZInterpolation_DoubleFourthOrder_GetByIndices_Double)(const ZInterpolation::DoubleFourthOrder& curve,
                                                              double* out, const double* positions, int count) {
  ByIndicesD(DoubleFourth(curve), out, positions, count);
}
