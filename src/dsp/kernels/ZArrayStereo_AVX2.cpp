#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayBlockCheck.h"
#include "dsp/kernels/ZArrayStereo.h"

// AVX2 build: 256-bit vectors in blocks of two. The width sums fuse their
// first product with the addition in the vector and the sample loops alike,
// so an in-place call (sample loop) gives the out-of-place result.

namespace {

constexpr int kVector = 8;
constexpr int kBlock = 16;

inline bool BlockSafe(const float* dst1, const float* dst2, const float* src1, const float* src2) {
  constexpr size_t bytes = kBlock * sizeof(float);
  return !ZArrayStartsWithin(dst1, src1, bytes) && !ZArrayStartsWithin(dst1, src2, bytes) &&
         !ZArrayStartsWithin(dst1, dst2, bytes) && !ZArrayStartsWithin(dst2, src1, bytes) &&
         !ZArrayStartsWithin(dst2, src2, bytes) && !ZArrayStartsWithin(dst2, dst1, bytes);
}

// vec(i) handles samples i..i+7, scalar(i) sample i.
template <class Vec, class Scalar>
inline void Run(int count, bool vectors, Vec vec, Scalar scalar) {
  int i = 0;
  if (vectors && count >= kBlock) {
    for (; i + kBlock <= count; i += kBlock) {
      vec(i);
      vec(i + kVector);
    }
    for (; i + kVector <= count; i += kVector) vec(i);
  }
  for (; i < count; ++i) scalar(i);
}

inline float Fma(float a, float b, float c) {
  return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
}

inline double FmaD(double a, double b, double c) {
  return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}

inline double Sqrt(double x) {
  const __m128d v = _mm_set_sd(x);
  return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
}

// 1/sqrt(s): the processor's estimate and one Newton step.
inline float ReciprocalSqrt(float s) {
  const __m128 v = _mm_set_ss(s), y = _mm_rsqrt_ss(v);
  const __m128 t = _mm_mul_ss(_mm_mul_ss(_mm_set_ss(0.5f), v), y);
  return _mm_cvtss_f32(_mm_mul_ss(y, _mm_fnmadd_ss(t, y, _mm_set_ss(1.5f))));
}

template <bool Power>
inline void WidthCoefficients(double w, float& a, float& b) {
  if (Power) {
    const double k = float(0.5 / Sqrt(FmaD(w * w, 0.5, 0.5)));
    a = float((w + 1.0) * k);
    b = float((1.0 - w) * k);
  } else {
    a = float(FmaD(0.5, w, 0.5));
    b = float(FmaD(-0.5, w, 0.5));
  }
}

template <bool Power>
inline void WidthCoefficients(__m256d w, __m128& a, __m128& b) {
  const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  if (Power) {
    const __m256d s = _mm256_fmadd_pd(_mm256_mul_pd(w, w), half, half);
    const __m256d k = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_div_pd(half, _mm256_sqrt_pd(s))));
    a = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_add_pd(w, one), k));
    b = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_sub_pd(one, w), k));
  } else {
    a = _mm256_cvtpd_ps(_mm256_fmadd_pd(half, w, half));
    b = _mm256_cvtpd_ps(_mm256_fnmadd_pd(half, w, half));
  }
}

inline void Width(float* dst1, float* dst2, __m256 x1, __m256 x2, __m256 a, __m256 b, int i) {
  _mm256_storeu_ps(dst1 + i, _mm256_fmadd_ps(a, x1, _mm256_mul_ps(b, x2)));
  _mm256_storeu_ps(dst2 + i, _mm256_fmadd_ps(b, x1, _mm256_mul_ps(a, x2)));
}

template <bool Power>
void Interpolated(float* dst1, float* dst2, const float* src1, const float* src2, int count, double start,
                  double step) {
  int i = 0;
  double w = start;
  if (count >= kBlock && BlockSafe(dst1, dst2, src1, src2)) {
    const __m256d vstart = _mm256_set1_pd(start), vstep = _mm256_set1_pd(step);
    __m256d lo = _mm256_fmadd_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0), vstep, vstart);
    __m256d hi = _mm256_fmadd_pd(_mm256_set_pd(7.0, 6.0, 5.0, 4.0), vstep, vstart);
    const __m256d advance = _mm256_set1_pd(kVector * step);
    for (; i + kVector <= count; i += kVector) {
      __m128 aLo, bLo, aHi, bHi;
      WidthCoefficients<Power>(lo, aLo, bLo);
      WidthCoefficients<Power>(hi, aHi, bHi);
      Width(dst1, dst2, _mm256_loadu_ps(src1 + i), _mm256_loadu_ps(src2 + i), _mm256_set_m128(aHi, aLo),
            _mm256_set_m128(bHi, bLo), i);
      lo = _mm256_add_pd(lo, advance);
      hi = _mm256_add_pd(hi, advance);
    }
    // The remainder restarts from the product, not from the lanes' sums.
    w = FmaD(double(i), step, start);
  }
  for (; i < count; ++i) {
    float a, b;
    WidthCoefficients<Power>(w, a, b);
    const float x1 = src1[i], x2 = src2[i];
    dst1[i] = Fma(a, x1, b * x2);
    dst2[i] = Fma(b, x1, a * x2);
    w += step;
  }
}

} // namespace

void ZK(ZArray_LRtoMS_Float)(float* dst1, float* dst2, const float* src1, const float* src2, int count) {
  const __m256 half = _mm256_set1_ps(0.5f);
  Run(
      count, BlockSafe(dst1, dst2, src1, src2),
      [&](int i) {
        const __m256 x1 = _mm256_loadu_ps(src1 + i), x2 = _mm256_loadu_ps(src2 + i);
        _mm256_storeu_ps(dst1 + i, _mm256_mul_ps(_mm256_add_ps(x1, x2), half));
        _mm256_storeu_ps(dst2 + i, _mm256_mul_ps(_mm256_sub_ps(x1, x2), half));
      },
      [&](int i) {
        const float x1 = src1[i], x2 = src2[i];
        dst1[i] = (x1 + x2) * 0.5f;
        dst2[i] = (x1 - x2) * 0.5f;
      });
}

void ZK(ZArray_MStoLR_Float)(float* dst1, float* dst2, const float* src1, const float* src2, int count) {
  Run(
      count, BlockSafe(dst1, dst2, src1, src2),
      [&](int i) {
        const __m256 x1 = _mm256_loadu_ps(src1 + i), x2 = _mm256_loadu_ps(src2 + i);
        _mm256_storeu_ps(dst1 + i, _mm256_add_ps(x1, x2));
        _mm256_storeu_ps(dst2 + i, _mm256_sub_ps(x1, x2));
      },
      [&](int i) {
        const float x1 = src1[i], x2 = src2[i];
        dst1[i] = x1 + x2;
        dst2[i] = x1 - x2;
      });
}

void ZK(ZArray_StereoControl_Float)(float* dst1, float* dst2, const float* src1, const float* src2, int count,
                                     float width, char power) {
  if (count <= 0) return;
  if (__builtin_fabsf(width - 1.0f) < 1e-10f) {
    ZArrayStereoCopyThrough(dst1, dst2, src1, src2, count);
    return;
  }
  const float k = power ? 0.5f * ReciprocalSqrt(Fma(0.5f * width, width, 0.5f)) : 0.5f;
  const float a = (width + 1.0f) * k, b = (1.0f - width) * k;
  const __m256 va = _mm256_set1_ps(a), vb = _mm256_set1_ps(b);
  Run(
      count, BlockSafe(dst1, dst2, src1, src2),
      [&](int i) { Width(dst1, dst2, _mm256_loadu_ps(src1 + i), _mm256_loadu_ps(src2 + i), va, vb, i); },
      [&](int i) {
        const float x1 = src1[i], x2 = src2[i];
        dst1[i] = Fma(a, x1, b * x2);
        dst2[i] = Fma(b, x1, a * x2);
      });
}

void ZK(ZArray_StereoControlInterpolated_Float)(float* dst1, float* dst2, const float* src1, const float* src2,
                                                 int count, double start, double step, char power) {
  if (power)
    Interpolated<true>(dst1, dst2, src1, src2, count, start, step);
  else
    Interpolated<false>(dst1, dst2, src1, src2, count, start, step);
}
