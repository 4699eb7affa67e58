#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayBlockCheck.h"
#include "dsp/kernels/ZArrayPanorama.h"

// Portable build: 128-bit vectors; every product is rounded before its
// addition.

namespace {

struct V {
  using T = __m128;
  static constexpr int kLanes = 4;
  static T Load(const float* p) { return _mm_loadu_ps(p); }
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
};

inline float MulAdd(float a, float b, float c) { return a * b + c; }

} // namespace

#include "dsp/kernels/ZArrayPanorama.inc"
