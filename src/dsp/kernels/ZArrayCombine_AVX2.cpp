/*
 * AVX2 bodies of the combining kernels. Most pass Run an eight-float lambda, a one-element lambda
 * and a flag from an address test; a failed test sends every element through the element lambda.
 * CombineIncreasing drives its own loop with two Ramps of double weights. Sums of squares use
 * SumSquaresFew for one or two channels and the shared platform routine otherwise.
 */
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayBlockCheck.h"
#include "dsp/kernels/ZArrayCombine.h"

// AVX2 build: 256-bit vectors in blocks of four; one product of each sum is
// fused with the addition, in the vector loops and in the element loops alike,
// so the path a call takes never changes its result.

namespace {

constexpr int kVector = 8;
constexpr int kBlock = 32;

// Vectors are used unless dst starts 0 to 31 floats at or after src; dst equal to src counts as
// within, so in-place calls of these kernels take the element loop.
inline bool BlockSafe(const float* dst, const float* src) {
  return !ZArrayStartsWithin(dst, src, kBlock * sizeof(float));
}

// a * b + c with one rounding, so a scalar element rounds like a vector lane.
inline float Fma(float a, float b, float c) {
  return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
}

inline double FmaD(double a, double b, double c) {
  return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}

// vec(i) handles elements i..i+7, scalar(i) element i. A vector reads its
// inputs before it writes, so the callers' block checks cover each vector.
template <class Vec, class Scalar>
inline void Run(int count, bool vectors, Vec vec, Scalar scalar) {
  // Order: whole blocks, then single vectors, then elements. For example, count 45 gives one block
  // (0..31), one vector (32..39) and elements 40..44. With vectors false, every element goes
  // through scalar.
  int i = 0;
  if (vectors && count >= kVector) {
    for (; i + kBlock <= count; i += kBlock) {
      vec(i);
      vec(i + 8);
      vec(i + 16);
      vec(i + 24);
    }
    for (; i + kVector <= count; i += kVector) vec(i);
  }
  for (; i < count; ++i) scalar(i);
}

// Eight lanes of running double weights, lanes 0..3 and 4..7.
struct Ramp {
  // lo and hi start at start + k * step for lanes k = 0..3 and 4..7, each fused; advance is 8 *
  // step, added after every Next, so later weights are running sums.
  __m256d lo, hi, advance;
  Ramp(double start, double step)
      : lo(_mm256_fmadd_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0), _mm256_set1_pd(step), _mm256_set1_pd(start))),
        hi(_mm256_fmadd_pd(_mm256_set_pd(7.0, 6.0, 5.0, 4.0), _mm256_set1_pd(step), _mm256_set1_pd(start))),
        advance(_mm256_set1_pd(8.0 * step)) {}
  __m256 Next() {
    // Returns the current weights rounded to float, lanes 0..3 low and 4..7 high, and only then
    // steps the lanes.
    const __m256 w = _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
    lo = _mm256_add_pd(lo, advance);
    hi = _mm256_add_pd(hi, advance);
    return w;
  }
};

template <int Channels, bool Scaled>
void SumSquaresFew(float* dst, float** channels, int count, float scale) {
  const float* c0 = channels[0];
  const float* c1 = channels[Channels - 1];
  const __m256 s = _mm256_set1_ps(scale);
  Run(
      count, BlockSafe(dst, c0) && BlockSafe(dst, c1),
      [&](int i) {
        const __m256 x0 = _mm256_loadu_ps(c0 + i);
        __m256 v;
        if (Channels == 2) {
          const __m256 x1 = _mm256_loadu_ps(c1 + i);
          // The first square is fused with the rounded second, as in the element path.
          v = _mm256_fmadd_ps(x0, x0, _mm256_mul_ps(x1, x1));
        } else {
          v = _mm256_mul_ps(x0, x0);
        }
        _mm256_storeu_ps(dst + i, Scaled ? _mm256_mul_ps(v, s) : v);
      },
      [&](int i) {
        const float v = Channels == 2 ? Fma(c0[i], c0[i], c1[i] * c1[i]) : c0[i] * c0[i];
        dst[i] = Scaled ? v * scale : v;
      });
}

} // namespace

void ZK(ZArray_Combine_Float)(float* dst, const float* a, const float* b, int count, float wa, float wb) {
  const __m256 va = _mm256_set1_ps(wa), vb = _mm256_set1_ps(wb);
  Run(
      count, BlockSafe(dst, a) && BlockSafe(dst, b),
      [&](int i) {
        const __m256 x = _mm256_loadu_ps(a + i), y = _mm256_loadu_ps(b + i);
        _mm256_storeu_ps(dst + i, _mm256_fmadd_ps(x, va, _mm256_mul_ps(y, vb)));
      },
      [&](int i) { dst[i] = Fma(a[i], wa, b[i] * wb); });
}

void ZK(ZArray_CombineI_Float)(float* dst, const float* src, int count, float wd, float ws) {
  const __m256 vd = _mm256_set1_ps(wd), vs = _mm256_set1_ps(ws);
  // dst is read as well as written, so any element it shares with src, not only a nearby start,
  // sends every element to the scalar loop.
  Run(
      count, !ZArrayRangesOverlap(dst, src, count),
      [&](int i) {
        const __m256 d = _mm256_loadu_ps(dst + i), s = _mm256_loadu_ps(src + i);
        _mm256_storeu_ps(dst + i, _mm256_fmadd_ps(d, vd, _mm256_mul_ps(s, vs)));
      },
      [&](int i) { dst[i] = Fma(dst[i], wd, src[i] * ws); });
}

void ZK(ZArray_CombineByArraysI_Float)(float* dst, const float* src, int count, const float* wd, const float* ws) {
  Run(
      count,
      !ZArrayRangesOverlap(dst, src, count) && !ZArrayRangesOverlap(dst, wd, count) &&
          !ZArrayRangesOverlap(dst, ws, count),
      [&](int i) {
        const __m256 s = _mm256_mul_ps(_mm256_loadu_ps(src + i), _mm256_loadu_ps(ws + i));
        _mm256_storeu_ps(dst + i, _mm256_fmadd_ps(_mm256_loadu_ps(dst + i), _mm256_loadu_ps(wd + i), s));
      },
      [&](int i) { dst[i] = Fma(dst[i], wd[i], src[i] * ws[i]); });
}

// Blocks of two vectors.
void ZK(ZArray_CombineIncreasing_Float)(float* dst, const float* a, const float* b, int count, double startA,
                                         double stepA, double startB, double stepB) {
  // Sixteen floats is two vectors, one Next of each Ramp per vector.
  constexpr int block = 16;
  int i = 0;
  double ga = startA, gb = startB;
  // With count under 16, or dst within 16 floats at or after a or b, ga and gb stay at their
  // starts and the element loop runs the whole array.
  if (count >= block && !ZArrayStartsWithin(dst, a, block * sizeof(float)) &&
      !ZArrayStartsWithin(dst, b, block * sizeof(float))) {
    Ramp ra(startA, stepA), rb(startB, stepB);
    for (; i + block <= count; i += block) {
      for (int k = i; k < i + block; k += kVector) {
        const __m256 wa = ra.Next(), wb = rb.Next();
        const __m256 x = _mm256_loadu_ps(a + k), y = _mm256_loadu_ps(b + k);
        _mm256_storeu_ps(dst + k, _mm256_fmadd_ps(x, wa, _mm256_mul_ps(y, wb)));
      }
    }
    // The remainder restarts from the product, not from the lanes' sums.
    ga = FmaD(double(i), stepA, startA);
    gb = FmaD(double(i), stepB, startB);
  }
  for (; i < count; ++i) {
    dst[i] = Fma(a[i], float(ga), b[i] * float(gb));
    ga += stepA;
    gb += stepB;
  }
}

void ZK(ZArray_DryWet_Float)(float* dst, const float* dry, const float* wet, int count, const float* mix) {
  Run(
      count, BlockSafe(dst, dry) && BlockSafe(dst, wet) && BlockSafe(dst, mix),
      [&](int i) {
        const __m256 d = _mm256_loadu_ps(dry + i);
        const __m256 diff = _mm256_sub_ps(_mm256_loadu_ps(wet + i), d);
        _mm256_storeu_ps(dst + i, _mm256_fmadd_ps(diff, _mm256_loadu_ps(mix + i), d));
      },
      [&](int i) { dst[i] = Fma(wet[i] - dry[i], mix[i], dry[i]); });
}

// Four pairs per vector: t1 = (ar*br, ai*br), t2 = (ai*bi, ar*bi). The real
// part fuses ar*br with + t2; the imaginary part is t1 - t2 unfused, which is
// exactly 0 when a and b are the same spectrum.
void ZK(ZArray_MultiplyArraysComplexConjugate_Float)(float* dst, const float* a, const float* b, int count) {
  int k = 0;
  const int floats = 2 * count;
  if (count >= 4 && !ZArrayRangesOverlap(dst, a, floats) && !ZArrayRangesOverlap(dst, b, floats)) {
    // k counts pairs and steps by four (eight floats); count 6 runs one vector for pairs 0..3 and
    // the element loop for pairs 4 and 5.
    for (; 2 * k + kVector <= floats; k += 4) {
      const __m256 va = _mm256_loadu_ps(a + 2 * k), vb = _mm256_loadu_ps(b + 2 * k);
      const __m256 be = _mm256_moveldup_ps(vb);
      // moveldup copies br and movehdup copies bi into both lanes of their pair, and the permute
      // swaps each (ar, ai) to (ai, ar).
      const __m256 t2 = _mm256_mul_ps(_mm256_permute_ps(va, _MM_SHUFFLE(2, 3, 0, 1)), _mm256_movehdup_ps(vb));
      const __m256 re = _mm256_fmadd_ps(va, be, t2);
      const __m256 im = _mm256_sub_ps(_mm256_mul_ps(va, be), t2);
      _mm256_storeu_ps(dst + 2 * k, _mm256_blend_ps(re, im, 0xAA));
    }
  }
  for (; k < count; ++k) {
    const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
    dst[2 * k] = Fma(ar, br, ai * bi);
    dst[2 * k + 1] = ai * br - ar * bi;
  }
}

void ZK(ZArray_SumSquares_Float)(float* dst, float** channels, int channelCount, int count) {
  if (count <= 0) return;
  // One and two channels stay in this build; every other count, zero and negative included, takes
  // the shared routine.
  if (channelCount == 1)
    SumSquaresFew<1, false>(dst, channels, count, 1.0f);
  else if (channelCount == 2)
    SumSquaresFew<2, false>(dst, channels, count, 1.0f);
  else
    ZArraySumSquaresByPlatform(dst, channels, channelCount, count, nullptr);
}

void ZK(ZArray_SumSquaresAndMultiply_Float)(float* dst, float** channels, int channelCount, int count, float scale) {
  if (count <= 0) return;
  if (channelCount == 1)
    SumSquaresFew<1, true>(dst, channels, count, scale);
  else if (channelCount == 2)
    SumSquaresFew<2, true>(dst, channels, count, scale);
  else
    ZArraySumSquaresByPlatform(dst, channels, channelCount, count, &scale);
}
