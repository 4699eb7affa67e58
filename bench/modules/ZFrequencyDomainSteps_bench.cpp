// Steps of the spectral modules' frame against the forms they replaced, in
// one run (alternated, medians of thread CPU time, the load in the label):
// peak detection (alone, and with the peaks' regions), the largest magnitude of a block (the meters), the
// peak phases of a frame and the spectral envelope (split passes against
// serial ones). Both sides give the same values; the test suites
// check the new forms, the copies here only time the old ones.
//
//   taskset -c 3 build/release/bench/bench_modules --benchmark_filter=SpectralStep
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "../ZAlternated.h"
#include "accelerate/vDSP.h"
#include "dsp/ZAnalysisUtils.h"
#include "modules/ZAudioPluginFFTFrames.h"

namespace {

// The peak detection before: one bin after another.
int PeaksBefore(const float* s, int n, int* peaks, int limit) {
  int count = 0;
  for (int j = 2; j <= n - 3; ++j) {
    peaks[count] = j;
    count += int(s[j - 1] < s[j]) & int(s[j] > s[j + 1]) & int(s[j] > s[j - 2]) & int(s[j] > s[j + 2]);
    if (count >= limit) break;
  }
  return count;
}

// Peaks with their regions before: every bin written at the next free place
// and kept when it is a peak, then each gap between two peaks searched for
// its first smallest bin on its own.
int PeaksWithBoundsBefore(const float* s, int n, int* peaks, int* bounds, int limit) {
  int count = 0;
  constexpr int Piece = 256;
  unsigned char isPeak[Piece];
  for (int start = 2; start <= n - 3 && count < limit; start += Piece) {
    const int end = n - 2 - start < Piece ? n - 2 : start + Piece;
    for (int j = start; j < end; ++j)
      isPeak[j - start] = (unsigned char)((s[j - 1] < s[j]) & (s[j] > s[j + 1]) & (s[j] > s[j - 2]) & (s[j] > s[j + 2]));
    for (int j = start; j < end; ++j) {
      peaks[count] = j;
      count += isPeak[j - start];
      if (count >= limit) break;
    }
  }
  bounds[0] = 1;
  for (int k = 1; k < count; ++k) {
    int lowest = peaks[k - 1] + 1;
    for (int j = lowest + 1; j < peaks[k]; ++j)
      if (s[j] < s[lowest]) lowest = j;
    bounds[k] = lowest;
  }
  bounds[count] = n;
  return count;
}

// The largest magnitude before: four scalar running maxima.
float LargestBefore(const float* a, int n) {
  float best[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int i = 0;
  for (; i + 4 <= n; i += 4)
    for (int k = 0; k < 4; ++k) best[k] = std::max(best[k], std::fabs(a[i + k]));
  for (; i < n; ++i) best[0] = std::max(best[0], std::fabs(a[i]));
  return std::max(std::max(best[0], best[1]), std::max(best[2], best[3]));
}

std::vector<float> Spectrum(int n) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  std::vector<float> s(static_cast<size_t>(n));
  for (float& v : s) v = d(rng) * d(rng);
  return s;
}

void SpectralStepPeaks(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::vector<float> s = Spectrum(n);
  std::vector<int> peaks(static_cast<size_t>(n)), bounds(static_cast<size_t>(n) + 1);
  int sink = 0;
  ZAlternatedRun(
      state, [&] { sink += ZSpectralUtils::DetectPeaks(s.data(), n, peaks.data(), nullptr, n); },
      [&] { sink += PeaksBefore(s.data(), n, peaks.data(), n); }, 64, "before");
  benchmark::DoNotOptimize(sink);
}

void SpectralStepPeaksWithBounds(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::vector<float> s = Spectrum(n);
  std::vector<int> peaks(static_cast<size_t>(n)), bounds(static_cast<size_t>(n) + 1);
  int sink = 0;
  ZAlternatedRun(
      state, [&] { sink += ZSpectralUtils::DetectPeaks(s.data(), n, peaks.data(), bounds.data(), n); },
      [&] { sink += PeaksWithBoundsBefore(s.data(), n, peaks.data(), bounds.data(), n); }, 64, "before");
  benchmark::DoNotOptimize(sink);
}

void SpectralStepLargestMagnitude(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<float> a = Spectrum(n);
  for (size_t i = 0; i < a.size(); i += 3) a[i] = -a[i];
  float sink = 0;
  ZAlternatedRun(
      state,
      [&] {
        float v = 0;
        benchmark::DoNotOptimize(a.data());
        vDSP_maxmgv(a.data(), 1, &v, vDSP_Length(n));
        sink += v;
      },
      [&] {
        benchmark::DoNotOptimize(a.data());
        sink += LargestBefore(a.data(), n);
      },
      256, "before");
  benchmark::DoNotOptimize(sink);
}

// The phases of 300 peaks of a 2048-point frame with a hop of 512.
void SpectralStepPeakPhases(benchmark::State& state) {
  constexpr int Peaks = 300, Size = 2048, Hop = 512;
  constexpr double Rate = 44100.0;
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> f(20.0, 20000.0), phase(-40.0, 40.0);
  std::vector<double> frequencies(Peaks), accumulated(Peaks);
  std::vector<int> targets(Peaks);
  for (int j = 0; j < Peaks; ++j) {
    frequencies[size_t(j)] = f(rng);
    accumulated[size_t(j)] = phase(rng);
    targets[size_t(j)] = std::clamp(int(frequencies[size_t(j)] * Size / Rate), 1, Size / 2 - 1);
  }
  double sink = 0;
  ZAlternatedRun(
      state,
      [&] {
        const ZSpectralPeakPlacement::Advance advance(Rate, Size, Hop);
        for (int j = 0; j < Peaks; ++j)
          sink += advance.Phase(accumulated[size_t(j)], targets[size_t(j)], frequencies[size_t(j)]);
      },
      [&] {
        for (int j = 0; j < Peaks; ++j)
          sink += ZSpectralPeakPlacement::Phase(accumulated[size_t(j)], targets[size_t(j)], frequencies[size_t(j)],
                                                Rate, Size, Hop);
      },
      64, "before");
  benchmark::DoNotOptimize(sink);
}

// A spectrum with harmonics over a falling floor, 60 dB down at the top.
std::vector<float> HarmonicSpectrum(int n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(0.5f, 1.0f);
  std::vector<float> s(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k)
    s[size_t(k)] = d(rng) * std::pow(10.0f, -3.0f * float(k) / float(n)) * (k % 21 == 5 ? 100.0f : 1.0f);
  return s;
}

void SpectralStepEnvelope(benchmark::State& state) {
  const int n = int(state.range(0));
  const double rate = double(state.range(1));
  const std::vector<float> s = HarmonicSpectrum(n);
  std::vector<float> e(static_cast<size_t>(n));
  std::vector<float> scratch(static_cast<size_t>(ZSpectralUtils::EnvelopeScratchSize(n)));
  ZAlternatedRun(
      state, [&] { ZSpectralUtils::GenerateSpectralEnvelope(s.data(), e.data(), n, rate, scratch.data()); },
      [&] { ZSpectralUtils::GenerateSpectralEnvelope(s.data(), e.data(), n, rate); }, 32, "serial");
  benchmark::DoNotOptimize(e.data());
}

BENCHMARK(SpectralStepPeaks)->Arg(1024)->Arg(4096)->Iterations(301);
BENCHMARK(SpectralStepPeaksWithBounds)->Arg(1024)->Arg(2048)->Iterations(301);
BENCHMARK(SpectralStepLargestMagnitude)->Arg(512)->Arg(1024)->Iterations(301);
BENCHMARK(SpectralStepPeakPhases)->Iterations(301);
BENCHMARK(SpectralStepEnvelope)->Args({1024, 44100})->Args({1024, 88200})->Args({4096, 44100})->Iterations(301);

}  // namespace
