#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayBinsBuild.h"

// AVX2 builds: two vectors of 8 floats a step (the pair kernels: 8 pairs,
// their gains each taken twice), the shared element loops for the rest.
// Each step loads all it reads before it stores.
namespace {

// Gains k .. k + 7 as two vectors of pairs: g0 g0 g1 g1 ... g3 g3, g4 g4 ... g7 g7.
inline void PairGains(const float* gains, __m256& low, __m256& high) {
  const __m256 g = _mm256_loadu_ps(gains);
  low = _mm256_permutevar8x32_ps(g, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
  high = _mm256_permutevar8x32_ps(g, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
}

// The peak test of the 8 bins from s: all-ones lanes where it holds.
inline __m256i PeakMask(const float* s) {
  const __m256 c = _mm256_loadu_ps(s);
  const __m256 a = _mm256_and_ps(_mm256_cmp_ps(_mm256_loadu_ps(s - 1), c, _CMP_LT_OQ),
                                 _mm256_cmp_ps(c, _mm256_loadu_ps(s + 1), _CMP_GT_OQ));
  const __m256 b = _mm256_and_ps(_mm256_cmp_ps(c, _mm256_loadu_ps(s - 2), _CMP_GT_OQ),
                                 _mm256_cmp_ps(c, _mm256_loadu_ps(s + 2), _CMP_GT_OQ));
  return _mm256_castps_si256(_mm256_and_ps(a, b));
}

}  // namespace

void ZK(ZArray_Multiply_Float)(float* dst, const float* a, const float* b, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256 p0 = _mm256_mul_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i));
    const __m256 p1 = _mm256_mul_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8));
    _mm256_storeu_ps(dst + i, p0);
    _mm256_storeu_ps(dst + i + 8, p1);
  }
  ZBinsMultiplyFrom(dst, a, b, i, count);
}

void ZK(ZArray_MultiplyAccumulate_Float)(float* dst, const float* a, const float* b, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256 p0 = _mm256_mul_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i));
    const __m256 p1 = _mm256_mul_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8));
    const __m256 s0 = _mm256_add_ps(_mm256_loadu_ps(dst + i), p0);
    const __m256 s1 = _mm256_add_ps(_mm256_loadu_ps(dst + i + 8), p1);
    _mm256_storeu_ps(dst + i, s0);
    _mm256_storeu_ps(dst + i + 8, s1);
  }
  ZBinsMultiplyAccumulateFrom(dst, a, b, i, count);
}

void ZK(ZArray_ScaleBins_Complex)(float* dst, const float* src, const float* gains, int count) {
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    __m256 low, high;
    PairGains(gains + k, low, high);
    const __m256 v0 = _mm256_mul_ps(low, _mm256_loadu_ps(src + 2 * k));
    const __m256 v1 = _mm256_mul_ps(high, _mm256_loadu_ps(src + 2 * k + 8));
    _mm256_storeu_ps(dst + 2 * k, v0);
    _mm256_storeu_ps(dst + 2 * k + 8, v1);
  }
  ZBinsScaleFrom(dst, src, gains, k, count);
}

void ZK(ZArray_FeedBins_Complex)(float* dst, const float* wet, const float* in, const float* gains, int count) {
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    __m256 low, high;
    PairGains(gains + k, low, high);
    const __m256 v0 = _mm256_add_ps(_mm256_mul_ps(low, _mm256_loadu_ps(wet + 2 * k)), _mm256_loadu_ps(in + 2 * k));
    const __m256 v1 =
        _mm256_add_ps(_mm256_mul_ps(high, _mm256_loadu_ps(wet + 2 * k + 8)), _mm256_loadu_ps(in + 2 * k + 8));
    _mm256_storeu_ps(dst + 2 * k, v0);
    _mm256_storeu_ps(dst + 2 * k + 8, v1);
  }
  ZBinsFeedFrom(dst, wet, in, gains, k, count);
}

// 32 bins a step: four masks packed to bytes (the packs work within
// 16-byte halves, so the 4-byte groups come out in the order 0 4 1 5 2 6 3
// 7 and are put back), each 0 or 1.
void ZK(ZArray_PeakFlags_Float)(unsigned char* flags, const float* s, int count) {
  int j = 0;
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7), one = _mm256_set1_epi8(1);
  for (; j + 32 <= count; j += 32) {
    const __m256i low = _mm256_packs_epi32(PeakMask(s + j), PeakMask(s + j + 8));
    const __m256i high = _mm256_packs_epi32(PeakMask(s + j + 16), PeakMask(s + j + 24));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packs_epi16(low, high), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(flags + j), _mm256_and_si256(bytes, one));
  }
  ZBinsPeakFlagsFrom(flags, s, j, count);
}
