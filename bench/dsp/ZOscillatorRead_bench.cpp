// Rendering a 4096-sample block of each of the 16 essential shapes along a
// running phase: the cubic and the linear read through the kernel pointers
// against a naive scalar loop (the same 32-bit phase accumulator and
// interpolation, compiled with the project's options), both sides timed in
// the same run, alternating; the counters give the medians in nanoseconds
// per sample and the ratio naive / kernel.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "dsp/ZOscillator.h"
#include "dsp/kernels/ZOscillatorKernels.h"

namespace ZOscillatorReadBench {

constexpr int kBlock = 4096;
constexpr double kStart = 0.123, kIncrement = 440.0 / 48000.0;

uint32_t Accumulator(double x) {
  const double f = x - static_cast<double>(static_cast<int64_t>(x));
  return static_cast<uint32_t>(static_cast<int64_t>(f * 4294967295.0));
}

double NaiveLinear(const float* t, float* out, double start, double increment, int count) {
  uint32_t p = Accumulator(start);
  const uint32_t d = Accumulator(increment);
  for (int i = 0; i < count; ++i, p += d) {
    const uint32_t k = p >> 19;
    const float f = static_cast<float>(p & 0x7FFFF) * (1.0f / 524288.0f);
    out[i] = t[k] + (t[k + 1] - t[k]) * f;
  }
  return p * 2.3283064370807974e-10;
}

double NaiveCubic(const float* t, float* out, double start, double increment, int count) {
  uint32_t p = Accumulator(start);
  const uint32_t d = Accumulator(increment);
  for (int i = 0; i < count; ++i, p += d) {
    const int k = static_cast<int>(p >> 19);
    const float f = static_cast<float>(p & 0x7FFFF) * (1.0f / 524288.0f);
    const float a = t[k - 1], b = t[k], c = t[k + 1], e = t[k + 2];
    out[i] = b + f * (0.5f * (c - a) + f * ((a - 2.5f * b + 2.0f * c - 0.5f * e) + f * (1.5f * (b - c) + 0.5f * (e - a))));
  }
  return p * 2.3283064370807974e-10;
}

struct Shapes {
  Shapes() : tables(ZOscillator::TypeCount, std::vector<float>(ZOscillator::TableSize + 3)) {
    ZOscillator::InitializeEssentialShapes();
    for (int s = 0; s < ZOscillator::TypeCount; ++s) {
      float* t = tables[s].data() + 1;
      std::copy(ZOscillator::Essentials[s], ZOscillator::Essentials[s] + ZOscillator::TableSize, t);
      t[-1] = t[8191], t[8192] = t[0], t[8193] = t[1];
    }
  }
  std::vector<std::vector<float>> tables;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Nanoseconds per sample for one block of every shape.
template <class F>
double PerSample(Shapes& shapes, std::vector<float>& out, F&& render) {
  const auto start = std::chrono::steady_clock::now();
  double sink = 0;
  for (auto& table : shapes.tables) sink += render(table.data() + 1, out.data());
  benchmark::DoNotOptimize(sink);
  benchmark::ClobberMemory();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
         (double(kBlock) * ZOscillator::TypeCount);
}

// Argument: 1 for the cubic read, 0 for the linear one.
void BM_EssentialShapesRead(benchmark::State& state) {
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const bool cubic = state.range(0) != 0;
  Shapes shapes;
  std::vector<float> out(kBlock);
  std::vector<double> kernel, naive;
  for (auto _ : state) {
    const double k = PerSample(shapes, out, [&](const float* t, float* o) {
      ZOscillatorInterpolator interpolator;
      interpolator.Table = t;
      return cubic ? ZOsc_GetFrom01CubicPtr(interpolator, o, kStart, kIncrement, kBlock)
                   : ZOsc_GetFrom01Ptr(interpolator, o, kStart, kIncrement, kBlock);
    });
    const double n = PerSample(shapes, out, [&](const float* t, float* o) {
      return cubic ? NaiveCubic(t, o, kStart, kIncrement, kBlock) : NaiveLinear(t, o, kStart, kIncrement, kBlock);
    });
    kernel.push_back(k);
    naive.push_back(n);
    state.SetIterationTime((k + n) * kBlock * ZOscillator::TypeCount * 1e-9);
  }
  state.counters["kernel_ns"] = Median(kernel);
  state.counters["naive_ns"] = Median(naive);
  state.counters["speedup"] = Median(naive) / Median(kernel);
  state.SetLabel(cubic ? "cubic" : "linear");
}
BENCHMARK(BM_EssentialShapesRead)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace ZOscillatorReadBench
