#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayDouble.h"

#include <cmath>
#include <cstdint>

// AVX2 build: 256-bit vectors of four doubles. Element-wise kernels run
// blocks of 16 doubles, the point kernels 4 points per step. The
// multiply-adds (ramp start, MultiplyThenAdd, Normalize's squared length)
// are fused, in the vectors and in the element loops alike.
namespace {

using V = __m256d;
constexpr int kLanes = 4, kBlock = 16;

inline V Load(const double* p) { return _mm256_loadu_pd(p); }
inline void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
inline V Set(double x) { return _mm256_set1_pd(x); }
inline V Iota() { return _mm256_setr_pd(0.0, 1.0, 2.0, 3.0); }
inline V Add(V a, V b) { return _mm256_add_pd(a, b); }
inline V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
inline V Div(V a, V b) { return _mm256_div_pd(a, b); }
inline V Sqrt(V a) { return _mm256_sqrt_pd(a); }
inline V Max(V a, V b) { return _mm256_max_pd(a, b); }
inline V UnpackLo(V a, V b) { return _mm256_unpacklo_pd(a, b); }
inline V UnpackHi(V a, V b) { return _mm256_unpackhi_pd(a, b); }
inline V SwapPairs(V a) { return _mm256_permute_pd(a, 0x5); }
inline V NegateX(V a) { return _mm256_xor_pd(a, _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0)); }
inline V MulAdd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
inline double MulAdd(double a, double b, double c) {
  return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}

// The bound is the first operand of vminpd/vmaxpd, so a NaN source passes
// through; the scalar comparisons pick the same operands.
struct LimitOp {
  double lo, hi;
  LimitOp(double minimum, double maximum) : lo(minimum), hi(maximum) {}
  double operator()(double x) const {
    const double t = hi < x ? hi : x;
    return lo > t ? lo : t;
  }
  V operator()(V x) const { return _mm256_max_pd(Set(lo), _mm256_min_pd(Set(hi), x)); }
};

} // namespace

#include "dsp/kernels/ZArrayDouble.inc"
