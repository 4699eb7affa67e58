// The analyser engine's ProcessSamples (N 4096, overlap 0.75, all five block
// processors, log domain) against FFTW's r2c of the same frames called
// directly, both in one run on the same input (run with
// --benchmark_enable_random_interleaving=true and repetitions for medians);
// the staged form; GetResults of one graph.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "dsp/ZFFT.h"
#include "dsp/ZAnalyzerEngine.h"

namespace {

constexpr int ZAnalyzerBenchN = 4096;
constexpr int ZAnalyzerBenchHop = 1024;   // overlap 0.75
constexpr int ZAnalyzerBenchBlock = 16384;  // 16 frames a block

std::vector<float> BenchSignal() {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-0.5f, 0.5f);
  std::vector<float> x(ZAnalyzerBenchBlock);
  for (int i = 0; i < ZAnalyzerBenchBlock; ++i)
    x[std::size_t(i)] = value(random) + 0.3f * float(std::sin(0.05 * i));
  return x;
}

ZSpectralAnalyzerT<float, 1024>::StateSettings BenchSettings(bool staged) {
  ZSpectralAnalyzerT<float, 1024>::StateSettings s;
  s.AveragingTime = 0.5;
  s.Overlap = 0.75;
  s.Staged = staged;
  s.LogDomain = true;
  return s;
}

// An engine with one state that has analysed one block.
struct BenchAnalyser {
  explicit BenchAnalyser(bool staged) : Signal(BenchSignal()) {
    Engine.Initialize(48000, ZAnalyzerBenchN, 20000, 0);
    Engine.InitializeState(Stream, BenchSettings(staged));
    Engine.ProcessSamples(Stream, Signal.data(), ZAnalyzerBenchBlock);
  }
  std::vector<float> Signal;
  ZSpectralAnalyzerT<float, 1024> Engine;
  ZSpectralAnalyzerT<float, 1024>::State Stream;
};

void AnalyserProcessSamples(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const bool staged = state.range(0) != 0;
  BenchAnalyser b(staged);
  ZSpectralAnalyzerT<float, 1024>& analyzer = b.Engine;
  ZSpectralAnalyzerT<float, 1024>::State& s = b.Stream;
  const std::vector<float>& x = b.Signal;
  for (auto _ : state) {
    analyzer.ProcessSamples(s, x.data(), ZAnalyzerBenchBlock);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ZAnalyzerBenchBlock);
  state.SetLabel(staged ? "staged" : "single stage");
}

// The anchor: FFTW's r2c over the same 16 frames of each block.
void AnalyserAnchorFFTWFrames(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const std::vector<float> x = BenchSignal();
  float* frame = fftwf_alloc_real(ZAnalyzerBenchN);
  fftwf_complex* spectrum = fftwf_alloc_complex(ZAnalyzerBenchN / 2 + 1);
  fftwf_plan plan;
  {
    std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
    plan = fftwf_plan_dft_r2c_1d(ZAnalyzerBenchN, frame, spectrum, FFTW_ESTIMATE);
  }
  std::vector<float> history(ZAnalyzerBenchN + ZAnalyzerBenchBlock);
  std::memcpy(history.data() + ZAnalyzerBenchN, x.data(), sizeof(float) * ZAnalyzerBenchBlock);
  for (auto _ : state) {
    for (int f = 0; f < ZAnalyzerBenchBlock / ZAnalyzerBenchHop; ++f) {
      std::memcpy(frame, history.data() + ZAnalyzerBenchHop * (f + 1), sizeof(float) * ZAnalyzerBenchN);
      fftwf_execute_dft_r2c(plan, frame, spectrum);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ZAnalyzerBenchBlock);
  {
    std::lock_guard<std::mutex> guard(ZFFTPlannerLock());
    fftwf_destroy_plan(plan);
  }
  fftwf_free(frame);
  fftwf_free(spectrum);
}

// One graph's 1024-point result (staged: five stages assembled).
void AnalyserGetResults(benchmark::State& state) {
  const bool staged = state.range(0) != 0;
  BenchAnalyser b(staged);
  ZFFTState<1024, float, -200> result;
  for (auto _ : state) {
    b.Engine.GetResults(b.Stream, result, 0, 0);
    benchmark::DoNotOptimize(result.Values[100]);
  }
  state.SetLabel(staged ? "staged" : "single stage");
}

}  // namespace

BENCHMARK(AnalyserProcessSamples)->Arg(0)->Arg(1);
BENCHMARK(AnalyserAnchorFFTWFrames);
BENCHMARK(AnalyserGetResults)->Arg(0)->Arg(1);
