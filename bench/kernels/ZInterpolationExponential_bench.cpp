// Exponential curve kernels: portable member against the AVX2 member, out of
// place, positions spread over the segment (t in 0 .. 1).
#include "dsp/kernels/ZInterpolationExponential.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/ZSystemInformation.h"

namespace {

ZInterpolation::Exponential Curve() {
  ZInterpolation::Exponential c;
  c.Offset = -0.25, c.Scale = 0.5, c.Base = 0.1, c.Height = 0.8;
  c.Power = std::exp(3 * 0.4), c.Power2 = 1 / c.Power;
  return c;
}

ZInterpolation::DoubleExponential DoubleCurve() {
  ZInterpolation::DoubleExponential d;
  d.Left = Curve(), d.Right = Curve();
  d.Right.Offset = -1.25, d.Right.Base = 0.5, d.Right.Power = 0.6, d.Right.Power2 = 1 / 0.6;
  d.Split = 1.25;
  return d;
}

template <class T>
std::vector<T> Positions(int n) {
  std::vector<T> x(n);
  for (int i = 0; i < n; ++i) x[i] = T(0.25 + 2.0 * i / n);
  return x;
}

bool Runnable(benchmark::State& state, bool avx2) {
  if (avx2 && ZSystemInformationBase::GetInstructionSet() < 8) {
    state.SkipWithError("processor below AVX2");
    return false;
  }
  return true;
}

template <class T, class Record, class Fn>
void ByIndices(benchmark::State& state, const Record& curve, Fn fn, bool avx2) {
  if (!Runnable(state, avx2)) return;
  const int n = static_cast<int>(state.range(0));
  const std::vector<T> x = Positions<T>(n);
  std::vector<T> out(n);
  for (auto _ : state) {
    fn(curve, out.data(), x.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

template <class T, class Fn>
void Increasing(benchmark::State& state, Fn fn, bool avx2) {
  if (!Runnable(state, avx2)) return;
  const int n = static_cast<int>(state.range(0));
  std::vector<T> out(n);
  const ZInterpolation::Exponential curve = Curve();
  for (auto _ : state) {
    fn(curve, out.data(), 0.25, 2.0 / n, n);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

#define ZBENCH_BY_INDICES(Kernel, T, record)                                                                     \
  void Kernel##_Default_Bench(benchmark::State& s) { ByIndices<T>(s, record, &Kernel##_Default, false); } \
  void Kernel##_AVX2_Bench(benchmark::State& s) { ByIndices<T>(s, record, &Kernel##_AVX2, true); }        \
  BENCHMARK(Kernel##_Default_Bench)->RangeMultiplier(4)->Range(16, 65536);                                    \
  BENCHMARK(Kernel##_AVX2_Bench)->RangeMultiplier(4)->Range(16, 65536);

#define ZBENCH_INCREASING(Kernel, T)                                                              \
  void Kernel##_Default_Bench(benchmark::State& s) { Increasing<T>(s, &Kernel##_Default, false); } \
  void Kernel##_AVX2_Bench(benchmark::State& s) { Increasing<T>(s, &Kernel##_AVX2, true); }        \
  BENCHMARK(Kernel##_Default_Bench)->RangeMultiplier(4)->Range(16, 65536);                             \
  BENCHMARK(Kernel##_AVX2_Bench)->RangeMultiplier(4)->Range(16, 65536);

ZBENCH_BY_INDICES(ZInterpolation_Exponential_GetByIndices_Float, float, Curve())
ZBENCH_BY_INDICES(ZInterpolation_Exponential_GetByIndices_Double, double, Curve())
ZBENCH_INCREASING(ZInterpolation_Exponential_GetIncreasing_Float, float)
ZBENCH_INCREASING(ZInterpolation_Exponential_GetIncreasing_Double, double)
ZBENCH_BY_INDICES(ZInterpolation_DoubleExponential_GetByIndices_Float, float, DoubleCurve())
ZBENCH_BY_INDICES(ZInterpolation_DoubleExponential_GetByIndices_Double, double, DoubleCurve())

} // namespace
