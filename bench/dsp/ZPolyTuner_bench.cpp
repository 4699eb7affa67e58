// Both tuners of a tuner slot fed 48 kHz audio in 512-sample blocks (a
// chord of three strings with harmonics over noise), against FFTW's r2c of
// the same frames (4096-point mono frames every 820 samples, 16384-point
// polyphonic frames every 2048) called directly, in one run on the same
// input (run with --benchmark_enable_random_interleaving=true and
// repetitions for medians). "realtime_percent" is the share of the audio's
// duration the work takes; "allocations" and "waits" count what the
// feeding thread allocated and how often it waited on a lock.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <random>
#include <vector>

#include "core/ZLock.h"
#include "dsp/ZFFT.h"
#include "dsp/ZPolyTuner.h"
#include "support/ZAllocationCounter.h"

namespace {

constexpr double TunerBenchRate = 48000.0;
constexpr int TunerBenchBlock = 512;
constexpr int TunerBenchSamples = TunerBenchBlock * 375;  // 4 s

std::vector<float> TunerBenchSignal() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
  std::vector<float> x(TunerBenchSamples);
  for (int i = 0; i < TunerBenchSamples; ++i) {
    double v = 0.0;
    for (double f : {82.41, 110.0, 196.0})
      for (int k = 1; k <= 8; ++k) v += 0.1 / k * std::sin(2 * std::numbers::pi * f * k * i / TunerBenchRate);
    x[std::size_t(i)] = float(v) + noise(random);
  }
  return x;
}

// Percent of real time: elapsed time over the audio's duration.
benchmark::Counter TunerRealTimePercent(benchmark::State& state) {
  const double audioSeconds = double(state.iterations()) * TunerBenchSamples / TunerBenchRate;
  return benchmark::Counter(audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void TunersFeed(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const std::vector<float> x = TunerBenchSignal();
  ZTunerProcessors tuners;
  tuners.Initialize(TunerBenchRate);
  // Warm up: the tuners hold a frame and the strings are found.
  for (int i = 0; i < TunerBenchSamples; i += TunerBenchBlock) tuners.Process(x.data() + i, TunerBenchBlock);
  const long long allocations = ZTestThreadAllocations();
  const int64 waits = ZLockWaitCount();
  for (auto _ : state) {
    for (int i = 0; i < TunerBenchSamples; i += TunerBenchBlock) tuners.Process(x.data() + i, TunerBenchBlock);
    benchmark::ClobberMemory();
  }
  state.counters["allocations"] = double(ZTestThreadAllocations() - allocations);
  state.counters["waits"] = double(ZLockWaitCount() - waits);
  state.counters["realtime_percent"] = TunerRealTimePercent(state);
  state.counters["strings_found"] = double(tuners.Poly.IsFound(1) + tuners.Poly.IsFound(2) + tuners.Poly.IsFound(4));
}
BENCHMARK(TunersFeed)->Unit(benchmark::kMillisecond);

// The anchor: FFTW's r2c over the frames both tuners transform in the same
// audio.
void TunersAnchorFFTWFrames(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const std::vector<float> x = TunerBenchSignal();
  ZTunerProcessors sizes;
  sizes.Initialize(TunerBenchRate);
  struct Frames {
    int N, Hop;
    float* Frame;
    fftwf_complex* Spectrum;
    fftwf_plan Plan;
  };
  Frames frames[2] = {{sizes.Mono.Size, sizes.Mono.Size - sizes.Mono.GetOverlapSamples(), nullptr, nullptr, nullptr},
                      {sizes.Poly.Size, sizes.Poly.Size - sizes.Poly.GetOverlapSamples(), nullptr, nullptr, nullptr}};
  for (Frames& f : frames) {
    f.Frame = fftwf_alloc_real(std::size_t(f.N));
    f.Spectrum = fftwf_alloc_complex(std::size_t(f.N / 2 + 1));
    std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
    f.Plan = fftwf_plan_dft_r2c_1d(f.N, f.Frame, f.Spectrum, FFTW_ESTIMATE);
  }
  // The audio twice, so every frame ending in the timed span reads real
  // samples.
  std::vector<float> history(x);
  history.insert(history.end(), x.begin(), x.end());
  long long transforms = 0;
  for (auto _ : state) {
    for (const Frames& f : frames)
      for (int end = TunerBenchSamples + f.Hop; end <= 2 * TunerBenchSamples; end += f.Hop) {
        std::memcpy(f.Frame, history.data() + end - f.N, sizeof(float) * std::size_t(f.N));
        fftwf_execute_dft_r2c(f.Plan, f.Frame, f.Spectrum);
        ++transforms;
      }
    benchmark::ClobberMemory();
  }
  state.counters["realtime_percent"] = TunerRealTimePercent(state);
  state.counters["frames_per_pass"] = double(transforms) / double(state.iterations());
  for (Frames& f : frames) {
    {
      std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
      fftwf_destroy_plan(f.Plan);
    }
    fftwf_free(f.Frame);
    fftwf_free(f.Spectrum);
  }
}
BENCHMARK(TunersAnchorFFTWFrames)->Unit(benchmark::kMillisecond);

}  // namespace
