#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZEnvelopeSegments.h"

// Portable members: 4 floats or 2 doubles per vector, separate multiply and
// add. Each shape has a vector form per element type and a scalar form for
// the remainder; both round in the same order. The loops are always inlined,
// so each member holds its own vector code.

namespace {

inline __m128 FloatLevels(__m128 mask, __m128 ifSet, __m128 ifClear) {
  return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, ifClear));
}
inline __m128d DoubleLevels(__m128d mask, __m128d ifSet, __m128d ifClear) {
  return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, ifClear));
}

// floor() per lane without SSE4.1, equal to the library floor for every input:
// below 2^23 (2^52) the magnitude is rounded to the nearest whole number by
// adding and removing 2^23, the sign is put back and a result above x steps
// down by one; larger magnitudes, infinities and NaN are their own floor.
inline __m128 FloorLanes(__m128 x) {
  const __m128 sign = _mm_set1_ps(-0.0f), big = _mm_set1_ps(8388608.0f);
  const __m128 mag = _mm_andnot_ps(sign, x);
  __m128 r = _mm_sub_ps(_mm_add_ps(mag, big), big);
  r = _mm_or_ps(r, _mm_and_ps(x, sign));
  r = _mm_sub_ps(r, _mm_and_ps(_mm_cmpgt_ps(r, x), _mm_set1_ps(1.0f)));
  return FloatLevels(_mm_cmplt_ps(mag, big), r, x);
}
inline __m128d FloorLanes(__m128d x) {
  const __m128d sign = _mm_set1_pd(-0.0), big = _mm_set1_pd(4503599627370496.0);
  const __m128d mag = _mm_andnot_pd(sign, x);
  __m128d r = _mm_sub_pd(_mm_add_pd(mag, big), big);
  r = _mm_or_pd(r, _mm_and_pd(x, sign));
  r = _mm_sub_pd(r, _mm_and_pd(_mm_cmpgt_pd(r, x), _mm_set1_pd(1.0)));
  return DoubleLevels(_mm_cmplt_pd(mag, big), r, x);
}

// Odd integer lanes as a full-width mask.
inline __m128 OddMask(__m128i k) {
  const __m128i one = _mm_set1_epi32(1);
  return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(k, one), one));
}
inline __m128d OddMask2(__m128i k) {
  const __m128i one = _mm_set1_epi32(1);
  const __m128i m = _mm_cmpeq_epi32(_mm_and_si128(k, one), one);
  return _mm_castsi128_pd(_mm_unpacklo_epi32(m, m));
}

inline float MulAdd(float a, float b, float c) { return a * b + c; }
inline double MulAdd(double a, double b, double c) { return a * b + c; }

} // namespace

#include "dsp/kernels/ZEnvelopeSegmentsScalar.h"

namespace {

// ---- shapes: the scalar forms and the vector forms of 4 floats, 2 doubles ----

// (x - s1) * s2, the phase of a lane.
inline __m128 Phase(const ShapeFields& f, __m128 x) {
  return _mm_mul_ps(_mm_sub_ps(x, _mm_set1_ps(f.s1f)), _mm_set1_ps(f.s2f));
}
inline __m128d Phase(const ShapeFields& f, __m128d x) {
  return _mm_mul_pd(_mm_sub_pd(x, _mm_set1_pd(f.s1)), _mm_set1_pd(f.s2));
}
// v * s3 + s4.
inline __m128 Scale(const ShapeFields& f, __m128 v) {
  return _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(f.s3f)), _mm_set1_ps(f.s4f));
}
inline __m128d Scale(const ShapeFields& f, __m128d v) {
  return _mm_add_pd(_mm_mul_pd(v, _mm_set1_pd(f.s3)), _mm_set1_pd(f.s4));
}

struct ItemStairs : StairsScalar {
  using StairsScalar::StairsScalar;
  using StairsScalar::operator();
  __m128 operator()(__m128 x) const { return Scale(*this, _mm_cvtepi32_ps(_mm_cvttps_epi32(Phase(*this, x)))); }
  __m128d operator()(__m128d x) const { return Scale(*this, _mm_cvtepi32_pd(_mm_cvttpd_epi32(Phase(*this, x)))); }
};

struct ItemPulses : PulsesScalar {
  using PulsesScalar::PulsesScalar;
  using PulsesScalar::operator();
  __m128 operator()(__m128 x) const {
    return FloatLevels(OddMask(_mm_cvttps_epi32(Phase(*this, x))), _mm_set1_ps(s4f), _mm_set1_ps(s3f));
  }
  __m128d operator()(__m128d x) const {
    return DoubleLevels(OddMask2(_mm_cvttpd_epi32(Phase(*this, x))), _mm_set1_pd(s4), _mm_set1_pd(s3));
  }
};

struct ItemSaw : SawScalar {
  using SawScalar::SawScalar;
  using SawScalar::operator();
  __m128 operator()(__m128 x) const {
    const __m128 t = Phase(*this, x);
    return Scale(*this, _mm_sub_ps(t, FloorLanes(t)));
  }
  __m128d operator()(__m128d x) const {
    const __m128d t = Phase(*this, x);
    return Scale(*this, _mm_sub_pd(t, FloorLanes(t)));
  }
};

struct ItemTriangles : TrianglesScalar {
  using TrianglesScalar::TrianglesScalar;
  using TrianglesScalar::operator();
  __m128 operator()(__m128 x) const {
    const __m128 one = _mm_set1_ps(1.0f), t = Phase(*this, x), f = _mm_sub_ps(t, FloorLanes(t));
    return Scale(*this, _mm_sub_ps(one, _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(_mm_add_ps(f, f), one))));
  }
  __m128d operator()(__m128d x) const {
    const __m128d one = _mm_set1_pd(1.0), t = Phase(*this, x), f = _mm_sub_pd(t, FloorLanes(t));
    return Scale(*this, _mm_sub_pd(one, _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(_mm_add_pd(f, f), one))));
  }
};

// The library sine for every element.
using ItemSines = SinesScalar;

// The linear values themselves: the loops below form v + i * d.
struct Identity {
  __m128 operator()(__m128 x) const { return x; }
  __m128d operator()(__m128d x) const { return x; }
  float operator()(float x) const { return x; }
  double operator()(double x) const { return x; }
};

// ---- loops ------------------------------------------------------------------

template <class Shape>
__attribute__((always_inline)) inline void IncreasingLanes(const Shape& shape, float* out, double start, double step,
                                                           int count) {
  const __m128d s = _mm_set1_pd(start), d = _mm_set1_pd(step), two = _mm_set1_pd(2.0);
  __m128d index = _mm_set_pd(1.0, 0.0);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 lo = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(index, d), s));
    index = _mm_add_pd(index, two);
    const __m128 hi = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(index, d), s));
    index = _mm_add_pd(index, two);
    _mm_storeu_ps(out + i, shape(_mm_movelh_ps(lo, hi)));
  }
  for (; i < count; ++i) out[i] = shape(float(start + double(i) * step));
}

template <class Shape>
__attribute__((always_inline)) inline void IncreasingLanes(const Shape& shape, double* out, double start, double step,
                                                           int count) {
  const __m128d s = _mm_set1_pd(start), d = _mm_set1_pd(step), two = _mm_set1_pd(2.0);
  __m128d index = _mm_set_pd(1.0, 0.0);
  int i = 0;
  for (; i + 2 <= count; i += 2, index = _mm_add_pd(index, two))
    _mm_storeu_pd(out + i, shape(_mm_add_pd(_mm_mul_pd(index, d), s)));
  for (; i < count; ++i) out[i] = shape(start + double(i) * step);
}

// In place is fine: each vector is read before it is written.
template <class Shape>
__attribute__((always_inline)) inline void ByIndicesLanes(const Shape& shape, float* out, const float* in, int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4) _mm_storeu_ps(out + i, shape(_mm_loadu_ps(in + i)));
  for (; i < count; ++i) out[i] = shape(in[i]);
}

template <class Shape>
__attribute__((always_inline)) inline void ByIndicesLanes(const Shape& shape, double* out, const double* in,
                                                          int count) {
  int i = 0;
  for (; i + 2 <= count; i += 2) _mm_storeu_pd(out + i, shape(_mm_loadu_pd(in + i)));
  for (; i < count; ++i) out[i] = shape(in[i]);
}

__attribute__((always_inline)) inline void ApplySines(const ZEnvelopeComputerItemData& segment, float* out,
                                                      const float* in, int count) {
  const ItemSines shape(segment);
  for (int i = 0; i < count; ++i) out[i] = shape(in[i]);
}
__attribute__((always_inline)) inline void ApplySines(const ZEnvelopeComputerItemData& segment, double* out,
                                                      const double* in, int count) {
  const ItemSines shape(segment);
  for (int i = 0; i < count; ++i) out[i] = shape(in[i]);
}

} // namespace

#include "dsp/kernels/ZEnvelopeSegmentsMembers.h"
