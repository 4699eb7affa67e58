#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZModulationOp.h"

#include <cstdint>

// Portable build: blocks of two 128-bit vectors (8 floats), every product
// and sum rounded on its own.
namespace {

constexpr int kLanes = 4, kBlock = 8;

inline __m128 Load(const float* p) { return _mm_loadu_ps(p); }
inline void Store(float* p, __m128 v) { _mm_storeu_ps(p, v); }

// Constant operand: p is value * amount, formed once.
struct AddOp {
  float p;
  __m128 P;
  explicit AddOp(float value, float amount) : p(value * amount), P(_mm_set1_ps(p)) {}
  float operator()(float v) const { return v + p; }
  __m128 operator()(__m128 v) const { return _mm_add_ps(v, P); }
};

struct SubOp {
  float p;
  __m128 P;
  explicit SubOp(float value, float amount) : p(value * amount), P(_mm_set1_ps(p)) {}
  float operator()(float v) const { return v - p; }
  __m128 operator()(__m128 v) const { return _mm_sub_ps(v, P); }
};

// The scalar comparisons pick v when either side is NaN or both are equal,
// as maxps/minps with v as second operand do.
struct MaxOp {
  float x, a;
  __m128 X, A;
  explicit MaxOp(float value, float amount) : x(value), a(amount), X(_mm_set1_ps(value)), A(_mm_set1_ps(amount)) {}
  float operator()(float v) const { return v + ((x > v ? x : v) - v) * a; }
  __m128 operator()(__m128 v) const { return _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(_mm_max_ps(X, v), v), A)); }
};

struct MinOp {
  float x, a;
  __m128 X, A;
  explicit MinOp(float value, float amount) : x(value), a(amount), X(_mm_set1_ps(value)), A(_mm_set1_ps(amount)) {}
  float operator()(float v) const { return v + ((x < v ? x : v) - v) * a; }
  __m128 operator()(__m128 v) const { return _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(_mm_min_ps(X, v), v), A)); }
};

// Stream operand s.
struct VarMulOp {
  float a;
  __m128 A;
  explicit VarMulOp(float amount) : a(amount), A(_mm_set1_ps(amount)) {}
  float operator()(float v, float s) const { return v + (s * v - v) * a; }
  __m128 operator()(__m128 v, __m128 s) const {
    return _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(s, v), v), A));
  }
};

struct VarAddOp {
  float a;
  __m128 A;
  explicit VarAddOp(float amount) : a(amount), A(_mm_set1_ps(amount)) {}
  float operator()(float v, float s) const { return v + s * a; }
  __m128 operator()(__m128 v, __m128 s) const { return _mm_add_ps(v, _mm_mul_ps(s, A)); }
};

struct VarSubOp {
  float a;
  __m128 A;
  explicit VarSubOp(float amount) : a(amount), A(_mm_set1_ps(amount)) {}
  float operator()(float v, float s) const { return v - s * a; }
  __m128 operator()(__m128 v, __m128 s) const { return _mm_sub_ps(v, _mm_mul_ps(s, A)); }
};

struct VarMaxOp {
  float a;
  __m128 A;
  explicit VarMaxOp(float amount) : a(amount), A(_mm_set1_ps(amount)) {}
  float operator()(float v, float s) const { return v + ((s > v ? s : v) - v) * a; }
  __m128 operator()(__m128 v, __m128 s) const { return _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(_mm_max_ps(s, v), v), A)); }
};

struct VarMinOp {
  float a;
  __m128 A;
  explicit VarMinOp(float amount) : a(amount), A(_mm_set1_ps(amount)) {}
  float operator()(float v, float s) const { return v + ((s < v ? s : v) - v) * a; }
  __m128 operator()(__m128 v, __m128 s) const { return _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(_mm_min_ps(s, v), v), A)); }
};

} // namespace

#include "dsp/kernels/ZModulationOp.inc"
