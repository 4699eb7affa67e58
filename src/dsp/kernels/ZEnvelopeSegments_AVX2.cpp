#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZEnvelopeSegments.h"

#include <math.h>

#include "dsp/kernels/ZVecMath.h"

// AVX2 members (compiled again as the AVX-512 members): 8 floats or 4
// doubles per vector. Every multiply followed by an add of a shape is one
// fused multiply-add, in the vector lanes and in the scalar remainder alike.
// The loops are always inlined, so each member holds its own vector code.

#define ZSEGMENT_CAT2(a, b) a##b
#define ZSEGMENT_CAT(a, b) ZSEGMENT_CAT2(a, b)

namespace {

inline float FmaF(float a, float b, float c) {
  return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
}
inline double FmaD(double a, double b, double c) {
  return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}

// Truncation to a 32-bit integer as the vector conversion does it (out of
// range gives INT32_MIN), so scalar and vector lanes agree.
inline int TruncToInt(float x) { return _mm_cvttss_si32(_mm_set_ss(x)); }
inline int TruncToInt(double x) { return _mm_cvttsd_si32(_mm_set_sd(x)); }

inline __m256 OddMask(__m256i k) {
  const __m256i one = _mm256_set1_epi32(1);
  return _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(k, one), one));
}
inline __m256d OddMask(__m128i k) {
  const __m128i one = _mm_set1_epi32(1);
  return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpeq_epi32(_mm_and_si128(k, one), one)));
}

// ---- shapes -----------------------------------------------------------------

struct ItemStairs {
  float p1f, p2f, p4f, p5f;
  double p1, p2, p4, p5;
  explicit ItemStairs(const ZEnvelopeComputerItemData& s)
      : p1f(float(s.Param1)), p2f(float(s.Param2)), p4f(float(s.Param4)), p5f(float(s.Param5)), p1(s.Param1),
        p2(s.Param2), p4(s.Param4), p5(s.Param5) {}
  __m256 operator()(__m256 x) const {
    const __m256 t = _mm256_mul_ps(_mm256_sub_ps(x, _mm256_set1_ps(p1f)), _mm256_set1_ps(p4f));
    return _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_cvttps_epi32(t)), _mm256_set1_ps(p5f), _mm256_set1_ps(p2f));
  }
  __m256d operator()(__m256d x) const {
    const __m256d t = _mm256_mul_pd(_mm256_sub_pd(x, _mm256_set1_pd(p1)), _mm256_set1_pd(p4));
    return _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm256_cvttpd_epi32(t)), _mm256_set1_pd(p5), _mm256_set1_pd(p2));
  }
  float operator()(float x) const { return FmaF(float(TruncToInt((x - p1f) * p4f)), p5f, p2f); }
  double operator()(double x) const { return FmaD(double(TruncToInt((x - p1) * p4)), p5, p2); }
};

struct ItemPulses {
  float p1f, p5f, af, bf;
  double p1, p5, a, b;
  explicit ItemPulses(const ZEnvelopeComputerItemData& s)
      : p1f(float(s.Param1)), p5f(float(s.Param5)), af(float(s.Param2)), bf(float(s.Param3)), p1(s.Param1),
        p5(s.Param5), a(s.Param2), b(s.Param3) {}
  __m256 operator()(__m256 x) const {
    const __m256 t = _mm256_mul_ps(_mm256_sub_ps(x, _mm256_set1_ps(p1f)), _mm256_set1_ps(p5f));
    return _mm256_blendv_ps(_mm256_set1_ps(af), _mm256_set1_ps(bf), OddMask(_mm256_cvttps_epi32(t)));
  }
  __m256d operator()(__m256d x) const {
    const __m256d t = _mm256_mul_pd(_mm256_sub_pd(x, _mm256_set1_pd(p1)), _mm256_set1_pd(p5));
    return _mm256_blendv_pd(_mm256_set1_pd(a), _mm256_set1_pd(b), OddMask(_mm256_cvttpd_epi32(t)));
  }
  float operator()(float x) const { return (TruncToInt((x - p1f) * p5f) & 1) ? bf : af; }
  double operator()(double x) const { return (TruncToInt((x - p1) * p5) & 1) ? b : a; }
};

struct ItemSaw {
  float p1f, p2f, p3f, p4f;
  double p1, p2, p3, p4;
  explicit ItemSaw(const ZEnvelopeComputerItemData& s)
      : p1f(float(s.Param1)), p2f(float(s.Param2)), p3f(float(s.Param3)), p4f(float(s.Param4)), p1(s.Param1),
        p2(s.Param2), p3(s.Param3), p4(s.Param4) {}
  __m256 operator()(__m256 x) const {
    const __m256 t = _mm256_mul_ps(_mm256_sub_ps(x, _mm256_set1_ps(p1f)), _mm256_set1_ps(p4f));
    return _mm256_fmadd_ps(_mm256_sub_ps(t, _mm256_floor_ps(t)), _mm256_set1_ps(p3f), _mm256_set1_ps(p2f));
  }
  __m256d operator()(__m256d x) const {
    const __m256d t = _mm256_mul_pd(_mm256_sub_pd(x, _mm256_set1_pd(p1)), _mm256_set1_pd(p4));
    return _mm256_fmadd_pd(_mm256_sub_pd(t, _mm256_floor_pd(t)), _mm256_set1_pd(p3), _mm256_set1_pd(p2));
  }
  float operator()(float x) const {
    const float t = (x - p1f) * p4f;
    return FmaF(t - floorf(t), p3f, p2f);
  }
  double operator()(double x) const {
    const double t = (x - p1) * p4;
    return FmaD(t - floor(t), p3, p2);
  }
};

struct ItemTriangles {
  float p1f, p2f, p3f, p5f;
  double p1, p2, p3, p5;
  explicit ItemTriangles(const ZEnvelopeComputerItemData& s)
      : p1f(float(s.Param1)), p2f(float(s.Param2)), p3f(float(s.Param3)), p5f(float(s.Param5)), p1(s.Param1),
        p2(s.Param2), p3(s.Param3), p5(s.Param5) {}
  __m256 operator()(__m256 x) const {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 t = _mm256_mul_ps(_mm256_sub_ps(x, _mm256_set1_ps(p1f)), _mm256_set1_ps(p5f));
    const __m256 f = _mm256_sub_ps(t, _mm256_floor_ps(t));
    const __m256 a = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(_mm256_add_ps(f, f), one));
    return _mm256_fmadd_ps(_mm256_sub_ps(one, a), _mm256_set1_ps(p3f), _mm256_set1_ps(p2f));
  }
  __m256d operator()(__m256d x) const {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d t = _mm256_mul_pd(_mm256_sub_pd(x, _mm256_set1_pd(p1)), _mm256_set1_pd(p5));
    const __m256d f = _mm256_sub_pd(t, _mm256_floor_pd(t));
    const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(_mm256_add_pd(f, f), one));
    return _mm256_fmadd_pd(_mm256_sub_pd(one, a), _mm256_set1_pd(p3), _mm256_set1_pd(p2));
  }
  float operator()(float x) const {
    const float t = (x - p1f) * p5f;
    const float f = t - floorf(t);
    return FmaF(1.0f - fabsf(2.0f * f - 1.0f), p3f, p2f);
  }
  double operator()(double x) const {
    const double t = (x - p1) * p5;
    const double f = t - floor(t);
    return FmaD(1.0 - fabs(2.0 * f - 1.0), p3, p2);
  }
};

// Float sines: the vector sine for blocks of 8 and of 4, the library sine
// for the last 0 to 3 elements.
struct ItemSines {
  float p1, p2, p3, p5;
  explicit ItemSines(const ZEnvelopeComputerItemData& s)
      : p1(float(s.Param1)), p2(float(s.Param2)), p3(float(s.Param3)), p5(float(s.Param5)) {}
  __m256 operator()(__m256 x) const {
    const __m256 a =
        _mm256_fmadd_ps(_mm256_sub_ps(x, _mm256_set1_ps(p1)), _mm256_set1_ps(p5), _mm256_set1_ps(-1.5707964f));
    return _mm256_fmadd_ps(ZVecSin(a), _mm256_set1_ps(p3), _mm256_set1_ps(p2));
  }
  __m128 operator()(__m128 x) const {
    const __m128 a = _mm_fmadd_ps(_mm_sub_ps(x, _mm_set1_ps(p1)), _mm_set1_ps(p5), _mm_set1_ps(-1.5707964f));
    return _mm_fmadd_ps(ZVecSin(a), _mm_set1_ps(p3), _mm_set1_ps(p2));
  }
  float operator()(float x) const { return FmaF(sinf(FmaF(x - p1, p5, -1.5707964f)), p3, p2); }
};

// Double sines processor: the record's four fields, copied per call; vector
// forms of 4 and 2 lanes through the vector sine, the scalar form through the
// library sine.
struct ZSEGMENT_CAT(ZK(ZEnvelope_ItemSines_Processor), double) {
  double start, phasePerUnit, middle, halfSpan;
  __m256d operator()(__m256d x) const {
    const __m256d a = _mm256_fmadd_pd(_mm256_sub_pd(x, _mm256_set1_pd(start)), _mm256_set1_pd(phasePerUnit),
                                      _mm256_set1_pd(-1.5707963267948966));
    return _mm256_fmadd_pd(ZVecSin(a), _mm256_set1_pd(halfSpan), _mm256_set1_pd(middle));
  }
  __m128d operator()(__m128d x) const {
    const __m128d a =
        _mm_fmadd_pd(_mm_sub_pd(x, _mm_set1_pd(start)), _mm_set1_pd(phasePerUnit), _mm_set1_pd(-1.5707963267948966));
    return _mm_fmadd_pd(ZVecSin(a), _mm_set1_pd(halfSpan), _mm_set1_pd(middle));
  }
  double operator()(double x) const {
    return FmaD(sin(FmaD(x - start, phasePerUnit, -1.5707963267948966)), halfSpan, middle);
  }
};
using SinesProcessor = ZSEGMENT_CAT(ZK(ZEnvelope_ItemSines_Processor), double);

// The linear values themselves: the loops below form v + i * d.
struct Identity {
  __m256 operator()(__m256 x) const { return x; }
  __m256d operator()(__m256d x) const { return x; }
  float operator()(float x) const { return x; }
  double operator()(double x) const { return x; }
};

// ---- loops ------------------------------------------------------------------

template <class Shape>
__attribute__((always_inline)) inline void IncreasingLanes(const Shape& shape, float* out, double start, double step,
                                                           int count) {
  const __m256d s = _mm256_set1_pd(start), d = _mm256_set1_pd(step), four = _mm256_set1_pd(4.0);
  __m256d index = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128 lo = _mm256_cvtpd_ps(_mm256_fmadd_pd(index, d, s));
    index = _mm256_add_pd(index, four);
    const __m128 hi = _mm256_cvtpd_ps(_mm256_fmadd_pd(index, d, s));
    index = _mm256_add_pd(index, four);
    _mm256_storeu_ps(out + i, shape(_mm256_set_m128(hi, lo)));
  }
  for (; i < count; ++i) out[i] = shape(float(FmaD(double(i), step, start)));
}

template <class Shape>
__attribute__((always_inline)) inline void IncreasingLanes(const Shape& shape, double* out, double start, double step,
                                                           int count) {
  const __m256d s = _mm256_set1_pd(start), d = _mm256_set1_pd(step), four = _mm256_set1_pd(4.0);
  __m256d index = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
  int i = 0;
  for (; i + 4 <= count; i += 4, index = _mm256_add_pd(index, four))
    _mm256_storeu_pd(out + i, shape(_mm256_fmadd_pd(index, d, s)));
  for (; i < count; ++i) out[i] = shape(FmaD(double(i), step, start));
}

// In place is fine: each vector is read before it is written.
template <class Shape>
__attribute__((always_inline)) inline void ByIndicesLanes(const Shape& shape, float* out, const float* in, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) _mm256_storeu_ps(out + i, shape(_mm256_loadu_ps(in + i)));
  for (; i < count; ++i) out[i] = shape(in[i]);
}

template <class Shape>
__attribute__((always_inline)) inline void ByIndicesLanes(const Shape& shape, double* out, const double* in,
                                                          int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4) _mm256_storeu_pd(out + i, shape(_mm256_loadu_pd(in + i)));
  for (; i < count; ++i) out[i] = shape(in[i]);
}

// The blocking of the double sines: 4 lanes while 4 remain, then one pair,
// then the last element; each vector is read before it is written, so out
// may be in. (Block is the blocking constant; the widths follow from E.)
template <class E, int Block, class P, class In, class Out>
__attribute__((always_inline)) inline void ZVectorize1to1(const P& processor, Out* out, const In* in, int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4) _mm256_storeu_pd(out + i, processor(_mm256_loadu_pd(in + i)));
  if (i + 2 <= count) {
    _mm_storeu_pd(out + i, processor(_mm_loadu_pd(in + i)));
    i += 2;
  }
  for (; i < count; ++i) out[i] = processor(in[i]);
}

inline double MulAdd(double a, double b, double c) { return FmaD(a, b, c); }

__attribute__((always_inline)) inline void ApplySines(const ZEnvelopeComputerItemData& segment, float* out,
                                                      const float* in, int count) {
  const ItemSines shape(segment);
  int i = 0;
  for (; i + 8 <= count; i += 8) _mm256_storeu_ps(out + i, shape(_mm256_loadu_ps(in + i)));
  for (; i + 4 <= count; i += 4) _mm_storeu_ps(out + i, shape(_mm_loadu_ps(in + i)));
  for (; i < count; ++i) out[i] = shape(in[i]);
}

__attribute__((always_inline)) inline void ApplySines(const ZEnvelopeComputerItemData& segment, double* out,
                                                      const double* in, int count) {
  const SinesProcessor processor{segment.Param1, segment.Param5, segment.Param2, segment.Param3};
  ZVectorize1to1<double, 16, SinesProcessor, double, double>(processor, out, in, count);
}

} // namespace

#include "dsp/kernels/ZEnvelopeSegmentsMembers.h"
