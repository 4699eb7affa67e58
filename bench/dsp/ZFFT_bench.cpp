// ZFFT against FFTW's real transforms called directly, both in one run on
// the same input (run with --benchmark_enable_random_interleaving=true and
// repetitions for medians); the FFT processor's cost per sample; planning.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <xmmintrin.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dsp/ZAudioFFTProcessor.h"
#include "dsp/ZFFT.h"

namespace {

struct Buffers {
  explicit Buffers(int n)
      : Size(n), Real(fftwf_alloc_real(std::size_t(n))), Complex(fftwf_alloc_complex(std::size_t(n / 2 + 1))),
        Pristine(std::size_t(n)) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (float& v : Pristine) v = value(random);
  }
  ~Buffers() {
    fftwf_free(Real);
    fftwf_free(Complex);
  }
  // Both sides start every round trip from the same input.
  void Restore() { std::memcpy(Real, Pristine.data(), sizeof(float) * std::size_t(Size)); }
  int Size;
  float* Real;
  fftwf_complex* Complex;
  std::vector<float> Pristine;
};

// Forward plus inverse through ZFFT (inverse unscaled, N x, like c2r).
void RoundTripZFFT(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const int n = int(state.range(0));
  Buffers b(n);
  ZFFT<float> fft;
  fft.SetSize(n);
  fft.SetApplyReciprocal(false);
  for (auto _ : state) {
    b.Restore();
    fft.Forward(b.Real);
    fft.Inverse(b.Real);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  state.SetLabel(ZFFTEngineName());
}

// The same through fftwf_execute_dft_r2c / _c2r with FFTW_ESTIMATE plans.
void RoundTripFFTWDirect(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const int n = int(state.range(0));
  Buffers b(n);
  fftwf_plan forward, inverse;
  {
    std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
    forward = fftwf_plan_dft_r2c_1d(n, b.Real, b.Complex, FFTW_ESTIMATE);
    inverse = fftwf_plan_dft_c2r_1d(n, b.Complex, b.Real, FFTW_ESTIMATE);
  }
  for (auto _ : state) {
    b.Restore();
    fftwf_execute_dft_r2c(forward, b.Real, b.Complex);
    fftwf_execute_dft_c2r(inverse, b.Complex, b.Real);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
}

BENCHMARK(RoundTripZFFT)->RangeMultiplier(2)->Range(256, 32768);
BENCHMARK(RoundTripFFTWDirect)->RangeMultiplier(2)->Range(256, 32768);

class Identity : public ZAudioFFTProcessorMultiChannel {
public:
  void ProcessFFT(float** in, float** out, int n) noexcept override {
    std::memcpy(out[0], in[0], sizeof(float) * std::size_t(n));
  }
};

// One channel, N = 2048, hop 512, blocks of 512: time per sample.
void ProcessorPerSample(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  Identity p;
  p.Size = 2048;
  p.Overlap = 0.75;
  p.Actualise();
  std::vector<float> in(512), out(512);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (float& v : in) v = value(random);
  float* ins[1] = {in.data()};
  float* outs[1] = {out.data()};
  for (auto _ : state) {
    p.Process(ins, outs, 512);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 512);
  state.SetLabel(ZFFTEngineName());
}
BENCHMARK(ProcessorPerSample);

// Planning every length 2 ... 65536 both ways with FFTW_ESTIMATE, as the
// first sizing of a ZFFT in the process does with the FFTW engine.
void PlanAllLengthsFFTW(benchmark::State& state) {
  float* real = fftwf_alloc_real(65536);
  fftwf_complex* complex = fftwf_alloc_complex(32769);
  for (auto _ : state) {
    std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
    for (int n = 2; n <= 65536; n *= 2) {
      fftwf_plan f = fftwf_plan_dft_r2c_1d(n, real, complex, FFTW_ESTIMATE);
      fftwf_plan i = fftwf_plan_dft_c2r_1d(n, complex, real, FFTW_ESTIMATE);
      fftwf_destroy_plan(f);
      fftwf_destroy_plan(i);
    }
  }
  fftwf_free(real);
  fftwf_free(complex);
}
BENCHMARK(PlanAllLengthsFFTW)->Unit(benchmark::kMillisecond);

// A size change of one ZFFT (engine set-up and work memory), alternating
// between two lengths.
void ResizeZFFT(benchmark::State& state) {
  ZFFT<float> fft;
  const int n = int(state.range(0));
  for (auto _ : state) {
    fft.SetSize(n);
    fft.SetSize(n / 2);
  }
  state.SetLabel(ZFFTEngineName());
}
BENCHMARK(ResizeZFFT)->Arg(2048)->Arg(65536)->Unit(benchmark::kMicrosecond);

}  // namespace
