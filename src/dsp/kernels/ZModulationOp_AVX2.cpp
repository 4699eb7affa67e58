#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZModulationOp.h"

#include <cstdint>

// AVX2 build: blocks of four 256-bit vectors (32 floats). The final
// multiply-add of Max, Min and the stream operators is fused, in the vectors
// and in the element loop alike, so a value does not depend on where it lies.
namespace {

using V = __m256;
constexpr int kLanes = 8, kBlock = 32;

inline V Load(const float* p) { return _mm256_loadu_ps(p); }
inline void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
inline V Set(float x) { return _mm256_set1_ps(x); }
inline V Add(V a, V b) { return _mm256_add_ps(a, b); }
inline V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
inline V MaxOf(V a, V b) { return _mm256_max_ps(a, b); }
inline V MinOf(V a, V b) { return _mm256_min_ps(a, b); }
inline V MulAdd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
inline V MulSub(V a, V b, V c) { return _mm256_fmsub_ps(a, b, c); }
inline V NegMulAdd(V a, V b, V c) { return _mm256_fnmadd_ps(a, b, c); }

inline __m128 S(float x) { return _mm_set_ss(x); }
inline float MulAdd(float a, float b, float c) { return _mm_cvtss_f32(_mm_fmadd_ss(S(a), S(b), S(c))); }
inline float MulSub(float a, float b, float c) { return _mm_cvtss_f32(_mm_fmsub_ss(S(a), S(b), S(c))); }
inline float NegMulAdd(float a, float b, float c) { return _mm_cvtss_f32(_mm_fnmadd_ss(S(a), S(b), S(c))); }

} // namespace

#include "dsp/kernels/ZModulationOp.inc"
