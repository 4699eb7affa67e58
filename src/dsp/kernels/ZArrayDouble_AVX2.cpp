#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayDouble.h"

#include <cmath>
#include <cstdint>

// AVX2 build: 256-bit vectors of four doubles. Element-wise kernels run
// blocks of 16 doubles; the point kernels take 4 points per step. The
// multiply-adds of MultiplyThenAdd and of Normalize's squared length are
// fused, in the vectors and in the element loops alike.
namespace {

constexpr int kBlock = 16;

inline double Fmadd(double a, double b, double c) {
  return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}

// A block reads 16 source elements before it writes; a destination starting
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
      const __m256d v0 = _mm256_loadu_pd(src + i), v1 = _mm256_loadu_pd(src + i + 4);
      const __m256d v2 = _mm256_loadu_pd(src + i + 8), v3 = _mm256_loadu_pd(src + i + 12);
      _mm256_storeu_pd(dst + i, op(v0));
      _mm256_storeu_pd(dst + i + 4, op(v1));
      _mm256_storeu_pd(dst + i + 8, op(v2));
      _mm256_storeu_pd(dst + i + 12, op(v3));
    }
  }
  for (; i < count; ++i) dst[i] = op(src[i]);
}

// The bound is the first operand of vminpd/vmaxpd, so a NaN source passes
// through; the scalar comparisons pick the same operand.
struct LimitOp {
  double lo, hi;
  __m256d Lo, Hi;
  LimitOp(double minimum, double maximum)
      : lo(minimum), hi(maximum), Lo(_mm256_set1_pd(minimum)), Hi(_mm256_set1_pd(maximum)) {}
  double operator()(double x) const {
    const double t = hi < x ? hi : x;
    return lo > t ? lo : t;
  }
  __m256d operator()(__m256d x) const { return _mm256_max_pd(Lo, _mm256_min_pd(Hi, x)); }
};

struct AddThenMultiplyOp {
  double a, f;
  __m256d A, F;
  AddThenMultiplyOp(double addend, double factor)
      : a(addend), f(factor), A(_mm256_set1_pd(addend)), F(_mm256_set1_pd(factor)) {}
  double operator()(double x) const { return (x + a) * f; }
  __m256d operator()(__m256d x) const { return _mm256_mul_pd(_mm256_add_pd(x, A), F); }
};

struct MultiplyThenAddOp {
  double f, a;
  __m256d F, A;
  MultiplyThenAddOp(double factor, double addend)
      : f(factor), a(addend), F(_mm256_set1_pd(factor)), A(_mm256_set1_pd(addend)) {}
  double operator()(double x) const { return Fmadd(x, f, a); }
  __m256d operator()(__m256d x) const { return _mm256_fmadd_pd(x, F, A); }
};

struct Sqr3Op {
  double operator()(double x) const { return (x * x) * x; }
  __m256d operator()(__m256d x) const { return _mm256_mul_pd(_mm256_mul_pd(x, x), x); }
};

struct Sqr4Op {
  double operator()(double x) const {
    const double s = x * x;
    return s * s;
  }
  __m256d operator()(__m256d x) const {
    const __m256d s = _mm256_mul_pd(x, x);
    return _mm256_mul_pd(s, s);
  }
};

constexpr double kMinSquare = 1e-10;

} // namespace

// Four lanes start + (0, 1, 2, 3) * step advance by 4 * step; the elements
// left over restart at start + n * step.
void ZK(ZArray_CopyIncreasing_Double)(double* dst, int count, double start, double step) {
  int i = 0;
  const __m256d inc = _mm256_set1_pd(4.0 * step);
  __m256d v = _mm256_fmadd_pd(_mm256_setr_pd(0.0, 1.0, 2.0, 3.0), _mm256_set1_pd(step), _mm256_set1_pd(start));
  for (; i + 4 <= count; i += 4) {
    _mm256_storeu_pd(dst + i, v);
    v = _mm256_add_pd(v, inc);
  }
  double x = Fmadd(double(i), step, start);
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

// Two vectors hold 4 points; unpacking gives x and y of all four (in the
// lane order 0, 2, 1, 3), and unpacking the reciprocal lengths again puts
// each next to its own point.
void ZK(ZArray_Normalize_Double)(double* dst, const double* src, int count) {
  int i = 0;
  if (count > 0 && PointBlocksSafe(dst, src, count)) {
    const __m256d minSquare = _mm256_set1_pd(kMinSquare), one = _mm256_set1_pd(1.0);
    for (; i + 4 <= count; i += 4) {
      const __m256d p0 = _mm256_loadu_pd(src + 2 * i), p1 = _mm256_loadu_pd(src + 2 * i + 4);
      const __m256d x = _mm256_unpacklo_pd(p0, p1), y = _mm256_unpackhi_pd(p0, p1);
      const __m256d q = _mm256_max_pd(_mm256_fmadd_pd(x, x, _mm256_mul_pd(y, y)), minSquare);
      const __m256d r = _mm256_div_pd(one, _mm256_sqrt_pd(q));
      _mm256_storeu_pd(dst + 2 * i, _mm256_mul_pd(p0, _mm256_unpacklo_pd(r, r)));
      _mm256_storeu_pd(dst + 2 * i + 4, _mm256_mul_pd(p1, _mm256_unpackhi_pd(r, r)));
    }
  }
  for (; i < count; ++i) {
    const double x = src[2 * i], y = src[2 * i + 1];
    double q = Fmadd(x, x, y * y);
    q = q > kMinSquare ? q : kMinSquare;
    const double r = 1.0 / std::sqrt(q);
    dst[2 * i] = x * r;
    dst[2 * i + 1] = y * r;
  }
}

void ZK(ZArray_Perpendicular_Double)(double* dst, const double* src, int count) {
  int i = 0;
  if (count > 0 && PointBlocksSafe(dst, src, count)) {
    const __m256d signX = _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0);
    for (; i + 4 <= count; i += 4) {
      const __m256d p0 = _mm256_loadu_pd(src + 2 * i), p1 = _mm256_loadu_pd(src + 2 * i + 4);
      _mm256_storeu_pd(dst + 2 * i, _mm256_xor_pd(_mm256_permute_pd(p0, 0x5), signX));
      _mm256_storeu_pd(dst + 2 * i + 4, _mm256_xor_pd(_mm256_permute_pd(p1, 0x5), signX));
    }
  }
  for (; i < count; ++i) {
    const double x = src[2 * i], y = src[2 * i + 1];
    dst[2 * i] = -y;
    dst[2 * i + 1] = x;
  }
}
