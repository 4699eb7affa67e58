#pragma once
// Vector operations of the combining, stereo and panorama kernel builds: the
// same names over 128-bit vectors in the portable build and 256-bit vectors
// in the AVX2 builds, so that one kernel body (ZArrayCombine.inc,
// ZArrayStereo.inc, ZArrayPanorama.inc) serves every build. MulAdd(a, b, c)
// is a * b + c: fused (one rounding) in the AVX2 builds, a multiply and an add
// in the portable one; every other operation rounds alike in all builds.
//
// Included by the build sources only, after ZKernelBuild.h. Everything here
// has internal linkage (see ZKernelBuild.h).
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayBlockCheck.h"
#include "dsp/kernels/ZArrayPairs.h"

#include <type_traits>

namespace {

#if defined(ZKERNEL_BUILD_DEFAULT)

// Floats, four lanes.
struct V {
  using T = __m128;
  static constexpr int kLanes = 4;
  static T Load(const float* p) { return _mm_loadu_ps(p); }
  static T LoadOnce(const float* p) { return _mm_loadu_ps(p); }
  static void Store(float* p, T v) { _mm_storeu_ps(p, v); }
  static T Set(float x) { return _mm_set1_ps(x); }
  static T Lanes() { return _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f); }
  static T Add(T a, T b) { return _mm_add_ps(a, b); }
  static T Sub(T a, T b) { return _mm_sub_ps(a, b); }
  static T Mul(T a, T b) { return _mm_mul_ps(a, b); }
  static T MulAdd(T a, T b, T c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
  static T Neg(T a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
  static T Abs(T a) { return _mm_and_ps(_mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), a); }
  static T NotNegative(T a) { return _mm_cmpge_ps(a, _mm_setzero_ps()); }
  // Bit selections without andnps, which the object inspection cannot tell
  // from the BMI instruction andn.
  static T Select(T mask, T yes, T no) { return _mm_xor_ps(no, _mm_and_ps(mask, _mm_xor_ps(yes, no))); }
  static T And(T mask, T v) { return _mm_and_ps(mask, v); }
  static T AndNot(T mask, T v) { return _mm_xor_ps(v, _mm_and_ps(mask, v)); }
  // The even lanes of a with the odd lanes of b (interleaved pairs' other
  // operations: ZArrayPairs.h).
  static T EvenOdd(T a, T b) { return Select(_mm_castsi128_ps(_mm_set_epi32(-1, 0, -1, 0)), b, a); }
};

// Doubles, half the float lanes: two vectors of D make one of V.
struct VD {
  using D = __m128d;
  static constexpr int kLanes = 2;
  static D Set(double x) { return _mm_set1_pd(x); }
  static D LanesLow() { return _mm_set_pd(1.0, 0.0); }
  static D LanesHigh() { return _mm_set_pd(3.0, 2.0); }
  static D Add(D a, D b) { return _mm_add_pd(a, b); }
  static D Sub(D a, D b) { return _mm_sub_pd(a, b); }
  static D Mul(D a, D b) { return _mm_mul_pd(a, b); }
  static D Div(D a, D b) { return _mm_div_pd(a, b); }
  static D Sqrt(D a) { return _mm_sqrt_pd(a); }
  static D MulAdd(D a, D b, D c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
  // Rounded to float and back.
  static D RoundToFloat(D a) { return _mm_cvtps_pd(_mm_cvtpd_ps(a)); }
  // Both halves rounded to float, low lanes first.
  static V::T Pack(D low, D high) { return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)); }
};

inline float MulAdd(float a, float b, float c) { return a * b + c; }
inline double MulAdd(double a, double b, double c) { return a * b + c; }

#else

struct V {
  using T = __m256;
  static constexpr int kLanes = 8;
  static T Load(const float* p) { return _mm256_loadu_ps(p); }
  // A vector used twice, loaded once (see Held).
  static T LoadOnce(const float* p) { return Held(_mm256_loadu_ps(p)); }
  static void Store(float* p, T v) { _mm256_storeu_ps(p, v); }
  static T Set(float x) { return _mm256_set1_ps(x); }
  static T Lanes() { return _mm256_set_ps(7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f); }
  static T Add(T a, T b) { return _mm256_add_ps(a, b); }
  static T Sub(T a, T b) { return _mm256_sub_ps(a, b); }
  static T Mul(T a, T b) { return _mm256_mul_ps(a, b); }
  static T MulAdd(T a, T b, T c) { return _mm256_fmadd_ps(a, b, c); }
  static T Neg(T a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
  static T Abs(T a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
  static T NotNegative(T a) { return _mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_GE_OQ); }
  static T Select(T mask, T yes, T no) { return _mm256_blendv_ps(no, yes, mask); }
  static T And(T mask, T v) { return _mm256_and_ps(mask, v); }
  static T AndNot(T mask, T v) { return _mm256_andnot_ps(mask, v); }
  static T EvenOdd(T a, T b) { return _mm256_blend_ps(a, b, 0xAA); }
};

struct VD {
  using D = __m256d;
  static constexpr int kLanes = 4;
  static D Set(double x) { return _mm256_set1_pd(x); }
  static D LanesLow() { return _mm256_set_pd(3.0, 2.0, 1.0, 0.0); }
  static D LanesHigh() { return _mm256_set_pd(7.0, 6.0, 5.0, 4.0); }
  static D Add(D a, D b) { return _mm256_add_pd(a, b); }
  static D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static D Div(D a, D b) { return _mm256_div_pd(a, b); }
  static D Sqrt(D a) { return _mm256_sqrt_pd(a); }
  static D MulAdd(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
  static D RoundToFloat(D a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
  static V::T Pack(D low, D high) { return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low)); }
};

inline float MulAdd(float a, float b, float c) {
  return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
}
inline double MulAdd(double a, double b, double c) {
  return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}

#endif

// Exact square root of one double.
inline double Sqrt(double x) {
  const __m128d v = _mm_set_sd(x);
  return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
}

// 1/sqrt(s): the processor's estimate refined by one Newton step,
// y * (1.5 - 0.5 * s * y * y).
inline float ReciprocalSqrt(float s) {
  const float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s)));
  return y * MulAdd(-(0.5f * s * y), y, 1.5f);
}

// Running double values start + i * step for the lanes of one float vector
// (two halves), advanced by kLanes * step per vector.
struct RampLanes {
  VD::D low, high, advance;
  RampLanes(double start, double step)
      : low(VD::MulAdd(VD::LanesLow(), VD::Set(step), VD::Set(start))),
        high(VD::MulAdd(VD::LanesHigh(), VD::Set(step), VD::Set(start))), advance(VD::Set(V::kLanes * step)) {}
  void Advance() {
    low = VD::Add(low, advance);
    high = VD::Add(high, advance);
  }
};

// V with its loads in two 16-byte halves. Two-source kernels streaming their
// arrays from the second-level cache or beyond run about 5 % faster through
// 16-byte loads than through 32-byte ones (as measured on Zen 3), while
// within the first-level cache the wide load is the faster. The same values
// either way.
struct VHalves : V {
#if defined(ZKERNEL_BUILD_DEFAULT)
  static T Load(const float* p) { return _mm_loadu_ps(p); }
#else
  static T Load(const float* p) { return _mm256_loadu2_m128(p + 4, p); }
#endif
};

// VHalves' loads, each asking for its line a kilobyte ahead (kAskAheadFrom,
// AsksAhead).
struct VAhead : VHalves {
  static T Load(const float* p) {
    AskAheadOf(p);
    return VHalves::Load(p);
  }
};

// V's whole loads, each asking for its line a kilobyte ahead.
struct VWholeAhead : V {
  static T Load(const float* p) {
    AskAheadOf(p);
    return V::Load(p);
  }
  static T LoadOnce(const float* p) {
    AskAheadOf(p);
    return V::LoadOnce(p);
  }
};

// V's whole loads in a loop that asks ahead for the lines it writes
// (kWriteAheadFrom, AskAheadToWrite).
struct VWriteAhead : V {};
template <>
constexpr bool kWritesAhead<VWriteAhead> = true;

// vec(W, i) (or vec(i)) for the vector loads of W::Load.
template <class W, class Vec>
[[gnu::always_inline]] inline void VectorOf(Vec& vec, int i) {
  if constexpr (requires { vec(W{}, i); })
    vec(W{}, i);
  else
    vec(i);
}

// The body of RunBlocks (below), loading through W.
template <int Vectors, class W, class Vec, class Scalar>
inline void RunBlocksWith(int count, bool vectors, Vec vec, Scalar scalar, const float* aligned, bool apart,
                          const float* written2 = nullptr) {
  constexpr int block = Vectors * V::kLanes;
  int i = 0;
  if (vectors && count >= V::kLanes) {
    constexpr uintptr_t bytes = V::kLanes * sizeof(float);
    const uintptr_t offset = reinterpret_cast<uintptr_t>(aligned) % bytes;
    // A head one element at a time pays from eight blocks on, one vector
    // from four.
    if (offset != 0 && offset % sizeof(float) == 0 && count >= (apart ? 4 : 8) * block) {
      const int head = int((bytes - offset) / sizeof(float));
      if (apart) {
        VectorOf<W>(vec, 0);
        i = head;
      } else {
        for (; i < head; ++i) scalar(i);
      }
    }
    for (; i + block <= count; i += block) {
      if constexpr (kWritesAhead<W>) AskAheadToWriteBlock<block>(aligned, written2, i);
      for (int k = 0; k < block; k += V::kLanes) VectorOf<W>(vec, i + k);
    }
    for (; i + V::kLanes <= count; i += V::kLanes) VectorOf<W>(vec, i);
    if (apart && i < count && i >= V::kLanes) {
      VectorOf<W>(vec, count - V::kLanes);
      i = count;
    }
  }
  for (; i < count; ++i) scalar(i);
}

// vec(i) handles the elements i .. i + kLanes - 1, scalar(i) element i: whole
// blocks of Vectors vectors, then single vectors, then single elements. Each
// vector reads its inputs before it writes, so a caller's block check covers
// every vector. With `aligned` (callers whose vec and scalar keep no running
// state), the elements before its first vector boundary go one at a time
// first, so that the vectors do not straddle cache lines. With `apart` too
// (nothing vec reads is written by any call), the head and the tail are one
// vector each instead, over elements also done by their neighbours: done
// twice, they come out the same, since the forms agree to the bit. A vec
// taking (W, i) loads through W::Load: V's, or in the 8-lane builds from
// HalvesFrom elements on (when not 0) VHalves', from kAskAheadFrom on
// VAhead's where AsksAhead; where it does not, from WriteAheadFrom elements
// on (when not 0, and given `aligned`, the first array written, and
// written2, the second or null) V's in blocks that ask ahead for the lines
// they write. With ZenWhole, V's instead of the halves where
// WholeStreamedLoads.
template <int Vectors, int HalvesFrom = 0, int WriteAheadFrom = HalvesFrom, bool ZenWhole = false, class Vec,
          class Scalar>
inline void RunBlocks(int count, bool vectors, Vec vec, Scalar scalar, const float* aligned = nullptr,
                      bool apart = false, const float* written2 = nullptr) {
  static_assert(HalvesFrom <= kAskAheadFrom);
  if constexpr ((HalvesFrom > 0 || WriteAheadFrom > 0) && V::kLanes == 8) {
    if (count >= FirstFrom(HalvesFrom, WriteAheadFrom)) {
      if (AsksAhead()) {
        if (HalvesFrom > 0 && count >= kAskAheadFrom) {
          RunBlocksWith<Vectors, VAhead>(count, vectors, vec, scalar, aligned, apart);
          return;
        }
      } else if (WriteAheadFrom > 0 && count >= WriteAheadFrom && aligned) {
        RunBlocksWith<Vectors, VWriteAhead>(count, vectors, vec, scalar, aligned, apart, written2);
        return;
      }
      if (HalvesFrom > 0 && count >= HalvesFrom) {
        if (ZenWhole && WholeStreamedLoads()) {
          RunBlocksWith<Vectors, V>(count, vectors, vec, scalar, aligned, apart);
          return;
        }
        RunBlocksWith<Vectors, VHalves>(count, vectors, vec, scalar, aligned, apart);
        return;
      }
    }
  }
  RunBlocksWith<Vectors, V>(count, vectors, vec, scalar, aligned, apart);
}

} // namespace
