#include "accelerate/vDSP.h"

void vDSP_vsq(const float* A, vDSP_Stride IA, float* C, vDSP_Stride IC, vDSP_Length N) {
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = A[n * IA] * A[n * IA];
}

void vDSP_vsqD(const double* A, vDSP_Stride IA, double* C, vDSP_Stride IC, vDSP_Length N) {
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = A[n * IA] * A[n * IA];
}

void vDSP_vma(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, const float* C, vDSP_Stride IC,
              float* D, vDSP_Stride ID, vDSP_Length N) {
  for (vDSP_Length n = 0; n < N; ++n) D[n * ID] = A[n * IA] * B[n * IB] + C[n * IC];
}

void vDSP_vsmul(const float* A, vDSP_Stride IA, const float* B, float* C, vDSP_Stride IC, vDSP_Length N) {
  const float b = *B;
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = A[n * IA] * b;
}

void vDSP_sve(const float* A, vDSP_Stride IA, float* C, vDSP_Length N) {
  float sum = 0.0f;
  for (vDSP_Length n = 0; n < N; ++n) sum += A[n * IA];
  *C = sum;
}

void vDSP_vfill(const float* A, float* C, vDSP_Stride IC, vDSP_Length N) {
  const float a = *A;
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = a;
}

void vDSP_vfillD(const double* A, double* C, vDSP_Stride IC, vDSP_Length N) {
  const double a = *A;
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = a;
}

void vDSP_vclr(float* C, vDSP_Stride IC, vDSP_Length N) {
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = 0.0f;
}

void vDSP_vadd(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, float* C, vDSP_Stride IC,
               vDSP_Length N) {
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = A[n * IA] + B[n * IB];
}

void vDSP_vsadd(const float* A, vDSP_Stride IA, const float* B, float* C, vDSP_Stride IC, vDSP_Length N) {
  const float b = *B;
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = A[n * IA] + b;
}
