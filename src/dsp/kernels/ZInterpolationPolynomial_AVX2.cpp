#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZInterpolationPolynomial.h"

// AVX2 members (compiled again as the AVX-512 members): 4 doubles or 8
// floats per vector. Every multiply-add is fused, in the vector lanes and in
// the scalar remainder alike.

namespace {

using VD = __m256d;
using VF = __m256;
constexpr int kDoubleLanes = 4;
constexpr int kFloatLanes = 8;

inline VD Set(double x) { return _mm256_set1_pd(x); }
inline VF Set(float x) { return _mm256_set1_ps(x); }
inline VD Add(VD a, VD b) { return _mm256_add_pd(a, b); }
inline VD Mul(VD a, VD b) { return _mm256_mul_pd(a, b); }
inline double Mul(double a, double b) { return a * b; }
inline VD MulAdd(VD a, VD b, VD c) { return _mm256_fmadd_pd(a, b, c); }
inline VF MulAdd(VF a, VF b, VF c) { return _mm256_fmadd_ps(a, b, c); }
inline double MulAdd(double a, double b, double c) {
  return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}
inline float MulAdd(float a, float b, float c) {
  return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
}
inline VD Sqrt(VD a) { return _mm256_sqrt_pd(a); }
inline double Sqrt(double a) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(a))); }
// max(r, 0); a NaN radicand gives 0 as well.
inline VD NonNegative(VD r) { return _mm256_max_pd(r, _mm256_setzero_pd()); }
inline VD Select(VD mask, VD ifSet, VD ifClear) { return _mm256_blendv_pd(ifClear, ifSet, mask); }
inline VD Below(VD x, VD limit) { return _mm256_cmp_pd(x, limit, _CMP_LT_OQ); }

inline VD LoadD(const double* p) { return _mm256_loadu_pd(p); }
inline void StoreD(double* p, VD v) { _mm256_storeu_pd(p, v); }
inline VF LoadF(const float* p) { return _mm256_loadu_ps(p); }
inline void StoreF(float* p, VF v) { _mm256_storeu_ps(p, v); }
// Eight floats as two double vectors, and back.
inline VD WidenLo(VF v) { return _mm256_cvtps_pd(_mm256_castps256_ps128(v)); }
inline VD WidenHi(VF v) { return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)); }
inline VF Narrow(VD lo, VD hi) { return _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo)); }
// Lane k holds start + (first + k) * step, one fused operation.
inline VD LaneStarts(double start, double step, int first) {
  return MulAdd(_mm256_set_pd(first + 3.0, first + 2.0, first + 1.0, first), Set(step), Set(start));
}

} // namespace

#include "dsp/kernels/ZInterpolationPolynomialMembers.h"
