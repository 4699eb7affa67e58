// Loops over the inline vector mathematics (and SLEEF's AVX2 functions when
// present), compiled with the AVX2 build's options. Plain functions only: no
// std:: or benchmark templates are instantiated under these options.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZVecMath.h"

#if VANDRELL_HAVE_SLEEF
#include <sleef.h>
#endif

#include "ZVecMathLoops.h"

#define ZVEC_LOOP_F(Name, Expr)                                     \
  void Name(const float* in, float* out, int n) {                   \
    for (int i = 0; i + 8 <= n; i += 8) {                           \
      const __m256 x = _mm256_loadu_ps(in + i);                     \
      _mm256_storeu_ps(out + i, Expr);                              \
    }                                                               \
  }
#define ZVEC_LOOP_D(Name, Expr)                                     \
  void Name(const double* in, double* out, int n) {                 \
    for (int i = 0; i + 4 <= n; i += 4) {                           \
      const __m256d x = _mm256_loadu_pd(in + i);                    \
      _mm256_storeu_pd(out + i, Expr);                              \
    }                                                               \
  }

ZVEC_LOOP_F(ZBenchOurSinF, ZVecSin(x))
ZVEC_LOOP_F(ZBenchOurCosF, ZVecCos(x))
ZVEC_LOOP_F(ZBenchOurExpF, ZVecExp(x))
ZVEC_LOOP_F(ZBenchOurLogF, ZVecLog(x))
ZVEC_LOOP_F(ZBenchOurPowF, ZVecPow(x, 2.5f))
ZVEC_LOOP_D(ZBenchOurSinD, ZVecSin(x))
ZVEC_LOOP_D(ZBenchOurExpD, ZVecExp(x))
ZVEC_LOOP_D(ZBenchOurLogD, ZVecLog(x))

#if VANDRELL_HAVE_SLEEF
ZVEC_LOOP_F(ZBenchSleefSinF, Sleef_sinf8_u10(x))
ZVEC_LOOP_F(ZBenchSleefCosF, Sleef_cosf8_u10(x))
ZVEC_LOOP_F(ZBenchSleefExpF, Sleef_expf8_u10(x))
ZVEC_LOOP_F(ZBenchSleefLogF, Sleef_logf8_u10(x))
ZVEC_LOOP_F(ZBenchSleefPowF, Sleef_powf8_u10(x, _mm256_set1_ps(2.5f)))
ZVEC_LOOP_D(ZBenchSleefSinD, Sleef_sind4_u10(x))
ZVEC_LOOP_D(ZBenchSleefExpD, Sleef_expd4_u10(x))
ZVEC_LOOP_D(ZBenchSleefLogD, Sleef_logd4_u10(x))

void ZBenchSleefPhase(const float* pairs, float* out, int n) {
  for (int i = 0; i + 8 <= n; i += 8) {
    const __m256 a = _mm256_loadu_ps(pairs + 2 * i), b = _mm256_loadu_ps(pairs + 2 * i + 8);
    const __m256 re = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), im = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 p = Sleef_atan2f8_u10(im, re);
    _mm256_storeu_ps(out + i, _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(p), _MM_SHUFFLE(3, 1, 2, 0))));
  }
}

void ZBenchSleefSinCosD(const double* in, double* sines, double* cosines, int n) {
  for (int i = 0; i + 4 <= n; i += 4) {
    const Sleef___m256d_2 r = Sleef_sincosd4_u10(_mm256_loadu_pd(in + i));
    _mm256_storeu_pd(sines + i, r.x);
    _mm256_storeu_pd(cosines + i, r.y);
  }
}
#endif
