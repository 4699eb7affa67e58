#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZModulationOp.h"

#include <cstdint>

// Portable build: blocks of two 128-bit vectors (8 floats), every product
// and sum rounded on its own.
namespace {

// The stream kernels block only when the two ranges share no element.
inline bool Disjoint(const float* a, const float* b, int count) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  const uintptr_t bytes = sizeof(float) * uintptr_t(count);
  return x + bytes <= y || y + bytes <= x;
}

constexpr int kBlock = 8;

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

template <class Op>
void FoldConstant(float* values, int count, const Op& op) {
  int i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    const __m128 v0 = _mm_loadu_ps(values + i), v1 = _mm_loadu_ps(values + i + 4);
    _mm_storeu_ps(values + i, op(v0));
    _mm_storeu_ps(values + i + 4, op(v1));
  }
  for (; i < count; ++i) values[i] = op(values[i]);
}

template <class Op>
void FoldStream(float* values, const float* source, int count, const Op& op) {
  int i = 0;
  if (count > 0 && Disjoint(values, source, count)) {
    for (; i + kBlock <= count; i += kBlock) {
      const __m128 v0 = _mm_loadu_ps(values + i), v1 = _mm_loadu_ps(values + i + 4);
      const __m128 s0 = _mm_loadu_ps(source + i), s1 = _mm_loadu_ps(source + i + 4);
      _mm_storeu_ps(values + i, op(v0, s0));
      _mm_storeu_ps(values + i + 4, op(v1, s1));
    }
  }
  for (; i < count; ++i) values[i] = op(values[i], source[i]);
}

} // namespace

void ZK(ZModulationOp_Add_Float)(float* values, int count, float value, float amount) {
  FoldConstant(values, count, AddOp(value, amount));
}
void ZK(ZModulationOp_Sub_Float)(float* values, int count, float value, float amount) {
  FoldConstant(values, count, SubOp(value, amount));
}
void ZK(ZModulationOp_Max_Float)(float* values, int count, float value, float amount) {
  FoldConstant(values, count, MaxOp(value, amount));
}
void ZK(ZModulationOp_Min_Float)(float* values, int count, float value, float amount) {
  FoldConstant(values, count, MinOp(value, amount));
}
void ZK(ZModulationOp_Var_Mul_Float)(float* values, const float* source, int count, float amount) {
  FoldStream(values, source, count, VarMulOp(amount));
}
void ZK(ZModulationOp_Var_Add_Float)(float* values, const float* source, int count, float amount) {
  FoldStream(values, source, count, VarAddOp(amount));
}
void ZK(ZModulationOp_Var_Sub_Float)(float* values, const float* source, int count, float amount) {
  FoldStream(values, source, count, VarSubOp(amount));
}
void ZK(ZModulationOp_Var_Max_Float)(float* values, const float* source, int count, float amount) {
  FoldStream(values, source, count, VarMaxOp(amount));
}
void ZK(ZModulationOp_Var_Min_Float)(float* values, const float* source, int count, float amount) {
  FoldStream(values, source, count, VarMinOp(amount));
}
