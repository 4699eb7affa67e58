#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZInterpolationPolynomial.h"

// Portable members: 2 doubles or 4 floats per vector, products and sums
// rounded separately. Each curve has a vector form and a scalar form with the
// same grouping.

namespace {

using VD = __m128d;
using VF = __m128;
constexpr int kDoubleLanes = 2;
constexpr int kFloatLanes = 4;

inline VD Set(double x) { return _mm_set1_pd(x); }
inline VF Set(float x) { return _mm_set1_ps(x); }
inline VD Add(VD a, VD b) { return _mm_add_pd(a, b); }
inline VD Mul(VD a, VD b) { return _mm_mul_pd(a, b); }
inline double Mul(double a, double b) { return a * b; }
inline VD MulAdd(VD a, VD b, VD c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
inline VF MulAdd(VF a, VF b, VF c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
inline double MulAdd(double a, double b, double c) { return a * b + c; }
inline float MulAdd(float a, float b, float c) { return a * b + c; }
inline VD Sqrt(VD a) { return _mm_sqrt_pd(a); }
inline double Sqrt(double a) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(a))); }
// max(r, 0); a NaN radicand gives 0 as well.
inline VD NonNegative(VD r) { return _mm_max_pd(r, _mm_setzero_pd()); }
inline VD Select(VD mask, VD ifSet, VD ifClear) {
  return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, ifClear));
}
inline VD Below(VD x, VD limit) { return _mm_cmplt_pd(x, limit); }

inline VD LoadD(const double* p) { return _mm_loadu_pd(p); }
inline void StoreD(double* p, VD v) { _mm_storeu_pd(p, v); }
inline VF LoadF(const float* p) { return _mm_loadu_ps(p); }
inline void StoreF(float* p, VF v) { _mm_storeu_ps(p, v); }
// Four floats as two double vectors, and back.
inline VD WidenLo(VF v) { return _mm_cvtps_pd(v); }
inline VD WidenHi(VF v) { return _mm_cvtps_pd(_mm_movehl_ps(v, v)); }
inline VF Narrow(VD lo, VD hi) { return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)); }
// Lane k holds start + (first + k) * step.
inline VD LaneStarts(double start, double step, int first) {
  return MulAdd(_mm_set_pd(first + 1.0, first), Set(step), Set(start));
}

} // namespace

#include "dsp/kernels/ZInterpolationPolynomialMembers.h"
