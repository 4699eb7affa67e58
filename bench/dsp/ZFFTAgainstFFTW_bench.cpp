// ZFFT's forward and inverse each against FFTW's r2c / c2r with the same
// planner flag (FFTW_ESTIMATE), alternated in one run (medians of thread CPU
// time). Both sides work on 64-byte aligned arrays, ours in place on the
// caller's buffer, FFTW out of place as its new-array interface runs. The
// inverse is ours with its default 1/N scale against FFTW's unscaled c2r.
// Values are not restored between calls: with flush-to-zero set, the cost of
// a transform does not depend on them.
// Run: taskset -c 3 build/release/bench/bench_dsp --benchmark_filter=FFTAgainstFFTW
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <xmmintrin.h>

#include <random>
#include <string>

#include "../ZAlternated.h"
#include "dsp/ZFFT.h"

namespace {

struct Fixture {
  explicit Fixture(int n)
      : Size(n), Data(fftwf_alloc_real(std::size_t(n))), Real(fftwf_alloc_real(std::size_t(n))),
        Complex(fftwf_alloc_complex(std::size_t(n / 2 + 1))) {
    _mm_setcsr(_mm_getcsr() | 0x8040);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i) Data[i] = Real[i] = value(random);
    for (int i = 0; i < n / 2 + 1; ++i) Complex[i][0] = Complex[i][1] = value(random);
    Ours.SetSize(n);
    std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
    Forward = fftwf_plan_dft_r2c_1d(n, Real, Complex, FFTW_ESTIMATE);
    Inverse = fftwf_plan_dft_c2r_1d(n, Complex, Real, FFTW_ESTIMATE);
  }
  ~Fixture() {
    std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
    fftwf_destroy_plan(Forward);
    fftwf_destroy_plan(Inverse);
    fftwf_free(Data);
    fftwf_free(Real);
    fftwf_free(Complex);
  }
  int Size;
  float* Data;
  float* Real;
  fftwf_complex* Complex;
  ZFFT<float> Ours;
  fftwf_plan Forward = nullptr;
  fftwf_plan Inverse = nullptr;
};

void FFTAgainstFFTWForward(benchmark::State& state) {
  Fixture f(int(state.range(0)));
  ZAlternatedRun(
      state, [&] { f.Ours.Forward(f.Data); }, [&] { fftwf_execute_dft_r2c(f.Forward, f.Real, f.Complex); }, 64,
      "fftw");
  state.SetLabel(std::string(ZFFTEngineName()) + ", " + ZAlternatedLoad());
}

void FFTAgainstFFTWInverse(benchmark::State& state) {
  Fixture f(int(state.range(0)));
  ZAlternatedRun(
      state, [&] { f.Ours.Inverse(f.Data); }, [&] { fftwf_execute_dft_c2r(f.Inverse, f.Complex, f.Real); }, 64,
      "fftw");
  state.SetLabel(std::string(ZFFTEngineName()) + ", " + ZAlternatedLoad());
}

BENCHMARK(FFTAgainstFFTWForward)->Arg(256)->Arg(512)->Arg(2048)->Iterations(201);
BENCHMARK(FFTAgainstFFTWInverse)->Arg(256)->Arg(512)->Arg(2048)->Iterations(201);

}  // namespace

namespace {
// The same inverse without a scale (the copy alone), to show what the scale
// costs.
void FFTAgainstFFTWInverseUnscaled(benchmark::State& state) {
  Fixture f(int(state.range(0)));
  f.Ours.SetApplyReciprocal(false);
  ZAlternatedRun(
      state, [&] { f.Ours.Inverse(f.Data); }, [&] { fftwf_execute_dft_c2r(f.Inverse, f.Complex, f.Real); }, 64,
      "fftw");
  state.SetLabel(std::string(ZFFTEngineName()) + ", " + ZAlternatedLoad());
}
BENCHMARK(FFTAgainstFFTWInverseUnscaled)->Arg(256)->Arg(512)->Iterations(201);
}  // namespace
