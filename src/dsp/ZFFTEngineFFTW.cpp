// FFTW single precision behind ZFFT<float>. The plans of every length are
// made once, when the first ZFFT is sized, with FFTW_ESTIMATE: planning is
// then quick and deterministic, so results do not change between runs.
// Plans are only executed afterwards, through the new-array interface,
// which FFTW allows from any thread at once.
//
// From 8 values on, a real transform of N is a complex one of N/2 (the even
// values as real parts, the odd ones as imaginary parts) and one pass that
// splits the two spectra apart (or, for the inverse, joins them): a kernel,
// with 8-lane vectors where the processor has them. FFTW's own real plans
// do the same, but their pass runs 2-lane codelets: whole transforms took
// 1.4 to 1.8 times as long. At most lengths the forward results are FFTW's
// real plans' to the bit; the inverse's round apart.
#include <fftw3.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>

#include "dsp/ZFFT.h"
#include "dsp/ZFFTEngine.h"
#include "dsp/kernels/ZArrayRealTransform.h"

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

void ZFFTEngineForward(ZFFTEngineState* state, float* real, float* complex) noexcept {
  const ZFFTWPlanPair& plan = state->plans;
  if (!plan.twiddles) {
    fftwf_execute_dft_r2c(plan.forward, real, reinterpret_cast<fftwf_complex*>(complex));
    return;
  }
  fftwf_execute_dft(plan.forward, reinterpret_cast<fftwf_complex*>(real), reinterpret_cast<fftwf_complex*>(complex));
  ZArray_SplitSpectra_ComplexPtr(complex, plan.twiddles, plan.half);
}

void ZFFTEngineInverse(ZFFTEngineState* state, float* complex, float* real) noexcept {
  const ZFFTWPlanPair& plan = state->plans;
  if (!plan.twiddles) {
    fftwf_execute_dft_c2r(plan.inverse, reinterpret_cast<fftwf_complex*>(complex), real);
    return;
  }
  ZArray_JoinSpectra_ComplexPtr(complex, plan.twiddles, plan.half);
  fftwf_execute_dft(plan.inverse, reinterpret_cast<fftwf_complex*>(complex), reinterpret_cast<fftwf_complex*>(real));
}

}  // namespace ZPrivate

std::mutex& ZFFTPlannerLock() {
  static std::mutex lock;
  return lock;
}

long long ZFFTPlanCount() { return ZPrivate::PlanCounter.load(std::memory_order_relaxed); }

const char* ZFFTEngineName() { return "FFTW"; }
