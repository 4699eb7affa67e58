// The inline vector functions against SLEEF's AVX2 functions and the C
// library, 4096 values per iteration over each function's usual range.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ZVecMathLoops.h"
#include "core/ZSystemInformation.h"

namespace {

constexpr int kCount = 4096;

template <class T>
std::vector<T> Inputs(double lo, double hi) {
  std::vector<T> v(kCount);
  for (int i = 0; i < kCount; ++i) v[i] = static_cast<T>(lo + (hi - lo) * (i + 0.5) / kCount);
  return v;
}

template <class T>
void Run(benchmark::State& state, void (*loop)(const T*, T*, int), double lo, double hi) {
  if (ZSystemInformationBase::GetInstructionSet() < 8) {
    state.SkipWithError("needs AVX2");
    return;
  }
  const std::vector<T> in = Inputs<T>(lo, hi);
  std::vector<T> out(kCount);
  for (auto _ : state) {
    loop(in.data(), out.data(), kCount);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

template <class T>
void Libm(benchmark::State& state, T (*F)(T), double lo, double hi) {
  const std::vector<T> in = Inputs<T>(lo, hi);
  std::vector<T> out(kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) out[i] = F(in[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void RunF(benchmark::State& s, void (*loop)(const float*, float*, int), double lo, double hi) { Run<float>(s, loop, lo, hi); }
void RunD(benchmark::State& s, void (*loop)(const double*, double*, int), double lo, double hi) { Run<double>(s, loop, lo, hi); }
void LibmF(benchmark::State& s, float (*f)(float), double lo, double hi) { Libm<float>(s, f, lo, hi); }
void LibmD(benchmark::State& s, double (*f)(double), double lo, double hi) { Libm<double>(s, f, lo, hi); }

float PowF(float x) { return std::pow(x, 2.5f); }
float SinF(float x) { return std::sin(x); }
float CosF(float x) { return std::cos(x); }
float ExpF(float x) { return std::exp(x); }
float LogF(float x) { return std::log(x); }
double SinD(double x) { return std::sin(x); }
double ExpD(double x) { return std::exp(x); }
double LogD(double x) { return std::log(x); }

} // namespace

BENCHMARK_CAPTURE(RunF, SinF_Ours, ZBenchOurSinF, -100.0, 100.0);
BENCHMARK_CAPTURE(LibmF, SinF_Libm, SinF, -100.0, 100.0);
BENCHMARK_CAPTURE(RunF, CosF_Ours, ZBenchOurCosF, -100.0, 100.0);
BENCHMARK_CAPTURE(LibmF, CosF_Libm, CosF, -100.0, 100.0);
BENCHMARK_CAPTURE(RunF, ExpF_Ours, ZBenchOurExpF, -80.0, 80.0);
BENCHMARK_CAPTURE(LibmF, ExpF_Libm, ExpF, -80.0, 80.0);
BENCHMARK_CAPTURE(RunF, LogF_Ours, ZBenchOurLogF, 1e-3, 1e3);
BENCHMARK_CAPTURE(LibmF, LogF_Libm, LogF, 1e-3, 1e3);
BENCHMARK_CAPTURE(RunF, PowF_Ours, ZBenchOurPowF, 1e-3, 10.0);
BENCHMARK_CAPTURE(LibmF, PowF_Libm, PowF, 1e-3, 10.0);
BENCHMARK_CAPTURE(RunD, SinD_Ours, ZBenchOurSinD, -100.0, 100.0);
BENCHMARK_CAPTURE(LibmD, SinD_Libm, SinD, -100.0, 100.0);
BENCHMARK_CAPTURE(RunD, ExpD_Ours, ZBenchOurExpD, -700.0, 700.0);
BENCHMARK_CAPTURE(LibmD, ExpD_Libm, ExpD, -700.0, 700.0);
BENCHMARK_CAPTURE(RunD, LogD_Ours, ZBenchOurLogD, 1e-3, 1e3);
BENCHMARK_CAPTURE(LibmD, LogD_Libm, LogD, 1e-3, 1e3);
#if VANDRELL_HAVE_SLEEF
BENCHMARK_CAPTURE(RunF, SinF_Sleef, ZBenchSleefSinF, -100.0, 100.0);
BENCHMARK_CAPTURE(RunF, CosF_Sleef, ZBenchSleefCosF, -100.0, 100.0);
BENCHMARK_CAPTURE(RunF, ExpF_Sleef, ZBenchSleefExpF, -80.0, 80.0);
BENCHMARK_CAPTURE(RunF, LogF_Sleef, ZBenchSleefLogF, 1e-3, 1e3);
BENCHMARK_CAPTURE(RunF, PowF_Sleef, ZBenchSleefPowF, 1e-3, 10.0);
BENCHMARK_CAPTURE(RunD, SinD_Sleef, ZBenchSleefSinD, -100.0, 100.0);
BENCHMARK_CAPTURE(RunD, ExpD_Sleef, ZBenchSleefExpD, -700.0, 700.0);
BENCHMARK_CAPTURE(RunD, LogD_Sleef, ZBenchSleefLogD, 1e-3, 1e3);
#endif
