#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayExtraBuild.h"

#include <cmath>
#include <cstdint>

// Portable build: 128-bit vectors, separate multiplies and adds, and the C
// library for every logarithm, exponential, sine and cosine.
namespace {

// Catmull-Rom cubic through y0..y3 at t in [0, 1), in Horner form; t = 0
// gives y1 exactly.
inline float Cubic(float y0, float y1, float y2, float y3, float t) {
  const float u = (y3 - y0) + 3.0f * (y1 - y2);
  const float a = (y0 + 2.0f * y2) + 0.5f * ((-5.0f * y1 - y3) + t * u);
  return (a * t + 0.5f * (y2 - y0)) * t + y1;
}

inline __m128 Cubic(__m128 y0, __m128 y1, __m128 y2, __m128 y3, __m128 t) {
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 u = _mm_add_ps(_mm_sub_ps(y3, y0), _mm_mul_ps(_mm_set1_ps(3.0f), _mm_sub_ps(y1, y2)));
  const __m128 w = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(-5.0f), y1), y3);
  const __m128 a = _mm_add_ps(_mm_add_ps(y0, _mm_mul_ps(_mm_set1_ps(2.0f), y2)),
                              _mm_mul_ps(half, _mm_add_ps(w, _mm_mul_ps(t, u))));
  const __m128 b = _mm_add_ps(_mm_mul_ps(a, t), _mm_mul_ps(half, _mm_sub_ps(y2, y0)));
  return _mm_add_ps(_mm_mul_ps(b, t), y1);
}

// Unsigned 32-bit fractions to t = fraction * 2^-32: the two 16-bit halves
// convert exactly, so their sum is rounded once, as a direct conversion.
inline __m128 FractionToT(__m128i f) {
  const __m128 hi = _mm_cvtepi32_ps(_mm_srli_epi32(f, 16));
  const __m128 lo = _mm_cvtepi32_ps(_mm_and_si128(f, _mm_set1_epi32(0xFFFF)));
  return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(hi, _mm_set1_ps(65536.0f)), lo), _mm_set1_ps(0x1p-32f));
}

// Interpolation at positions read as (fraction, index) int pairs; base is
// src - 1, so index k addresses base[k] .. base[k + 3] = src[k - 1] .. src[k + 2].
struct ZK(ZArray_InterpolateByIndicesCubic_Processor) {
  const float* base;
  bool consecutive;

  float Scalar(const int* entry) const {
    const float* y = base + ZPositionIndex(entry);
    return Cubic(y[0], y[1], y[2], y[3], float(ZPositionFraction(entry)) * 0x1p-32f);
  }

  __m128 Vector4(const int* entries) const {
    const __m128 e0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
    const __m128 e1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + 4)));
    const __m128 t = FractionToT(_mm_castps_si128(_mm_shuffle_ps(e0, e1, _MM_SHUFFLE(2, 0, 2, 0))));
    const int k0 = ZPositionIndex(entries), k3 = ZPositionIndex(entries + 6);
    if (consecutive && k3 == k0 + 3) {
      const float* y = base + k0;
      return Cubic(_mm_loadu_ps(y), _mm_loadu_ps(y + 1), _mm_loadu_ps(y + 2), _mm_loadu_ps(y + 3), t);
    }
    // Each lane's four samples as one row; the transpose makes the columns.
    __m128 y0 = _mm_loadu_ps(base + k0), y1 = _mm_loadu_ps(base + ZPositionIndex(entries + 2));
    __m128 y2 = _mm_loadu_ps(base + ZPositionIndex(entries + 4)), y3 = _mm_loadu_ps(base + k3);
    _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
    return Cubic(y0, y1, y2, y3, t);
  }
};

// Blocks of 4 positions, then one at a time. Entries are two ints each.
template <class T, int Block, class P, class In, class Out>
void ZVectorizeManualto1(P& p, Out* dst, const In* entries, int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4) _mm_storeu_ps(dst + i, p.Vector4(entries + 2 * i));
  for (; i < count; ++i) dst[i] = p.Scalar(entries + 2 * i);
}


} // namespace

void ZK(ZArray_CopyIncreasingMaxCntInt64_Int64)(int64* dst, int count, int64 start, int64 step, int64 maximum,
                                                int& outCount) {
  ZPositionsFrom(dst, 0, count, start, step, maximum, outCount);
}

void ZK(ZArrayStretch_CubicFast)(float* dst, int dstCount, const float* src, int srcCount, double start,
                                 double step) {
  ZStretchRun<ZK(ZArray_InterpolateByIndicesCubic_Processor)>(dst, dstCount, src, srcCount, start, step);
}

void ZK(ZArray_SlopeFFT)(float* dst, const float* src, int count, double slope, double scale) {
  if (count <= 0) return;
  const float k = float(slope * ZSlopeExponentPerDecibel);
  const double g = 1.0 / double(40 * int64(count));
  float x[ZSlopeChunk];
  for (int c = 0; c < count; c += ZSlopeChunk) {
    const int m = count - c < ZSlopeChunk ? count - c : ZSlopeChunk;
    for (int j = 0; j < m; ++j) x[j] = float(double(c + j) * scale * g);
    for (int j = 0; j < m; ++j) dst[c + j] = ZSlopeScalar(src[c + j], x[j], k);
  }
}

// Two values per step when the ranges are apart; otherwise the ascending
// loop, which reads each pair before writing it.
void ZK(ZArrayExpC)(float* dst, float* src, int count) {
  int i = 0;
  if (count > 0) {
    const uintptr_t d = reinterpret_cast<uintptr_t>(dst), s = reinterpret_cast<uintptr_t>(src);
    const uintptr_t bytes = 2 * sizeof(float) * uintptr_t(count);
    if (d + bytes <= s || s + bytes <= d) {
      for (; i + 2 <= count; i += 2) {
        const float re0 = src[2 * i], im0 = src[2 * i + 1], re1 = src[2 * i + 2], im1 = src[2 * i + 3];
        const float e0 = expf(re0), e1 = expf(re1);
        const __m128 e = _mm_setr_ps(e0, e0, e1, e1);
        const __m128 cs = _mm_setr_ps(cosf(im0), sinf(im0), cosf(im1), sinf(im1));
        _mm_storeu_ps(dst + 2 * i, _mm_mul_ps(e, cs));
      }
    }
  }
  ZExpCFrom(dst, src, i, count);
}

void ZK(ZArray_Log10_Double)(double* dst, const double* src, int count) {
  for (int i = 0; i < count; ++i) dst[i] = std::log10(src[i]);
}

void ZK(ZArray_Exp_Double)(double* dst, const double* src, int count) {
  for (int i = 0; i < count; ++i) dst[i] = std::exp(src[i]);
}

void ZK(ZArray_LogOffset_Float)(double* dst, const float* src, float offset, int count) {
  for (int i = 0; i < count; ++i) dst[i] = double(float(std::log10(double(src[i] + offset)) * 2.302585092994046));
}

int ZK(ZArray_DelayCubicFeedback_Float)(float* ring, int length, int position, double offset, const float* delays,
                                         const float* sideChain, const float* feedback, int feedbackStep,
                                         const float* in, float* out, int count) {
  return ZDelayCubicFeedback(ring, length, position, offset, delays, sideChain, feedback, feedbackStep, in, out,
                             count);
}
