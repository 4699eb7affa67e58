/*
 * Adds polar bins, given as doubles, into interleaved float output, and takes logarithms of offset
 * floats, widened to double. Both kernels run whole steps of 8 directly on the caller's arrays,
 * then copy the remainder to local buffers, so nothing beyond count is read or written: count = 11
 * is one step and a remainder of 3.
 */
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayResynthesis.h"
#include "dsp/kernels/ZVecMath.h"

#include <string.h>

// AVX2 build: 8 bins per step; the last partial step runs the same code on
// zero-padded copies.
namespace {

// Four bins: the double sine and cosine, the products in double narrowed
// to float, added to the interleaved pairs.
inline void ResynthesizeQuarter(float* out, const double* magnitudes, const double* phases) {
  __m256d s, c;
  ZVecSinCos(_mm256_loadu_pd(phases), s, c);
  const __m256d m = _mm256_loadu_pd(magnitudes);
  const __m128 re = _mm256_cvtpd_ps(_mm256_mul_pd(m, c)), im = _mm256_cvtpd_ps(_mm256_mul_pd(m, s));
  // The low unpack gives re0 im0 re1 im1 and the high one bins 2 and 3, matching the order in out.
  _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_unpacklo_ps(re, im)));
  _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_unpackhi_ps(re, im)));
}

inline void ResynthesizeStep(float* out, const double* magnitudes, const double* phases) {
  ResynthesizeQuarter(out, magnitudes, phases);
  ResynthesizeQuarter(out + 8, magnitudes + 4, phases + 4);
}

inline void LogStep(double* dst, const float* src, __m256 offset) {
  // The offset is added in float, before the logarithm; only the result is widened.
  const __m256 l = ZVecLog(_mm256_add_ps(_mm256_loadu_ps(src), offset));
  _mm256_storeu_pd(dst, _mm256_cvtps_pd(_mm256_castps256_ps128(l)));
  _mm256_storeu_pd(dst + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(l, 1)));
}

}  // namespace

void ZK(ZArray_Resynthesize_Double)(float* out, const double* magnitudes, const double* phases,
                                    int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) ResynthesizeStep(out + 2 * i, magnitudes + i, phases + i);
  if (i < count) {
    double m[8] = {}, p[8] = {};
    float o[16] = {};
    const size_t n = size_t(count - i);
    memcpy(m, magnitudes + i, sizeof(double) * n);
    memcpy(p, phases + i, sizeof(double) * n);
    // The step accumulates, so the copy must start from the present output or the earlier sums
    // would be lost.
    memcpy(o, out + 2 * i, sizeof(float) * 2 * n);
    ResynthesizeStep(o, m, p);
    memcpy(out + 2 * i, o, sizeof(float) * 2 * n);
  }
}

void ZK(ZArray_LogOffset_Float)(double* dst, const float* src, float offset, int count) {
  const __m256 o = _mm256_set1_ps(offset);
  int i = 0;
  for (; i + 8 <= count; i += 8) LogStep(dst + i, src + i, o);
  if (i < count) {
    // Unused lanes hold ones, not zeros: with offset 0 they compute ln 1 = 0 rather than ln 0.
    // Their results are dropped by the final copy.
    float x[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    double d[8];
    const size_t n = size_t(count - i);
    memcpy(x, src + i, sizeof(float) * n);
    LogStep(d, x, o);
    memcpy(dst + i, d, sizeof(double) * n);
  }
}
