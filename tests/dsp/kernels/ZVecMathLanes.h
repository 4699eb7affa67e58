#pragma once
// Test access to the inline vector mathematics, which only AVX2-compiled
// sources can include: ZVecMath_AVX2.cpp applies one function over an array.
// Call only when the processor has AVX2.

// CosInTwoSteps: ZVecCosStart then ZVecCosFinish (8 float lanes only; other
// widths give NaN).
enum class ZVecMathFunction { Sin, Cos, SinCosSin, SinCosCos, Log, Exp, ExpWithIndex, Pow, CosInTwoSteps };

// out[i] = f(a[i]) (ExpWithIndex: ZVecExp(a[i], b[i]); Pow: ZVecPow(a[i], p)).
// wide: 8 float / 4 double lanes per call, otherwise 4 / 2; n must be a
// multiple of the lane count.
void ZVecMathApply(ZVecMathFunction f, bool wide, const float* a, const float* b, float* out, int n, float p);
void ZVecMathApply(ZVecMathFunction f, bool wide, const double* a, const double* b, double* out, int n, double p);
