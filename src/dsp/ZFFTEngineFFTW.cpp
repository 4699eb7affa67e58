// FFTW single precision behind ZFFT<float>. The plans of every length are
// made once, when the first ZFFT is sized, with FFTW_ESTIMATE: planning is
// then quick and deterministic, so results do not change between runs.
// Plans are only executed afterwards, through the new-array interface,
// which FFTW allows from any thread at once.
#include <fftw3.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "dsp/ZFFT.h"
#include "dsp/ZFFTEngine.h"

namespace ZPrivate {

// Outside the anonymous namespace: the engine state, which has external
// linkage, holds one.
struct ZFFTWPlanPair {
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
};

namespace {
constexpr int MaxLog2 = 16;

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
  for (int k = 1; k <= MaxLog2; ++k) {
    const int n = 1 << k;
    Plans[k].forward = fftwf_plan_dft_r2c_1d(n, real, complex, flags);
    Plans[k].inverse = fftwf_plan_dft_c2r_1d(n, complex, real, flags);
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
  fftwf_execute_dft_r2c(state->plans.forward, real, reinterpret_cast<fftwf_complex*>(complex));
}

void ZFFTEngineInverse(ZFFTEngineState* state, float* complex, float* real) noexcept {
  fftwf_execute_dft_c2r(state->plans.inverse, reinterpret_cast<fftwf_complex*>(complex), real);
}

}  // namespace ZPrivate

std::mutex& ZFFTPlannerLock() {
  static std::mutex lock;
  return lock;
}

long long ZFFTPlanCount() { return ZPrivate::PlanCounter.load(std::memory_order_relaxed); }

const char* ZFFTEngineName() { return "FFTW"; }
