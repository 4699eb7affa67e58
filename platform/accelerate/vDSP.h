#pragma once
// Stand-in for the vDSP functions the framework calls: plain loops with the
// same contracts (strided arrays, element counts).
#include <cstddef>

using vDSP_Stride = long;
using vDSP_Length = unsigned long;

// C[n] = A[n]^2
void vDSP_vsq(const float* A, vDSP_Stride IA, float* C, vDSP_Stride IC, vDSP_Length N);
void vDSP_vsqD(const double* A, vDSP_Stride IA, double* C, vDSP_Stride IC, vDSP_Length N);
// D[n] = A[n] * B[n] + C[n]
void vDSP_vma(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, const float* C, vDSP_Stride IC,
              float* D, vDSP_Stride ID, vDSP_Length N);
// C[n] = A[n] * *B
void vDSP_vsmul(const float* A, vDSP_Stride IA, const float* B, float* C, vDSP_Stride IC, vDSP_Length N);
// *C = sum of A[n]
void vDSP_sve(const float* A, vDSP_Stride IA, float* C, vDSP_Length N);
// C[n] = *A
void vDSP_vfill(const float* A, float* C, vDSP_Stride IC, vDSP_Length N);
void vDSP_vfillD(const double* A, double* C, vDSP_Stride IC, vDSP_Length N);
// C[n] = 0
void vDSP_vclr(float* C, vDSP_Stride IC, vDSP_Length N);
// C[n] = A[n] + B[n]
void vDSP_vadd(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, float* C, vDSP_Stride IC,
               vDSP_Length N);
// C[n] = A[n] + *B
void vDSP_vsadd(const float* A, vDSP_Stride IA, const float* B, float* C, vDSP_Stride IC, vDSP_Length N);
