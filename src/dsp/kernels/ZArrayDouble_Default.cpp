#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayDouble.h"

#include <cmath>
#include <cstdint>

// Portable build: 128-bit vectors of two doubles, every product and sum
// rounded on its own. Element-wise kernels run blocks of 4 doubles, the
// point kernels 2 points per step.
namespace {

using V = __m128d;
constexpr int kLanes = 2, kBlock = 4;

inline V Load(const double* p) { return _mm_loadu_pd(p); }
inline void Store(double* p, V v) { _mm_storeu_pd(p, v); }
inline V Set(double x) { return _mm_set1_pd(x); }
inline V Iota() { return _mm_setr_pd(0.0, 1.0); }
inline V Add(V a, V b) { return _mm_add_pd(a, b); }
inline V Mul(V a, V b) { return _mm_mul_pd(a, b); }
inline V Div(V a, V b) { return _mm_div_pd(a, b); }
inline V Sqrt(V a) { return _mm_sqrt_pd(a); }
inline V Max(V a, V b) { return _mm_max_pd(a, b); }
inline V UnpackLo(V a, V b) { return _mm_unpacklo_pd(a, b); }
inline V UnpackHi(V a, V b) { return _mm_unpackhi_pd(a, b); }
inline V SwapPairs(V a) { return _mm_shuffle_pd(a, a, 1); }
inline V NegateX(V a) { return _mm_xor_pd(a, _mm_setr_pd(-0.0, 0.0)); }
inline V MulAdd(V a, V b, V c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
inline double MulAdd(double a, double b, double c) { return a * b + c; }

// The bound is the second operand of minpd: a NaN source becomes the
// maximum. The scalar comparisons pick the same operands.
struct LimitOp {
  double lo, hi;
  LimitOp(double minimum, double maximum) : lo(minimum), hi(maximum) {}
  double operator()(double x) const {
    const double t = x < hi ? x : hi;
    return t > lo ? t : lo;
  }
  V operator()(V x) const { return _mm_max_pd(_mm_min_pd(x, Set(hi)), Set(lo)); }
};

} // namespace

#include "dsp/kernels/ZArrayDouble.inc"
