#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZEnvelopeSegments.h"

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

inline __m256 OddMask(__m256i k) {
  const __m256i one = _mm256_set1_epi32(1);
  return _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(k, one), one));
}
inline __m256d OddMask(__m128i k) {
  const __m128i one = _mm_set1_epi32(1);
  return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpeq_epi32(_mm_and_si128(k, one), one)));
}

inline float MulAdd(float a, float b, float c) { return FmaF(a, b, c); }
inline double MulAdd(double a, double b, double c) { return FmaD(a, b, c); }

} // namespace

#include "dsp/kernels/ZEnvelopeSegmentsScalar.h"

namespace {

// ---- shapes: the scalar forms and the vector forms of 8 floats, 4 doubles ----

// (x - s1) * s2, the phase of a lane.
inline __m256 Phase(const ShapeFields& f, __m256 x) {
  return _mm256_mul_ps(_mm256_sub_ps(x, _mm256_set1_ps(f.s1f)), _mm256_set1_ps(f.s2f));
}
inline __m256d Phase(const ShapeFields& f, __m256d x) {
  return _mm256_mul_pd(_mm256_sub_pd(x, _mm256_set1_pd(f.s1)), _mm256_set1_pd(f.s2));
}
// v * s3 + s4, fused.
inline __m256 Scale(const ShapeFields& f, __m256 v) {
  return _mm256_fmadd_ps(v, _mm256_set1_ps(f.s3f), _mm256_set1_ps(f.s4f));
}
inline __m256d Scale(const ShapeFields& f, __m256d v) {
  return _mm256_fmadd_pd(v, _mm256_set1_pd(f.s3), _mm256_set1_pd(f.s4));
}

struct ItemStairs : StairsScalar {
  using StairsScalar::StairsScalar;
  using StairsScalar::operator();
  __m256 operator()(__m256 x) const { return Scale(*this, _mm256_cvtepi32_ps(_mm256_cvttps_epi32(Phase(*this, x)))); }
  __m256d operator()(__m256d x) const { return Scale(*this, _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(Phase(*this, x)))); }
};

struct ItemPulses : PulsesScalar {
  using PulsesScalar::PulsesScalar;
  using PulsesScalar::operator();
  __m256 operator()(__m256 x) const {
    return _mm256_blendv_ps(_mm256_set1_ps(s3f), _mm256_set1_ps(s4f), OddMask(_mm256_cvttps_epi32(Phase(*this, x))));
  }
  __m256d operator()(__m256d x) const {
    return _mm256_blendv_pd(_mm256_set1_pd(s3), _mm256_set1_pd(s4), OddMask(_mm256_cvttpd_epi32(Phase(*this, x))));
  }
};

struct ItemSaw : SawScalar {
  using SawScalar::SawScalar;
  using SawScalar::operator();
  __m256 operator()(__m256 x) const {
    const __m256 t = Phase(*this, x);
    return Scale(*this, _mm256_sub_ps(t, _mm256_floor_ps(t)));
  }
  __m256d operator()(__m256d x) const {
    const __m256d t = Phase(*this, x);
    return Scale(*this, _mm256_sub_pd(t, _mm256_floor_pd(t)));
  }
};

struct ItemTriangles : TrianglesScalar {
  using TrianglesScalar::TrianglesScalar;
  using TrianglesScalar::operator();
  __m256 operator()(__m256 x) const {
    const __m256 one = _mm256_set1_ps(1.0f), t = Phase(*this, x), f = _mm256_sub_ps(t, _mm256_floor_ps(t));
    const __m256 a = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(_mm256_add_ps(f, f), one));
    return Scale(*this, _mm256_sub_ps(one, a));
  }
  __m256d operator()(__m256d x) const {
    const __m256d one = _mm256_set1_pd(1.0), t = Phase(*this, x), f = _mm256_sub_pd(t, _mm256_floor_pd(t));
    const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(_mm256_add_pd(f, f), one));
    return Scale(*this, _mm256_sub_pd(one, a));
  }
};

// Float sines: the vector sine for blocks of 8 and of 4, the library sine
// for the last 0 to 3 elements. Argument and result are fused.
struct ItemSines : SinesScalar {
  using SinesScalar::SinesScalar;
  using SinesScalar::operator();
  __m256 operator()(__m256 x) const {
    const __m256 a =
        _mm256_fmadd_ps(_mm256_sub_ps(x, _mm256_set1_ps(s1f)), _mm256_set1_ps(s2f), _mm256_set1_ps(-1.5707964f));
    return Scale(*this, ZVecSin(a));
  }
  __m128 operator()(__m128 x) const {
    const __m128 a = _mm_fmadd_ps(_mm_sub_ps(x, _mm_set1_ps(s1f)), _mm_set1_ps(s2f), _mm_set1_ps(-1.5707964f));
    return _mm_fmadd_ps(ZVecSin(a), _mm_set1_ps(s3f), _mm_set1_ps(s4f));
  }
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
