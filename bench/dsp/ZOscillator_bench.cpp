// The oscillator's renders against FFTW's 8192-point c2r called directly on
// the same spectrum (the anchor), both in one run (use
// --benchmark_enable_random_interleaving=true and repetitions for medians);
// shape renders per operation, a generator run and a sample analysis.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "audiofiles/ZAudioBuffer.h"
#include "dsp/ZFFT.h"
#include "dsp/ZOscillator.h"

namespace {
constexpr int N = ZOscillator::TableSize;

// An oscillator with the band-limited ladder and the spectrum of a saw.
struct SawOscillator {
  SawOscillator() {
    o.ActivateBandLimited();
    o.HFO = true;
    o.ProcessingNormal.Value = ZOscillator::Saw;
    o.Initialize();
  }
  ZOscillator o;
};

// The anchor: the inverse real transform of the spectrum an entry keeps
// (bins above 640 cleared), through an FFTW_ESTIMATE plan.
void C2RFFTW(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  SawOscillator saw;
  const int kept = 2 * 640 + 2;
  fftwf_complex* spectrum = fftwf_alloc_complex(N / 2 + 1);
  float* out = fftwf_alloc_real(N);
  fftwf_plan plan;
  {
    std::lock_guard<std::mutex> planner(ZFFTPlannerLock());
    plan = fftwf_plan_dft_c2r_1d(N, spectrum, out, FFTW_ESTIMATE);
  }
  for (auto _ : state) {
    // The same preparation as an entry build: the kept values, zeros above.
    std::memset(spectrum, 0, sizeof(fftwf_complex) * (N / 2 + 1));
    spectrum[0][0] = saw.o.Spectrum[0];
    for (int k = 1; 2 * k + 1 < kept; ++k) {
      spectrum[k][0] = saw.o.Spectrum[2 * k];
      spectrum[k][1] = saw.o.Spectrum[2 * k + 1];
    }
    fftwf_execute_dft_c2r(plan, spectrum, out);
    benchmark::ClobberMemory();
  }
  {
    std::lock_guard<std::mutex> planner(ZFFTPlannerLock());
    fftwf_destroy_plan(plan);
  }
  fftwf_free(out);
  fftwf_free(spectrum);
}

// One band-limited entry (h = 640) rebuilt from the saw's spectrum: copy,
// inverse transform, normalisation, guards.
void BandLimitedEntry(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  SawOscillator saw;
  ZOscillator::ZBandLimited* entry = saw.o.BandLimited[ZOscillator::BandLimitedCount - 1];
  for (auto _ : state) {
    entry->Built = false;
    benchmark::DoNotOptimize(saw.o.GetBandLimited(ZOscillator::BandLimitedCount - 1));
  }
}

// A processing render of the harmonics form with all 256 harmonics.
void HarmonicsRender256(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  ZOscillator o;
  o.ActivateBandLimited();
  o.Mode = ZOscillatorMode::Harmonics;
  o.Count = 256;
  for (int i = 0; i < 256; ++i) {
    o.EditedHarmonics.Magnitudes[i] = 1.0f / float(i + 1);
    o.EditedHarmonics.Phases[i] = float(i % 7) / 7;
  }
  o.InitializeByEdited();
  for (auto _ : state) o.Initialize();
}

// A shape-form processing render with one operation switched on.
void ShapeRender(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  ZOscillator o;
  ZOscillator::ParameterSetNormal& s = o.ProcessingNormal;
  s.Value = 7.5;
  const char* label = "morph only";
  switch (state.range(0)) {
    case 1: s.StepDepth = 0.5, label = "steps"; break;
    case 2: s.Phase = 0.3, label = "phase"; break;
    case 3: s.Skew = 0.4, label = "skew"; break;
    case 4: s.FullSkew = -0.4, label = "full skew"; break;
    case 5: s.Halve = 0.3, label = "halve"; break;
    case 6: s.Harmonic[1] = 0.4, s.HarmonicPhase[1] = 0.3, label = "added harmonic"; break;
    case 7: s.Smoothness = 0.1, label = "smoothness 0.1 (direct)"; break;
    case 8: s.Smoothness = 0.5, label = "smoothness 0.5 (FFT)"; break;
    case 9: o.Normal.TransformEnable = true, label = "transform"; break;
    case 10: s.PostEnable = true, s.PostWrap = true, s.PostAdd = 0.2, label = "post wrap"; break;
  }
  const ZOscillator::ParameterSetNormal settings = s;
  for (auto _ : state) {
    s = settings;
    o.Initialize();
  }
  state.SetLabel(label);
}

void GeneratorRun(benchmark::State& state) {
  ZOscillator o;
  ZOscillator::ParameterSetHarmonics set;
  set.Noise = 0.2;
  set.Compress = 0.3;
  set.Harmonize = 0.4;
  for (auto _ : state) {
    o.HarmonicGenerator(set);
    benchmark::DoNotOptimize(set.Magnitudes);
  }
}

// One second of a 441 Hz sine at 44.1 kHz, analysed.
void SampleAnalysis(benchmark::State& state) {
  ZOscillator o;
  ZAudioBuffer& b = o.GetSampleBuffer();
  b.Create(1, 44100, 44100, 0);
  for (int i = 0; i < 44100; ++i) b.GetChannel(0)[i] = float(0.8 * std::sin(6.283185307179586 * 441 * i / 44100));
  for (auto _ : state) o.HarmonicGeneratorAnalyzeSample();
}

}  // namespace

BENCHMARK(C2RFFTW);
BENCHMARK(BandLimitedEntry);
BENCHMARK(HarmonicsRender256);
BENCHMARK(ShapeRender)->DenseRange(0, 10);
BENCHMARK(GeneratorRun);
BENCHMARK(SampleAnalysis)->Unit(benchmark::kMillisecond);
