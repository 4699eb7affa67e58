/*
 * Splits a half-length complex spectrum into a real one's bins, or joins them back, in place. Bins
 * 0 and half are done first, then blocks of four move inwards from both ends with k + q = half,
 * and the shared steps take over at the k and q reached.
 */
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayRealTransformBuild.h"

// AVX2 builds: four pairs of each end a step in 32-byte vectors (the same
// operations lane by lane as the shared steps, no fused step), then the
// shared steps for the rest.
namespace {

// Vectors of four complex values.
inline __m256 Reversed(__m256 v) {
  // Moves each pair as one 64-bit unit, so re and im stay together; applied twice it restores
  // memory order.
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), _MM_SHUFFLE(0, 1, 2, 3)));
}
inline __m256 Swapped(__m256 v) { return _mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1)); }
inline __m256 Lanes(__m256 re, __m256 im) { return _mm256_blend_ps(re, im, 0xAA); }
inline __m256 NegatedImag(__m256 v) { return _mm256_xor_ps(v, _mm256_castsi256_ps(_mm256_set1_epi64x(int64(0x8000000000000000ull)))); }
inline __m256 NegatedReal(__m256 v) { return _mm256_xor_ps(v, _mm256_castsi256_ps(_mm256_set1_epi64x(0x80000000ll))); }
inline __m256 Times(__m256 w, __m256 v) {
  const __m256 re = _mm256_moveldup_ps(w), im = _mm256_movehdup_ps(w);
  // For w = (0, -1), v = (2, 3) this gives (3, -2). A fused step would round differently from the
  // shared steps.
  return _mm256_add_ps(_mm256_mul_ps(re, v), NegatedReal(_mm256_mul_ps(im, Swapped(v))));
}

}  // namespace

void ZK(ZArray_SplitSpectra_Complex)(float* z, const float* w, int half) {
  ZSplitSpectraEnds(z, half);
  int k = 1, q = half - 1;
  const __m256 h = _mm256_set1_ps(0.5f);
  // The two blocks must not share a bin. With half = 16 one step takes 1-4 and 12-15; at k = 5, q
  // = 11 both would hold bin 8, so the loop stops.
  for (; k + 3 < q - 3; k += 4, q -= 4) {
    const __m256 a = _mm256_loadu_ps(z + 2 * k), b = Reversed(_mm256_loadu_ps(z + 2 * (q - 3)));
    const __m256 sum = _mm256_add_ps(a, b), difference = _mm256_sub_ps(a, b);
    const __m256 e = _mm256_mul_ps(h, Lanes(sum, difference));
    const __m256 o = _mm256_mul_ps(h, Lanes(Swapped(sum), NegatedImag(Swapped(difference))));
    const __m256 t = Times(_mm256_loadu_ps(w + 2 * k), o);
    _mm256_storeu_ps(z + 2 * k, _mm256_add_ps(e, t));
    // Bin q is the conjugate of e - t, reversed back to rising order.
    _mm256_storeu_ps(z + 2 * (q - 3), Reversed(NegatedImag(_mm256_sub_ps(e, t))));
  }
  ZSplitSpectraFrom(z, w, k, q);
}

void ZK(ZArray_JoinSpectra_Complex)(float* x, const float* w, int half) {
  ZJoinSpectraEnds(x, half);
  int k = 1, q = half - 1;
  for (; k + 3 < q - 3; k += 4, q -= 4) {
    const __m256 a = _mm256_loadu_ps(x + 2 * k), b = Reversed(_mm256_loadu_ps(x + 2 * (q - 3)));
    const __m256 sum = _mm256_add_ps(a, b), difference = _mm256_sub_ps(a, b);
    const __m256 e = Lanes(sum, difference);
    // Negating the imaginary parts conjugates w, which undoes the split's rotation; without the
    // 0.5 factors the result is doubled.
    const __m256 o = Times(NegatedImag(_mm256_loadu_ps(w + 2 * k)), Lanes(difference, sum));
    _mm256_storeu_ps(x + 2 * k, _mm256_add_ps(e, NegatedReal(Swapped(o))));
    _mm256_storeu_ps(x + 2 * (q - 3), Reversed(_mm256_add_ps(NegatedImag(e), Swapped(o))));
  }
  ZJoinSpectraFrom(x, w, k, q);
}
