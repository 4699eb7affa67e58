// The linear-phase crossover's block convolution (one 2048-tap band filter,
// FFT size 4096, stereo, 48 kHz) against two anchors in the same run on the
// same input: a direct-form FIR of the same taps through the AVX2
// multiply-add kernel, and FFTW's own r2c plus c2r over the same frames
// (one 4096-point pair per 2048 samples of a channel). Blocks of 64 and 512
// samples; the worst single call of the convolution is a counter. Also the
// 6-band 120 dB/oct analog crossover in nanoseconds per sample.
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// and compare medians.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "dsp/ZCrossoverFIRFFT.h"
#include "dsp/ZCrossoverGeneralized.h"
#include "dsp/ZFFT.h"
#include "dsp/kernels/ZArrayGain.h"

namespace {

constexpr double BenchRate = 48000.0;
constexpr int BenchTaps = 2048;

std::vector<float> Noise(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> v(static_cast<size_t>(n));
  for (float& x : v) x = value(random);
  return v;
}

// Band 0 of a two-band linear-phase crossover at 1 kHz: 2048 taps.
ZCrossoverFIRFFT<float>& Crossover() {
  static ZCrossoverFIRFFT<float> crossover;
  static std::once_flag once;
  std::call_once(once, [] {
    const double f[] = {1000.0};
    crossover.Initialize(2, f, BenchRate, BenchTaps, false);
  });
  return crossover;
}

void BlockConvolution(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const int block = int(state.range(0));
  ZFIRFFT<float>& filter = *Crossover().Filters[0];
  ZFIRFFT<float>::StateFFT channels[2];
  for (auto& c : channels) c.Prepare(filter, block);
  const std::vector<float> input = Noise(block * 64, 1);
  std::vector<float> output(static_cast<size_t>(block));
  size_t at = 0;
  double worst = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (auto& c : channels) filter.ProcessSamplesFFT(c, input.data() + at, output.data(), block);
    worst = std::max(worst, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    at = (at + size_t(block)) % input.size();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * block);
  state.counters["worst_ns"] = worst;
}

// Direct form: for every tap one multiply-add of the block against the
// input history (AVX2 build of the kernel).
void DirectFIR(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
    state.SkipWithError("the direct form's anchor needs AVX2 and FMA");
    return;
  }
  const int block = int(state.range(0));
  const float* h = Crossover().Filters[0]->GetTaps();
  std::vector<float> history[2];
  for (auto& c : history) c.assign(size_t(BenchTaps - 1 + block), 0.0f);
  const std::vector<float> input = Noise(block * 64, 1);
  std::vector<float> output(static_cast<size_t>(block));
  size_t at = 0;
  for (auto _ : state) {
    for (auto& c : history) {
      std::memmove(c.data(), c.data() + block, sizeof(float) * size_t(BenchTaps - 1));
      std::memcpy(c.data() + BenchTaps - 1, input.data() + at, sizeof(float) * size_t(block));
      std::fill(output.begin(), output.end(), 0.0f);
      for (int k = 0; k < BenchTaps; ++k)
        ZArray_MultiplyAdd_Float_AVX2(output.data(), c.data() + (BenchTaps - 1 - k), block, h[k]);
    }
    at = (at + size_t(block)) % input.size();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * block);
}

// FFTW's r2c and c2r of 4096 points once per 2048 samples of each channel,
// paced by the same blocks.
void FFTWFrames(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const int block = int(state.range(0));
  const int size = 2 * BenchTaps;
  float* real = fftwf_alloc_real(size_t(size));
  fftwf_complex* spectrum = fftwf_alloc_complex(size_t(size / 2 + 1));
  fftwf_plan forward, inverse;
  {
    std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
    forward = fftwf_plan_dft_r2c_1d(size, real, spectrum, FFTW_ESTIMATE);
    inverse = fftwf_plan_dft_c2r_1d(size, spectrum, real, FFTW_ESTIMATE);
  }
  const std::vector<float> input = Noise(size, 1);
  int pending[2] = {0, 0};
  for (auto _ : state) {
    for (int& p : pending) {
      p += block;
      while (p >= BenchTaps) {
        p -= BenchTaps;
        std::memcpy(real, input.data(), sizeof(float) * size_t(size));
        fftwf_execute_dft_r2c(forward, real, spectrum);
        fftwf_execute_dft_c2r(inverse, spectrum, real);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * block);
  std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(real);
  fftwf_free(spectrum);
}

// Six bands at the default limits, 120 dB/oct, stereo blocks of 512.
void Analog120SixBands(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const int block = 512;
  ZCrossoverGeneralized crossover;
  const double f[] = {100, 300, 1000, 3000, 8000};
  crossover.Initialize(6, f, BenchRate, ZCrossoverGeneralized120);
  ZCrossoverGeneralized::StateOptimized channels[2];
  for (auto& c : channels) c.Reserve(block);
  const std::vector<float> input = Noise(block, 2);
  std::vector<float> output(static_cast<size_t>(block));
  for (auto _ : state) {
    for (auto& c : channels)
      for (int band = 0; band < 6; ++band) crossover.ProcessOptimized(c, band, input.data(), output.data(), block);
    benchmark::ClobberMemory();
  }
  // Nanoseconds per sample: 1e9 / items per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * block);
}

BENCHMARK(BlockConvolution)->Arg(64)->Arg(512);
BENCHMARK(DirectFIR)->Arg(64)->Arg(512);
BENCHMARK(FFTWFrames)->Arg(64)->Arg(512);
BENCHMARK(Analog120SixBands);

}  // namespace
