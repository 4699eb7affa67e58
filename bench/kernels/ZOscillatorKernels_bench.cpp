// Oscillator kernels: the portable member against the AVX2 member of each of
// the 34 kernels over 4096 samples, both timed in the same run (each
// iteration times one side, then the other, on the same inputs); the
// counters give the medians in nanoseconds per sample and their ratio.
// Inputs: a smooth periodic table, random positions in [0, 1), one random
// amount per sample (shift 0), the linear read unless the name says Cubic.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../ZAlternated.h"
#include "core/ZSystemInformation.h"
#include "dsp/kernels/ZOscillatorKernels.h"

namespace ZOscillatorKernelsBench {

constexpr int kSamples = 4096;

struct Inputs {
  Inputs() : table(8195), positions(kSamples), amounts(kSamples), out(kSamples) {
    for (int k = 0; k < 8192; ++k) {
      const double x = 2.0 * M_PI * k / 8192.0;
      table[k + 1] = static_cast<float>(0.6 * std::sin(x) + 0.3 * std::sin(3 * x));
    }
    table[0] = table[8192], table[8193] = table[1], table[8194] = table[2];
    interpolator.Table = table.data() + 1;
    std::mt19937 rng(30);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    for (float& p : positions) p = std::min(dist(rng), 0.99999f);
    for (float& a : amounts) a = dist(rng);
  }
  std::vector<float> table, positions, amounts, out;
  ZOscillatorInterpolator interpolator;
};

using Call = void (*)(Inputs&);

struct Kernel {
  const char* Name;
  Call Portable, AVX2;
};

#define ZOSC_BENCH_READ(name, K, ...) \
  Kernel { name, +[](Inputs& b) { K##_Default(__VA_ARGS__); }, +[](Inputs& b) { K##_AVX2(__VA_ARGS__); } }
#define ZOSC_BENCH_TRANSFORM(Name)                                                                           \
  Kernel {                                                                                                   \
    #Name,                                                                                                   \
        +[](Inputs& b) {                                                                                     \
          ZOscTransform_##Name##_Default(b.interpolator, b.out.data(), b.positions.data(), b.amounts.data(), \
                                         0, kSamples, 0);                                                    \
        },                                                                                                   \
        +[](Inputs& b) {                                                                                     \
          ZOscTransform_##Name##_AVX2(b.interpolator, b.out.data(), b.positions.data(), b.amounts.data(), 0, \
                                      kSamples, 0);                                                          \
        }                                                                                                    \
  }

const Kernel Kernels[] = {
    ZOSC_BENCH_READ("GetFrom01ByIndices", ZOsc_GetFrom01ByIndices, b.interpolator, b.out.data(),
                    b.positions.data(), kSamples),
    ZOSC_BENCH_READ("GetFrom01CubicByIndices", ZOsc_GetFrom01CubicByIndices, b.interpolator, b.out.data(),
                    b.positions.data(), kSamples),
    ZOSC_BENCH_READ("GeneratePositions", ZOsc_GeneratePositions, b.out.data(), 0.1, 0.0123, kSamples),
    ZOSC_BENCH_READ("GetFrom01", ZOsc_GetFrom01, b.interpolator, b.out.data(), 0.1, 0.0123, kSamples),
    ZOSC_BENCH_READ("GetFrom01Cubic", ZOsc_GetFrom01Cubic, b.interpolator, b.out.data(), 0.1, 0.0123, kSamples),
    ZOSC_BENCH_TRANSFORM(PWM),          ZOSC_BENCH_TRANSFORM(PWMSmooth),      ZOSC_BENCH_TRANSFORM(PWMPadded),
    ZOSC_BENCH_TRANSFORM(Sync),         ZOSC_BENCH_TRANSFORM(SyncWindow),     ZOSC_BENCH_TRANSFORM(SyncWindowFull),
    ZOSC_BENCH_TRANSFORM(SyncAM),       ZOSC_BENCH_TRANSFORM(ASync),          ZOSC_BENCH_TRANSFORM(ASyncWindow),
    ZOSC_BENCH_TRANSFORM(ASyncWindowFull), ZOSC_BENCH_TRANSFORM(Bend),        ZOSC_BENCH_TRANSFORM(Phase),
    ZOSC_BENCH_TRANSFORM(MirrorDouble), ZOSC_BENCH_TRANSFORM(MirrorPWM),      ZOSC_BENCH_TRANSFORM(MirrorSmooth),
    ZOSC_BENCH_TRANSFORM(Reverse),      ZOSC_BENCH_TRANSFORM(ReverseBlend),   ZOSC_BENCH_TRANSFORM(Invert),
    ZOSC_BENCH_TRANSFORM(InvertVertical), ZOSC_BENCH_TRANSFORM(Maximize),     ZOSC_BENCH_TRANSFORM(ZeroUnder),
    ZOSC_BENCH_TRANSFORM(Power),        ZOSC_BENCH_TRANSFORM(Quantize),       ZOSC_BENCH_TRANSFORM(SelfAM),
    ZOSC_BENCH_TRANSFORM(ReversedAM),   ZOSC_BENCH_TRANSFORM(Recurse1),       ZOSC_BENCH_TRANSFORM(Recurse2),
    ZOSC_BENCH_TRANSFORM(RecurseSynced1), ZOSC_BENCH_TRANSFORM(RecurseSynced2),
};
#undef ZOSC_BENCH_READ
#undef ZOSC_BENCH_TRANSFORM

void BM_OscillatorKernel(benchmark::State& state) {
  if (ZSystemInformationBase::GetInstructionSet() < 8) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const Kernel& kernel = Kernels[state.range(0)];
  Inputs inputs;
  // Four calls per clock read; the sides alternate their order every round.
  const auto [portable, avx2] = ZAlternatedMedians(
      state, [&] { kernel.Portable(inputs); }, [&] { kernel.AVX2(inputs); }, 4);
  state.counters["portable_ns"] = portable / kSamples;
  state.counters["avx2_ns"] = avx2 / kSamples;
  state.counters["speedup"] = avx2 > 0 ? portable / avx2 : 0;
  state.SetLabel(std::string(kernel.Name) + ", " + ZAlternatedLoad());
}
BENCHMARK(BM_OscillatorKernel)
    ->DenseRange(0, int(std::size(Kernels)) - 1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace ZOscillatorKernelsBench
