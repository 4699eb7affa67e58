// Saturation and filter kernels, portable against AVX2 members, and the
// oversampler's up plus down per host sample against a plain polyphase FIR
// of the same taps and, where installed, libsoxr's 2x conversion.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "../ZAlternated.h"
#include "core/ZSystemInformation.h"
#include "dsp/ZAudioOversampling.h"
#include "dsp/ZFilter.h"
#include "dsp/ZSaturation.h"
#include "dsp/kernels/ZSaturationProcess.h"

#if defined(VANDRELL_HAVE_SOXR)
#include <soxr.h>
#endif

namespace ZSaturationFilterBench {

// The generator is seeded with the same constant on each call, so equal n and scale give equal
// samples and the variants compared below process identical input.
std::vector<float> Noise(int n, float scale) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> d(-scale, scale);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

// Has to be checked before an AVX2 member is called, since running those instructions on a
// processor that lacks them ends the process.
bool HasAVX2() { return ZSystemInformationBase::GetInstructionSet() >= 8; }

using Select = ZSaturationProcessSamplesFnType (*)(char, char, char, int);

// range(0): samples; range(1): mode; range(2): 1 for the AVX2 member;
// range(3): 1 for the antialiased kernel.
void Saturation(benchmark::State& state) {
  const int n = int(state.range(0)), mode = int(state.range(1));
  const bool avx2 = state.range(2) != 0, aa = state.range(3) != 0;
  // SkipWithError marks the run as failed, and the early return keeps the timed loop from being
  // entered.
  if (avx2 && !HasAVX2()) {
    state.SkipWithError("no AVX2");
    return;
  }
  // Both getters share one signature, so the choice is made once here and the kernel lookup stays
  // outside the timed loop.
  const Select select = avx2 ? &ZGetSaturationProcessSamplesFn_AVX2 : &ZGetSaturationProcessSamplesFn_Default;
  ZSaturation s;
  // mode and aa go to the settings here and to the kernel selection below; the two must agree, as
  // the kernel reads this object.
  s.Initialize(mode, 0, true, aa);
  const ZSaturationProcessSamplesFnType kernel = select(aa, 0, 0, mode);
  const std::vector<float> in = Noise(n, 1.2f);
  std::vector<float> out(n);
  // Lives across iterations, so each pass continues from the state the previous one left.
  ZSaturationState st;
  for (auto _ : state) {
    kernel(s, st, in.data(), out.data(), n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The order inside Args must match the range() indices read in Saturation. This registers 2 x 7 x
// 4 x 2 = 112 runs, with avx2 innermost so that the portable and AVX2 results of one setting are
// listed next to each other.
void SaturationArgs(benchmark::internal::Benchmark* b) {
  for (int aa : {0, 1})
    for (int mode = 0; mode <= 6; ++mode)
      for (int n : {64, 256, 1024, 4096})
        for (int avx2 : {0, 1}) b->Args({n, mode, avx2, aa});
}
BENCHMARK(Saturation)->Apply(SaturationArgs);

// range(0): samples; range(1): 0 one biquad (float kernel), 1 ten fused
// sections (cascade); range(2): 1 for AVX2.
void Filter(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool cascade = state.range(1) != 0, avx2 = state.range(2) != 0;
  if (avx2 && !HasAVX2()) {
    state.SkipWithError("no AVX2");
    return;
  }
  ZFilter filters[10];
  ZFilterState states[10];
  const ZHigherOrderFilterDefinition& def = ZHigherOrderFilterDefinitions[9];
  // The ten sections share type, cutoff and sample rate and differ only in their Q.
  for (int i = 0; i < 10; ++i) filters[i].Initialize(ZFilterType::LowPass, 0, 20000, 88200, def.q[i]);
  filters[0].allowOrder4 = true;
  // Pairs neighbours (0,1), (2,3) up to (8,9), handing over both states of each pair. It runs for
  // the single biquad case too, which then uses only filters[0] and states[0].
  for (int i = 0; i < 10; i += 2) filters[i].InitializeFilterOrder4Optimization(filters[i + 1], &states[i], &states[i + 1]);
  const std::vector<float> in = Noise(n, 1.0f);
  std::vector<float> out(n);
  for (auto _ : state) {
    if (cascade)
      (avx2 ? ZFilterMultiProcessSamples_AVX2 : ZFilterMultiProcessSamples_Default)(filters, states, 10, in.data(),
                                                                                     out.data(), n, 1);
    else
      (avx2 ? ZFilterProcessSamplesFloat_AVX2 : ZFilterProcessSamplesFloat_Default)(filters[0], states[0], in.data(),
                                                                                    out.data(), n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(Filter)->ArgsProduct({{64, 256, 1024, 4096}, {0, 1}, {0, 1}});

// The single float biquad, AVX2 member against the portable one in one run
// (rounds alternate, medians): "ratio" is AVX2 time over portable time.
void BiquadAVX2AgainstPortable(benchmark::State& state) {
  const int n = int(state.range(0));
  if (!HasAVX2()) {
    state.SkipWithError("no AVX2");
    return;
  }
  ZFilter filter;
  filter.Initialize(ZFilterType::LowPass, 0, 2000, 44100, 0.7071);
  // Each side needs its own state: a recursive filter feeds on its past output, so a shared one
  // would mix the two histories.
  ZFilterState avx2State, portableState;
  const std::vector<float> in = Noise(n, 1.0f);
  std::vector<float> out(n);
  // The count shrinks as the block grows: 1024 at n = 64, 64 at n = 1024 and 16 at n = 4096, so
  // count times n stays at 65536 samples.
  ZAlternatedRun(
      state, [&] { ZFilterProcessSamplesFloat_AVX2(filter, avx2State, in.data(), out.data(), n); },
      [&] { ZFilterProcessSamplesFloat_Default(filter, portableState, in.data(), out.data(), n); }, 4096 * 16 / n,
      "portable");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BiquadAVX2AgainstPortable)->Arg(64)->Arg(1024)->Arg(4096)->Iterations(41);

// Up plus down per host sample: range(0) factor, range(1) 1 linear phase.
void Oversampling(benchmark::State& state) {
  const int factor = int(state.range(0)), n = 512;
  ZAudioOversampling o;
  o.Initialize(44100, factor, state.range(1) != 0);
  ZAudioOversampling::State st;
  o.PrepareState(st, n);
  const std::vector<float> in = Noise(n, 0.5f);
  std::vector<float> out(n);
  for (auto _ : state) {
    // The order matters: SetSource takes the n host samples in, and GetDestination then brings n
    // back out of the same state.
    o.SetSource(st, in.data(), n);
    o.GetDestination(st, out.data(), n, false);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(Oversampling)->ArgsProduct({{2, 4, 8}, {0, 1}});

// The same taps as the linear-phase oversampler, run straightforwardly:
// up-sampling by polyphase branches (only the non-zero inputs), down-
// sampling computing only the kept outputs.
void PolyphaseFIR(benchmark::State& state) {
  const int factor = int(state.range(0)), n = 512;
  ZFIR<float> fir;
  {
    // This oversampler exists only to supply the tap count for the design, and is gone before
    // timing starts. The cutoff is 0.49 x 44100 = 21609 Hz at the raised rate.
    ZAudioOversampling o;
    o.Initialize(44100, factor, true);
    const int estimate = o.GetTapCount();
    fir.InitializeLowPass(0.49 * 44100, 44100.0 * factor, estimate - 1, -1, 1);
  }
  const int taps = fir.GetTapCount();
  const float* h = fir.GetTaps();
  // Rounded up so that the oldest input a branch reads is still in the buffer. With 65 taps and
  // factor 2 it is 33, while branch 0 reaches back j = 32 samples.
  const int history = (taps + factor - 1) / factor;
  std::vector<float> inHistory(history + n, 0.0f), up(size_t(n) * factor), downHistory(taps + size_t(n) * factor, 0.0f);
  const std::vector<float> in = Noise(n, 0.5f);
  std::vector<float> out(n);
  for (auto _ : state) {
    std::copy(in.begin(), in.end(), inHistory.begin() + history);
    for (int i = 0; i < n; ++i)
      for (int p = 0; p < factor; ++p) {
        // Between inputs the raised-rate signal is zero, so output p of each group needs only taps
        // p, p + factor, and so on. With factor 4 and p = 1, taps 1, 5, 9 meet x[0], x[-1], x[-2].
        float acc = 0.0f;
        const float* x = inHistory.data() + history + i;
        for (int k = p, j = 0; k < taps; k += factor, ++j) acc += h[k] * x[-j];
        // Inserting zeros lowers the level by the factor; this multiplication restores it.
        up[size_t(i) * factor + p] = acc * float(factor);
      }
    // Keeps the newest inputs as history for the next block. Copying towards the front stays valid
    // when the ranges overlap, which happens if history exceeds n.
    std::copy(inHistory.end() - history, inHistory.end(), inHistory.begin());
    std::copy(up.begin(), up.end(), downHistory.begin() + taps);
    for (int i = 0; i < n; ++i) {
      // Steps by factor, so the filter is evaluated only at the outputs that are kept. The taps
      // leading samples cover the furthest read, x[-(taps - 1)].
      const float* x = downHistory.data() + taps + size_t(i) * factor;
      float acc = 0.0f;
      for (int k = 0; k < taps; ++k) acc += h[k] * x[-k];
      out[i] = acc;
    }
    std::copy(downHistory.end() - taps, downHistory.end(), downHistory.begin());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(PolyphaseFIR)->Arg(2)->Arg(4)->Arg(8);

#if defined(VANDRELL_HAVE_SOXR)
// libsoxr's 2x conversion up and back down, per host sample at 44.1 kHz:
// the anchor of the x2 oversampling figures.
void Soxr2x(benchmark::State& state) {
  const int n = 512;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // Asks for a single thread, which keeps the conversion's work on the thread being timed.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  soxr_t up = soxr_create(44100, 88200, 1, &error, &io, &quality, &runtime);
  // Created only if the first converter succeeded, so error still holds the first failure when it
  // is tested below.
  soxr_t down = error ? nullptr : soxr_create(88200, 44100, 1, &error, &io, &quality, &runtime);
  if (error) {
    state.SkipWithError(error);
    soxr_delete(up);
    return;
  }
  const std::vector<float> in = Noise(n, 0.5f);
  // The extra 64 samples leave room for calls that return more than the nominal 1024 or 512, as a
  // streaming resampler's output count can vary from call to call.
  std::vector<float> mid(size_t(n) * 2 + 64), out(size_t(n) + 64);
  size_t back = 0;
  for (auto _ : state) {
    size_t used = 0, made = 0;
    soxr_process(up, in.data(), n, &used, mid.data(), mid.size(), &made);
    // Takes made, the count actually produced, as its input length rather than assuming 2 x n.
    // back is overwritten on each pass, so the counter below reports the last call.
    soxr_process(down, mid.data(), made, &used, out.data(), out.size(), &back);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["returned"] = double(back);  // host samples back per call
  soxr_delete(up);
  soxr_delete(down);
}
BENCHMARK(Soxr2x);
#endif

}  // namespace ZSaturationFilterBench
