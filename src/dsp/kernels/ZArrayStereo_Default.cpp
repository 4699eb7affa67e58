/*
 * Portable builds of the four stereo kernels: mid/side conversion, a fixed width and a width that
 * moves from sample to sample. Each kernel gives Run a vector body for four samples and a scalar
 * body for one. The vector path is taken only when BlockSafe finds no destination starting within
 * a block above a source or the other destination. Otherwise every sample reads both sources
 * before it writes.
 */
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayBlockCheck.h"
#include "dsp/kernels/ZArrayStereo.h"

// Portable build: 128-bit vectors in blocks of two; every product is rounded
// before its addition.

namespace {

constexpr int kVector = 4;
constexpr int kBlock = 8;

// Blocking cannot change the result: no destination starts less than one
// block above a source or above the other destination.
inline bool BlockSafe(const float* dst1, const float* dst2, const float* src1, const float* src2) {
  // Eight floats is 32 bytes. A block runs two 4-lane steps, so a destination starting 4 floats
  // above a source would have its first store read back as input by the second step.
  constexpr size_t bytes = kBlock * sizeof(float);
  return !ZArrayStartsWithin(dst1, src1, bytes) && !ZArrayStartsWithin(dst1, src2, bytes) &&
         !ZArrayStartsWithin(dst1, dst2, bytes) && !ZArrayStartsWithin(dst2, src1, bytes) &&
         !ZArrayStartsWithin(dst2, src2, bytes) && !ZArrayStartsWithin(dst2, dst1, bytes);
}

// vec(i) handles samples i..i+3, scalar(i) sample i.
template <class Vec, class Scalar>
inline void Run(int count, bool vectors, Vec vec, Scalar scalar) {
  int i = 0;
  // Below 8 samples everything is scalar. With count 13, the block loop ends at i = 8, one 4-lane
  // step ends at 12, and sample 12 is scalar.
  if (vectors && count >= kBlock) {
    for (; i + kBlock <= count; i += kBlock) {
      vec(i);
      vec(i + kVector);
    }
    for (; i + kVector <= count; i += kVector) vec(i);
  }
  for (; i < count; ++i) scalar(i);
}

// 1/sqrt(s): the processor's estimate and one Newton step.
inline float ReciprocalSqrt(float s) {
  const float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s)));
  // One Newton step y * (1.5 - 0.5 * s * y * y) refines the hardware estimate toward 1/sqrt(s).
  const float t = 0.5f * s * y;
  return y * (1.5f - t * y);
}

inline double Sqrt(double x) {
  const __m128d v = _mm_set_sd(x);
  return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
}

// Direct and cross coefficients of one double width, rounded to float.
template <bool Power>
inline void WidthCoefficients(double w, float& a, float& b) {
  if (Power) {
    // k is rounded to float before the products, as the two-lane form does, so lanes and remainder
    // agree. For w = 0, s = 0.5 and k ≈ 0.7071, giving a = b ≈ 0.7071; for w = 1, k = 0.5, a = 1
    // and b = 0.
    const double k = float(0.5 / Sqrt(w * w * 0.5 + 0.5));
    a = float((w + 1.0) * k);
    b = float((1.0 - w) * k);
  } else {
    a = float(0.5 + 0.5 * w);
    b = float(0.5 - 0.5 * w);
  }
}

// The same for two lanes.
template <bool Power>
inline void WidthCoefficients(__m128d w, __m128& a, __m128& b) {
  const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5);
  if (Power) {
    const __m128d s = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(w, w), half), half);
    // Converting k to float and back matches the scalar form's rounding of k.
    const __m128d k = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_div_pd(half, _mm_sqrt_pd(s))));
    a = _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(w, one), k));
    b = _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(one, w), k));
  } else {
    a = _mm_cvtpd_ps(_mm_add_pd(half, _mm_mul_pd(half, w)));
    b = _mm_cvtpd_ps(_mm_sub_pd(half, _mm_mul_pd(half, w)));
  }
}

inline void Width(float* dst1, float* dst2, __m128 x1, __m128 x2, __m128 a, __m128 b, int i) {
  _mm_storeu_ps(dst1 + i, _mm_add_ps(_mm_mul_ps(a, x1), _mm_mul_ps(b, x2)));
  _mm_storeu_ps(dst2 + i, _mm_add_ps(_mm_mul_ps(b, x1), _mm_mul_ps(a, x2)));
}

template <bool Power>
void Interpolated(float* dst1, float* dst2, const float* src1, const float* src2, int count, double start,
                  double step) {
  int i = 0;
  double w = start;
  // The vector path needs at least one full block and safe spacing. It then advances four samples
  // at a time up to the last whole vector.
  if (count >= kBlock && BlockSafe(dst1, dst2, src1, src2)) {
    // _mm_set_pd puts its first argument in the high lane, so lo holds the widths of samples i and
    // i+1, and hi those of i+2 and i+3.
    __m128d lo = _mm_add_pd(_mm_set1_pd(start), _mm_mul_pd(_mm_set_pd(1.0, 0.0), _mm_set1_pd(step)));
    __m128d hi = _mm_add_pd(_mm_set1_pd(start), _mm_mul_pd(_mm_set_pd(3.0, 2.0), _mm_set1_pd(step)));
    const __m128d advance = _mm_set1_pd(kVector * step);
    for (; i + kVector <= count; i += kVector) {
      __m128 aLo, bLo, aHi, bHi;
      WidthCoefficients<Power>(lo, aLo, bLo);
      WidthCoefficients<Power>(hi, aHi, bHi);
      // _mm_movelh_ps joins the two float pairs into four lanes in sample order.
      Width(dst1, dst2, _mm_loadu_ps(src1 + i), _mm_loadu_ps(src2 + i), _mm_movelh_ps(aLo, aHi),
            _mm_movelh_ps(bLo, bHi), i);
      lo = _mm_add_pd(lo, advance);
      hi = _mm_add_pd(hi, advance);
    }
    // The remainder restarts from the product, not from the lanes' sums.
    w = start + double(i) * step;
  }
  // Here w grows by repeated addition, so a long scalar run can drift slightly from start + i *
  // step.
  for (; i < count; ++i) {
    float a, b;
    WidthCoefficients<Power>(w, a, b);
    const float x1 = src1[i], x2 = src2[i];
    dst1[i] = a * x1 + b * x2;
    dst2[i] = b * x1 + a * x2;
    w += step;
  }
}

} // namespace

// Example: L = 1 and R = 0.5 give M = 0.75 and S = 0.25; MStoLR turns these back into 1 and 0.5.
void ZK(ZArray_LRtoMS_Float)(float* dst1, float* dst2, const float* src1, const float* src2, int count) {
  const __m128 half = _mm_set1_ps(0.5f);
  Run(
      count, BlockSafe(dst1, dst2, src1, src2),
      [&](int i) {
        const __m128 x1 = _mm_loadu_ps(src1 + i), x2 = _mm_loadu_ps(src2 + i);
        _mm_storeu_ps(dst1 + i, _mm_mul_ps(_mm_add_ps(x1, x2), half));
        _mm_storeu_ps(dst2 + i, _mm_mul_ps(_mm_sub_ps(x1, x2), half));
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
        const __m128 x1 = _mm_loadu_ps(src1 + i), x2 = _mm_loadu_ps(src2 + i);
        _mm_storeu_ps(dst1 + i, _mm_add_ps(x1, x2));
        _mm_storeu_ps(dst2 + i, _mm_sub_ps(x1, x2));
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
  // Near 1 the float spacing is about 6e-8, so only a width of exactly 1 passes. A NaN width fails
  // the test and takes the arithmetic path.
  if (__builtin_fabsf(width - 1.0f) < 1e-10f) {
    ZArrayStereoCopyThrough(dst1, dst2, src1, src2, count);
    return;
  }
  // The coefficients are computed once per call in float, unlike the interpolated kernel's double
  // path.
  const float k = power ? 0.5f * ReciprocalSqrt(0.5f * width * width + 0.5f) : 0.5f;
  const float a = (width + 1.0f) * k, b = (1.0f - width) * k;
  const __m128 va = _mm_set1_ps(a), vb = _mm_set1_ps(b);
  Run(
      count, BlockSafe(dst1, dst2, src1, src2),
      [&](int i) { Width(dst1, dst2, _mm_loadu_ps(src1 + i), _mm_loadu_ps(src2 + i), va, vb, i); },
      [&](int i) {
        const float x1 = src1[i], x2 = src2[i];
        dst1[i] = a * x1 + b * x2;
        dst2[i] = b * x1 + a * x2;
      });
}

void ZK(ZArray_StereoControlInterpolated_Float)(float* dst1, float* dst2, const float* src1, const float* src2,
                                                 int count, double start, double step, char power) {
  // The flag picks a template instance once, so the per-sample loop has no branch on it.
  if (power)
    Interpolated<true>(dst1, dst2, src1, src2, count, start, step);
  else
    Interpolated<false>(dst1, dst2, src1, src2, count, start, step);
}
