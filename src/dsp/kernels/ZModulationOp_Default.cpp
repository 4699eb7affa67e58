#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZModulationOp.h"

#include <cstdint>

// Portable build: blocks of two 128-bit vectors (8 floats), every product
// and sum rounded on its own.
namespace {

using V = __m128;
constexpr int kLanes = 4, kBlock = 8;

inline V Load(const float* p) { return _mm_loadu_ps(p); }
inline void Store(float* p, V v) { _mm_storeu_ps(p, v); }
inline V Set(float x) { return _mm_set1_ps(x); }
inline V Add(V a, V b) { return _mm_add_ps(a, b); }
inline V Sub(V a, V b) { return _mm_sub_ps(a, b); }
inline V MaxOf(V a, V b) { return _mm_max_ps(a, b); }
inline V MinOf(V a, V b) { return _mm_min_ps(a, b); }
inline V MulAdd(V a, V b, V c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
inline V MulSub(V a, V b, V c) { return _mm_sub_ps(_mm_mul_ps(a, b), c); }
inline V NegMulAdd(V a, V b, V c) { return _mm_sub_ps(c, _mm_mul_ps(a, b)); }
inline float MulAdd(float a, float b, float c) { return a * b + c; }
inline float MulSub(float a, float b, float c) { return a * b - c; }
inline float NegMulAdd(float a, float b, float c) { return c - a * b; }

} // namespace

#include "dsp/kernels/ZModulationOp.inc"
