// Ratios of kernel members timed in the same run, both sides alike: each
// round times a batch of calls of one side between two clock reads, then a
// batch of the other, the order swapping every round; the counters give
// both medians (nanoseconds per call) and their ratio, the label the load.
//
// BM_Ratio_AVX2: portable member over AVX2 member (the speed-up) from 64 to
// 262144 floats, every buffer starting 16 or 64 bytes past a 64-byte
// boundary. BM_Ratio_Memcpy: AVX2 member over a memcpy that moves the same
// bytes (each source to its destination), and over a copy of them through
// 32-byte vectors, from 1024 floats.
//
// BM_Ratio_Floor: both members beside the fill floor of a call that streams
// its arrays from beyond the second-level cache: a read of every cache line
// the call touches (each source, and each destination, whose lines a store
// fetches first), array by array within each unit of 16 elements, as the
// members go. A member at the floor's time is bound by the
// rate lines arrive at, not by its loop; where both are, the ratio is a tie
// that no loop shape moves.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// Four sources of 2n floats (the splitting kernels read 2n) and four
// destinations of n, each allocated on its own and placed `offset` bytes
// past a 64-byte boundary. A load waits on an older store still queued at
// the same address modulo 4096 bytes (4 KiB aliasing); a queue of 64
// stores of 32 bytes reaches 2048 bytes back. So the sources start 1024
// bytes into their pages and the destinations at 0 (64 bytes apart within
// each group): a destination's element then sits 1024 bytes below its
// source's, modulo 4096 3072 bytes ahead of it, beyond what a load meets in
// the queue of either member.
struct Buffers {
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  Buffers(int n, int offset) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int i = 0; i < 8; ++i) {
      const size_t floats = i < 4 ? 2 * size_t(n) : size_t(n);
      const size_t place = (i < 4 ? 1024 + size_t(i) * 64 : size_t(i - 4) * 64) + size_t(offset % 64);
      const size_t bytes = (place + floats * sizeof(float) + 4096 + 4095) / 4096 * 4096;
      Storage[i].reset(static_cast<unsigned char*>(std::aligned_alloc(4096, bytes)));
      float* p = reinterpret_cast<float*>(Storage[i].get() + place);
      (i < 4 ? Src[i] : Dst[i - 4]) = p;
      for (size_t j = 0; j < floats; ++j) p[j] = dist(rng);
    }
  }
  std::unique_ptr<unsigned char, Free> Storage[8];
  float* Src[4];
  float* Dst[4];
};

// Calls per clock read: about a million floats' worth, at least four.
int Batch(int n) { return std::max(4, (1 << 20) / n); }

using RatioCall = void (*)(Buffers&, int n);

struct Kernel {
  const char* Name;
  RatioCall Portable, AVX2;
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
    // n source pairs: Src[0] is read as 2n floats.
    ZRATIO_KERNEL(ZArray_Split_Float, 2, b.Dst[0], b.Dst[1], b.Src[0], 2 * n),
    ZRATIO_KERNEL(ZArray_DryWet_Float, 2, b.Dst[0], b.Src[0], b.Src[1], n, b.Src[2]),
    // Ramps whose start and step are not floats: one within a binade of the
    // factor (0.6 to 0.9) and one across three (0.9 to 0.1).
    ZRATIO_KERNEL_AS("ZArray_MultiplyIncreasing_Float 0.6..0.9", ZArray_MultiplyIncreasing_Float, 1, b.Dst[0], b.Src[0],
                     n, 0.6, 0.3 / n),
    ZRATIO_KERNEL_AS("ZArray_MultiplyIncreasing_Float 0.9..0.1", ZArray_MultiplyIncreasing_Float, 1, b.Dst[0], b.Src[0],
                     n, 0.9, -0.8 / n),
    ZRATIO_KERNEL(ZArray_Combine_Float, 2, b.Dst[0], b.Src[0], b.Src[1], n, 0.5f, -0.25f),
    // The accumulating mixes keep their destination bounded: |wd| < 1.
    ZRATIO_KERNEL(ZArray_CombineI_Float, 1, b.Dst[0], b.Src[0], n, 0.5f, 0.5f),
    ZRATIO_KERNEL(ZArray_CombineByArraysI_Float, 3, b.Dst[0], b.Src[0], n, b.Src[1], b.Src[2]),
    ZRATIO_KERNEL(ZArray_CombineIncreasing_Float, 2, b.Dst[0], b.Src[0], b.Src[1], n, 1.0, -1.0 / n, 0.0, 1.0 / n),
    ZRATIO_KERNEL(ZArray_MultiplyArraysComplexConjugate_Float, 2, b.Dst[0], b.Src[0], b.Src[1], n / 2),
    ZRATIO_KERNEL(ZArray_MStoLR_Float, 2, b.Dst[0], b.Dst[1], b.Src[0], b.Src[1], n),
    ZRATIO_KERNEL(ZArray_StereoControl_Float, 2, b.Dst[0], b.Dst[1], b.Src[0], b.Src[1], n, 0.7f, 1),
    ZRATIO_KERNEL(ZArray_Unpad_Float, 1, b.Dst[0], b.Src[0], n, 2),
    ZRATIO_KERNEL(ZArray_Multiply2Dst_Float, 2, b.Dst[0], b.Dst[1], b.Src[0], n, 0.5f),
    ZRATIO_KERNEL(ZArray_MultiplyArraysMul_Float, 1, b.Dst[0], b.Src[0], b.Src[1], n, 0.5f),
    ZRATIO_KERNEL(ZArray_Limit_Float, 1, b.Dst[0], b.Src[0], n, -0.5f, 0.5f),
    ZRATIO_KERNEL(ZArray_MaxAbs_Float, 1, b.Src[0], n),
    ZRATIO_KERNEL(ZArray_MultiplyThenAdd_Float, 1, b.Dst[0], b.Src[0], n, 0.5f, 0.25f),
    ZRATIO_KERNEL(ZArray_Sqr4_Float, 1, b.Dst[0], b.Src[0], n),
};

// False (the benchmark skipped) on a processor without AVX2; otherwise
// flush-to-zero and denormals-are-zero are set, as on the audio thread.
bool ReadyForAVX2(benchmark::State& state) {
  if (ZSystemInformationBase::GetInstructionSet() < 8) {
    state.SkipWithError("no AVX2 on this processor");
    return false;
  }
  _mm_setcsr(_mm_getcsr() | 0x8040);
  return true;
}

// Arguments: kernel index, element count, byte offset of the buffers.
void BM_Ratio_AVX2(benchmark::State& state) {
  if (!ReadyForAVX2(state)) return;
  const Kernel& kernel = Kernels[state.range(0)];
  const int n = int(state.range(1));
  Buffers buffers(n, int(state.range(2)));
  const auto [portable, avx2] = ZAlternatedMedians(
      state, [&] { kernel.Portable(buffers, n); }, [&] { kernel.AVX2(buffers, n); }, Batch(n));
  state.counters["portable_ns"] = portable;
  state.counters["avx2_ns"] = avx2;
  state.counters["speedup"] = avx2 > 0 ? portable / avx2 : 0;
  state.SetLabel(std::string(kernel.Name) + ", offset " + std::to_string(state.range(2)) + ", " + ZAlternatedLoad());
}

void AVX2Arguments(benchmark::internal::Benchmark* b) {
  for (int k = 0; k < int(std::size(Kernels)); ++k)
    for (int n : {64, 256, 1024, 4096, 16384, 65536, 262144})
      for (int offset : {16, 64}) b->Args({k, n, offset});
  b->Unit(benchmark::kMicrosecond)->MinTime(0.2);
}
BENCHMARK(BM_Ratio_AVX2)->Apply(AVX2Arguments);

// A copy through 32-byte loads and ordinary 32-byte stores, a cache line a
// step from the destination's 32-byte boundary (as the kernels' loops start):
// the floor of any 8-lane loop that stores what it computed. Where glibc's
// memcpy is a `rep movsb` (on AMD's processors up to the size of the
// second-level cache), it moves the same bytes faster than such a loop can.
__attribute__((target("avx2"), noinline)) void VectorCopy(float* dst, const float* src, int n) {
  int i = 0;
  for (const int head = int((32 - reinterpret_cast<uintptr_t>(dst) % 32) % 32 / sizeof(float)); i < head && i < n; ++i)
    dst[i] = src[i];
  for (; i + 16 <= n; i += 16) {
    const __m256 a = _mm256_loadu_ps(src + i), b = _mm256_loadu_ps(src + i + 8);
    _mm256_storeu_ps(dst + i, a);
    _mm256_storeu_ps(dst + i + 8, b);
  }
  for (; i < n; ++i) dst[i] = src[i];
}

// Arguments: kernel index, element count, byte offset of the buffers. The
// copy moves the same arrays' bytes (Copies pairs of n floats), so from the
// second-level cache on it is the roofline the call streams at; the vector
// copy moves them as the kernels' loops can (VectorCopy).
void BM_Ratio_Memcpy(benchmark::State& state) {
  if (!ReadyForAVX2(state)) return;
  const Kernel& kernel = Kernels[state.range(0)];
  const int n = int(state.range(1));
  Buffers buffers(n, int(state.range(2)));
  const auto [avx2, copy, vcopy] = ZAlternatedMediansOf(
      state, Batch(n), [&] { kernel.AVX2(buffers, n); },
      [&] {
        for (int i = 0; i < kernel.Copies; ++i) std::memcpy(buffers.Dst[i], buffers.Src[i], size_t(n) * sizeof(float));
      },
      [&] {
        for (int i = 0; i < kernel.Copies; ++i) VectorCopy(buffers.Dst[i], buffers.Src[i], n);
      });
  state.counters["avx2_ns"] = avx2;
  state.counters["memcpy_ns"] = copy;
  state.counters["vcopy_ns"] = vcopy;
  state.counters["avx2/memcpy"] = copy > 0 ? avx2 / copy : 0;
  state.counters["avx2/vcopy"] = vcopy > 0 ? avx2 / vcopy : 0;
  state.SetLabel(std::string(kernel.Name) + ", offset " + std::to_string(state.range(2)) + ", " + ZAlternatedLoad());
}

void MemcpyArguments(benchmark::internal::Benchmark* b) {
  for (int k = 0; k < int(std::size(Kernels)); ++k)
    for (int n : {1024, 4096, 65536, 262144})
      for (int offset : {16, 64}) b->Args({k, n, offset});
  b->Unit(benchmark::kMicrosecond)->MinTime(0.2);
}
BENCHMARK(BM_Ratio_Memcpy)->Apply(MemcpyArguments);

// The arrays of a streaming kernel's call: Sources sources of Scale * n
// floats (Src[0] ...) and Destinations destinations of n (Dst[0] ...).
struct Streams {
  const char* Name;
  int Sources, Scale, Destinations;
};

const Streams StreamKernels[] = {
    {"ZArray_Panorama_Float", 2, 1, 2},
    {"ZArray_LRtoMS_Float", 2, 1, 2},
    {"ZArray_MultiplyArrays2Dst_Float", 2, 1, 2},
    {"ZArray_Split_Float", 1, 2, 2},
    {"ZArray_DryWet_Float", 3, 1, 1},
    {"ZArray_Combine_Float", 2, 1, 1},
    {"ZArray_CombineByArraysI_Float", 3, 1, 1},
    {"ZArray_MStoLR_Float", 2, 1, 2},
    {"ZArray_StereoControl_Float", 2, 1, 2},
    {"ZArray_Unpad_Float", 1, 2, 1},
    {"ZArray_MultiplyArraysMul_Float", 2, 1, 1},
    {"ZArray_Limit_Float", 1, 1, 1},
    {"ZArray_MultiplyThenAdd_Float", 1, 1, 1},
    {"ZArray_Sqr4_Float", 1, 1, 1},
};

// One 32-bit load per cache line (an integer, so no add latency bounds it):
// for each unit of 16 elements, Scale lines of every source, then a line of
// every destination. 16-byte loads of every line, folded by exclusive or,
// took longer than the members themselves (as measured on Zen 3).
uint32_t TouchLines(const Buffers& b, const Streams& s, int n) {
  uint32_t sum = 0;
  auto touch = [&sum](const float* p) {
    uint32_t x;
    std::memcpy(&x, p, sizeof x);
    sum ^= x;
  };
  for (int u = 0; u + 16 <= n; u += 16) {
    for (int a = 0; a < s.Sources; ++a)
      for (int j = 0; j < s.Scale; ++j) touch(b.Src[a] + size_t(u) * s.Scale + 16 * size_t(j));
    for (int d = 0; d < s.Destinations; ++d) touch(b.Dst[d] + u);
  }
  // Arrays off a line's start end on a line of their own.
  for (int a = 0; a < s.Sources; ++a) touch(b.Src[a] + size_t(n) * s.Scale - 1);
  for (int d = 0; d < s.Destinations; ++d) touch(b.Dst[d] + n - 1);
  return sum;
}

// Arguments: index into StreamKernels, element count, byte offset.
void BM_Ratio_Floor(benchmark::State& state) {
  if (!ReadyForAVX2(state)) return;
  const Streams& streams = StreamKernels[state.range(0)];
  const Kernel* kernel = nullptr;
  for (const Kernel& k : Kernels)
    if (std::strcmp(k.Name, streams.Name) == 0) kernel = &k;
  if (kernel == nullptr) {
    state.SkipWithError("no such kernel in the ratio table");
    return;
  }
  const int n = int(state.range(1));
  Buffers buffers(n, int(state.range(2)));
  const auto m = ZAlternatedMediansOf(
      state, Batch(n), [&] { kernel->Portable(buffers, n); }, [&] { kernel->AVX2(buffers, n); },
      [&] { benchmark::DoNotOptimize(TouchLines(buffers, streams, n)); });
  const double bytes = 4.0 * n * (streams.Sources * streams.Scale + streams.Destinations);
  state.counters["portable_ns"] = m[0];
  state.counters["avx2_ns"] = m[1];
  state.counters["floor_ns"] = m[2];
  // Each side's time over the floor's (1 at the floor), and each side's
  // bytes of lines per nanosecond: the same rate across kernels of unlike
  // arithmetic is the rate the lines arrive at.
  state.counters["portable/floor"] = m[2] > 0 ? m[0] / m[2] : 0;
  state.counters["avx2/floor"] = m[2] > 0 ? m[1] / m[2] : 0;
  state.counters["portable_B/ns"] = m[0] > 0 ? bytes / m[0] : 0;
  state.counters["avx2_B/ns"] = m[1] > 0 ? bytes / m[1] : 0;
  state.counters["floor_B/ns"] = m[2] > 0 ? bytes / m[2] : 0;
  state.counters["speedup"] = m[1] > 0 ? m[0] / m[1] : 0;
  state.SetLabel(std::string(streams.Name) + ", offset " + std::to_string(state.range(2)) + ", " + ZAlternatedLoad());
}

void FloorArguments(benchmark::internal::Benchmark* b) {
  for (int k = 0; k < int(std::size(StreamKernels)); ++k)
    for (int n : {65536, 262144})
      for (int offset : {16, 64}) b->Args({k, n, offset});
  b->Unit(benchmark::kMicrosecond)->MinTime(0.2);
}
BENCHMARK(BM_Ratio_Floor)->Apply(FloorArguments);

}  // namespace
