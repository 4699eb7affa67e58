#pragma once
// Stand-in for the vDSP functions the framework calls: plain loops with the
// same contracts (strided arrays, element counts).
#include <cstddef>

using vDSP_Stride = long;
using vDSP_Length = unsigned long;

// Split complex vectors: separate real and imaginary arrays (they may also
// be the two halves of one interleaved array read with a stride of 2).
struct DSPSplitComplex {
  float* realp;
  float* imagp;
};

// C[n] = A[n]^2
void vDSP_vsq(const float* A, vDSP_Stride IA, float* C, vDSP_Stride IC, vDSP_Length N);
void vDSP_vsqD(const double* A, vDSP_Stride IA, double* C, vDSP_Stride IC, vDSP_Length N);
// D[n] = A[n] * B[n] + C[n]
void vDSP_vma(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, const float* C, vDSP_Stride IC,
              float* D, vDSP_Stride ID, vDSP_Length N);
// C[n] = A[n] * *B
void vDSP_vsmul(const float* A, vDSP_Stride IA, const float* B, float* C, vDSP_Stride IC, vDSP_Length N);
void vDSP_vsmulD(const double* A, vDSP_Stride IA, const double* B, double* C, vDSP_Stride IC, vDSP_Length N);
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
// C[n] = A[n] * B[n]
void vDSP_vmul(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, float* C, vDSP_Stride IC,
               vDSP_Length N);
// *C = largest A[n]; -infinity for N = 0
void vDSP_maxv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N);
// *C = largest A[n], *I = its element offset n * IA (the first one of equal
// values); -infinity and 0 for N = 0
void vDSP_maxvi(const float* A, vDSP_Stride IA, float* C, vDSP_Length* I, vDSP_Length N);
// *C = smallest A[n]; +infinity for N = 0
void vDSP_minv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N);
// *C = largest |A[n]|; 0 for N = 0
void vDSP_maxmgv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N);
// The same over |A[n]|
void vDSP_maxmgvi(const float* A, vDSP_Stride IA, float* C, vDSP_Length* I, vDSP_Length N);
// C[n] = atan2(imagp[n * IA], realp[n * IA])
void vDSP_zvphas(const DSPSplitComplex* A, vDSP_Stride IA, float* C, vDSP_Stride IC, vDSP_Length N);
// *C = sum of A[n]^2
void vDSP_svesq(const float* A, vDSP_Stride IA, float* C, vDSP_Length N);
// Precision conversions: C[n] = A[n]
void vDSP_vspdp(const float* A, vDSP_Stride IA, double* C, vDSP_Stride IC, vDSP_Length N);
void vDSP_vdpsp(const double* A, vDSP_Stride IA, float* C, vDSP_Stride IC, vDSP_Length N);
