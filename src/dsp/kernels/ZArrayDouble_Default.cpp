#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayDouble.h"

#include <cmath>
#include <cstdint>

// Portable build: 128-bit vectors of two doubles, every product and sum
// rounded on its own. Element-wise kernels run blocks of 4 doubles; the
// point kernels blocks of 2 points.
namespace {

constexpr int kBlock = 4;

// A block reads 4 source elements before it writes; a destination starting
// at the source or less than a block after it would see different inputs
// than the ascending loop.
inline bool BlocksSafe(const double* dst, const double* src) {
  return reinterpret_cast<uintptr_t>(dst) - reinterpret_cast<uintptr_t>(src) >= sizeof(double) * kBlock;
}

// The point kernels read each point before writing it: in place is as good
// as no overlap.
inline bool PointBlocksSafe(const double* dst, const double* src, int points) {
  const uintptr_t d = reinterpret_cast<uintptr_t>(dst), s = reinterpret_cast<uintptr_t>(src);
  const uintptr_t bytes = 2 * sizeof(double) * uintptr_t(points);
  return d == s || d + bytes <= s || s + bytes <= d;
}

template <class Op>
void Map(double* dst, const double* src, int count, const Op& op) {
  int i = 0;
  if (BlocksSafe(dst, src)) {
    for (; i + kBlock <= count; i += kBlock) {
      const __m128d a = _mm_loadu_pd(src + i), b = _mm_loadu_pd(src + i + 2);
      _mm_storeu_pd(dst + i, op(a));
      _mm_storeu_pd(dst + i + 2, op(b));
    }
  }
  for (; i < count; ++i) dst[i] = op(src[i]);
}

// The scalar comparisons pick the same operand as minpd/maxpd: the second
// one when either is NaN or both are equal.
struct LimitOp {
  double lo, hi;
  __m128d Lo, Hi;
  LimitOp(double minimum, double maximum)
      : lo(minimum), hi(maximum), Lo(_mm_set1_pd(minimum)), Hi(_mm_set1_pd(maximum)) {}
  double operator()(double x) const {
    const double t = x < hi ? x : hi;
    return t > lo ? t : lo;
  }
  __m128d operator()(__m128d x) const { return _mm_max_pd(_mm_min_pd(x, Hi), Lo); }
};

struct AddThenMultiplyOp {
  double a, f;
  __m128d A, F;
  AddThenMultiplyOp(double addend, double factor)
      : a(addend), f(factor), A(_mm_set1_pd(addend)), F(_mm_set1_pd(factor)) {}
  double operator()(double x) const { return (x + a) * f; }
  __m128d operator()(__m128d x) const { return _mm_mul_pd(_mm_add_pd(x, A), F); }
};

struct MultiplyThenAddOp {
  double f, a;
  __m128d F, A;
  MultiplyThenAddOp(double factor, double addend)
      : f(factor), a(addend), F(_mm_set1_pd(factor)), A(_mm_set1_pd(addend)) {}
  double operator()(double x) const { return x * f + a; }
  __m128d operator()(__m128d x) const { return _mm_add_pd(_mm_mul_pd(x, F), A); }
};

struct Sqr3Op {
  double operator()(double x) const { return (x * x) * x; }
  __m128d operator()(__m128d x) const { return _mm_mul_pd(_mm_mul_pd(x, x), x); }
};

struct Sqr4Op {
  double operator()(double x) const {
    const double s = x * x;
    return s * s;
  }
  __m128d operator()(__m128d x) const {
    const __m128d s = _mm_mul_pd(x, x);
    return _mm_mul_pd(s, s);
  }
};

constexpr double kMinSquare = 1e-10;

} // namespace

// Two lanes (start, start + step) advance by 2 * step; the odd element left
// over restarts at start + n * step.
void ZK(ZArray_CopyIncreasing_Double)(double* dst, int count, double start, double step) {
  int i = 0;
  __m128d v = _mm_set_pd(start + step, start);
  const __m128d inc = _mm_set1_pd(2.0 * step);
  for (; i + 2 <= count; i += 2) {
    _mm_storeu_pd(dst + i, v);
    v = _mm_add_pd(v, inc);
  }
  double x = start + double(i) * step;
  for (; i < count; ++i, x += step) dst[i] = x;
}

void ZK(ZArray_Limit_Double)(double* dst, const double* src, int count, double minimum, double maximum) {
  Map(dst, src, count, LimitOp(minimum, maximum));
}

void ZK(ZArray_AddThenMultiply_Double)(double* dst, const double* src, int count, double addend, double factor) {
  Map(dst, src, count, AddThenMultiplyOp(addend, factor));
}

void ZK(ZArray_MultiplyThenAdd_Double)(double* dst, const double* src, int count, double factor, double addend) {
  Map(dst, src, count, MultiplyThenAddOp(factor, addend));
}

void ZK(ZArray_Sqr3_Double)(double* dst, const double* src, int count) { Map(dst, src, count, Sqr3Op()); }

void ZK(ZArray_Sqr4_Double)(double* dst, const double* src, int count) { Map(dst, src, count, Sqr4Op()); }

void ZK(ZArray_Normalize_Double)(double* dst, const double* src, int count) {
  int i = 0;
  if (count > 0 && PointBlocksSafe(dst, src, count)) {
    const __m128d minSquare = _mm_set1_pd(kMinSquare), one = _mm_set1_pd(1.0);
    for (; i + 2 <= count; i += 2) {
      const __m128d p0 = _mm_loadu_pd(src + 2 * i), p1 = _mm_loadu_pd(src + 2 * i + 2);
      const __m128d x = _mm_unpacklo_pd(p0, p1), y = _mm_unpackhi_pd(p0, p1);
      const __m128d q = _mm_max_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), minSquare);
      const __m128d r = _mm_div_pd(one, _mm_sqrt_pd(q));
      _mm_storeu_pd(dst + 2 * i, _mm_mul_pd(p0, _mm_unpacklo_pd(r, r)));
      _mm_storeu_pd(dst + 2 * i + 2, _mm_mul_pd(p1, _mm_unpackhi_pd(r, r)));
    }
  }
  for (; i < count; ++i) {
    const double x = src[2 * i], y = src[2 * i + 1];
    double q = x * x + y * y;
    q = q > kMinSquare ? q : kMinSquare;
    const double r = 1.0 / std::sqrt(q);
    dst[2 * i] = x * r;
    dst[2 * i + 1] = y * r;
  }
}

void ZK(ZArray_Perpendicular_Double)(double* dst, const double* src, int count) {
  int i = 0;
  if (count > 0 && PointBlocksSafe(dst, src, count)) {
    const __m128d signX = _mm_set_pd(0.0, -0.0);
    for (; i + 2 <= count; i += 2) {
      const __m128d p0 = _mm_loadu_pd(src + 2 * i), p1 = _mm_loadu_pd(src + 2 * i + 2);
      _mm_storeu_pd(dst + 2 * i, _mm_xor_pd(_mm_shuffle_pd(p0, p0, 1), signX));
      _mm_storeu_pd(dst + 2 * i + 2, _mm_xor_pd(_mm_shuffle_pd(p1, p1, 1), signX));
    }
  }
  for (; i < count; ++i) {
    const double x = src[2 * i], y = src[2 * i + 1];
    dst[2 * i] = -y;
    dst[2 * i + 1] = x;
  }
}
