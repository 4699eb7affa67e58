/*
 * Portable build of the exponential curve kernels, computing Base + Height (1 - w) with w = max(0,
 * 1 - ((x + Offset) Scale)^Power)^Power2. It uses separate multiplies and adds rather than fused
 * steps. GetIncreasing writes the positions into out and evaluates them in place, and GetByIndices
 * evaluates the caller's positions; both use a plain ascending loop. The two-halved curve runs two
 * double lanes at a time: SSE2 masks choose Left or Right per lane, and each lane gets one library
 * pow per power.
 */
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZInterpolationExponential.h"

#include <math.h>
#include <stdint.h>

#include "accelerate/vDSP.h"
#include "dsp/kernels/ZArrayDouble.h"
#include "dsp/kernels/ZArrayGain.h"

namespace {

// Single precision throughout: the fields rounded to float, every product
// and sum rounded on its own.
void EvaluateFloat(const ZInterpolation::Exponential& curve, float* out, const float* positions, int count) {
  const float offset = static_cast<float>(curve.Offset), scale = static_cast<float>(curve.Scale);
  const float base = static_cast<float>(curve.Base), height = static_cast<float>(curve.Height);
  const float power = static_cast<float>(curve.Power), power2 = static_cast<float>(curve.Power2);
  for (int i = 0; i < count; ++i) {
    // Each element is read before its output is written, so out == positions gives the in-place
    // result.
    const float t = (positions[i] + offset) * scale;
    const float d = 1.0f - powf(t, power);
    const float w = powf(d > 0.0f ? d : 0.0f, power2);
    // The product and the sum are rounded separately, so results can differ from a fused
    // multiply-add in the last bits.
    out[i] = (1.0f - w) * height + base;
  }
}

void EvaluateDouble(const ZInterpolation::Exponential& curve, double* out, const double* positions, int count) {
  // The record's fields are used in double exactly as given.
  for (int i = 0; i < count; ++i) {
    const double t = (positions[i] + curve.Offset) * curve.Scale;
    const double d = 1.0 - pow(t, curve.Power);
    const double w = pow(d > 0.0 ? d : 0.0, curve.Power2);
    out[i] = (1.0 - w) * curve.Height + curve.Base;
  }
}

// Two double lanes: the half is chosen per lane, then one pow per lane and
// power.
struct DoubleLanes {
  __m128d offset, scale, base, height, power, power2;
};

// Each lane takes left where x < Split and right otherwise (NaN too).
inline __m128d Pick(double left, double right, __m128d isLeft, __m128d isRight) {
  return _mm_or_pd(_mm_and_pd(isLeft, _mm_set1_pd(left)), _mm_and_pd(isRight, _mm_set1_pd(right)));
}

inline DoubleLanes Halves(const ZInterpolation::DoubleExponential& curve, __m128d x) {
  const __m128d split = _mm_set1_pd(curve.Split);
  // cmpnlt is true for NaN, so the two masks are complementary in every lane and a NaN position
  // takes Right.
  const __m128d isLeft = _mm_cmplt_pd(x, split), isRight = _mm_cmpnlt_pd(x, split);
  const ZInterpolation::Exponential &l = curve.Left, &r = curve.Right;
  return {Pick(l.Offset, r.Offset, isLeft, isRight), Pick(l.Scale, r.Scale, isLeft, isRight),
          Pick(l.Base, r.Base, isLeft, isRight),     Pick(l.Height, r.Height, isLeft, isRight),
          Pick(l.Power, r.Power, isLeft, isRight),   Pick(l.Power2, r.Power2, isLeft, isRight)};
}

inline __m128d PowLanes(__m128d x, __m128d p) {
  alignas(16) double xs[2], ps[2];
  _mm_store_pd(xs, x);
  _mm_store_pd(ps, p);
  // _mm_set_pd takes the high lane first, so lane 0 receives pow(xs[0], ps[0]).
  return _mm_set_pd(pow(xs[1], ps[1]), pow(xs[0], ps[0]));
}

inline __m128d DoubleCurve(const ZInterpolation::DoubleExponential& curve, __m128d x) {
  const DoubleLanes h = Halves(curve, x);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d t = _mm_mul_pd(_mm_add_pd(x, h.offset), h.scale);
  // max with the 0 second: a NaN difference gives 0.
  const __m128d b = _mm_max_pd(_mm_sub_pd(one, PowLanes(t, h.power)), _mm_setzero_pd());
  const __m128d w = PowLanes(b, h.power2);
  // A separate multiply and add, matching the scalar form below.
  return _mm_add_pd(_mm_mul_pd(_mm_sub_pd(one, w), h.height), h.base);
}

inline double DoubleCurve(const ZInterpolation::DoubleExponential& curve, double x) {
  const ZInterpolation::Exponential& c = x < curve.Split ? curve.Left : curve.Right;
  const double t = (x + c.Offset) * c.Scale;
  const double d = 1.0 - pow(t, c.Power);
  const double w = pow(d > 0.0 ? d : 0.0, c.Power2);
  return (1.0 - w) * c.Height + c.Base;
}

// A block reads its two positions before it writes; that equals the
// ascending loop unless out starts one element after the positions.
template <class T>
inline bool PairsSafe(const T* out, const T* positions) {
  const uintptr_t diff = reinterpret_cast<uintptr_t>(out) - reinterpret_cast<uintptr_t>(positions);
  // Example with doubles: out = positions + 1 gives a diff of 8, below 16, so every element takes
  // the scalar loop. An out lying before positions wraps to a large diff.
  return diff == 0 || diff >= 2 * sizeof(T);
}

inline __m128d LoadPair(const double* p) { return _mm_loadu_pd(p); }
// Widens two floats to double, with lane 0 holding p[0].
inline __m128d LoadPair(const float* p) { return _mm_set_pd(p[1], p[0]); }
inline void StorePair(double* p, __m128d v) { _mm_storeu_pd(p, v); }
inline void StorePair(float* p, __m128d v) {
  // Both doubles are narrowed into the two low float lanes. Writing each one singly touches only
  // p[0] and p[1].
  const __m128 f = _mm_cvtpd_ps(v);
  p[0] = _mm_cvtss_f32(f);
  // The shuffle moves lane 1 down to lane 0 for extraction.
  p[1] = _mm_cvtss_f32(_mm_shuffle_ps(f, f, 1));
}

template <class T>
void DoubleExponential(const ZInterpolation::DoubleExponential& curve, T* out, const T* positions, int count) {
  int i = 0;
  if (PairsSafe(out, positions)) {
    for (; i + 2 <= count; i += 2) StorePair(out + i, DoubleCurve(curve, LoadPair(positions + i)));
  }
  // Handles the remainder, or the whole run when pairs are not safe. Floats are widened, evaluated
  // in double, and rounded once.
  for (; i < count; ++i) out[i] = static_cast<T>(DoubleCurve(curve, static_cast<double>(positions[i])));
}

} // namespace

void ZK(ZInterpolation_Exponential_GetIncreasing_Float)(const ZInterpolation::Exponential& curve, float* out,
                                                        double start, double step, int count) {
  // This guard also keeps a negative count from becoming a huge vDSP_Length.
  if (count <= 0) return;
  if (fabs(step) >= 1e-10) {
    ZArray_CopyIncreasing_FloatPtr(out, count, start, step);
  } else {
    const float s = static_cast<float>(start);
    vDSP_vfill(&s, out, 1, static_cast<vDSP_Length>(count));
  }
  // out holds the positions at this point and is evaluated in place.
  EvaluateFloat(curve, out, out, count);
}

void ZK(ZInterpolation_Exponential_GetIncreasing_Double)(const ZInterpolation::Exponential& curve, double* out,
                                                         double start, double step, int count) {
  if (count <= 0) return;
  if (fabs(step) >= 1e-10) {
    ZArray_CopyIncreasing_DoublePtr(out, count, start, step);
  } else {
    vDSP_vfillD(&start, out, 1, static_cast<vDSP_Length>(count));
  }
  EvaluateDouble(curve, out, out, count);
}

void ZK(ZInterpolation_Exponential_GetByIndices_Float)(const ZInterpolation::Exponential& curve, float* out,
                                                       const float* positions, int count) {
  EvaluateFloat(curve, out, positions, count);
}

void ZK(ZInterpolation_Exponential_GetByIndices_Double)(const ZInterpolation::Exponential& curve, double* out,
                                                        const double* positions, int count) {
  EvaluateDouble(curve, out, positions, count);
}

void ZK(ZInterpolation_DoubleExponential_GetByIndices_Float)(const ZInterpolation::DoubleExponential& curve,
                                                             float* out, const float* positions, int count) {
  DoubleExponential(curve, out, positions, count);
}

void ZK(ZInterpolation_DoubleExponential_GetByIndices_Double)(const ZInterpolation::DoubleExponential& curve,
                                                              double* out, const double* positions, int count) {
  DoubleExponential(curve, out, positions, count);
}
