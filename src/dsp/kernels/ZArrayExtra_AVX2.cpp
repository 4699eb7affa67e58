#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayExtraBuild.h"
#include "dsp/kernels/ZVecMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// AVX2 build: 256-bit vectors, then at most one 128-bit vector, then single
// elements. The cubic's multiply-adds are fused in every form (the single
// elements run the 128-bit form in lane 0); the logarithm, exponential, sine
// and cosine of whole vectors are the inline approximations, single elements
// call the C library.
namespace {

// Lane operations of one vector width, so the cubic is written once.
struct L8 {
  using V = __m256;
  static V Set(float x) { return _mm256_set1_ps(x); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V Fma(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }  // a*b + c
  static V Fms(V a, V b, V c) { return _mm256_fmsub_ps(a, b, c); }  // a*b - c
};

struct L4 {
  using V = __m128;
  static V Set(float x) { return _mm_set1_ps(x); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V Fma(V a, V b, V c) { return _mm_fmadd_ps(a, b, c); }
  static V Fms(V a, V b, V c) { return _mm_fmsub_ps(a, b, c); }
};

// Catmull-Rom cubic through y0..y3 at t in [0, 1), in Horner form with each
// a*b + c fused; t = 0 gives y1.
template <class L, class V = typename L::V>
V Cubic(V y0, V y1, V y2, V y3, V t) {
  const V half = L::Set(0.5f);
  const V u = L::Fma(L::Set(3.0f), L::Sub(y1, y2), L::Sub(y3, y0));
  const V w = L::Fms(L::Set(-5.0f), y1, y3);
  const V a = L::Fma(half, L::Fma(t, u, w), L::Fma(L::Set(2.0f), y2, y0));
  const V b = L::Fma(a, t, L::Mul(half, L::Sub(y2, y0)));
  return L::Fma(b, t, y1);
}

// Unsigned 32-bit fractions to t = fraction * 2^-32: the two 16-bit halves
// convert exactly, so their sum is rounded once, as a direct conversion.
inline __m256 FractionToT(__m256i f) {
  const __m256 hi = _mm256_cvtepi32_ps(_mm256_srli_epi32(f, 16));
  const __m256 lo = _mm256_cvtepi32_ps(_mm256_and_si256(f, _mm256_set1_epi32(0xFFFF)));
  return _mm256_mul_ps(_mm256_fmadd_ps(hi, _mm256_set1_ps(65536.0f), lo), _mm256_set1_ps(0x1p-32f));
}

inline __m128 FractionToT(__m128i f) {
  const __m128 hi = _mm_cvtepi32_ps(_mm_srli_epi32(f, 16));
  const __m128 lo = _mm_cvtepi32_ps(_mm_and_si128(f, _mm_set1_epi32(0xFFFF)));
  return _mm_mul_ps(_mm_fmadd_ps(hi, _mm_set1_ps(65536.0f), lo), _mm_set1_ps(0x1p-32f));
}

// Interpolation at positions read as (fraction, index) int pairs; base is
// src - 1, so index k addresses base[k] .. base[k + 3] = src[k - 1] .. src[k + 2].
// A block whose last index is its first plus its length minus one reads its
// samples contiguously; other blocks gather them.
struct ZK(ZArray_InterpolateByIndicesCubic_Processor) {
  const float* base;
  bool consecutive;

  float Scalar(const int* entry) const {
    const float* y = base + ZPositionIndex(entry);
    const float t = float(ZPositionFraction(entry)) * 0x1p-32f;
    return _mm_cvtss_f32(
        Cubic<L4>(_mm_set1_ps(y[0]), _mm_set1_ps(y[1]), _mm_set1_ps(y[2]), _mm_set1_ps(y[3]), _mm_set1_ps(t)));
  }

  __m128 Vector4(const int* entries) const {
    const __m128 e0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
    const __m128 e1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + 4)));
    const __m128 t = FractionToT(_mm_castps_si128(_mm_shuffle_ps(e0, e1, _MM_SHUFFLE(2, 0, 2, 0))));
    const int k0 = ZPositionIndex(entries);
    if (consecutive && int64(ZPositionIndex(entries + 6)) == int64(k0) + 3) {
      const float* y = base + k0;
      return Cubic<L4>(_mm_loadu_ps(y), _mm_loadu_ps(y + 1), _mm_loadu_ps(y + 2), _mm_loadu_ps(y + 3), t);
    }
    // Each lane's four samples as one row; the transpose makes the columns.
    __m128 y0 = _mm_loadu_ps(base + k0), y1 = _mm_loadu_ps(base + ZPositionIndex(entries + 2));
    __m128 y2 = _mm_loadu_ps(base + ZPositionIndex(entries + 4)), y3 = _mm_loadu_ps(base + ZPositionIndex(entries + 6));
    _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
    return Cubic<L4>(y0, y1, y2, y3, t);
  }

  __m256 Vector8(const int* entries) const {
    const __m256 e0 = _mm256_loadu_ps(reinterpret_cast<const float*>(entries));
    const __m256 e1 = _mm256_loadu_ps(reinterpret_cast<const float*>(entries + 8));
    // Within 128-bit lanes the shuffle gives the fractions of entries
    // 0 1 4 5 | 2 3 6 7; the 64-bit permute puts them in order.
    const __m256i fractions = _mm256_permute4x64_epi64(
        _mm256_castps_si256(_mm256_shuffle_ps(e0, e1, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0));
    const __m256 t = FractionToT(fractions);
    const int k0 = ZPositionIndex(entries);
    if (consecutive && int64(ZPositionIndex(entries + 14)) == int64(k0) + 7) {
      const float* y = base + k0;
      return Cubic<L8>(_mm256_loadu_ps(y), _mm256_loadu_ps(y + 1), _mm256_loadu_ps(y + 2), _mm256_loadu_ps(y + 3), t);
    }
    // Rows of lanes j and j + 4 share a vector; a transpose within the
    // 128-bit halves makes the columns. Cheaper than hardware gathers.
    const auto rows = [&](int j) {
      return _mm256_set_m128(_mm_loadu_ps(base + ZPositionIndex(entries + 2 * j + 8)),
                             _mm_loadu_ps(base + ZPositionIndex(entries + 2 * j)));
    };
    const __m256 r0 = rows(0), r1 = rows(1), r2 = rows(2), r3 = rows(3);
    const __m256 a = _mm256_unpacklo_ps(r0, r1), b = _mm256_unpacklo_ps(r2, r3);
    const __m256 c = _mm256_unpackhi_ps(r0, r1), d = _mm256_unpackhi_ps(r2, r3);
    return Cubic<L8>(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2)),
                     _mm256_shuffle_ps(c, d, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(c, d, _MM_SHUFFLE(3, 2, 3, 2)),
                     t);
  }
};

// Blocks of 8 positions, at most one block of 4, then one at a time.
// Entries are two ints each.
template <class T, int Block, class P, class In, class Out>
void ZVectorizeManualto1(P& p, Out* dst, const In* entries, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) _mm256_storeu_ps(dst + i, p.Vector8(entries + 2 * i));
  if (i + 4 <= count) {
    _mm_storeu_ps(dst + i, p.Vector4(entries + 2 * i));
    i += 4;
  }
  for (; i < count; ++i) dst[i] = p.Scalar(entries + 2 * i);
}

// dst[i] = src[i] * max(x[i], 1)^k.
struct ZK(ZArray_SlopeFFT_Processor) {
  float k;

  float Scalar(float s, float x) const { return ZSlopeScalar(s, x, k); }
  __m128 Vector4(__m128 s, __m128 x) const { return _mm_mul_ps(ZVecPow(_mm_max_ps(x, _mm_set1_ps(1.0f)), k), s); }
  __m256 Vector8(__m256 s, __m256 x) const {
    return _mm256_mul_ps(ZVecPow(_mm256_max_ps(x, _mm256_set1_ps(1.0f)), k), s);
  }
};

// Each vector reads both inputs before writing, so the output may be an input.
template <class T, int Block, class P, class In, class Out>
void ZVectorize2to1(P& p, Out* dst, const In* a, const In* b, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) _mm256_storeu_ps(dst + i, p.Vector8(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
  if (i + 4 <= count) {
    _mm_storeu_ps(dst + i, p.Vector4(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
    i += 4;
  }
  for (; i < count; ++i) dst[i] = p.Scalar(a[i], b[i]);
}


// Complex exponential of four values whose real parts are re and imaginary
// parts im (any lane order): exp(re) * cos(im), exp(re) * sin(im).
template <class L, class V = typename L::V>
void ExpC(V re, V im, V& real, V& imag) {
  V s, c;
  ZVecSinCos(im, s, c);
  const V e = ZVecExp(re);
  real = L::Mul(e, c);
  imag = L::Mul(e, s);
}

} // namespace

// Ascending positions: the blocks of four whose last successor stays within
// the maximum are counted up front and written without tests; the element
// loop takes the rest, the stop and every other step.
void ZK(ZArray_CopyIncreasingMaxCntInt64_Int64)(int64* dst, int count, int64 start, int64 step, int64 maximum,
                                                int& outCount) {
  int i = 0;
  int64 p = start;
  if (count >= 4 && step > 0 && start <= maximum && uint64(step) <= UINT64_MAX / 4) {
    const uint64 room = uint64(maximum) - uint64(start), stride4 = 4 * uint64(step);
    const uint64 uncut = room / stride4;
    const int blocks = uncut < uint64(count / 4) ? int(uncut) : count / 4;
    if (blocks > 0) {
      // start + 4 * step <= maximum: no lane overflows.
      const __m256i inc = _mm256_set1_epi64x(int64(stride4));
      __m256i v = _mm256_setr_epi64x(start, start + step, start + 2 * step, start + 3 * step);
      for (int b = 0; b < blocks; ++b, i += 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), v);
        v = _mm256_add_epi64(v, inc);
      }
      p = int64(uint64(start) + uint64(blocks) * stride4);
    }
  }
  ZPositionsFrom(dst, i, count, p, step, maximum, outCount);
}

void ZK(ZArrayStretch_CubicFast)(float* dst, int dstCount, const float* src, int srcCount, double start,
                                 double step) {
  ZStretchRun<ZK(ZArray_InterpolateByIndicesCubic_Processor)>(dst, dstCount, src, srcCount, start, step);
}

void ZK(ZArray_SlopeFFT)(float* dst, const float* src, int count, double slope, double scale) {
  if (count <= 0) return;
  ZK(ZArray_SlopeFFT_Processor) processor{float(slope * ZSlopeExponentPerDecibel)};
  const double g = 1.0 / double(40 * int64(count));
  // A destination less than a vector after the source would see sources the
  // ascending loop has already replaced: element by element then.
  const uintptr_t ahead = reinterpret_cast<uintptr_t>(dst) - reinterpret_cast<uintptr_t>(src);
  const bool blocks = ahead == 0 || ahead >= 8 * sizeof(float);
  const __m256d scale4 = _mm256_set1_pd(scale), g4 = _mm256_set1_pd(g);
  float x[ZSlopeChunk];
  for (int c = 0; c < count; c += ZSlopeChunk) {
    const int m = count - c < ZSlopeChunk ? count - c : ZSlopeChunk;
    int j = 0;
    for (; j + 4 <= m; j += 4) {
      const __m256d i4 = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(c + j), _mm_setr_epi32(0, 1, 2, 3)));
      _mm_storeu_ps(x + j, _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_mul_pd(i4, scale4), g4)));
    }
    for (; j < m; ++j) x[j] = float(double(c + j) * scale * g);
    if (blocks) {
      ZVectorize2to1<float, 16, ZK(ZArray_SlopeFFT_Processor), float, float>(processor, dst + c, src + c, x, m);
    } else {
      for (j = 0; j < m; ++j) dst[c + j] = processor.Scalar(src[c + j], x[j]);
    }
  }
}

// Eight values per step (two blocks of four), then at most one block of
// four, when dst is src or the ranges are apart; the rest, and any other
// overlap, run the ascending loop with the C library.
void ZK(ZArrayExpC)(float* dst, float* src, int count) {
  int i = 0;
  if (count > 0) {
    const uintptr_t d = reinterpret_cast<uintptr_t>(dst), s = reinterpret_cast<uintptr_t>(src);
    const uintptr_t bytes = 2 * sizeof(float) * uintptr_t(count);
    if (d == s || d + bytes <= s || s + bytes <= d) {
      for (; i + 8 <= count; i += 8) {
        // Real and imaginary parts in the lane order 0 1 4 5 | 2 3 6 7; the
        // unpacks restore the pairs in memory order.
        const __m256 a = _mm256_loadu_ps(src + 2 * i), b = _mm256_loadu_ps(src + 2 * i + 8);
        __m256 real, imag;
        ExpC<L8>(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)), real,
             imag);
        _mm256_storeu_ps(dst + 2 * i, _mm256_unpacklo_ps(real, imag));
        _mm256_storeu_ps(dst + 2 * i + 8, _mm256_unpackhi_ps(real, imag));
      }
      if (i + 4 <= count) {
        const __m128 a = _mm_loadu_ps(src + 2 * i), b = _mm_loadu_ps(src + 2 * i + 4);
        __m128 real, imag;
        ExpC<L4>(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)), real, imag);
        _mm_storeu_ps(dst + 2 * i, _mm_unpacklo_ps(real, imag));
        _mm_storeu_ps(dst + 2 * i + 4, _mm_unpackhi_ps(real, imag));
        i += 4;
      }
    }
  }
  ZExpCFrom(dst, src, i, count);
}

// Four lanes at a time through the inline forms where every lane is an
// ordinary argument, the C library for the rest (its subnormal logarithms
// and results near the exponent range's ends); each vector is read before
// it is written, so dst may be src.
void ZK(ZArray_Log10_Double)(double* dst, const double* src, int count) {
  int i = 0;
  const __m256d inverseLn10 = _mm256_set1_pd(0.43429448190325176);
  const __m256d smallest = _mm256_set1_pd(2.2250738585072014e-308), largest = _mm256_set1_pd(1.7976931348623157e308);
  for (; i + 4 <= count; i += 4) {
    const __m256d x = _mm256_loadu_pd(src + i);
    const __m256d ordinary = _mm256_and_pd(_mm256_cmp_pd(x, smallest, _CMP_GE_OQ), _mm256_cmp_pd(x, largest, _CMP_LE_OQ));
    if (_mm256_movemask_pd(ordinary) == 0xF) {
      _mm256_storeu_pd(dst + i, _mm256_mul_pd(ZVecLog(x), inverseLn10));
    } else {
      for (int j = 0; j < 4; ++j) dst[i + j] = std::log10(src[i + j]);
    }
  }
  for (; i < count; ++i) dst[i] = std::log10(src[i]);
}

void ZK(ZArray_Exp_Double)(double* dst, const double* src, int count) {
  int i = 0;
  const __m256d bound = _mm256_set1_pd(708.0), sign = _mm256_set1_pd(-0.0);
  for (; i + 4 <= count; i += 4) {
    const __m256d y = _mm256_loadu_pd(src + i);
    if (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, y), bound, _CMP_LT_OQ)) == 0xF) {
      _mm256_storeu_pd(dst + i, ZVecExp(y));
    } else {
      for (int j = 0; j < 4; ++j) dst[i + j] = std::exp(src[i + j]);
    }
  }
  for (; i < count; ++i) dst[i] = std::exp(src[i]);
}

namespace {

// Eight levels: ln(x + offset) in float lanes, widened.
inline void LogStep(double* dst, const float* src, __m256 offset) {
  const __m256 l = ZVecLog(_mm256_add_ps(_mm256_loadu_ps(src), offset));
  _mm256_storeu_pd(dst, _mm256_cvtps_pd(_mm256_castps256_ps128(l)));
  _mm256_storeu_pd(dst + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(l, 1)));
}

}  // namespace

void ZK(ZArray_LogOffset_Float)(double* dst, const float* src, float offset, int count) {
  const __m256 o = _mm256_set1_ps(offset);
  int i = 0;
  for (; i + 8 <= count; i += 8) LogStep(dst + i, src + i, o);
  if (i < count) {
    float x[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    double d[8];
    const size_t n = size_t(count - i);
    memcpy(x, src + i, sizeof(float) * n);
    LogStep(d, x, o);
    memcpy(dst + i, d, sizeof(double) * n);
  }
}

int ZK(ZArray_DelayCubicFeedback_Float)(float* ring, int length, int position, double offset, const float* delays,
                                         const float* sideChain, const float* feedback, int feedbackStep,
                                         const float* in, float* out, int count) {
  return ZDelayCubicFeedback(ring, length, position, offset, delays, sideChain, feedback, feedbackStep, in, out,
                             count);
}
