/*
 * Evaluates the exponential curve Base + Height (1 - w), where w = max(0, 1 - t^Power)^Power2 and
 * t = (x + Offset) Scale, over arrays of float or double positions with 256-bit and 128-bit
 * vectors. The GetIncreasing entries first write their positions into out and then evaluate out in
 * place. A step under 1e-10 in size fills every position with start instead of a ramp. The
 * GetByIndices entries evaluate the caller's positions. The single curve goes through
 * ZVectorize1to1, driven by a processor whose First and Second split the 256-bit form into two
 * stages. The two-halved curve runs four double lanes at a time, each lane choosing Left or Right
 * at Split.
 */
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZInterpolationExponential.h"

#include <math.h>
#include <stdint.h>

#include "accelerate/vDSP.h"
#include "dsp/kernels/ZArrayDouble.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZVecMath.h"

#if defined(ZKERNEL_BUILD_AVX512)
// AVX-512 builds give the processor structs their own names; the code below is the same in either
// build.
#define ZEXPONENTIAL_PROCESSOR(type) ZInterpolation_Exponential_Processor_AVX512##type
#else
#define ZEXPONENTIAL_PROCESSOR(type) ZInterpolation_Exponential_Processor_AVX2##type
#endif

namespace {

// ---- Blocking ---------------------------------------------------------------

inline __m256 Load8(const float* p) { return _mm256_loadu_ps(p); }
inline __m128 Load4(const float* p) { return _mm_loadu_ps(p); }
inline void Store(float* p, __m256 v) { _mm256_storeu_ps(p, v); }
inline void Store(float* p, __m128 v) { _mm_storeu_ps(p, v); }
inline __m256d Load8(const double* p) { return _mm256_loadu_pd(p); }
inline __m128d Load4(const double* p) { return _mm_loadu_pd(p); }
inline void Store(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
inline void Store(double* p, __m128d v) { _mm_storeu_pd(p, v); }

// One input array to the output: full 256-bit vectors while they fit, then at
// most one 128-bit vector, then the scalar form. Every vector is read before
// its output is written, so out may be in.
//
// The processor's 256-bit form is two stages, Second(First(x)), each a long
// dependent chain; the loop runs the second stage of one vector beside the
// first stage of the next (a block of 16 floats or 8 doubles in flight), so
// two independent chains overlap. Lanes get the same values either way.
template <class E, int Block, class P, class In, class Out>
__attribute__((always_inline)) inline void ZVectorize1to1(const P& processor, Out* out, const In* in, int count) {
  // wide is 8 floats or 4 doubles and narrow is 4 floats or 2 doubles, the lane counts of a
  // 256-bit and a 128-bit vector.
  constexpr int wide = 32 / sizeof(E), narrow = 16 / sizeof(E);
  static_assert(Block * sizeof(E) >= 2 * 32, "a block holds two vectors in flight");
  int i = 0;
  // Example, 13 floats: the wide block covers 0..7, one 128-bit vector covers 8..11, and the
  // scalar loop covers 12.
  if (count >= wide) {
    // The first vector's first stage starts before the loop, so each pass finishes one vector and
    // starts the next.
    auto pending = processor.First(Load8(in));
    // Each pass runs while a full vector follows the pending one. With 24 floats the passes run at
    // i = 0 and 8, and the drain below stores 16..23.
    for (; i + 2 * wide <= count; i += wide) {
      // The next vector is loaded before the pending one is stored, so with out == in no input is
      // overwritten before it is read.
      const auto next = processor.First(Load8(in + i + wide));
      Store(out + i, processor.Second(pending));
      pending = next;
    }
    // A vector is always pending here because count >= wide.
    Store(out + i, processor.Second(pending));
    i += wide;
  }
  // Fewer than wide elements remain at this point, so at most one 128-bit vector fits.
  if (i + narrow <= count) {
    Store(out + i, processor.Process(Load4(in + i)));
    i += narrow;
  }
  // Scalar tail of fewer than narrow elements. A count of 0 or less runs none of the three steps
  // and writes nothing.
  for (; i < count; ++i) out[i] = processor.Process(in[i]);
}

// ---- Exponential ------------------------------------------------------------

// The record's six fields rounded to float.
struct ZEXPONENTIAL_PROCESSOR(float) {
  float Offset, Scale, Base, Height, Power, Power2;

  explicit ZEXPONENTIAL_PROCESSOR(float)(const ZInterpolation::Exponential& c)
      : Offset(static_cast<float>(c.Offset)), Scale(static_cast<float>(c.Scale)), Base(static_cast<float>(c.Base)),
        Height(static_cast<float>(c.Height)), Power(static_cast<float>(c.Power)),
        Power2(static_cast<float>(c.Power2)) {}

  // The 256-bit form, Second(First(x)): First gives the clamped b.
  __m256 First(__m256 x) const {
    // The add and the multiply are rounded separately; only the final step is fused.
    const __m256 t = _mm256_mul_ps(_mm256_add_ps(x, _mm256_set1_ps(Offset)), _mm256_set1_ps(Scale));
    // max with the 0 second: a NaN difference gives 0.
    return _mm256_max_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), ZVecPow(t, Power)), _mm256_setzero_ps());
  }
  __m256 Second(__m256 b) const {
    const __m256 w = ZVecPow(b, Power2);
    // One fused multiply-add gives (1 - w) Height + Base with a single rounding.
    return _mm256_fmadd_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), w), _mm256_set1_ps(Height), _mm256_set1_ps(Base));
  }
  __m128 Process(__m128 x) const {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 t = _mm_mul_ps(_mm_add_ps(x, _mm_set1_ps(Offset)), _mm_set1_ps(Scale));
    const __m128 b = _mm_max_ps(_mm_sub_ps(one, ZVecPow(t, Power)), _mm_setzero_ps());
    const __m128 w = ZVecPow(b, Power2);
    return _mm_fmadd_ps(_mm_sub_ps(one, w), _mm_set1_ps(Height), _mm_set1_ps(Base));
  }
  // Scalar form of the same steps using powf. The ternary sends a NaN d to 0, as the vector max
  // does, and the last step is fused like the vectors'.
  float Process(float x) const {
    const float t = (x + Offset) * Scale;
    const float d = 1.0f - powf(t, Power);
    const float w = powf(d > 0.0f ? d : 0.0f, Power2);
    return __builtin_fmaf(1.0f - w, Height, Base);
  }
};

// The same curve in double, with the record's fields taken unrounded.
struct ZEXPONENTIAL_PROCESSOR(double) {
  double Offset, Scale, Base, Height, Power, Power2;

  explicit ZEXPONENTIAL_PROCESSOR(double)(const ZInterpolation::Exponential& c)
      : Offset(c.Offset), Scale(c.Scale), Base(c.Base), Height(c.Height), Power(c.Power), Power2(c.Power2) {}

  __m256d First(__m256d x) const {
    const __m256d t = _mm256_mul_pd(_mm256_add_pd(x, _mm256_set1_pd(Offset)), _mm256_set1_pd(Scale));
    // Putting 0 as the second operand of max maps a NaN difference to 0, as in the float form.
    return _mm256_max_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), ZVecPow(t, Power)), _mm256_setzero_pd());
  }
  __m256d Second(__m256d b) const {
    const __m256d w = ZVecPow(b, Power2);
    return _mm256_fmadd_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), w), _mm256_set1_pd(Height), _mm256_set1_pd(Base));
  }
  __m128d Process(__m128d x) const {
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d t = _mm_mul_pd(_mm_add_pd(x, _mm_set1_pd(Offset)), _mm_set1_pd(Scale));
    const __m128d b = _mm_max_pd(_mm_sub_pd(one, ZVecPow(t, Power)), _mm_setzero_pd());
    const __m128d w = ZVecPow(b, Power2);
    return _mm_fmadd_pd(_mm_sub_pd(one, w), _mm_set1_pd(Height), _mm_set1_pd(Base));
  }
  double Process(double x) const {
    const double t = (x + Offset) * Scale;
    const double d = 1.0 - pow(t, Power);
    const double w = pow(d > 0.0 ? d : 0.0, Power2);
    return __builtin_fma(1.0 - w, Height, Base);
  }
};

using FloatProcessor = ZEXPONENTIAL_PROCESSOR(float);
using DoubleProcessor = ZEXPONENTIAL_PROCESSOR(double);

// ---- DoubleExponential --------------------------------------------------------

// Four double lanes: the half is chosen per lane, then one library pow per
// lane and power.
inline __m256d Pick(const ZInterpolation::DoubleExponential& curve, double ZInterpolation::Exponential::*field,
                    __m256d left) {
  // blendv takes Left in lanes whose mask sign bit is set (x < Split) and Right in all others.
  return _mm256_blendv_pd(_mm256_set1_pd(curve.Right.*field), _mm256_set1_pd(curve.Left.*field), left);
}

// The lanes are spilled to aligned arrays so each gets a library pow; setr rebuilds them in lane
// order.
inline __m256d PowLanes(__m256d x, __m256d p) {
  alignas(32) double xs[4], ps[4];
  _mm256_store_pd(xs, x);
  _mm256_store_pd(ps, p);
  return _mm256_setr_pd(pow(xs[0], ps[0]), pow(xs[1], ps[1]), pow(xs[2], ps[2]), pow(xs[3], ps[3]));
}

inline __m256d DoubleCurve(const ZInterpolation::DoubleExponential& curve, __m256d x) {
  using E = ZInterpolation::Exponential;
  // Ordered less-than: a NaN position compares false and takes Right, the same as the scalar x <
  // Split.
  const __m256d left = _mm256_cmp_pd(x, _mm256_set1_pd(curve.Split), _CMP_LT_OQ);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d t = _mm256_mul_pd(_mm256_add_pd(x, Pick(curve, &E::Offset, left)), Pick(curve, &E::Scale, left));
  const __m256d b = _mm256_max_pd(_mm256_sub_pd(one, PowLanes(t, Pick(curve, &E::Power, left))), _mm256_setzero_pd());
  const __m256d w = PowLanes(b, Pick(curve, &E::Power2, left));
  // Fused, like the single-curve kernels: (1 - w) Height + Base rounded once.
  return _mm256_fmadd_pd(_mm256_sub_pd(one, w), Pick(curve, &E::Height, left), Pick(curve, &E::Base, left));
}

inline double DoubleCurve(const ZInterpolation::DoubleExponential& curve, double x) {
  // Split itself and NaN positions take Right.
  const ZInterpolation::Exponential& c = x < curve.Split ? curve.Left : curve.Right;
  const double t = (x + c.Offset) * c.Scale;
  const double d = 1.0 - pow(t, c.Power);
  const double w = pow(d > 0.0 ? d : 0.0, c.Power2);
  return __builtin_fma(1.0 - w, c.Height, c.Base);
}

// A block reads its four positions before it writes; that equals the
// ascending loop unless out starts 1 to 3 elements after the positions.
template <class T>
inline bool QuadsSafe(const T* out, const T* positions) {
  // The difference is unsigned, so out lying before positions wraps to a large value and counts as
  // safe. For example, float out = positions + 2 gives 8, which is below 16, so the whole run goes
  // scalar.
  const uintptr_t diff = reinterpret_cast<uintptr_t>(out) - reinterpret_cast<uintptr_t>(positions);
  return diff == 0 || diff >= 4 * sizeof(T);
}

inline __m256d LoadQuad(const double* p) { return _mm256_loadu_pd(p); }
inline __m256d LoadQuad(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
inline void StoreQuad(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
inline void StoreQuad(float* p, __m256d v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }

template <class T>
void DoubleExponential(const ZInterpolation::DoubleExponential& curve, T* out, const T* positions, int count) {
  int i = 0;
  if (QuadsSafe(out, positions)) {
    // Each block loads four positions (floats widened to double), evaluates them in double, and
    // stores them, rounding floats once.
    for (; i + 4 <= count; i += 4) StoreQuad(out + i, DoubleCurve(curve, LoadQuad(positions + i)));
  }
  // Handles the remainder, or the whole run when quads are not safe. Floats are widened to double,
  // evaluated, and rounded once.
  for (; i < count; ++i) out[i] = static_cast<T>(DoubleCurve(curve, static_cast<double>(positions[i])));
}

} // namespace

void ZK(ZInterpolation_Exponential_GetIncreasing_Float)(const ZInterpolation::Exponential& curve, float* out,
                                                        double start, double step, int count) {
  // This guard also protects the vDSP_Length conversion, where a negative count would become a
  // huge length.
  if (count <= 0) return;
  if (fabs(step) >= 1e-10) {
    ZArray_CopyIncreasing_FloatPtr(out, count, start, step);
  } else {
    const float s = static_cast<float>(start);
    vDSP_vfill(&s, out, 1, static_cast<vDSP_Length>(count));
  }
  // out now holds the positions and is evaluated in place, the out == in case that ZVectorize1to1
  // allows.
  ZVectorize1to1<float, 16, FloatProcessor, float, float>(FloatProcessor(curve), out, out, count);
}

void ZK(ZInterpolation_Exponential_GetIncreasing_Double)(const ZInterpolation::Exponential& curve, double* out,
                                                         double start, double step, int count) {
  if (count <= 0) return;
  if (fabs(step) >= 1e-10) {
    ZArray_CopyIncreasing_DoublePtr(out, count, start, step);
  } else {
    vDSP_vfillD(&start, out, 1, static_cast<vDSP_Length>(count));
  }
  ZVectorize1to1<double, 16, DoubleProcessor, double, double>(DoubleProcessor(curve), out, out, count);
}

void ZK(ZInterpolation_Exponential_GetByIndices_Float)(const ZInterpolation::Exponential& curve, float* out,
                                                       const float* positions, int count) {
  // No count check is needed: a count of 0 or less runs no loop in ZVectorize1to1.
  ZVectorize1to1<float, 16, FloatProcessor, float, float>(FloatProcessor(curve), out, positions, count);
}

void ZK(ZInterpolation_Exponential_GetByIndices_Double)(const ZInterpolation::Exponential& curve, double* out,
                                                        const double* positions, int count) {
  ZVectorize1to1<double, 16, DoubleProcessor, double, double>(DoubleProcessor(curve), out, positions, count);
}

void ZK(ZInterpolation_DoubleExponential_GetByIndices_Float)(const ZInterpolation::DoubleExponential& curve,
                                                             float* out, const float* positions, int count) {
  DoubleExponential(curve, out, positions, count);
}

void ZK(ZInterpolation_DoubleExponential_GetByIndices_Double)(const ZInterpolation::DoubleExponential& curve,
                                                              double* out, const double* positions, int count) {
  DoubleExponential(curve, out, positions, count);
}
