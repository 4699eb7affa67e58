// FFTW single precision behind ZFFT<float>. The plans of every length are
// made once, when the first ZFFT is sized, with FFTW_ESTIMATE: planning is
// then quick and deterministic, so results do not change between runs.
// Plans are only executed afterwards, through the new-array interface,
// which FFTW allows from any thread at once.
//
// From 8 values on, a real transform of N is a complex one of N/2 (the even
// values as real parts, the odd ones as imaginary parts) and one pass that
// splits the two spectra apart (or, for the inverse, joins them). FFTW's
// own real plans do the same, but their pass runs 2-lane codelets: whole
// transforms took 1.4 to 1.8 times as long. At most lengths the forward
// results are FFTW's real plans' to the bit; the inverse's round apart.
#include <fftw3.h>
#include <emmintrin.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>

#include "dsp/ZFFT.h"
#include "dsp/ZFFTEngine.h"

namespace ZPrivate {

// Outside the anonymous namespace: the engine state, which has external
// linkage, holds one.
struct ZFFTWPlanPair {
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
  // With twiddles, forward and inverse are complex plans of `half` values
  // and twiddles holds e^(-2 pi i k / N) for k = 0 .. N/4, interleaved.
  int half = 0;
  float* twiddles = nullptr;
};

namespace {
constexpr int MaxLog2 = 16;
constexpr int SplitFromLog2 = 3;

ZFFTWPlanPair Plans[MaxLog2 + 1];
std::atomic<bool> PlansReady{false};
std::atomic<long long> PlanCounter{0};

void MakeAllPlans() {
  if (PlansReady.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
  if (PlansReady.load(std::memory_order_relaxed)) return;
  const int largest = 1 << MaxLog2;
  float* real = fftwf_alloc_real(std::size_t(largest));
  fftwf_complex* complex = fftwf_alloc_complex(std::size_t(largest / 2 + 1));
  if (!real || !complex) {
    fftwf_free(real);
    fftwf_free(complex);
    throw std::bad_alloc();
  }
  const unsigned flags = FFTW_ESTIMATE;
  auto* halfIn = reinterpret_cast<fftwf_complex*>(real);
  for (int k = 1; k <= MaxLog2; ++k) {
    const int n = 1 << k;
    ZFFTWPlanPair& plan = Plans[k];
    if (k >= SplitFromLog2) {
      const int half = n / 2;
      plan.half = half;
      plan.twiddles = new (std::nothrow) float[size_t(half / 2 + 1) * 2];
      if (!plan.twiddles) {
        fftwf_free(real);
        fftwf_free(complex);
        throw std::bad_alloc();
      }
      for (int j = 0; j <= half / 2; ++j) {
        const double angle = -2.0 * std::numbers::pi * double(j) / double(n);
        plan.twiddles[2 * j] = float(std::cos(angle));
        plan.twiddles[2 * j + 1] = float(std::sin(angle));
      }
      plan.forward = fftwf_plan_dft_1d(half, halfIn, complex, FFTW_FORWARD, flags);
      plan.inverse = fftwf_plan_dft_1d(half, complex, halfIn, FFTW_BACKWARD, flags);
    } else {
      plan.forward = fftwf_plan_dft_r2c_1d(n, real, complex, flags);
      plan.inverse = fftwf_plan_dft_c2r_1d(n, complex, real, flags);
    }
    PlanCounter.fetch_add(2, std::memory_order_relaxed);
  }
  fftwf_free(real);
  fftwf_free(complex);
  PlansReady.store(true, std::memory_order_release);
}
}  // namespace

struct ZFFTEngineState {
  ZFFTWPlanPair plans;
};

ZFFTEngineState* ZFFTEngineCreate(int log2n) {
  MakeAllPlans();
  return new ZFFTEngineState{Plans[log2n]};
}

void ZFFTEngineDestroy(ZFFTEngineState* state) noexcept { delete state; }

bool ZFFTEngineAccepts(const ZFFTEngineState*, const float* real) noexcept {
  // The plans were made on arrays from fftwf_alloc_*, whose offset from
  // FFTW's vector alignment is 0. That alignment divides 64 bytes, so a
  // 64-byte aligned array needs no call into the library.
  static_assert(ZFFTAlignment % 64 == 0);
  if ((reinterpret_cast<std::uintptr_t>(real) & (ZFFTAlignment - 1)) == 0) return true;
  return fftwf_alignment_of(const_cast<float*>(real)) == 0;
}

namespace {

// Vectors of two complex values: [re0, im0, re1, im1].
inline __m128 Reversed(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)); }
inline __m128 Swapped(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
// The real lanes of re and the imaginary lanes of im.
inline __m128 Lanes(__m128 re, __m128 im) {
  const __m128 imag = _mm_castsi128_ps(_mm_set_epi32(-1, 0, -1, 0));
  return _mm_or_ps(_mm_andnot_ps(imag, re), _mm_and_ps(imag, im));
}
inline __m128 NegatedImag(__m128 v) { return _mm_xor_ps(v, _mm_set_ps(-0.0f, 0.0f, -0.0f, 0.0f)); }
inline __m128 NegatedReal(__m128 v) { return _mm_xor_ps(v, _mm_set_ps(0.0f, -0.0f, 0.0f, -0.0f)); }
// (wr a - wi b, wr b + wi a) for v = (a, b), w = (wr, wi), as the sample
// formulas round it (x + -y is x - y to the bit). SSE2 only, as the rest of
// this library.
inline __m128 Times(__m128 w, __m128 v) {
  const __m128 re = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0)), im = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1));
  return _mm_add_ps(_mm_mul_ps(re, v), NegatedReal(_mm_mul_ps(im, Swapped(v))));
}

// z holds the half-length transform Z of the even and odd values; it becomes
// X[k] = E[k] + w^k O[k] for k = 0 .. M (M = N/2, M + 1 values), where
// E[k] = (Z[k] + conj Z[M-k]) / 2 and O[k] = (Z[k] - conj Z[M-k]) / 2i.
// Each step does k and M - k, in place; the vector steps two of each, with
// the sample steps' roundings.
void SplitSpectra(float* z, const float* w, int half) noexcept {
  const float r0 = z[0], i0 = z[1];
  z[0] = r0 + i0;
  z[1] = 0.0f;
  z[2 * half] = r0 - i0;
  z[2 * half + 1] = 0.0f;
  int k = 1, q = half - 1;
  const __m128 h = _mm_set1_ps(0.5f);
  for (; k + 1 < q - 1; k += 2, q -= 2) {
    const __m128 a = _mm_loadu_ps(z + 2 * k), b = Reversed(_mm_loadu_ps(z + 2 * (q - 1)));
    const __m128 sum = _mm_add_ps(a, b), difference = _mm_sub_ps(a, b);
    const __m128 e = _mm_mul_ps(h, Lanes(sum, difference));
    const __m128 o = _mm_mul_ps(h, Lanes(Swapped(sum), NegatedImag(Swapped(difference))));
    const __m128 t = Times(_mm_loadu_ps(w + 2 * k), o);
    _mm_storeu_ps(z + 2 * k, _mm_add_ps(e, t));
    _mm_storeu_ps(z + 2 * (q - 1), Reversed(NegatedImag(_mm_sub_ps(e, t))));
  }
  for (; k <= q; ++k, --q) {
    const float ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * q], bi = z[2 * q + 1];
    const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
    const float orr = 0.5f * (ai + bi), oi = -0.5f * (ar - br);
    const float wr = w[2 * k], wi = w[2 * k + 1];
    const float tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
    z[2 * k] = er + tr;
    z[2 * k + 1] = ei + ti;
    z[2 * q] = er - tr;
    z[2 * q + 1] = ti - ei;
  }
}

// The inverse of SplitSpectra times two: x holds X[0 .. M] and becomes
// Z[k] = E[k] + i O[k], with E[k] = X[k] + conj X[M-k] and
// O[k] = (X[k] - conj X[M-k]) w^-k, so that the half-length inverse gives
// N times the even and odd values, as a real inverse would.
void JoinSpectra(float* x, const float* w, int half) noexcept {
  const float r0 = x[0], rm = x[2 * half];
  x[0] = r0 + rm;
  x[1] = r0 - rm;
  int k = 1, q = half - 1;
  for (; k + 1 < q - 1; k += 2, q -= 2) {
    const __m128 a = _mm_loadu_ps(x + 2 * k), b = Reversed(_mm_loadu_ps(x + 2 * (q - 1)));
    const __m128 sum = _mm_add_ps(a, b), difference = _mm_sub_ps(a, b);
    const __m128 e = Lanes(sum, difference);
    const __m128 o = Times(NegatedImag(_mm_loadu_ps(w + 2 * k)), Lanes(difference, sum));
    _mm_storeu_ps(x + 2 * k, _mm_add_ps(e, NegatedReal(Swapped(o))));
    _mm_storeu_ps(x + 2 * (q - 1), Reversed(_mm_add_ps(NegatedImag(e), Swapped(o))));
  }
  for (; k <= q; ++k, --q) {
    const float ar = x[2 * k], ai = x[2 * k + 1], br = x[2 * q], bi = x[2 * q + 1];
    const float er = ar + br, ei = ai - bi, dr = ar - br, di = ai + bi;
    const float wr = w[2 * k], wi = -w[2 * k + 1];
    const float orr = wr * dr - wi * di, oi = wr * di + wi * dr;
    x[2 * k] = er - oi;
    x[2 * k + 1] = ei + orr;
    x[2 * q] = er + oi;
    x[2 * q + 1] = orr - ei;
  }
}

}  // namespace

void ZFFTEngineForward(ZFFTEngineState* state, float* real, float* complex) noexcept {
  const ZFFTWPlanPair& plan = state->plans;
  if (!plan.twiddles) {
    fftwf_execute_dft_r2c(plan.forward, real, reinterpret_cast<fftwf_complex*>(complex));
    return;
  }
  fftwf_execute_dft(plan.forward, reinterpret_cast<fftwf_complex*>(real), reinterpret_cast<fftwf_complex*>(complex));
  SplitSpectra(complex, plan.twiddles, plan.half);
}

void ZFFTEngineInverse(ZFFTEngineState* state, float* complex, float* real) noexcept {
  const ZFFTWPlanPair& plan = state->plans;
  if (!plan.twiddles) {
    fftwf_execute_dft_c2r(plan.inverse, reinterpret_cast<fftwf_complex*>(complex), real);
    return;
  }
  JoinSpectra(complex, plan.twiddles, plan.half);
  fftwf_execute_dft(plan.inverse, reinterpret_cast<fftwf_complex*>(complex), reinterpret_cast<fftwf_complex*>(real));
}

}  // namespace ZPrivate

std::mutex& ZFFTPlannerLock() {
  static std::mutex lock;
  return lock;
}

long long ZFFTPlanCount() { return ZPrivate::PlanCounter.load(std::memory_order_relaxed); }

const char* ZFFTEngineName() { return "FFTW"; }
