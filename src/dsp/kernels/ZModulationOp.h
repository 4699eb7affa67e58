#pragma once
// Modulation operators: fold one more source of a modulation slot into the
// slot's buffer of per-sample values, blended by the item's amount (0..1:
// 0 leaves the buffer as it is, 1 applies the plain operator).
//
//   Add, Sub        v +/- value * amount  (the product is formed once)
//   Max, Min        v + (max/min(value, v) - v) * amount
//   Var_Mul         v + (s * v - v) * amount
//   Var_Add, Var_Sub  v +/- s * amount
//   Var_Max, Var_Min  v + (max/min(s, v) - v) * amount
//
// The constant kernels take one value for the whole block, the Var_ kernels
// one source value per sample; a constant "Mul" has no kernel (the caller
// scales the buffer). values is updated in place; source may be values
// itself or overlap it (the result is then that of the ascending loop).
// A count of 0 or less touches nothing. The AVX2 builds fuse the final
// multiply-add of Max, Min and the Var_ kernels; results agree with the
// portable build up to rounding, and a NaN may pass the maximum and minimum
// differently. Any thread; no allocation, no lock, no exception.
#include "dsp/kernels/ZKernel.h"

#define ZMODULATION_OP_KERNELS(X)                                                                               \
  X(void, ZModulationOp_Add_Float, (float* values, int count, float value, float amount),                       \
    (values, count, value, amount))                                                                             \
  X(void, ZModulationOp_Sub_Float, (float* values, int count, float value, float amount),                       \
    (values, count, value, amount))                                                                             \
  X(void, ZModulationOp_Max_Float, (float* values, int count, float value, float amount),                       \
    (values, count, value, amount))                                                                             \
  X(void, ZModulationOp_Min_Float, (float* values, int count, float value, float amount),                       \
    (values, count, value, amount))                                                                             \
  X(void, ZModulationOp_Var_Mul_Float, (float* values, const float* source, int count, float amount),           \
    (values, source, count, amount))                                                                            \
  X(void, ZModulationOp_Var_Add_Float, (float* values, const float* source, int count, float amount),           \
    (values, source, count, amount))                                                                            \
  X(void, ZModulationOp_Var_Sub_Float, (float* values, const float* source, int count, float amount),           \
    (values, source, count, amount))                                                                            \
  X(void, ZModulationOp_Var_Max_Float, (float* values, const float* source, int count, float amount),           \
    (values, source, count, amount))                                                                            \
  X(void, ZModulationOp_Var_Min_Float, (float* values, const float* source, int count, float amount),           \
    (values, source, count, amount))

ZMODULATION_OP_KERNELS(ZKERNEL_DECLARE)
