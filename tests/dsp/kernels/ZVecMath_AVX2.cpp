/*
 * Compiled with AVX2 so it can include the inline vector mathematics, and applies one function
 * chosen by the enum over whole arrays for the tests. ZVecMathApply walks the input in blocks of
 * one vector width, loading a and the second operand, and the Apply overload for that vector type
 * calls the matching ZVec function. Only whole blocks are processed; a tail shorter than one
 * vector is left unwritten, so callers pad n to the lane count.
 */
#include "dsp/kernels/ZVecMath.h"

#include "ZVecMathLanes.h"

namespace {

__m256 Apply(ZVecMathFunction f, __m256 a, __m256 b, float p) {
  __m256 s, c;
  switch (f) {
    case ZVecMathFunction::Sin: return ZVecSin(a);
    case ZVecMathFunction::Cos: return ZVecCos(a);
    case ZVecMathFunction::SinCosSin: ZVecSinCos(a, s, c); return s;
    case ZVecMathFunction::SinCosCos: ZVecSinCos(a, s, c); return c;
    case ZVecMathFunction::Log: return ZVecLog(a);
    case ZVecMathFunction::Exp: return ZVecExp(a);
    case ZVecMathFunction::ExpWithIndex: return ZVecExp(a, b);
    case ZVecMathFunction::Pow: return ZVecPow(a, p);
    // Start computes the state from a; Finish completes it with a lambda that hands back the
    // original argument.
    case ZVecMathFunction::CosInTwoSteps: {
      ZVecCosState state;
      ZVecCosStart(a, state);
      return ZVecCosFinish(state, [a] { return a; });
    }
  }
  // Reached only for a value outside the enumerators.
  return a;
}

__m128 Apply(ZVecMathFunction f, __m128 a, __m128 b, float p) {
  __m128 s, c;
  switch (f) {
    case ZVecMathFunction::Sin: return ZVecSin(a);
    case ZVecMathFunction::Cos: return ZVecCos(a);
    case ZVecMathFunction::SinCosSin: ZVecSinCos(a, s, c); return s;
    case ZVecMathFunction::SinCosCos: ZVecSinCos(a, s, c); return c;
    case ZVecMathFunction::Log: return ZVecLog(a);
    case ZVecMathFunction::Exp: return ZVecExp(a);
    case ZVecMathFunction::ExpWithIndex: return ZVecExp(a, b);
    case ZVecMathFunction::Pow: return ZVecPow(a, p);
    case ZVecMathFunction::CosInTwoSteps: return _mm_set1_ps(__builtin_nanf(""));
  }
  return a;
}

// Double precision has no cosine; the cosine cases give NaN.
__m256d Apply(ZVecMathFunction f, __m256d a, __m256d b, double p) {
  switch (f) {
    case ZVecMathFunction::Sin:
    // SinCosSin shares the plain sine here.
    case ZVecMathFunction::SinCosSin: return ZVecSin(a);
    case ZVecMathFunction::Log: return ZVecLog(a);
    case ZVecMathFunction::Exp: return ZVecExp(a);
    case ZVecMathFunction::ExpWithIndex: return ZVecExp(a, b);
    case ZVecMathFunction::Pow: return ZVecPow(a, p);
    default: return _mm256_set1_pd(__builtin_nan(""));
  }
}

__m128d Apply(ZVecMathFunction f, __m128d a, __m128d b, double p) {
  switch (f) {
    case ZVecMathFunction::Sin:
    case ZVecMathFunction::SinCosSin: return ZVecSin(a);
    case ZVecMathFunction::Log: return ZVecLog(a);
    case ZVecMathFunction::Exp: return ZVecExp(a);
    case ZVecMathFunction::ExpWithIndex: return ZVecExp(a, b);
    case ZVecMathFunction::Pow: return ZVecPow(a, p);
    default: return _mm_set1_pd(__builtin_nan(""));
  }
}

} // namespace

void ZVecMathApply(ZVecMathFunction f, bool wide, const float* a, const float* b, float* out, int n, float p) {
  // A null b makes a serve as the second operand as well.
  const float* bb = b ? b : a;
  if (wide) {
    // Stops at the last whole block: for n = 12 in wide mode only i = 0 runs, and out[8..11] stay
    // unwritten.
    for (int i = 0; i + 8 <= n; i += 8)
      _mm256_storeu_ps(out + i, Apply(f, _mm256_loadu_ps(a + i), _mm256_loadu_ps(bb + i), p));
  } else {
    for (int i = 0; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, Apply(f, _mm_loadu_ps(a + i), _mm_loadu_ps(bb + i), p));
  }
}

void ZVecMathApply(ZVecMathFunction f, bool wide, const double* a, const double* b, double* out, int n, double p) {
  const double* bb = b ? b : a;
  if (wide) {
    // Four doubles per wide block and two per narrow block.
    for (int i = 0; i + 4 <= n; i += 4)
      _mm256_storeu_pd(out + i, Apply(f, _mm256_loadu_pd(a + i), _mm256_loadu_pd(bb + i), p));
  } else {
    for (int i = 0; i + 2 <= n; i += 2) _mm_storeu_pd(out + i, Apply(f, _mm_loadu_pd(a + i), _mm_loadu_pd(bb + i), p));
  }
}
