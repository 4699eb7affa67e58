#pragma once
// Inline lane-wise mathematics of the AVX2 and AVX-512 kernel builds: sine,
// cosine, logarithm, exponential and power over whole vectors, so that the
// vector forms of a kernel make no library call per lane. The portable build
// and the scalar remainders call the C library instead.
//
// Only for sources compiled with the AVX2 options (<Family>_AVX2.cpp and
// test sources named *_AVX2.cpp). Everything here has internal linkage: an
// AVX2-compiled copy must never be what a portable source links to.
//
// Every lane is computed on its own, so the 8-lane and 4-lane float forms
// (and the 4-lane and 2-lane double forms) give the same value per lane.
// Pure functions: no state, no tables, no calls, no allocation.
//
//   ZVecSin(a), ZVecCos(a)  Cephes reduction by multiples of pi/4 (three-part
//                           constant, fused) and the Cephes polynomials.
//                           Arguments whose octant does not fit a 32-bit
//                           integer give sin 0 / cos 1. Infinite or NaN
//                           arguments give unspecified values.
//   ZVecSinCos(a, s, c)     both from one reduction (8 and 4 float lanes,
//                           4 double lanes).
//   ZVecAtan2(y, x)         the angle of (x, y) in [-pi, pi], the C
//                           library's signs and special values (+-0, +-inf
//                           parts) but NaN in -> NaN out; within 2 ulp of
//                           the exact angle (float only).
//   ZVecCosStart, ZVecCosFinish  ZVecCos in two steps (8 float lanes).
//   ZVecLog(t)              natural logarithm. +inf -> +inf, NaN -> NaN,
//                           +-0 and subnormals -> -inf, negative normals and
//                           -inf -> quiet NaN.
//   ZVecExp(y)              e^y. |y| >= 87.3 (float) / 708.39 (double), or
//                           infinite: +0 below, +inf above; NaN -> NaN. No
//                           subnormal results.
//   ZVecExp(y, s)           e^y with the reduction index round(s) instead of
//                           round(y*log2 e): s = t*log2 b for y = t*ln b
//                           gives b^t. s must round to within 1 of
//                           y*log2 e. The one-argument form is
//                           ZVecExp(y, y*log2 e).
//   ZVecPow(t, p)           ZVecExp(p*ZVecLog(t)): 1^p = 1 exactly, 0^p = 0
//                           for p > 0, 0^0 = NaN, negative t gives NaN.

#if !defined(__AVX2__) || !defined(__FMA__)
#error "ZVecMath.h is for sources compiled with the AVX2 build's options only"
#endif

#include <immintrin.h>

namespace {
namespace ZVecMathDetail {

// Lane operations of one vector type, so each algorithm is written once for
// both widths. a*b + c forms are explicit fused operations.
struct F8 {
  using S = float;
  using V = __m256;
  using I = __m256i;
  static V Set(float x) { return _mm256_set1_ps(x); }
  static I SetI(int x) { return _mm256_set1_epi32(x); }
  static V Zero() { return _mm256_setzero_ps(); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm256_div_ps(a, b); }
  static V Fma(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }    // a*b + c
  static V Fnma(V a, V b, V c) { return _mm256_fnmadd_ps(a, b, c); }  // c - a*b
  static V Fms(V a, V b, V c) { return _mm256_fmsub_ps(a, b, c); }    // a*b - c
  static V And(V a, V b) { return _mm256_and_ps(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_ps(a, b); }  // ~a & b
  static V Or(V a, V b) { return _mm256_or_ps(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_ps(a, b); }
  static V Lt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  static V Gt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
  static V Le(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
  static V Eq(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
  static V IsNaN(V a) { return _mm256_cmp_ps(a, a, _CMP_UNORD_Q); }
  static V Select(V mask, V a, V b) { return _mm256_blendv_ps(b, a, mask); }  // sign bit of mask ? a : b
  static bool Any(V mask) { return _mm256_movemask_ps(mask) != 0; }
  static bool All(V mask) { return _mm256_movemask_ps(mask) == 0xFF; }
  static V Round(V a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static I Trunc(V a) { return _mm256_cvttps_epi32(a); }
  static V ToF(I a) { return _mm256_cvtepi32_ps(a); }
  static I Bits(V a) { return _mm256_castps_si256(a); }
  static V FromBits(I a) { return _mm256_castsi256_ps(a); }
  static I AddI(I a, I b) { return _mm256_add_epi32(a, b); }
  static I SubI(I a, I b) { return _mm256_sub_epi32(a, b); }
  static I AndI(I a, I b) { return _mm256_and_si256(a, b); }
  static I OrI(I a, I b) { return _mm256_or_si256(a, b); }
  static I NegativeI(I a) { return _mm256_cmpgt_epi32(_mm256_setzero_si256(), a); }
  template <int N>
  static I Shl(I a) { return _mm256_slli_epi32(a, N); }
  template <int N>
  static I Shr(I a) { return _mm256_srli_epi32(a, N); }
};

struct F4 {
  using S = float;
  using V = __m128;
  using I = __m128i;
  static V Set(float x) { return _mm_set1_ps(x); }
  static I SetI(int x) { return _mm_set1_epi32(x); }
  static V Zero() { return _mm_setzero_ps(); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm_div_ps(a, b); }
  static V Fma(V a, V b, V c) { return _mm_fmadd_ps(a, b, c); }
  static V Fnma(V a, V b, V c) { return _mm_fnmadd_ps(a, b, c); }
  static V Fms(V a, V b, V c) { return _mm_fmsub_ps(a, b, c); }
  static V And(V a, V b) { return _mm_and_ps(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_ps(a, b); }
  static V Or(V a, V b) { return _mm_or_ps(a, b); }
  static V Xor(V a, V b) { return _mm_xor_ps(a, b); }
  static V Lt(V a, V b) { return _mm_cmp_ps(a, b, _CMP_LT_OQ); }
  static V Gt(V a, V b) { return _mm_cmp_ps(a, b, _CMP_GT_OQ); }
  static V Le(V a, V b) { return _mm_cmp_ps(a, b, _CMP_LE_OQ); }
  static V Eq(V a, V b) { return _mm_cmp_ps(a, b, _CMP_EQ_OQ); }
  static V IsNaN(V a) { return _mm_cmp_ps(a, a, _CMP_UNORD_Q); }
  static V Select(V mask, V a, V b) { return _mm_blendv_ps(b, a, mask); }
  static bool Any(V mask) { return _mm_movemask_ps(mask) != 0; }
  static bool All(V mask) { return _mm_movemask_ps(mask) == 0xF; }
  static V Round(V a) { return _mm_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static I Trunc(V a) { return _mm_cvttps_epi32(a); }
  static V ToF(I a) { return _mm_cvtepi32_ps(a); }
  static I Bits(V a) { return _mm_castps_si128(a); }
  static V FromBits(I a) { return _mm_castsi128_ps(a); }
  static I AddI(I a, I b) { return _mm_add_epi32(a, b); }
  static I SubI(I a, I b) { return _mm_sub_epi32(a, b); }
  static I AndI(I a, I b) { return _mm_and_si128(a, b); }
  static I OrI(I a, I b) { return _mm_or_si128(a, b); }
  static I NegativeI(I a) { return _mm_cmpgt_epi32(_mm_setzero_si128(), a); }
  template <int N>
  static I Shl(I a) { return _mm_slli_epi32(a, N); }
  template <int N>
  static I Shr(I a) { return _mm_srli_epi32(a, N); }
};

// Double lanes. I holds 64-bit integers per lane; I32 holds one 32-bit
// integer per lane in its low lanes (the octant of the sine).
struct D4 {
  using S = double;
  using V = __m256d;
  using I = __m256i;
  using I32 = __m128i;
  static V Set(double x) { return _mm256_set1_pd(x); }
  static I SetI(long long x) { return _mm256_set1_epi64x(x); }
  static V Zero() { return _mm256_setzero_pd(); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm256_div_pd(a, b); }
  static V Fma(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
  static V Fnma(V a, V b, V c) { return _mm256_fnmadd_pd(a, b, c); }
  static V Fms(V a, V b, V c) { return _mm256_fmsub_pd(a, b, c); }
  static V And(V a, V b) { return _mm256_and_pd(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_pd(a, b); }
  static V Or(V a, V b) { return _mm256_or_pd(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_pd(a, b); }
  static V Lt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static V Gt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static V Le(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
  static V IsNaN(V a) { return _mm256_cmp_pd(a, a, _CMP_UNORD_Q); }
  static V Select(V mask, V a, V b) { return _mm256_blendv_pd(b, a, mask); }
  static bool Any(V mask) { return _mm256_movemask_pd(mask) != 0; }
  static bool All(V mask) { return _mm256_movemask_pd(mask) == 0xF; }
  static V Round(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static I Bits(V a) { return _mm256_castpd_si256(a); }
  static V FromBits(I a) { return _mm256_castsi256_pd(a); }
  static I AndI(I a, I b) { return _mm256_and_si256(a, b); }
  static I OrI(I a, I b) { return _mm256_or_si256(a, b); }
  template <int N>
  static I Shl(I a) { return _mm256_slli_epi64(a, N); }
  template <int N>
  static I Shr(I a) { return _mm256_srli_epi64(a, N); }
  static I32 Trunc32(V a) { return _mm256_cvttpd_epi32(a); }
  static V ToF32(I32 a) { return _mm256_cvtepi32_pd(a); }
  static I Widen32(I32 a) { return _mm256_cvtepi32_epi64(a); }  // sign-extends
};

struct D2 {
  using S = double;
  using V = __m128d;
  using I = __m128i;
  using I32 = __m128i;
  static V Set(double x) { return _mm_set1_pd(x); }
  static I SetI(long long x) { return _mm_set1_epi64x(x); }
  static V Zero() { return _mm_setzero_pd(); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm_div_pd(a, b); }
  static V Fma(V a, V b, V c) { return _mm_fmadd_pd(a, b, c); }
  static V Fnma(V a, V b, V c) { return _mm_fnmadd_pd(a, b, c); }
  static V Fms(V a, V b, V c) { return _mm_fmsub_pd(a, b, c); }
  static V And(V a, V b) { return _mm_and_pd(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_pd(a, b); }
  static V Or(V a, V b) { return _mm_or_pd(a, b); }
  static V Xor(V a, V b) { return _mm_xor_pd(a, b); }
  static V Lt(V a, V b) { return _mm_cmp_pd(a, b, _CMP_LT_OQ); }
  static V Gt(V a, V b) { return _mm_cmp_pd(a, b, _CMP_GT_OQ); }
  static V Le(V a, V b) { return _mm_cmp_pd(a, b, _CMP_LE_OQ); }
  static V IsNaN(V a) { return _mm_cmp_pd(a, a, _CMP_UNORD_Q); }
  static V Select(V mask, V a, V b) { return _mm_blendv_pd(b, a, mask); }
  static bool Any(V mask) { return _mm_movemask_pd(mask) != 0; }
  static bool All(V mask) { return _mm_movemask_pd(mask) == 0x3; }
  static V Round(V a) { return _mm_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
  static I Bits(V a) { return _mm_castpd_si128(a); }
  static V FromBits(I a) { return _mm_castsi128_pd(a); }
  static I AndI(I a, I b) { return _mm_and_si128(a, b); }
  static I OrI(I a, I b) { return _mm_or_si128(a, b); }
  template <int N>
  static I Shl(I a) { return _mm_slli_epi64(a, N); }
  template <int N>
  static I Shr(I a) { return _mm_srli_epi64(a, N); }
  // Two lanes in the low half; the high half comes out 0.
  static I32 Trunc32(V a) { return _mm_cvttpd_epi32(a); }
  static V ToF32(I32 a) { return _mm_cvtepi32_pd(a); }
  static I Widen32(I32 a) { return _mm_cvtepi32_epi64(a); }
};

// ---- Sine and cosine, single precision ------------------------------------

// Reduction shared by sine and cosine, in two steps: SinCosRemainder gives
// the even octant q, the remainder z and j1 (whose sign bits mark the lanes
// whose octant overflowed 32 bits); SinCosOfRemainder the sine s and cosine c
// of the remainder, s = 0 and c = 1 in the overflowed finite lanes. absX()
// gives x again; it is called only when a lane overflowed.
template <class T>
inline void SinCosRemainder(typename T::V x, typename T::V& z, typename T::I& q, typename T::I& j1) {
  using V = typename T::V;
  const typename T::I j = T::Trunc(T::Mul(x, T::Set(1.2732395f)));
  j1 = T::AddI(j, T::SetI(1));
  q = T::AndI(j1, T::SetI(~1));
  const V y = T::ToF(q);
  // x - y*pi/4 with pi/4 in three parts; each step fused.
  z = T::Fnma(y, T::Set(0.78515625f), x);
  z = T::Fnma(y, T::Set(2.4187565e-4f), z);
  z = T::Fnma(y, T::Set(3.774895e-8f), z);
}

template <class T, class X>
inline void SinCosOfRemainder(typename T::V z, typename T::I j1, X absX, typename T::V& s, typename T::V& c) {
  using V = typename T::V;
  const V z2 = T::Mul(z, z);
  const V z4 = T::Mul(z2, z2);
  c = T::Fma(z4, T::Fma(z4, T::Set(2.4433157e-5f), T::Fma(z2, T::Set(-0.0013887316f), T::Set(0.041666646f))),
             T::Fma(T::Set(-0.5f), z2, T::Set(1.0f)));
  s = T::Fma(T::Mul(z2, z),
             T::Fma(z4, T::Set(-0.00019515296f), T::Fma(z2, T::Set(0.008332161f), T::Set(-0.16666655f))), z);
  // The sign bits of j1 are the overflowed lanes: tested as they stand, the
  // mask is only made when one is set.
  if (T::Any(T::FromBits(j1))) {
    const V hit = T::And(T::FromBits(T::NegativeI(j1)), T::Lt(absX(), T::Set(__builtin_inff())));
    s = T::Select(hit, T::Zero(), s);
    c = T::Select(hit, T::Set(1.0f), c);
  }
}

template <class T>
inline void SinCosReduce(typename T::V x, typename T::V& s, typename T::V& c, typename T::I& q) {
  typename T::V z;
  typename T::I j1;
  SinCosRemainder<T>(x, z, q, j1);
  SinCosOfRemainder<T>(z, j1, [x] { return x; }, s, c);
}

template <class T>
inline typename T::V SinOf(typename T::V a, typename T::V s, typename T::V c, typename T::I q) {
  const typename T::V sign = T::Set(-0.0f);
  // Bit 1 of q picks the cosine branch, bit 2 flips the sign, as does a < 0.
  const typename T::V r = T::Select(T::FromBits(T::template Shl<30>(q)), c, s);
  const typename T::V flip = T::Xor(T::And(a, sign), T::And(T::FromBits(T::template Shl<29>(q)), sign));
  return T::Xor(r, flip);
}

template <class T>
inline typename T::V CosOf(typename T::V s, typename T::V c, typename T::I q) {
  const typename T::V sign = T::Set(-0.0f);
  const typename T::V r = T::Select(T::FromBits(T::template Shl<30>(q)), s, c);
  const typename T::I q2 = T::AddI(q, T::SetI(2));
  return T::Xor(r, T::And(T::FromBits(T::template Shl<29>(q2)), sign));
}

template <class T>
inline void SinCosF(typename T::V a, typename T::V& sinOut, typename T::V& cosOut) {
  const typename T::V x = T::AndNot(T::Set(-0.0f), a);
  typename T::V s, c;
  typename T::I q;
  SinCosReduce<T>(x, s, c, q);
  sinOut = SinOf<T>(a, s, c, q);
  cosOut = CosOf<T>(s, c, q);
}

// One of the two: the other's selection is dropped by the optimiser.
template <class T>
inline typename T::V SinF(typename T::V a) {
  typename T::V s, c;
  SinCosF<T>(a, s, c);
  return s;
}

template <class T>
inline typename T::V CosF(typename T::V a) {
  typename T::V s, c;
  SinCosF<T>(a, s, c);
  return c;
}

// ---- Sine and cosine, double precision -------------------------------------

template <class T>
inline void SinCosD(typename T::V a, typename T::V& sinOut, typename T::V& cosOut) {
  using V = typename T::V;
  const V sign = T::Set(-0.0);
  const V x = T::AndNot(sign, a);
  const typename T::I32 j = T::Trunc32(T::Mul(x, T::Set(1.2732395447351628)));
  const typename T::I32 j1 = _mm_add_epi32(j, _mm_set1_epi32(1));
  const typename T::I32 q = _mm_and_si128(j1, _mm_set1_epi32(~1));
  const V y = T::ToF32(q);
  V r = T::Fnma(y, T::Set(0.7853981554508209), x);
  r = T::Fnma(y, T::Set(7.946627356147928e-9), r);
  r = T::Fnma(y, T::Set(3.061616997868383e-17), r);
  const V z = T::Mul(r, r);
  const V z2 = T::Mul(z, z);
  const V z4 = T::Mul(z2, z2);
  // P and Q of degree 5 in z, evaluated in pairs.
  const V p01 = T::Fma(z, T::Set(0.008333333333322118), T::Set(-0.1666666666666663));
  const V p23 = T::Fma(z, T::Set(2.7557313621385722e-6), T::Set(-0.0001984126982958954));
  const V p45 = T::Fma(z, T::Set(1.5896230157654656e-10), T::Set(-2.5050747762857807e-8));
  const V p = T::Fma(z4, p45, T::Fma(z2, p23, p01));
  const V q01 = T::Fma(z, T::Set(-0.0013888888888873056), T::Set(0.041666666666666595));
  const V q23 = T::Fma(z, T::Set(-2.755731417929674e-7), T::Set(2.4801587288851704e-5));
  const V q45 = T::Fma(z, T::Set(-1.1358536521387682e-11), T::Set(2.087570084197473e-9));
  const V qq = T::Fma(z4, q45, T::Fma(z2, q23, q01));
  V s = T::Fma(T::Mul(r, z), p, r);
  V c = T::Fma(z2, qq, T::Fnma(T::Set(0.5), z, T::Set(1.0)));
  const typename T::I32 overflow = _mm_cmpgt_epi32(_mm_setzero_si128(), j1);
  if (_mm_movemask_ps(_mm_castsi128_ps(overflow)) != 0) {
    const V hit = T::And(T::FromBits(T::Widen32(overflow)), T::Lt(x, T::Set(__builtin_inf())));
    s = T::Select(hit, T::Zero(), s);
    c = T::Select(hit, T::Set(1.0), c);
  }
  // Bit 1 of the octant picks the other polynomial, bit 2 flips the sign
  // (for the sine also a < 0; the cosine is even and counts from q + 2).
  const typename T::I q64 = T::Widen32(q);
  const typename T::I q64c = T::Widen32(_mm_add_epi32(q, _mm_set1_epi32(2)));
  const V other = T::FromBits(T::template Shl<62>(q64));
  const V sinFlip = T::Xor(T::And(a, sign), T::And(T::FromBits(T::template Shl<61>(q64)), sign));
  sinOut = T::Xor(T::Select(other, c, s), sinFlip);
  cosOut = T::Xor(T::Select(other, s, c), T::And(T::FromBits(T::template Shl<61>(q64c)), sign));
}

template <class T>
inline typename T::V SinD(typename T::V a) {
  typename T::V s, c;
  SinCosD<T>(a, s, c);
  return s;
}

// ---- Arc tangent of a quotient, single precision --------------------------

// atan2(y, x) from atan of min/max of the magnitudes, reduced once more
// below tan(pi/8) by atan t = pi/4 + atan((t - 1)/(t + 1)) (one division
// either way), then placed in its quadrant. The special lanes (both parts
// zero or infinite, a sum beyond the float range) are mended only when the
// quotient shows one.
template <class T>
inline typename T::V Atan2F(typename T::V y, typename T::V x) {
  using V = typename T::V;
  const V sign = T::Set(-0.0f);
  const V inf = T::Set(__builtin_inff());
  const V ax = T::AndNot(sign, x), ay = T::AndNot(sign, y);
  const V swap = T::Lt(ax, ay);
  const V mn = T::Select(swap, ax, ay), mx = T::Select(swap, ay, ax);
  // Compared as mn * (1 + sqrt 2) > mx: the product of the larger part
  // with tan(pi/8) loses most of its bits when mx is subnormal.
  V big = T::Gt(T::Mul(mn, T::Set(2.41421356f)), mx);
  const V num = T::Select(big, T::Sub(mn, mx), mn);
  const V den = T::Select(big, T::Add(mn, mx), mx);
  V t = T::Div(num, den);
  if (T::Any(T::Or(T::IsNaN(t), T::Eq(den, inf)))) {
    // A sum of two huge parts overflowed: the quotient of quarters.
    const V over = T::And(T::Eq(den, inf), T::Lt(mx, inf));
    const V quarter = T::Set(0.25f);
    t = T::Select(over, T::Div(T::Mul(num, quarter), T::Fma(mn, quarter, T::Mul(mx, quarter))), t);
    // 0/0 is an angle of 0, inf/inf one of pi/4 (before the quadrant).
    const V bothInf = T::And(T::Eq(mn, inf), T::Eq(mx, inf));
    big = T::Or(big, bothInf);
    t = T::Select(T::Or(bothInf, T::Eq(mx, T::Zero())), T::Zero(), t);
  }
  const V z = T::Mul(t, t);
  // atan t = t + t*z*P(z) on z = t^2 <= tan^2(pi/8), near minimax.
  V p = T::Fma(z, T::Set(-0.06451718869358958f), T::Set(0.10743668324830098f));
  p = T::Fma(p, z, T::Set(-0.14263949753605723f));
  p = T::Fma(p, z, T::Set(0.1999954031495797f));
  p = T::Fma(p, z, T::Set(-0.33333331760434554f));
  // pi/4 and the quadrant's base (0, pi/2 or pi) in two parts, the small
  // one first. With |y| > |x| the angle is pi/2 - r, mirrored for a negative
  // x (also -0) pi/2 + r; otherwise r, mirrored pi - r.
  V r = T::Fma(T::Mul(p, z), t, T::Add(t, T::And(big, T::Set(-2.18556946e-8f))));
  r = T::Add(r, T::And(big, T::Set(0.785398185f)));
  const V mirror = T::FromBits(T::NegativeI(T::Bits(x)));
  const V baseHi = T::Select(swap, T::Set(1.57079637f), T::And(mirror, T::Set(3.14159274f)));
  const V baseLo = T::Select(swap, T::Set(-4.37113883e-8f), T::And(mirror, T::Set(-8.74227766e-8f)));
  r = T::Xor(r, T::And(T::Xor(swap, mirror), sign));
  r = T::Add(T::Add(r, baseLo), baseHi);
  return T::Xor(r, T::And(y, sign));
}

// ---- Logarithm ------------------------------------------------------------

// Lanes that are zero, subnormal, negative, infinite or NaN: -0, +0 and
// subnormals give -inf, negative numbers a quiet NaN, NaN and +inf themselves.
template <class T>
inline typename T::V LogSpecial(typename T::V t, typename T::V r, typename T::V smallestNormal) {
  using S = typename T::S;
  const typename T::V sign = T::Set(S(-0.0));
  r = T::Select(T::Lt(T::AndNot(sign, t), smallestNormal), T::Set(S(-__builtin_inf())), r);
  r = T::Select(T::Le(t, T::Xor(smallestNormal, sign)), T::Set(S(__builtin_nan(""))), r);
  return T::Select(T::Or(T::IsNaN(t), T::Le(T::Set(S(__builtin_inf())), t)), t, r);
}

// True in lanes that the polynomial serves: normal, positive, finite.
template <class T>
inline typename T::V LogOrdinary(typename T::V t, typename T::V smallestNormal) {
  using S = typename T::S;
  return T::And(T::Le(smallestNormal, t), T::Lt(t, T::Set(S(__builtin_inf()))));
}

template <class T>
inline typename T::V LogF(typename T::V t) {
  using V = typename T::V;
  using I = typename T::I;
  const I bits = T::Bits(t);
  // Mantissa in [0.5, 1) and the biased exponent.
  const V m = T::FromBits(T::OrI(T::AndI(bits, T::SetI(0x007FFFFF)), T::SetI(0x3F000000)));
  const V big = T::Gt(m, T::Set(0.70710677f));
  const V u = T::Add(T::Add(m, T::Set(-1.0f)), T::AndNot(big, m));
  // k = E - 127 + (big ? 1 : 0), in integers (big is -1 where set). The sign
  // bit is not masked off: negative lanes get the special values below.
  const V k = T::ToF(T::SubI(T::AddI(T::template Shr<23>(bits), T::SetI(-127)), T::Bits(big)));
  const V u2 = T::Mul(u, u);
  const V u4 = T::Mul(u2, u2);
  const V u8 = T::Mul(u4, u4);
  const V a = T::Fma(u, T::Set(-0.11514610f), T::Set(0.11676998f));
  V b = T::Fma(u, T::Set(-0.12420141f), T::Set(0.14249323f));
  b = T::Fma(u2, a, b);
  const V c = T::Fma(u, T::Set(-0.24999994f), T::Set(0.33333331f));
  V d = T::Fma(u8, T::Set(0.070376836f), c);
  const V e = T::Fma(u, T::Set(-0.16668057f), T::Set(0.20000714f));
  d = T::Fma(u2, e, d);
  d = T::Fma(u4, b, d);
  // u - u^2/2 + u^3*P(u) + k*ln 2, the small part of ln 2 first.
  const V poly = T::Mul(T::Mul(u2, u), d);
  const V low = T::Fms(k, T::Set(0.00021219444f), poly);
  const V half = T::Fms(u2, T::Set(0.5f), u);
  const V r = T::Fms(T::Set(0.693359375f), k, T::Add(half, low));
  const V smallestNormal = T::Set(1.17549435e-38f);
  if (!T::All(LogOrdinary<T>(t, smallestNormal))) return LogSpecial<T>(t, r, smallestNormal);
  return r;
}

template <class T>
inline typename T::V LogD(typename T::V t) {
  using V = typename T::V;
  using I = typename T::I;
  const I bits = T::Bits(t);
  const V m = T::FromBits(T::OrI(T::AndI(bits, T::SetI(0x000FFFFFFFFFFFFFLL)), T::SetI(0x3FE0000000000000LL)));
  const V big = T::Gt(m, T::Set(0.7071067811865476));
  const V u = T::Add(T::Add(m, T::Set(-1.0)), T::AndNot(big, m));
  // The exponent field as a double: placed in the mantissa of 2^52, then
  // 2^52 + 1023 taken off (exact).
  const V field = T::FromBits(T::OrI(T::AndI(T::template Shr<52>(bits), T::SetI(0x7FF)), T::SetI(0x4330000000000000LL)));
  const V k = T::Add(T::Sub(field, T::Set(4503599627371519.0)), T::And(big, T::Set(1.0)));
  const V z = T::Mul(u, u);
  V p = T::Fma(u, T::Set(1.01875663804580931796e-4), T::Set(4.97494994976747001425e-1));
  p = T::Fma(p, u, T::Set(4.70579119878881725854));
  p = T::Fma(p, u, T::Set(14.4989225341610930846));
  p = T::Fma(p, u, T::Set(17.9368678507819816313));
  p = T::Fma(p, u, T::Set(7.70838733755885391666));
  V q = T::Add(u, T::Set(11.2873587189167450590));
  q = T::Fma(q, u, T::Set(45.2279145837532221105));
  q = T::Fma(q, u, T::Set(82.9875266912776603211));
  q = T::Fma(q, u, T::Set(71.1544750618563894466));
  q = T::Fma(q, u, T::Set(23.1251620126765340583));
  const V poly = T::Mul(T::Mul(z, u), T::Div(p, q));
  const V low = T::Fms(k, T::Set(2.121944400546905827679e-4), poly);
  const V half = T::Fms(z, T::Set(0.5), u);
  const V r = T::Fms(T::Set(0.693359375), k, T::Add(half, low));
  const V smallestNormal = T::Set(2.2250738585072014e-308);
  if (!T::All(LogOrdinary<T>(t, smallestNormal))) return LogSpecial<T>(t, r, smallestNormal);
  return r;
}

// ---- Exponential ----------------------------------------------------------

// Lanes outside the range where 2^n stays a normal number: +0 for negative
// arguments (-inf too), +inf for positive ones, NaN stays.
template <class T>
inline typename T::V ExpRange(typename T::V y, typename T::V r, typename T::V inRange) {
  using S = typename T::S;
  const typename T::V outside = T::Select(y, T::Zero(), T::Set(S(__builtin_inf())));
  r = T::Select(inRange, r, outside);
  return T::Select(T::IsNaN(y), y, r);
}

// e^y with the reduction index round(s).
template <class T>
inline typename T::V ExpF(typename T::V y, typename T::V s) {
  using V = typename T::V;
  const V n = T::Round(s);
  // r = y - n*ln 2, ln 2 in two parts (0.693359375 - 0.00021219444).
  V r = T::Fnma(n, T::Set(0.693359375f), y);
  r = T::Fma(n, T::Set(0.00021219444f), r);
  const V r2 = T::Mul(r, r);
  const V r4 = T::Mul(r2, r2);
  // e^r - 1 = r + r^2*(1/2 + r/6 + r^2/24 + r^3/120 + r^4/720 + r^5/5040)
  const V a = T::Fma(r, T::Set(1.0f / 5040), T::Set(1.0f / 720));
  V b = T::Fma(r, T::Set(1.0f / 6), T::Set(0.5f));
  b = T::Fma(r4, a, b);
  const V c = T::Fma(r, T::Set(1.0f / 120), T::Set(1.0f / 24));
  b = T::Fma(r2, c, b);
  const V p = T::Fma(b, r2, r);
  // 2^n: n + 2^23 + 127 puts the biased exponent in the low mantissa bits.
  const V scale = T::FromBits(T::template Shl<23>(T::Bits(T::Add(n, T::Set(8388735.0f)))));
  const V result = T::Fma(p, scale, scale);
  const V inRange = T::Lt(T::AndNot(T::Set(-0.0f), y), T::Set(87.3f));
  if (!T::All(inRange)) return ExpRange<T>(y, result, inRange);
  return result;
}

template <class T>
inline typename T::V ExpD(typename T::V y, typename T::V s) {
  using V = typename T::V;
  const V n = T::Round(s);
  V r = T::Fnma(n, T::Set(0.693145751953125), y);
  r = T::Fnma(n, T::Set(1.42860682030941723212e-6), r);
  const V r2 = T::Mul(r, r);
  const V r4 = T::Mul(r2, r2);
  const V r8 = T::Mul(r4, r4);
  // e^r - 1 = r + r^2*(1/2! + r/3! + ... + r^11/13!), in pairs.
  const V c01 = T::Fma(r, T::Set(1.0 / 6), T::Set(1.0 / 2));
  const V c23 = T::Fma(r, T::Set(1.0 / 120), T::Set(1.0 / 24));
  const V c45 = T::Fma(r, T::Set(1.0 / 5040), T::Set(1.0 / 720));
  const V c67 = T::Fma(r, T::Set(1.0 / 362880), T::Set(1.0 / 40320));
  const V c89 = T::Fma(r, T::Set(1.0 / 39916800), T::Set(1.0 / 3628800));
  const V c1011 = T::Fma(r, T::Set(1.0 / 6227020800), T::Set(1.0 / 479001600));
  V p = T::Fma(r8, T::Fma(r2, c1011, c89), T::Fma(r4, T::Fma(r2, c67, c45), T::Fma(r2, c23, c01)));
  p = T::Fma(p, r2, r);
  const V scale = T::FromBits(T::template Shl<52>(T::Bits(T::Add(n, T::Set(4503599627371519.0)))));
  const V result = T::Fma(p, scale, scale);
  const V inRange = T::Lt(T::AndNot(T::Set(-0.0), y), T::Set(708.39));
  if (!T::All(inRange)) return ExpRange<T>(y, result, inRange);
  return result;
}

} // namespace ZVecMathDetail
} // namespace

// ---- The functions --------------------------------------------------------

static inline __m256 ZVecSin(__m256 a) { return ZVecMathDetail::SinF<ZVecMathDetail::F8>(a); }
static inline __m128 ZVecSin(__m128 a) { return ZVecMathDetail::SinF<ZVecMathDetail::F4>(a); }
static inline __m256 ZVecCos(__m256 a) { return ZVecMathDetail::CosF<ZVecMathDetail::F8>(a); }
static inline __m128 ZVecCos(__m128 a) { return ZVecMathDetail::CosF<ZVecMathDetail::F4>(a); }
// ZVecCos(a) in two steps, for loops that start the next block's reduction
// before they finish the last one's: ZVecCosStart(a, state) then
// ZVecCosFinish(state, a) give ZVecCos(a) bit for bit. The second step reads
// a (a callable returning it) only when a lane's octant overflowed.
struct ZVecCosState {
  __m256 Remainder;
  __m256i Octant, Overflow;
};
static inline void ZVecCosStart(__m256 a, ZVecCosState& state) {
  using T = ZVecMathDetail::F8;
  ZVecMathDetail::SinCosRemainder<T>(T::AndNot(T::Set(-0.0f), a), state.Remainder, state.Octant, state.Overflow);
}
template <class A>
static inline __m256 ZVecCosFinish(const ZVecCosState& state, A a) {
  using T = ZVecMathDetail::F8;
  __m256 s, c;
  ZVecMathDetail::SinCosOfRemainder<T>(state.Remainder, state.Overflow, [&] { return T::AndNot(T::Set(-0.0f), a()); },
                                       s, c);
  return ZVecMathDetail::CosOf<T>(s, c, state.Octant);
}
static inline void ZVecSinCos(__m256 a, __m256& s, __m256& c) { ZVecMathDetail::SinCosF<ZVecMathDetail::F8>(a, s, c); }
static inline void ZVecSinCos(__m128 a, __m128& s, __m128& c) { ZVecMathDetail::SinCosF<ZVecMathDetail::F4>(a, s, c); }
static inline __m256d ZVecSin(__m256d a) { return ZVecMathDetail::SinD<ZVecMathDetail::D4>(a); }
static inline __m128d ZVecSin(__m128d a) { return ZVecMathDetail::SinD<ZVecMathDetail::D2>(a); }
static inline void ZVecSinCos(__m256d a, __m256d& s, __m256d& c) { ZVecMathDetail::SinCosD<ZVecMathDetail::D4>(a, s, c); }
static inline __m256 ZVecAtan2(__m256 y, __m256 x) { return ZVecMathDetail::Atan2F<ZVecMathDetail::F8>(y, x); }
static inline __m128 ZVecAtan2(__m128 y, __m128 x) { return ZVecMathDetail::Atan2F<ZVecMathDetail::F4>(y, x); }

static inline __m256 ZVecLog(__m256 t) { return ZVecMathDetail::LogF<ZVecMathDetail::F8>(t); }
static inline __m128 ZVecLog(__m128 t) { return ZVecMathDetail::LogF<ZVecMathDetail::F4>(t); }
static inline __m256d ZVecLog(__m256d t) { return ZVecMathDetail::LogD<ZVecMathDetail::D4>(t); }
static inline __m128d ZVecLog(__m128d t) { return ZVecMathDetail::LogD<ZVecMathDetail::D2>(t); }

static inline __m256 ZVecExp(__m256 y, __m256 s) { return ZVecMathDetail::ExpF<ZVecMathDetail::F8>(y, s); }
static inline __m128 ZVecExp(__m128 y, __m128 s) { return ZVecMathDetail::ExpF<ZVecMathDetail::F4>(y, s); }
static inline __m256d ZVecExp(__m256d y, __m256d s) { return ZVecMathDetail::ExpD<ZVecMathDetail::D4>(y, s); }
static inline __m128d ZVecExp(__m128d y, __m128d s) { return ZVecMathDetail::ExpD<ZVecMathDetail::D2>(y, s); }
static inline __m256 ZVecExp(__m256 y) { return ZVecExp(y, _mm256_mul_ps(y, _mm256_set1_ps(1.442695f))); }
static inline __m128 ZVecExp(__m128 y) { return ZVecExp(y, _mm_mul_ps(y, _mm_set1_ps(1.442695f))); }
static inline __m256d ZVecExp(__m256d y) { return ZVecExp(y, _mm256_mul_pd(y, _mm256_set1_pd(1.4426950408889634))); }
static inline __m128d ZVecExp(__m128d y) { return ZVecExp(y, _mm_mul_pd(y, _mm_set1_pd(1.4426950408889634))); }

static inline __m256 ZVecPow(__m256 t, float p) { return ZVecExp(_mm256_mul_ps(_mm256_set1_ps(p), ZVecLog(t))); }
static inline __m128 ZVecPow(__m128 t, float p) { return ZVecExp(_mm_mul_ps(_mm_set1_ps(p), ZVecLog(t))); }
static inline __m256d ZVecPow(__m256d t, double p) { return ZVecExp(_mm256_mul_pd(_mm256_set1_pd(p), ZVecLog(t))); }
static inline __m128d ZVecPow(__m128d t, double p) { return ZVecExp(_mm_mul_pd(_mm_set1_pd(p), ZVecLog(t))); }
