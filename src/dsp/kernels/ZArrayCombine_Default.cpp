/*
 * Portable SSE bodies of the combining kernels, shaped like the AVX2 ones. Run gets a four-float
 * vector lambda, a one-element lambda and a flag from an address test, and a failed test routes
 * every element through the element lambda. Ramp keeps CombineIncreasing's weights in double, and
 * every sum rounds its products first, in vector lanes and element loops alike.
 */
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayBlockCheck.h"
#include "dsp/kernels/ZArrayCombine.h"

// Portable build: 128-bit vectors in blocks of two; every product is rounded
// before its addition.

namespace {

constexpr int kVector = 4;
constexpr int kBlock = 8;

// Window of 8 floats: dst starting 0 to 7 floats at or after src, dst == src included, keeps the
// call on the element loop.
inline bool BlockSafe(const float* dst, const float* src) {
  return !ZArrayStartsWithin(dst, src, kBlock * sizeof(float));
}

// vec(i) handles elements i..i+3, scalar(i) element i. A vector reads its
// inputs before it writes, so the callers' block checks cover each vector.
template <class Vec, class Scalar>
inline void Run(int count, bool vectors, Vec vec, Scalar scalar) {
  // For example, count 13 gives one block (0..7), one vector (8..11) and element 12.
  int i = 0;
  if (vectors && count >= kVector) {
    for (; i + kBlock <= count; i += kBlock) {
      vec(i);
      vec(i + 4);
    }
    for (; i + kVector <= count; i += kVector) vec(i);
  }
  for (; i < count; ++i) scalar(i);
}

// Four lanes of running double weights, two per register.
struct Ramp {
  // lo covers lanes 0 and 1, hi lanes 2 and 3, each start + k * step with the product and the sum
  // rounded apart; advance is 4 * step.
  __m128d lo, hi, advance;
  Ramp(double start, double step)
      : lo(_mm_add_pd(_mm_set1_pd(start), _mm_mul_pd(_mm_set_pd(1.0, 0.0), _mm_set1_pd(step)))),
        hi(_mm_add_pd(_mm_set1_pd(start), _mm_mul_pd(_mm_set_pd(3.0, 2.0), _mm_set1_pd(step)))),
        advance(_mm_set1_pd(4.0 * step)) {}
  __m128 Next() {
    // movelh puts lo's two floats in lanes 0 and 1 and hi's in lanes 2 and 3; the lanes step only
    // after the weights are taken.
    const __m128 w = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    lo = _mm_add_pd(lo, advance);
    hi = _mm_add_pd(hi, advance);
    return w;
  }
};

template <int Channels, bool Scaled>
void SumSquaresFew(float* dst, float** channels, int count, float scale) {
  const float* c0 = channels[0];
  // With one channel c1 is c0, so the second block check repeats the first.
  const float* c1 = channels[Channels - 1];
  const __m128 s = _mm_set1_ps(scale);
  Run(
      count, BlockSafe(dst, c0) && BlockSafe(dst, c1),
      [&](int i) {
        const __m128 x0 = _mm_loadu_ps(c0 + i);
        __m128 v = _mm_mul_ps(x0, x0);
        if (Channels == 2) {
          const __m128 x1 = _mm_loadu_ps(c1 + i);
          // Each square is rounded before the addition, as in the element path.
          v = _mm_add_ps(v, _mm_mul_ps(x1, x1));
        }
        _mm_storeu_ps(dst + i, Scaled ? _mm_mul_ps(v, s) : v);
      },
      [&](int i) {
        float v = c0[i] * c0[i];
        if (Channels == 2) v = v + c1[i] * c1[i];
        dst[i] = Scaled ? v * scale : v;
      });
}

} // namespace

void ZK(ZArray_Combine_Float)(float* dst, const float* a, const float* b, int count, float wa, float wb) {
  const __m128 va = _mm_set1_ps(wa), vb = _mm_set1_ps(wb);
  Run(
      count, BlockSafe(dst, a) && BlockSafe(dst, b),
      [&](int i) {
        const __m128 x = _mm_loadu_ps(a + i), y = _mm_loadu_ps(b + i);
        _mm_storeu_ps(dst + i, _mm_add_ps(_mm_mul_ps(x, va), _mm_mul_ps(y, vb)));
      },
      [&](int i) { dst[i] = a[i] * wa + b[i] * wb; });
}

void ZK(ZArray_CombineI_Float)(float* dst, const float* src, int count, float wd, float ws) {
  const __m128 vd = _mm_set1_ps(wd), vs = _mm_set1_ps(ws);
  // dst is also read, so any element it shares with src sends the whole call to the element loop.
  Run(
      count, !ZArrayRangesOverlap(dst, src, count),
      [&](int i) {
        const __m128 d = _mm_loadu_ps(dst + i), s = _mm_loadu_ps(src + i);
        _mm_storeu_ps(dst + i, _mm_add_ps(_mm_mul_ps(d, vd), _mm_mul_ps(s, vs)));
      },
      [&](int i) { dst[i] = dst[i] * wd + src[i] * ws; });
}

void ZK(ZArray_CombineByArraysI_Float)(float* dst, const float* src, int count, const float* wd, const float* ws) {
  Run(
      count,
      !ZArrayRangesOverlap(dst, src, count) && !ZArrayRangesOverlap(dst, wd, count) &&
          !ZArrayRangesOverlap(dst, ws, count),
      [&](int i) {
        const __m128 d = _mm_mul_ps(_mm_loadu_ps(dst + i), _mm_loadu_ps(wd + i));
        const __m128 s = _mm_mul_ps(_mm_loadu_ps(src + i), _mm_loadu_ps(ws + i));
        _mm_storeu_ps(dst + i, _mm_add_ps(d, s));
      },
      [&](int i) { dst[i] = dst[i] * wd[i] + src[i] * ws[i]; });
}

// Blocks of one vector.
void ZK(ZArray_CombineIncreasing_Float)(float* dst, const float* a, const float* b, int count, double startA,
                                         double stepA, double startB, double stepB) {
  int i = 0;
  double ga = startA, gb = startB;
  // The window here is one vector, four floats; count under 4 or a failed test leaves ga and gb at
  // their starts.
  if (count >= kVector && !ZArrayStartsWithin(dst, a, kVector * sizeof(float)) &&
      !ZArrayStartsWithin(dst, b, kVector * sizeof(float))) {
    Ramp ra(startA, stepA), rb(startB, stepB);
    for (; i + kVector <= count; i += kVector) {
      const __m128 wa = ra.Next(), wb = rb.Next();
      const __m128 x = _mm_loadu_ps(a + i), y = _mm_loadu_ps(b + i);
      _mm_storeu_ps(dst + i, _mm_add_ps(_mm_mul_ps(x, wa), _mm_mul_ps(y, wb)));
    }
    // The remainder restarts from the product, not from the lanes' sums.
    ga = startA + double(i) * stepA;
    gb = startB + double(i) * stepB;
  }
  for (; i < count; ++i) {
    dst[i] = a[i] * float(ga) + b[i] * float(gb);
    ga += stepA;
    gb += stepB;
  }
}

void ZK(ZArray_DryWet_Float)(float* dst, const float* dry, const float* wet, int count, const float* mix) {
  Run(
      count, BlockSafe(dst, dry) && BlockSafe(dst, wet) && BlockSafe(dst, mix),
      [&](int i) {
        const __m128 d = _mm_loadu_ps(dry + i);
        const __m128 diff = _mm_sub_ps(_mm_loadu_ps(wet + i), d);
        _mm_storeu_ps(dst + i, _mm_add_ps(d, _mm_mul_ps(diff, _mm_loadu_ps(mix + i))));
      },
      [&](int i) { dst[i] = dry[i] + (wet[i] - dry[i]) * mix[i]; });
}

// Two pairs per vector: t1 = (ar*br, ai*br), t2 = (ai*bi, ar*bi); addsub
// with -t2 gives t1 + t2 in the real and t1 - t2 in the imaginary lanes.
void ZK(ZArray_MultiplyArraysComplexConjugate_Float)(float* dst, const float* a, const float* b, int count) {
  int k = 0;
  const int floats = 2 * count;
  if (count >= 2 && !ZArrayRangesOverlap(dst, a, floats) && !ZArrayRangesOverlap(dst, b, floats)) {
    // -0.0 has only the sign bit, so the XOR negates t2. addsub then subtracts in even lanes,
    // giving t1 + t2 = ar*br + ai*bi, and adds in odd lanes, giving t1 - t2 = ai*br - ar*bi.
    const __m128 sign = _mm_set1_ps(-0.0f);
    // k counts pairs, two per vector; count 5 runs pairs 0..3 as vectors and pair 4 in the element
    // loop.
    for (; 2 * k + kVector <= floats; k += 2) {
      const __m128 va = _mm_loadu_ps(a + 2 * k), vb = _mm_loadu_ps(b + 2 * k);
      const __m128 t1 = _mm_mul_ps(va, _mm_moveldup_ps(vb));
      // The shuffle swaps each (ar, ai) to (ai, ar); movehdup copies bi and moveldup br into both
      // lanes of their pair.
      const __m128 t2 = _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(2, 3, 0, 1)), _mm_movehdup_ps(vb));
      _mm_storeu_ps(dst + 2 * k, _mm_addsub_ps(t1, _mm_xor_ps(t2, sign)));
    }
  }
  for (; k < count; ++k) {
    const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
    dst[2 * k] = ar * br + ai * bi;
    dst[2 * k + 1] = ai * br - ar * bi;
  }
}

void ZK(ZArray_SumSquares_Float)(float* dst, float** channels, int channelCount, int count) {
  if (count <= 0) return;
  // Channel counts other than 1 and 2, zero and negative included, go to the shared routine.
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
