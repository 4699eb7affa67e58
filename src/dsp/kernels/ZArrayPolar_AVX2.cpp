#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayPolarBuild.h"
#include "dsp/kernels/ZVecMath.h"

#include <cstring>

// AVX2 build: 8 values per step; the last partial step runs the same vector
// code on a copy padded with zeros, so every element gets the same formula.
// Each step reads all of its input before it stores, so an output starting
// where the input starts is safe.
namespace {

// 8 interleaved pairs into real and imaginary parts, lanes in the order
// 0 1 4 5 | 2 3 6 7 (the unpacks in Interleave restore memory order).
inline void Split(const float* src, __m256& re, __m256& im) {
  const __m256 a = _mm256_loadu_ps(src), b = _mm256_loadu_ps(src + 8);
  re = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  im = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

inline void Interleave(float* dst, __m256 re, __m256 im) {
  _mm256_storeu_ps(dst, _mm256_unpacklo_ps(re, im));
  _mm256_storeu_ps(dst + 8, _mm256_unpackhi_ps(re, im));
}

// Lane order 0 1 4 5 2 3 6 7 back to 0 .. 7.
inline __m256 InOrder(__m256 v) {
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), _MM_SHUFFLE(3, 1, 2, 0)));
}

// |re, im| in double halves; an infinite part beside a NaN gives +inf.
inline __m128 MagnitudeHalf(__m128 re, __m128 im) {
  const __m256d r = _mm256_cvtps_pd(re), i = _mm256_cvtps_pd(im);
  return _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_fmadd_pd(r, r, _mm256_mul_pd(i, i))));
}

inline __m256 Magnitude(__m256 re, __m256 im) {
  __m256 m = _mm256_set_m128(MagnitudeHalf(_mm256_extractf128_ps(re, 1), _mm256_extractf128_ps(im, 1)),
                             MagnitudeHalf(_mm256_castps256_ps128(re), _mm256_castps256_ps128(im)));
  const __m256 nan = _mm256_cmp_ps(m, m, _CMP_UNORD_Q);
  if (_mm256_movemask_ps(nan) != 0) {
    const __m256 inf = _mm256_set1_ps(__builtin_inff()), sign = _mm256_set1_ps(-0.0f);
    const __m256 infinite = _mm256_or_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, re), inf, _CMP_EQ_OQ),
                                         _mm256_cmp_ps(_mm256_andnot_ps(sign, im), inf, _CMP_EQ_OQ));
    m = _mm256_blendv_ps(m, inf, infinite);
  }
  return m;
}

// Runs step(in, out) over count elements of inWidth input and outWidth
// output floats (or doubles) each: whole steps of 8 in place, the rest
// through padded copies.
template <class E, int InWidth, class Step>
inline void ForSteps(const E* src, int count, Step step) {
  int i = 0;
  for (; i + 8 <= count; i += 8) step(src + InWidth * i, i, 8);
  if (i < count) {
    E in[8 * InWidth] = {};
    std::memcpy(in, src + InWidth * i, sizeof(E) * size_t(InWidth) * size_t(count - i));
    step(in, i, count - i);
  }
}

// Stores n of 8 values, all when n is 8.
template <class E, class V>
inline void StoreN(E* dst, V v, int n, void (*store)(E*, V)) {
  if (n == 8) {
    store(dst, v);
    return;
  }
  alignas(32) E out[8];
  store(out, v);
  std::memcpy(dst, out, sizeof(E) * size_t(n));
}

inline void StoreF(float* p, __m256 v) { _mm256_storeu_ps(p, v); }

}  // namespace

void ZK(ZArray_Phase_Complex)(float* dst, const float* src, int count) {
  ForSteps<float, 2>(src, count, [dst](const float* in, int i, int n) {
    __m256 re, im;
    Split(in, re, im);
    StoreN(dst + i, InOrder(ZVecAtan2(im, re)), n, StoreF);
  });
}

void ZK(ZArray_Magnitude_Complex)(float* dst, const float* src, int count) {
  ForSteps<float, 2>(src, count, [dst](const float* in, int i, int n) {
    __m256 re, im;
    Split(in, re, im);
    StoreN(dst + i, InOrder(Magnitude(re, im)), n, StoreF);
  });
}

void ZK(ZArray_CartToPolar_Complex)(float* magnitudes, float* phases, const float* src, int count) {
  ForSteps<float, 2>(src, count, [magnitudes, phases](const float* in, int i, int n) {
    __m256 re, im;
    Split(in, re, im);
    const __m256 m = InOrder(Magnitude(re, im)), p = InOrder(ZVecAtan2(im, re));
    StoreN(magnitudes + i, m, n, StoreF);
    StoreN(phases + i, p, n, StoreF);
  });
}

void ZK(ZArray_PolarToCart_Complex)(float* dst, const float* magnitudes, const float* phases, int count) {
  int i = 0;
  auto step = [](float* out, const float* m, const float* p) {
    // Real and imaginary parts come out in memory order; the unpacks pair
    // lanes 0-3 and 4-7 of each half, so permute the inputs to 0 1 4 5 2 3 6 7.
    const __m256 order = InOrder(_mm256_loadu_ps(p));  // InOrder is its own inverse
    __m256 s, c;
    ZVecSinCos(order, s, c);
    const __m256 mo = InOrder(_mm256_loadu_ps(m));
    Interleave(out, _mm256_mul_ps(mo, c), _mm256_mul_ps(mo, s));
  };
  for (; i + 8 <= count; i += 8) step(dst + 2 * i, magnitudes + i, phases + i);
  if (i < count) {
    float m[8] = {}, p[8] = {}, out[16];
    const size_t n = size_t(count - i);
    std::memcpy(m, magnitudes + i, sizeof(float) * n);
    std::memcpy(p, phases + i, sizeof(float) * n);
    step(out, m, p);
    std::memcpy(dst + 2 * i, out, sizeof(float) * 2 * n);
  }
}

void ZK(ZArray_SinCos_Double)(double* sines, double* cosines, const double* src, int count) {
  auto step = [](double* s, double* c, const double* x) {
    __m256d sa, ca, sb, cb;
    const __m256d a = _mm256_loadu_pd(x), b = _mm256_loadu_pd(x + 4);
    ZVecSinCos(a, sa, ca);
    ZVecSinCos(b, sb, cb);
    _mm256_storeu_pd(s, sa);
    _mm256_storeu_pd(s + 4, sb);
    _mm256_storeu_pd(c, ca);
    _mm256_storeu_pd(c + 4, cb);
  };
  int i = 0;
  for (; i + 8 <= count; i += 8) step(sines + i, cosines + i, src + i);
  if (i < count) {
    double x[8] = {}, s[8], c[8];
    const size_t n = size_t(count - i);
    std::memcpy(x, src + i, sizeof(double) * n);
    step(s, c, x);
    std::memcpy(sines + i, s, sizeof(double) * n);
    std::memcpy(cosines + i, c, sizeof(double) * n);
  }
}

namespace {
// Four bins' true frequencies in the operations of ZTrueFrequency: the
// half-turn count truncated and halved as doubles is the integer count's
// value (it is far below 2^52), and a NaN difference stays NaN either way.
struct TrueFrequencyLanes {
  TrueFrequencyLanes(double advance, double width) : adv(_mm256_set1_pd(advance)), wid(_mm256_set1_pd(width)) {}
  __m256d operator()(__m256d phase, __m256d before, __m256d k) const {
    const __m256d pi = _mm256_set1_pd(3.141592653589793), turn = _mm256_set1_pd(6.283185307179586);
    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd();
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d d = _mm256_sub_pd(phase, _mm256_add_pd(before, _mm256_mul_pd(k, adv)));
    const __m256d turns = _mm256_div_pd(_mm256_andnot_pd(sign, d), pi);
    const __m256d q = _mm256_round_pd(turns, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d m = _mm256_round_pd(_mm256_mul_pd(_mm256_add_pd(q, one), half), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m256d w = _mm256_mul_pd(turn, m);
    // +w where d > 0, else -w (w is not negative).
    const __m256d positive = _mm256_cmp_pd(d, zero, _CMP_GT_OQ);
    d = _mm256_sub_pd(d, _mm256_blendv_pd(_mm256_xor_pd(w, sign), w, positive));
    return _mm256_mul_pd(_mm256_add_pd(k, _mm256_div_pd(d, adv)), wid);
  }
  __m256d adv, wid;
};
}  // namespace

// Four bins per step.
void ZK(ZArray_TrueFrequency_Double)(double* frequencies, double* previous, const float* phases, int first, int count,
                                     double advance, double width) {
  const TrueFrequencyLanes lanes(advance, width);
  const __m256d four = _mm256_set1_pd(4.0);
  __m256d bins = _mm256_add_pd(_mm256_set1_pd(double(first)), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
  int k = first;
  const int end = first + count;
  for (; k + 4 <= end; k += 4) {
    const __m256d phase = _mm256_cvtps_pd(_mm_loadu_ps(phases + k));
    const __m256d before = _mm256_loadu_pd(previous + k);
    _mm256_storeu_pd(previous + k, phase);
    _mm256_storeu_pd(frequencies + k, lanes(phase, before, bins));
    bins = _mm256_add_pd(bins, four);
  }
  for (; k < end; ++k) frequencies[k] = ZTrueFrequency(phases[k], previous[k], k, advance, width);
}

// Four listed bins per step: their values loaded one by one (the gather
// instructions are slow on AMD processors), the frequencies stored one by
// one.
void ZK(ZArray_TrueFrequencyAt_Double)(double* frequencies, const double* previous, const float* phases,
                                       const int* bins, int count, double advance, double width) {
  const TrueFrequencyLanes lanes(advance, width);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const int b0 = bins[i], b1 = bins[i + 1], b2 = bins[i + 2], b3 = bins[i + 3];
    const __m256d k = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bins + i)));
    const __m256d phase = _mm256_cvtps_pd(_mm_setr_ps(phases[b0], phases[b1], phases[b2], phases[b3]));
    const __m256d before = _mm256_setr_pd(previous[b0], previous[b1], previous[b2], previous[b3]);
    const __m256d f = lanes(phase, before, k);
    const __m128d low = _mm256_castpd256_pd128(f), high = _mm256_extractf128_pd(f, 1);
    _mm_storel_pd(frequencies + b0, low);
    _mm_storeh_pd(frequencies + b1, low);
    _mm_storel_pd(frequencies + b2, high);
    _mm_storeh_pd(frequencies + b3, high);
  }
  for (; i < count; ++i) {
    const int k = bins[i];
    double before = previous[k];
    frequencies[k] = ZTrueFrequency(phases[k], before, k, advance, width);
  }
}

namespace {

// Four bins: the double sine and cosine, the products in double narrowed
// to float, added to the interleaved pairs (Cleared: to +0, out unread).
template <bool Cleared>
inline void ResynthesizeQuarter(float* out, const double* magnitudes, const double* phases) {
  __m256d s, c;
  ZVecSinCos(_mm256_loadu_pd(phases), s, c);
  const __m256d m = _mm256_loadu_pd(magnitudes);
  const __m128 re = _mm256_cvtpd_ps(_mm256_mul_pd(m, c)), im = _mm256_cvtpd_ps(_mm256_mul_pd(m, s));
  const __m128 low = Cleared ? _mm_setzero_ps() : _mm_loadu_ps(out);
  const __m128 high = Cleared ? _mm_setzero_ps() : _mm_loadu_ps(out + 4);
  _mm_storeu_ps(out, _mm_add_ps(low, _mm_unpacklo_ps(re, im)));
  _mm_storeu_ps(out + 4, _mm_add_ps(high, _mm_unpackhi_ps(re, im)));
}

template <bool Cleared>
inline void ResynthesizeStep(float* out, const double* magnitudes, const double* phases) {
  ResynthesizeQuarter<Cleared>(out, magnitudes, phases);
  ResynthesizeQuarter<Cleared>(out + 8, magnitudes + 4, phases + 4);
}

template <bool Cleared>
inline void Resynthesize(float* out, const double* magnitudes, const double* phases, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) ResynthesizeStep<Cleared>(out + 2 * i, magnitudes + i, phases + i);
  if (i < count) {
    double m[8] = {}, p[8] = {};
    float o[16] = {};
    const size_t n = size_t(count - i);
    memcpy(m, magnitudes + i, sizeof(double) * n);
    memcpy(p, phases + i, sizeof(double) * n);
    if (!Cleared) memcpy(o, out + 2 * i, sizeof(float) * 2 * n);
    ResynthesizeStep<Cleared>(o, m, p);
    memcpy(out + 2 * i, o, sizeof(float) * 2 * n);
  }
}

}  // namespace

void ZK(ZArray_Resynthesize_Double)(float* out, const double* magnitudes, const double* phases,
                                    int count) {
  Resynthesize<false>(out, magnitudes, phases, count);
}

void ZK(ZArray_ResynthesizeCleared_Double)(float* out, const double* magnitudes, const double* phases, int count) {
  Resynthesize<true>(out, magnitudes, phases, count);
}

namespace {
// Four doubles a step; the mask chooses by a blend.
struct SpreadLanes {
  using V = __m256d;
  static constexpr int Width = 4;
  static V Set(double x) { return _mm256_set1_pd(x); }
  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static V Widen(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Greater(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static V And(V a, V b) { return _mm256_and_pd(a, b); }
  static V Choose(V mask, V a, V b) { return _mm256_blendv_pd(b, a, mask); }
  static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
};
}  // namespace

namespace {
// Lanes 0 .. r - 1 of four: 4 - r from the start.
alignas(64) const long long SpreadTailMasks[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
}  // namespace

// A peak's last one to three bins as one vector whose other lanes keep
// their values, where all four lie within the arrays: the bin by bin
// tail's comparisons went either way from peak to peak and their branches
// were mispredicted. Past the arrays' ends, bin by bin.
void ZK(ZArray_SpreadPeaks_Double)(double* magnitudes, double* phases, const double* weights,
                                   const float* sourcePhases, int size, const int* starts, const int* ends,
                                   const int* moves, const double* gains, const double* deltas, int count) {
  constexpr int W = SpreadLanes::Width;
  ZSpreadPeaks<SpreadLanes>(magnitudes, phases, weights, sourcePhases, starts, ends, moves, gains, deltas, count,
                            [&](double* m, double* ph, int k, int end, int move, __m256d g, __m256d d) {
                              if (k + W > size || k + move + W > size) return false;
                              const __m256d keep = _mm256_castsi256_pd(_mm256_loadu_si256(
                                  reinterpret_cast<const __m256i*>(SpreadTailMasks + W - (end - k))));
                              ZSpreadStep<SpreadLanes, false>(m, ph, weights, sourcePhases, k, g, d, keep);
                              return true;
                            });
}

// Eight numerators by single loads (the gather instruction took twice as
// long on AMD processors); the quotients in two double halves. minpd
// returns its second operand where either is NaN and maxpd likewise, so
// min(100, q) keeps a NaN that max(q, 0) turns into 0, as std::min and
// std::max do in the portable build.
void ZK(ZArray_EnvelopeRatios_Double)(double* ratios, const float* envelope, const int* numerators,
                                      const float* magnitudes, int count) {
  const __m256d most = _mm256_set1_pd(100.0), zero = _mm256_setzero_pd();
  const auto half = [&](__m128 top, __m128 bottom, __m128 magnitude) {
    const __m256d q = _mm256_div_pd(_mm256_cvtps_pd(top), _mm256_cvtps_pd(bottom));
    return _mm256_mul_pd(_mm256_max_pd(_mm256_min_pd(most, q), zero), _mm256_cvtps_pd(magnitude));
  };
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const int* b = numerators + k;
    const __m256 top = _mm256_setr_ps(envelope[b[0]], envelope[b[1]], envelope[b[2]], envelope[b[3]], envelope[b[4]],
                                      envelope[b[5]], envelope[b[6]], envelope[b[7]]);
    const __m256 bottom = _mm256_loadu_ps(envelope + k), magnitude = _mm256_loadu_ps(magnitudes + k);
    _mm256_storeu_pd(ratios + k, half(_mm256_castps256_ps128(top), _mm256_castps256_ps128(bottom),
                                      _mm256_castps256_ps128(magnitude)));
    _mm256_storeu_pd(ratios + k + 4, half(_mm256_extractf128_ps(top, 1), _mm256_extractf128_ps(bottom, 1),
                                          _mm256_extractf128_ps(magnitude, 1)));
  }
  for (; k < count; ++k) ratios[k] = ZEnvelopeRatio(envelope, numerators, magnitudes, k);
}
