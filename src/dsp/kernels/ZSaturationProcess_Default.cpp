// Portable members: four-lane SSE groups, multiply and add rounded
// separately, sinf, tanhf and atanf through the C library lane by lane.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZSaturationProcess.h"
#include "dsp/kernels/ZArrayLanes.h"

namespace {

using V = ZV;
constexpr int Lanes = kLanes;
constexpr bool FusedBuild = false;

inline V Abs(V a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
inline V Less(V a, V b) { return _mm_cmplt_ps(a, b); }
inline V AtLeast(V a, V b) { return _mm_cmpge_ps(a, b); }
inline V Select(V mask, V a, V b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
inline V Reciprocal(V b) { return _mm_rcp_ps(b); }
// Four lanes are the whole vector here; the wider builds' step of four
// never runs.
[[maybe_unused]] inline V LoadFour(const float* p) { return Load(p); }
[[maybe_unused]] inline void StoreFour(float* p, V v) { Store(p, v); }
inline V Each(V u, float (*f)(float)) {
  alignas(16) float lane[4];
  _mm_store_ps(lane, u);
  for (float& v : lane) v = f(v);
  return _mm_load_ps(lane);
}
inline V SineLanes(V u) { return Each(u, sinf); }
inline V TanhLanes(V u) { return Each(u, tanhf); }
inline V AtanLanes(V u) { return Each(u, atanf); }
// The triangle fold of every lane; 2^31 and above (and NaN) give 0.
inline V FoldLanes(V ax) {
  const __m128i n = _mm_cvttps_epi32(ax);
  const V r = _mm_sub_ps(ax, _mm_cvtepi32_ps(n));
  const V odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(n, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
  const V a = Select(odd, _mm_sub_ps(_mm_set1_ps(1.0f), r), r);
  return Select(_mm_cmplt_ps(ax, _mm_set1_ps(2147483648.0f)), a, _mm_setzero_ps());
}

}  // namespace

#include "dsp/kernels/ZSaturationProcess.inc"
