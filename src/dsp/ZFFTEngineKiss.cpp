// KissFFT behind ZFFT<float>, for builds that cannot ship GPL code. A
// KissFFT set-up keeps its own scratch, so every ZFFT owns its pair of
// set-ups (made on its set-up path, in memory from new[]).
#include <kiss_fftr.h>

#include <atomic>
#include <new>

#include "dsp/ZFFT.h"
#include "dsp/ZFFTEngine.h"

namespace ZPrivate {

namespace {
std::atomic<long long> PlanCounter{0};

kiss_fftr_cfg MakeSetUp(int n, bool inverse, char*& memory) {
  std::size_t bytes = 0;
  kiss_fftr_alloc(n, inverse ? 1 : 0, nullptr, &bytes);
  memory = new char[bytes];
  kiss_fftr_cfg cfg = kiss_fftr_alloc(n, inverse ? 1 : 0, memory, &bytes);
  if (!cfg) {
    delete[] memory;
    memory = nullptr;
    throw std::bad_alloc();
  }
  PlanCounter.fetch_add(1, std::memory_order_relaxed);
  return cfg;
}
}  // namespace

struct ZFFTEngineState {
  char* forwardMemory = nullptr;
  char* inverseMemory = nullptr;
  kiss_fftr_cfg forward = nullptr;
  kiss_fftr_cfg inverse = nullptr;
  ~ZFFTEngineState() {
    delete[] forwardMemory;
    delete[] inverseMemory;
  }
};

ZFFTEngineState* ZFFTEngineCreate(int log2n) {
  const int n = 1 << log2n;
  auto* state = new ZFFTEngineState;
  try {
    std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
    state->forward = MakeSetUp(n, false, state->forwardMemory);
    state->inverse = MakeSetUp(n, true, state->inverseMemory);
  } catch (...) {
    delete state;
    throw;
  }
  return state;
}

void ZFFTEngineDestroy(ZFFTEngineState* state) noexcept { delete state; }

bool ZFFTEngineAccepts(const ZFFTEngineState*, const float*) noexcept { return true; }

void ZFFTEngineForward(ZFFTEngineState* state, float* real, float* complex) noexcept {
  kiss_fftr(state->forward, real, reinterpret_cast<kiss_fft_cpx*>(complex));
}

void ZFFTEngineInverse(ZFFTEngineState* state, float* complex, float* real) noexcept {
  kiss_fftri(state->inverse, reinterpret_cast<kiss_fft_cpx*>(complex), real);
}

}  // namespace ZPrivate

std::mutex& ZFFTPlannerLock() {
  static std::mutex lock;
  return lock;
}

long long ZFFTPlanCount() { return ZPrivate::PlanCounter.load(std::memory_order_relaxed); }

const char* ZFFTEngineName() { return "KissFFT"; }
