// The spectral kernels in one run: the portable member (the C library per
// element, what the stand-ins ran before; for the true frequencies the
// scalar loop the bin analysis ran), the AVX2 member and, where SLEEF
// is installed, its AVX2 functions over the same buffers: a batch of calls
// per clock read, the order reversing every round. Counters: the medians in ns per call, the speed-up
// of the AVX2 member over the portable one and over SLEEF; the label gives
// the load.
//
//   taskset -c 3 build/release/bench/bench_kernels --benchmark_filter=Spectral
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ZVecMathLoops.h"
#include "../ZAlternated.h"
#include "core/ZSystemInformation.h"
#include "dsp/kernels/ZArrayPolar.h"

namespace {

struct Data {
  explicit Data(int n) : Pairs(2 * size_t(n)), Floats(2 * size_t(n)), Mags(size_t(n)), Phases(size_t(n)),
                         X(size_t(n)), S(size_t(n)), C(size_t(n)), Bins(size_t(n)) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> part(-2.0f, 2.0f), phase(-3.14159f, 3.14159f);
    for (float& v : Pairs) v = part(rng);
    for (float& v : Mags) v = std::fabs(part(rng));
    for (float& v : Phases) v = phase(rng);
    for (double& v : X) v = double(phase(rng)) * 3;
    // A formant shift's numerators: bin k reads about k x 0.94.
    for (int k = 0; k < n; ++k) Bins[size_t(k)] = std::min(int(k * 0.94), n - 1);
  }
  std::vector<float> Pairs, Floats, Mags, Phases;
  std::vector<double> X, S, C;
  std::vector<int> Bins;
};

using Call = void (*)(Data&, int n);

struct Contenders {
  const char* Name;
  Call Portable, AVX2, Sleef;
};

const Contenders List[] = {
    {"Phase", [](Data& d, int n) { ZArray_Phase_Complex_Default(d.Mags.data(), d.Pairs.data(), n); },
     [](Data& d, int n) { ZArray_Phase_Complex_AVX2(d.Mags.data(), d.Pairs.data(), n); },
#if VANDRELL_HAVE_SLEEF
     [](Data& d, int n) { ZBenchSleefPhase(d.Pairs.data(), d.Mags.data(), n); }},
#else
     nullptr},
#endif
    {"Magnitude", [](Data& d, int n) { ZArray_Magnitude_Complex_Default(d.Mags.data(), d.Pairs.data(), n); },
     [](Data& d, int n) { ZArray_Magnitude_Complex_AVX2(d.Mags.data(), d.Pairs.data(), n); }, nullptr},
    {"CartToPolar",
     [](Data& d, int n) { ZArray_CartToPolar_Complex_Default(d.Mags.data(), d.Phases.data(), d.Pairs.data(), n); },
     [](Data& d, int n) { ZArray_CartToPolar_Complex_AVX2(d.Mags.data(), d.Phases.data(), d.Pairs.data(), n); },
     nullptr},
    {"PolarToCart",
     [](Data& d, int n) { ZArray_PolarToCart_Complex_Default(d.Floats.data(), d.Mags.data(), d.Phases.data(), n); },
     [](Data& d, int n) { ZArray_PolarToCart_Complex_AVX2(d.Floats.data(), d.Mags.data(), d.Phases.data(), n); },
     nullptr},
    {"SinCosDouble", [](Data& d, int n) { ZArray_SinCos_Double_Default(d.S.data(), d.C.data(), d.X.data(), n); },
     [](Data& d, int n) { ZArray_SinCos_Double_AVX2(d.S.data(), d.C.data(), d.X.data(), n); },
#if VANDRELL_HAVE_SLEEF
     [](Data& d, int n) { ZBenchSleefSinCosD(d.X.data(), d.S.data(), d.C.data(), n); }},
#else
     nullptr},
#endif
    // Hop 512 of 2048 at 44.1 kHz; the previous phases are the last call's.
    {"TrueFrequency",
     [](Data& d, int n) {
       ZArray_TrueFrequency_Double_Default(d.S.data(), d.C.data(), d.Phases.data(), 0, n, 1.5707963267948966,
                                           21.533203125);
     },
     [](Data& d, int n) {
       ZArray_TrueFrequency_Double_AVX2(d.S.data(), d.C.data(), d.Phases.data(), 0, n, 1.5707963267948966,
                                        21.533203125);
     },
     nullptr},
    // The envelope (Mags) against itself through the numerators, times Phases.
    {"EnvelopeRatios",
     [](Data& d, int n) {
       ZArray_EnvelopeRatios_Double_Default(d.S.data(), d.Mags.data(), d.Bins.data(), d.Phases.data(), n);
     },
     [](Data& d, int n) {
       ZArray_EnvelopeRatios_Double_AVX2(d.S.data(), d.Mags.data(), d.Bins.data(), d.Phases.data(), n);
     },
     nullptr},
};


// Arguments: contender index, element count.
void BM_SpectralKernels(benchmark::State& state) {
  if (ZSystemInformationBase::GetInstructionSet() < 8) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const Contenders& k = List[state.range(0)];
  const int n = int(state.range(1));
  Data data(n);
  // Calls per clock read; the sides alternate their order every round.
  const int batch = std::max(1, 16384 / n);
  const auto portable = [&] { k.Portable(data, n); };
  const auto avx2 = [&] { k.AVX2(data, n); };
  double p = 0, a = 0, s = 0;
  if (k.Sleef) {
    const auto m = ZAlternatedMediansOf(state, batch, portable, avx2, [&] { k.Sleef(data, n); });
    p = m[0], a = m[1], s = m[2];
  } else {
    const auto m = ZAlternatedMediansOf(state, batch, portable, avx2);
    p = m[0], a = m[1];
  }
  state.counters["libm_ns"] = p;
  state.counters["avx2_ns"] = a;
  state.counters["libm/avx2"] = a > 0 ? p / a : 0;
  if (k.Sleef) {
    state.counters["sleef_ns"] = s;
    state.counters["sleef/avx2"] = a > 0 ? s / a : 0;
  }
  state.SetLabel(std::string(k.Name) + ", " + ZAlternatedLoad());
}

void Arguments(benchmark::internal::Benchmark* b) {
  for (int k = 0; k < int(std::size(List)); ++k)
    for (int n : {512, 2048}) b->Args({k, n});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_SpectralKernels)->Apply(Arguments);

}  // namespace
