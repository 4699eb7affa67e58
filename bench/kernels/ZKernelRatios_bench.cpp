// Ratios of kernel members timed in the same run: each iteration times one
// side, then the other, over the same buffers; the counters give both
// medians (nanoseconds per call) and their ratio.
//
// BM_Ratio_AVX2: portable member over AVX2 member (the speed-up) for
// buffers in and beyond the first-level cache, every buffer starting 16 or
// 64 bytes past a 64-byte boundary. BM_Ratio_Memcpy: AVX2 member over a
// memcpy that moves the same bytes (each source to its destination), at
// 1024 floats.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/ZSystemInformation.h"
#include "../ZAlternated.h"
#include "dsp/kernels/ZArrayCombine.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZArrayPanorama.h"
#include "dsp/kernels/ZArraySplit.h"
#include "dsp/kernels/ZArrayStereo.h"

namespace {

// Four sources and four destinations of n floats, each placed `offset`
// bytes past a 64-byte boundary.
struct Buffers {
  Buffers(int n, int offset) : Storage(8 * (size_t(n) * sizeof(float) + 128) + 64) {
    const size_t stride = (size_t(n) * sizeof(float) + 127) / 64 * 64 + 64;
    auto base = (reinterpret_cast<uintptr_t>(Storage.data()) + 63) / 64 * 64;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int i = 0; i < 8; ++i) {
      float* p = reinterpret_cast<float*>(base + size_t(i) * stride + size_t(offset % 64));
      (i < 4 ? Src[i] : Dst[i - 4]) = p;
      for (int j = 0; j < n; ++j) p[j] = dist(rng);
    }
  }
  std::vector<unsigned char> Storage;
  float* Src[4];
  float* Dst[4];
};

using Call = void (*)(Buffers&, int n);

struct Kernel {
  const char* Name;
  Call Portable, AVX2;
  // The bytes a plain copy moves for the same call: (source, destination)
  // pairs of n floats.
  int Copies;
};

#define ZRATIO_KERNEL(name, copies, ...)                                         \
  Kernel {                                                                        \
    #name, +[](Buffers& b, int n) { name##_Default(__VA_ARGS__); },               \
        +[](Buffers& b, int n) { name##_AVX2(__VA_ARGS__); }, copies              \
  }

#define ZRATIO_KERNEL_AS(label, name, copies, ...)                               \
  Kernel {                                                                        \
    label, +[](Buffers& b, int n) { name##_Default(__VA_ARGS__); },               \
        +[](Buffers& b, int n) { name##_AVX2(__VA_ARGS__); }, copies              \
  }

const Kernel Kernels[] = {
    ZRATIO_KERNEL(ZArray_Panorama_Float, 2, b.Dst[0], b.Dst[1], b.Src[0], b.Src[1], n, 0.8f, 0.3f, 0, nullptr),
    ZRATIO_KERNEL(ZArray_LRtoMS_Float, 2, b.Dst[0], b.Dst[1], b.Src[0], b.Src[1], n),
    ZRATIO_KERNEL(ZArray_MultiplyArrays2Dst_Float, 2, b.Dst[0], b.Dst[1], b.Src[0], b.Src[1], n),
    ZRATIO_KERNEL(ZArray_MultiplyIncreasing_Float, 1, b.Dst[0], b.Src[0], n, 0.25, 1.0 / n),
    ZRATIO_KERNEL(ZArray_AddThenMultiplyAndLimit_Float, 1, b.Dst[0], b.Src[0], n, 0.1f, 0.9f, -0.5f, 0.5f),
    // n source pairs: Src[0] is read as 2n floats (on into Src[1]).
    ZRATIO_KERNEL(ZArray_Split_Float, 2, b.Dst[0], b.Dst[1], b.Src[0], 2 * n),
    ZRATIO_KERNEL(ZArray_DryWet_Float, 2, b.Dst[0], b.Src[0], b.Src[1], n, b.Src[2]),
    // Ramps whose start and step are not floats: one within a binade of the
    // factor (0.6 to 0.9) and one across three (0.9 to 0.1).
    ZRATIO_KERNEL_AS("ZArray_MultiplyIncreasing_Float 0.6..0.9", ZArray_MultiplyIncreasing_Float, 1, b.Dst[0], b.Src[0],
                     n, 0.6, 0.3 / n),
    ZRATIO_KERNEL_AS("ZArray_MultiplyIncreasing_Float 0.9..0.1", ZArray_MultiplyIncreasing_Float, 1, b.Dst[0], b.Src[0],
                     n, 0.9, -0.8 / n),
};


// Arguments: kernel index, element count, byte offset of the buffers.
void BM_Ratio_AVX2(benchmark::State& state) {
  if (ZSystemInformationBase::GetInstructionSet() < 8) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const Kernel& kernel = Kernels[state.range(0)];
  const int n = int(state.range(1));
  Buffers buffers(n, int(state.range(2)));
  const int repeat = std::max(1, 65536 / n);
  std::vector<double> portable, avx2;
  for (auto _ : state) {
    const double p = ZBenchNanoseconds([&] { kernel.Portable(buffers, n); }, repeat);
    const double a = ZBenchNanoseconds([&] { kernel.AVX2(buffers, n); }, repeat);
    portable.push_back(p);
    avx2.push_back(a);
    state.SetIterationTime((p + a) * repeat * 1e-9);
  }
  state.counters["portable_ns"] = ZBenchMedian(portable);
  state.counters["avx2_ns"] = ZBenchMedian(avx2);
  state.counters["speedup"] = ZBenchMedian(portable) / ZBenchMedian(avx2);
  state.SetLabel(std::string(kernel.Name) + ", offset " + std::to_string(state.range(2)) + ", " + ZAlternatedLoad());
}

void AVX2Arguments(benchmark::internal::Benchmark* b) {
  for (int k = 0; k < int(std::size(Kernels)); ++k)
    for (int n : {1024, 16384, 65536})
      for (int offset : {16, 64}) b->Args({k, n, offset});
  b->UseManualTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Ratio_AVX2)->Apply(AVX2Arguments);

void BM_Ratio_Memcpy(benchmark::State& state) {
  if (ZSystemInformationBase::GetInstructionSet() < 8) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  _mm_setcsr(_mm_getcsr() | 0x8040);
  const Kernel& kernel = Kernels[state.range(0)];
  const int n = 1024;
  Buffers buffers(n, 64);
  std::vector<double> avx2, copy;
  for (auto _ : state) {
    const double a = ZBenchNanoseconds([&] { kernel.AVX2(buffers, n); }, 64);
    const double c = ZBenchNanoseconds(
        [&] {
          for (int i = 0; i < kernel.Copies; ++i) std::memcpy(buffers.Dst[i], buffers.Src[i], size_t(n) * sizeof(float));
        },
        64);
    avx2.push_back(a);
    copy.push_back(c);
    state.SetIterationTime((a + c) * 64 * 1e-9);
  }
  state.counters["avx2_ns"] = ZBenchMedian(avx2);
  state.counters["memcpy_ns"] = ZBenchMedian(copy);
  state.counters["avx2/memcpy"] = ZBenchMedian(avx2) / ZBenchMedian(copy);
  state.SetLabel(std::string(kernel.Name) + ", " + ZAlternatedLoad());
}
BENCHMARK(BM_Ratio_Memcpy)->DenseRange(0, int(std::size(Kernels)) - 1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
