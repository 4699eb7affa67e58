// AVX2 and AVX-512 members: eight-lane groups with fused multiply-adds; the
// sine, hyperbolic tangent and arctangent by polynomials and quotients by the
// refined reciprocal estimate, so the eight-lane loop calls no library; the
// last samples take sinf, tanhf and atanf.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZSaturationProcess.h"
#include "dsp/kernels/ZArrayLanes.h"

namespace {

using V = ZV;
constexpr int Lanes = kLanes;
constexpr bool FusedBuild = true;

// Clears only the sign bit, so -0 gives +0 and a NaN stays a NaN.
inline V Abs(V a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
// Both compares are ordered: a NaN in either lane gives false, so a NaN is neither less nor at
// least.
inline V Less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
inline V AtLeast(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
// blendv reads only the sign bit of each mask lane: set picks a, clear picks b, so the arguments
// are swapped for the intrinsic.
inline V Select(V mask, V a, V b) { return _mm256_blendv_ps(b, a, mask); }
// The reciprocal estimate alone; Quotient adds the correction step when a full quotient is needed.
inline V Reciprocal(V b) { return _mm256_rcp_ps(b); }
inline V Bits(uint32_t bits) { return _mm256_castsi256_ps(_mm256_set1_epi32(int(bits))); }
inline V Fnmadd(V a, V b, V c) { return _mm256_fnmadd_ps(a, b, c); }
// Four samples in the low lanes, zeros above: each lane is computed alone,
// so the four give what they would in an eight-lane step.
inline V LoadFour(const float* p) { return _mm256_insertf128_ps(_mm256_setzero_ps(), _mm_loadu_ps(p), 0); }
// Writes only the low four floats, so memory past p + 3 is never touched.
inline void StoreFour(float* p, V v) { _mm_storeu_ps(p, _mm256_castps256_ps128(v)); }

// n / dn through the reciprocal estimate and one correction.
inline V Quotient(V n, V dn) {
  const V r = _mm256_rcp_ps(dn);
  const V q0 = Mul(n, r);
  // The residual q0*dn - n, fused so the product is not rounded before the subtraction; it
  // measures the estimate's error.
  const V e = _mm256_fmsub_ps(q0, dn, n);
  // One Newton step, q0 - r*e. For n = 1, dn = 3 and r near 0.33325: q0 is about 0.33325, e about
  // -0.00025, and the result about 0.33333.
  return Fnmadd(r, e, q0);
}

// Single-precision sine (Cephes reduction and polynomials), fused.
inline V SineLanes(V t) {
  const V signBit = _mm256_set1_ps(-0.0f);
  const V a = _mm256_andnot_ps(signBit, t);
  const __m256i j = _mm256_cvttps_epi32(Mul(a, Bits(0x3FA2F983)));
  // Adding 1 and clearing bit 0 rounds the truncated index up to an even q. A NaN or an
  // out-of-range conversion gives the integer indefinite value, so j1 comes out negative.
  const __m256i j1 = _mm256_add_epi32(j, _mm256_set1_epi32(1));
  const V q = _mm256_cvtepi32_ps(_mm256_and_si256(j1, _mm256_set1_epi32(~1)));
  // The remainder from q in three fused steps with split constants, so no product is rounded
  // before it is taken off.
  V r = _mm256_fmsub_ps(q, Bits(0x3F490000), a);
  r = Fused(q, Bits(0x397DA000), r);
  r = _mm256_fmsub_ps(q, Bits(0xB3222169), r);
  const V z = Mul(r, r), z2 = Mul(z, z);
  V e = Fused(z, Bits(0x3C08839E), Bits(0xBE2AAAA3));
  e = Fused(z2, Bits(0xB94CA1F9), e);
  V p = Fused(e, Mul(z, r), r);
  V h = Fused(z, Bits(0xBAB6061A), Bits(0x3D2AAAA5));
  h = Fused(z2, Bits(0x37CCF5CE), h);
  // Both the sine polynomial p and the cosine polynomial c are formed in every lane; the octant
  // bits choose between them below.
  V c = Fused(z2, h, Fused(z, Set1(-0.5f), Set1(1.0f)));
  const __m256i negative = _mm256_cmpgt_epi32(_mm256_setzero_si256(), j1);
  if (!_mm256_testz_si256(negative, negative)) {
    // Beyond the 32-bit reduction: the sine is 0 (finite arguments).
    const V wide = _mm256_castsi256_ps(negative);
    p = Select(wide, _mm256_setzero_ps(), p);
    c = Select(wide, Set1(1.0f), c);
  }
  // Bit 1 of j1 set means the cosine polynomial serves that lane.
  const V useCos = _mm256_castsi256_ps(
      _mm256_cmpeq_epi32(_mm256_and_si256(j1, _mm256_set1_epi32(2)), _mm256_set1_epi32(2)));
  const V v = Select(useCos, c, p);
  // Bit 2 of j1 moved 29 places lands in bit 31, the float sign. XOR with the sign of t makes the
  // sine odd.
  const __m256i flip = _mm256_slli_epi32(_mm256_and_si256(j1, _mm256_set1_epi32(4)), 29);
  const V sign = _mm256_xor_ps(_mm256_castsi256_ps(flip), _mm256_and_ps(t, signBit));
  return _mm256_xor_ps(v, sign);
}

// Hyperbolic tangent: odd polynomial up to 0.625, else 1 - 2 / (e^2t + 1).
inline V TanhLanes(V u) {
  const V signBit = _mm256_set1_ps(-0.0f);
  const V t = _mm256_andnot_ps(signBit, u);
  // The compare is ordered, so NaN lanes take the exponential branch.
  const V small = _mm256_cmp_ps(t, Set1(0.625f), _CMP_LE_OQ);
  const int smallMask = _mm256_movemask_ps(small);
  V polynomial = _mm256_setzero_ps(), exponential = _mm256_setzero_ps();
  // Each branch runs only when some lane needs it; an unneeded branch stays zero and the Select
  // below drops it.
  if (smallMask != 0) {
    const V z = Mul(t, t), z2 = Mul(z, z);
    const V p1 = Fused(Set1(0.020639088f), z, Set1(-0.053739715f));
    const V p2 = Fused(Set1(0.13331442f), z, Set1(-0.3333328f));
    const V P = Fused(z2, p1, Fused(z2, Set1(-0.0057049887f), p2));
    polynomial = Fused(P, Mul(z, t), t);
  }
  if (smallMask != 0xFF) {
    const V x2 = Add(t, t);
    // Power-of-two index for e^(2t); d is then 2t less r times ln 2 in two parts.
    const V r = _mm256_round_ps(Mul(t, Set1(2.88539f)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    V d = Fnmadd(r, Set1(0.6933594f), x2);
    d = Fused(r, Set1(0.00021219444f), d);
    // Taylor series of e^d: 1 + d + d^2*(1/2 + d/6 + ... + d^5/5040).
    V q = Fused(Set1(0.0001984127f), d, Set1(0.0013888889f));
    q = Fused(q, d, Set1(0.008333334f));
    q = Fused(q, d, Set1(0.041666668f));
    q = Fused(q, d, Set1(0.16666667f));
    q = Fused(q, d, Set1(0.5f));
    const V poly = Fused(Mul(d, d), q, Add(d, Set1(1.0f)));
    // Adding 8388735 puts r + 127 in the low mantissa bits, and the shift moves them into the
    // exponent. For r = 3 the field is 130, giving 2^3.
    const __m256i pow2 = _mm256_slli_epi32(_mm256_castps_si256(Add(r, Set1(8388735.0f))), 23);
    V E = Mul(poly, _mm256_castsi256_ps(pow2));
    // NLT_UQ is also true for NaN, and x2 is never negative here.
    const V out = _mm256_cmp_ps(x2, Set1(87.3f), _CMP_NLT_UQ);  // also NaN and infinity
    if (_mm256_movemask_ps(out) != 0) {
      const V nan = _mm256_cmp_ps(x2, x2, _CMP_UNORD_Q);
      E = Select(out, Select(nan, x2, Set1(__builtin_inff())), E);
    }
    exponential = Add(Set1(1.0f), Quotient(Set1(-2.0f), Add(E, Set1(1.0f))));
    exponential = Select(_mm256_cmp_ps(t, Set1(44.4f), _CMP_GT_OQ), Set1(1.0f), exponential);
  }
  const V v = Select(small, polynomial, exponential);
  // v is non-negative, so OR with the input's sign bit gives tanh its oddness.
  return _mm256_or_ps(v, _mm256_and_ps(u, signBit));
}

// Arctangent: reduced to |z| <= tan(pi/8) with one quotient per lane.
inline V AtanLanes(V u) {
  const V signBit = _mm256_set1_ps(-0.0f);
  const V t = _mm256_andnot_ps(signBit, u);
  const V middle = _mm256_cmp_ps(t, Set1(0.41421357f), _CMP_GE_OQ);
  const V high = _mm256_cmp_ps(t, Set1(2.4142137f), _CMP_GT_OQ);
  // Below 0.41421357 z = t; in the middle z = (t-1)/(t+1) with offset pi/4; above 2.4142137 z =
  // -1/t with offset pi/2. For t = 1: middle, z = 0, result 0.7853982.
  const V numerator = Select(high, Set1(-1.0f), Select(middle, Sub(t, Set1(1.0f)), t));
  const V denominator = Select(high, t, Select(middle, Add(t, Set1(1.0f)), Set1(1.0f)));
  const V offset = Select(high, Set1(1.5707964f), Select(middle, Set1(0.7853982f), _mm256_setzero_ps()));
  const V z = Quotient(numerator, denominator);
  const V q = Mul(z, z);
  const V R = Fused(Mul(q, q), Fused(Set1(0.080537446f), q, Set1(-0.13877685f)),
                    Fused(Set1(0.19977711f), q, Set1(-0.3333295f)));
  // offset + z + z^3*R(z^2).
  const V v = Add(offset, Fused(R, Mul(q, z), z));
  return _mm256_xor_ps(v, _mm256_and_ps(u, signBit));
}

// Keeps the fractional part for an even integer part and one minus it for an odd one. For 2.3 that
// gives 0.3, and for 3.3 it gives 0.7. Lanes at 2^31 or above, and NaN, give 0.
inline V FoldLanes(V ax) {
  const __m256i n = _mm256_cvttps_epi32(ax);
  const V r = _mm256_sub_ps(ax, _mm256_cvtepi32_ps(n));
  const V odd = _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(n, _mm256_set1_epi32(1)), _mm256_set1_epi32(1)));
  const V a = Select(odd, _mm256_sub_ps(_mm256_set1_ps(1.0f), r), r);
  return Select(Less(ax, _mm256_set1_ps(2147483648.0f)), a, _mm256_setzero_ps());
}

}  // namespace

#include "dsp/kernels/ZSaturationProcess.inc"
