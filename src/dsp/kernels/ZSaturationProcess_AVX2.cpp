// AVX2 and AVX-512 members: eight-lane groups with fused multiply-adds;
// sinf, tanhf and atanf through the C library lane by lane.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZSaturationProcess.h"
#include "dsp/kernels/ZArrayLanes.h"

namespace {

using V = ZV;
constexpr int Lanes = kLanes;
constexpr bool FusedBuild = true;

inline V Abs(V a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
inline V Less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
inline V AtLeast(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
inline V Select(V mask, V a, V b) { return _mm256_blendv_ps(b, a, mask); }
inline V Reciprocal(V b) { return _mm256_rcp_ps(b); }
inline V Each(V u, float (*f)(float)) {
  alignas(32) float lane[8];
  _mm256_store_ps(lane, u);
  for (float& v : lane) v = f(v);
  return _mm256_load_ps(lane);
}
inline V FoldLanes(V ax) {
  const __m256i n = _mm256_cvttps_epi32(ax);
  const V r = _mm256_sub_ps(ax, _mm256_cvtepi32_ps(n));
  const V odd = _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(n, _mm256_set1_epi32(1)), _mm256_set1_epi32(1)));
  const V a = Select(odd, _mm256_sub_ps(_mm256_set1_ps(1.0f), r), r);
  return Select(Less(ax, _mm256_set1_ps(2147483648.0f)), a, _mm256_setzero_ps());
}

}  // namespace

#include "dsp/kernels/ZSaturationProcess.inc"
