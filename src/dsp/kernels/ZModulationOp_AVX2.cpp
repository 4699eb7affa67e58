#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZModulationOp.h"

#include <cstdint>

// AVX2 build: blocks of four 256-bit vectors (32 floats). The final
// multiply-add of Max, Min and the stream operators is fused, in the vectors
// and in the element loop alike, so a value does not depend on where it lies.
namespace {

constexpr int kLanes = 8, kBlock = 32;

inline __m256 Load(const float* p) { return _mm256_loadu_ps(p); }
inline void Store(float* p, __m256 v) { _mm256_storeu_ps(p, v); }

inline __m128 S(float x) { return _mm_set_ss(x); }
inline float Fmadd(float a, float b, float c) { return _mm_cvtss_f32(_mm_fmadd_ss(S(a), S(b), S(c))); }
inline float Fmsub(float a, float b, float c) { return _mm_cvtss_f32(_mm_fmsub_ss(S(a), S(b), S(c))); }
inline float Fnmadd(float a, float b, float c) { return _mm_cvtss_f32(_mm_fnmadd_ss(S(a), S(b), S(c))); }

// Add and Sub only add the product formed once, as in every build.
struct AddOp {
  float p;
  __m256 P;
  explicit AddOp(float value, float amount) : p(value * amount), P(_mm256_set1_ps(p)) {}
  float operator()(float v) const { return v + p; }
  __m256 operator()(__m256 v) const { return _mm256_add_ps(v, P); }
};

struct SubOp {
  float p;
  __m256 P;
  explicit SubOp(float value, float amount) : p(value * amount), P(_mm256_set1_ps(p)) {}
  float operator()(float v) const { return v - p; }
  __m256 operator()(__m256 v) const { return _mm256_sub_ps(v, P); }
};

// The scalar comparisons pick v when either side is NaN or both are equal,
// as vmaxps/vminps with v as second operand do.
struct MaxOp {
  float x, a;
  __m256 X, A;
  explicit MaxOp(float value, float amount)
      : x(value), a(amount), X(_mm256_set1_ps(value)), A(_mm256_set1_ps(amount)) {}
  float operator()(float v) const { return Fmadd((x > v ? x : v) - v, a, v); }
  __m256 operator()(__m256 v) const { return _mm256_fmadd_ps(_mm256_sub_ps(_mm256_max_ps(X, v), v), A, v); }
};

struct MinOp {
  float x, a;
  __m256 X, A;
  explicit MinOp(float value, float amount)
      : x(value), a(amount), X(_mm256_set1_ps(value)), A(_mm256_set1_ps(amount)) {}
  float operator()(float v) const { return Fmadd((x < v ? x : v) - v, a, v); }
  __m256 operator()(__m256 v) const { return _mm256_fmadd_ps(_mm256_sub_ps(_mm256_min_ps(X, v), v), A, v); }
};

// v + (s * v - v) * amount as two fused steps.
struct VarMulOp {
  float a;
  __m256 A;
  explicit VarMulOp(float amount) : a(amount), A(_mm256_set1_ps(amount)) {}
  float operator()(float v, float s) const { return Fmadd(Fmsub(s, v, v), a, v); }
  __m256 operator()(__m256 v, __m256 s) const { return _mm256_fmadd_ps(_mm256_fmsub_ps(s, v, v), A, v); }
};

struct VarAddOp {
  float a;
  __m256 A;
  explicit VarAddOp(float amount) : a(amount), A(_mm256_set1_ps(amount)) {}
  float operator()(float v, float s) const { return Fmadd(s, a, v); }
  __m256 operator()(__m256 v, __m256 s) const { return _mm256_fmadd_ps(s, A, v); }
};

struct VarSubOp {
  float a;
  __m256 A;
  explicit VarSubOp(float amount) : a(amount), A(_mm256_set1_ps(amount)) {}
  float operator()(float v, float s) const { return Fnmadd(s, a, v); }
  __m256 operator()(__m256 v, __m256 s) const { return _mm256_fnmadd_ps(s, A, v); }
};

struct VarMaxOp {
  float a;
  __m256 A;
  explicit VarMaxOp(float amount) : a(amount), A(_mm256_set1_ps(amount)) {}
  float operator()(float v, float s) const { return Fmadd((s > v ? s : v) - v, a, v); }
  __m256 operator()(__m256 v, __m256 s) const { return _mm256_fmadd_ps(_mm256_sub_ps(_mm256_max_ps(s, v), v), A, v); }
};

struct VarMinOp {
  float a;
  __m256 A;
  explicit VarMinOp(float amount) : a(amount), A(_mm256_set1_ps(amount)) {}
  float operator()(float v, float s) const { return Fmadd((s < v ? s : v) - v, a, v); }
  __m256 operator()(__m256 v, __m256 s) const { return _mm256_fmadd_ps(_mm256_sub_ps(_mm256_min_ps(s, v), v), A, v); }
};

} // namespace

#include "dsp/kernels/ZModulationOp.inc"
