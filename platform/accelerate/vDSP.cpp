#include "accelerate/vDSP.h"

#include "accelerate/ZVectorHooks.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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
  // Contiguous blocks (the usual case) in a loop the compiler vectorises.
  if (IA == 1 && IC == 1) {
    for (vDSP_Length n = 0; n < N; ++n) C[n] = A[n] * b;
    return;
  }
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = A[n * IA] * b;
}

void vDSP_vsmulD(const double* A, vDSP_Stride IA, const double* B, double* C, vDSP_Stride IC, vDSP_Length N) {
  const double b = *B;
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
  if (IC == 1) {  // the usual case: +0 is all zero bits
    if (N > 0) std::memset(C, 0, sizeof(float) * size_t(N));
    return;
  }
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = 0.0f;
}

void vDSP_vadd(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, float* C, vDSP_Stride IC,
               vDSP_Length N) {
  if (IA == 1 && IB == 1 && IC == 1) {  // the usual case, in a loop the compiler vectorises
    for (vDSP_Length n = 0; n < N; ++n) C[n] = A[n] + B[n];
    return;
  }
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = A[n * IA] + B[n * IB];
}

void vDSP_vsadd(const float* A, vDSP_Stride IA, const float* B, float* C, vDSP_Stride IC, vDSP_Length N) {
  const float b = *B;
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = A[n * IA] + b;
}

void vDSP_vmul(const float* A, vDSP_Stride IA, const float* B, vDSP_Stride IB, float* C, vDSP_Stride IC,
               vDSP_Length N) {
  if (IA == 1 && IB == 1 && IC == 1) {
    for (vDSP_Length n = 0; n < N; ++n) C[n] = A[n] * B[n];
    return;
  }
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = A[n * IA] * B[n * IB];
}

namespace {
template <class Value>
void MaximumWithIndex(const float* A, vDSP_Stride IA, float* C, vDSP_Length* I, vDSP_Length N, Value value) {
  float best = -std::numeric_limits<float>::infinity();
  vDSP_Length at = 0;
  for (vDSP_Length n = 0; n < N; ++n) {
    const float v = value(A[n * IA]);
    if (v > best || n == 0) {
      best = v;
      at = n * vDSP_Length(IA);
    }
  }
  *C = best;
  *I = at;
}
}  // namespace

void vDSP_maxv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N) {
  vDSP_Length unused = 0;
  MaximumWithIndex(A, IA, C, &unused, N, [](float v) { return v; });
}

void vDSP_maxvi(const float* A, vDSP_Stride IA, float* C, vDSP_Length* I, vDSP_Length N) {
  MaximumWithIndex(A, IA, C, I, N, [](float v) { return v; });
}

void vDSP_maxmgvi(const float* A, vDSP_Stride IA, float* C, vDSP_Length* I, vDSP_Length N) {
  MaximumWithIndex(A, IA, C, I, N, [](float v) { return std::fabs(v); });
}

void vDSP_minv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N) {
  float best = std::numeric_limits<float>::infinity();
  for (vDSP_Length n = 0; n < N; ++n) best = std::min(best, A[n * IA]);
  *C = best;
}

void vDSP_maxmgv(const float* A, vDSP_Stride IA, float* C, vDSP_Length N) {
  // Four running maxima: the largest of a set doesn't depend on the order
  // (magnitudes are never -0, and a NaN never replaces a maximum).
  float best[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  vDSP_Length n = 0;
  if (IA == 1 && N >= 16) {
    // Sixteen at a time in four registers (the compiler keeps a maximum of
    // floats scalar: it may not assume that no NaN comes). maxps answers
    // its second operand, the running maximum, when the first is a NaN.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 b0 = _mm_setzero_ps(), b1 = _mm_setzero_ps(), b2 = _mm_setzero_ps(), b3 = _mm_setzero_ps();
    for (; n + 16 <= N; n += 16) {
      b0 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(A + n), magnitude), b0);
      b1 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(A + n + 4), magnitude), b1);
      b2 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(A + n + 8), magnitude), b2);
      b3 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(A + n + 12), magnitude), b3);
    }
    _mm_storeu_ps(best, _mm_max_ps(_mm_max_ps(b0, b1), _mm_max_ps(b2, b3)));
  }
  if (IA == 1)
    for (; n + 4 <= N; n += 4)
      for (int k = 0; k < 4; ++k) best[k] = std::max(best[k], std::fabs(A[n + vDSP_Length(k)]));
  for (; n < N; ++n) best[0] = std::max(best[0], std::fabs(A[n * IA]));
  *C = std::max(std::max(best[0], best[1]), std::max(best[2], best[3]));
}

void vDSP_zvphas(const DSPSplitComplex* A, vDSP_Stride IA, float* C, vDSP_Stride IC, vDSP_Length N) {
  // Interleaved pairs into a contiguous output that starts at the input or
  // clear of it: the vector form.
  const uintptr_t c = reinterpret_cast<uintptr_t>(C), a = reinterpret_cast<uintptr_t>(A->realp);
  if (ZVectorHooks::Phase && IA == 2 && IC == 1 && A->imagp == A->realp + 1 && N <= vDSP_Length(INT_MAX) &&
      (c == a || c + N * sizeof(float) <= a || a + 2 * N * sizeof(float) <= c)) {
    ZVectorHooks::Phase(C, A->realp, int(N));
    return;
  }
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = std::atan2(A->imagp[n * IA], A->realp[n * IA]);
}

void vDSP_svesq(const float* A, vDSP_Stride IA, float* C, vDSP_Length N) {
  float sum = 0.0f;
  for (vDSP_Length n = 0; n < N; ++n) sum += A[n * IA] * A[n * IA];
  *C = sum;
}

void vDSP_vspdp(const float* A, vDSP_Stride IA, double* C, vDSP_Stride IC, vDSP_Length N) {
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = double(A[n * IA]);
}

void vDSP_vdpsp(const double* A, vDSP_Stride IA, float* C, vDSP_Stride IC, vDSP_Length N) {
  for (vDSP_Length n = 0; n < N; ++n) C[n * IC] = float(A[n * IA]);
}
