#pragma once
// Included first by every per-build kernel source. ZK(name) gives the member
// name of the build being compiled; the AVX2 source is compiled twice, once
// with ZKERNEL_BUILD_AVX2 and once with ZKERNEL_BUILD_AVX512.
//
// Rule for build sources: helpers live in the anonymous namespace (or are
// static), and no std:: template is instantiated here. An inline function
// with external linkage compiled with AVX2 options could otherwise be the
// copy the linker keeps for the portable build as well.

#include "dsp/kernels/ZKernel.h"

#if defined(ZKERNEL_BUILD_DEFAULT)
#define ZK(name) name##_Default
#define ZKERNEL_LANES_FLOAT 4
#elif defined(ZKERNEL_BUILD_AVX2)
#define ZK(name) name##_AVX2
#define ZKERNEL_LANES_FLOAT 8
#elif defined(ZKERNEL_BUILD_AVX512)
#define ZK(name) name##_AVX512
#define ZKERNEL_LANES_FLOAT 8
#else
#error "kernel build sources are compiled by the zkernels_* targets only"
#endif

// A vector member whose whole call at short counts takes a few nanoseconds
// starts on a cache line of its own: where the linker put it moved such a
// call by a third. The portable build is left where it falls (the benchmarks
// time the vector members against it).
#if defined(ZKERNEL_BUILD_DEFAULT)
#define ZKERNEL_LINE_ALIGNED
#else
#define ZKERNEL_LINE_ALIGNED [[gnu::aligned(64)]]
#endif

#include <immintrin.h>

namespace {

// From this many floats on (arrays beyond a second-level cache of 512 KiB
// to 1 MiB) the 8-lane loops that load their arrays in halves ask for each
// array's line a kilobyte ahead of every vector they load, on AMD's
// processors: there the hardware's own prefetch alone left them level with
// the 4-lane members at 262144 floats (Zen 5), while within the second-level
// cache the hint only cost them (0.86 of the speed for a mix at 65536). On
// Intel's (an Ice Lake server) the hardware keeps up by itself and the hint
// cost the same loops 6 to 8 %. The hint never faults, so it may point past
// an array.
constexpr int kAskAheadFrom = 131072;
inline bool AsksAhead() { return __atomic_load_n(&ZSystemInformationBase::sAMD, __ATOMIC_RELAXED) > 0; }
inline void AskAheadOf(const float* p) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + 1024), _MM_HINT_T0);
}

// Whether the 8-lane loops that move floats across a vector's halves take
// the forms of in-lane shuffles only: on AMD's processors before family 26
// (Zen 3 and Zen 4; measured on Zen 3, the earlier Zens taken with it).
// There a lane permute takes one of the two shuffle pipes that bound such a
// loop, and a blend (any vector pipe) of extra loads does its work; Zen 5
// issues the fewer loads and permutes faster. Processors unknown take Zen
// 5's forms.
inline bool InLaneShuffles() {
  const int family = __atomic_load_n(&ZSystemInformationBase::sFamily, __ATOMIC_RELAXED);
  return AsksAhead() && family >= 0 && family < 26;
}

// Whether the 8-lane weighted product of two arrays, the combination and
// the dry/wet mix keep their whole 32-byte loads over the counts where they
// would load their sources in halves (up to kAskAheadFrom): on AMD's family
// 26 on (Zen 5), where the halves left the product and the combination level
// with the 4-lane members at 65536 floats and whole loads took them to
// 1.17-1.38 and 1.36-1.39 times as fast. Other processors keep the halves
// they were measured with. There too, from kAskAheadFrom on, the one-matrix
// panorama, the dry/wet mix, the combination by arrays, the two-destination
// gain and the split stream whole loads that ask ahead.
inline bool WholeStreamedLoads() {
  const int family = __atomic_load_n(&ZSystemInformationBase::sFamily, __ATOMIC_RELAXED);
  return AsksAhead() && family >= 26;
}

// Elsewhere (Intel's processors) the 8-lane loops that stream four arrays
// ask instead for the lines they are about to write, a kilobyte ahead, from
// kWriteAheadFrom floats on (three-array loops from later, where they say):
// a store whose line is not in the first-level cache holds up the stores
// behind it until the line comes, so without the hint such loops ran at 1.1
// times the 4-lane member within the second-level cache and 0.93 beyond it,
// and with it at 1.4 to 1.8 and 1.05 to 1.2 (an Ice Lake server). Within the
// first-level cache the hint costs a few percent; loads ahead of the
// sources gained nothing there, nor did the hint for the two-array loops.
constexpr int kWriteAheadFrom = 4096;
inline void AskAheadToWrite(const float* p) { AskAheadOf(p); }

// The hints for the lines of a block of Floats from element i of the
// arrays written (second may be null).
template <int Floats>
inline void AskAheadToWriteBlock(const float* first, const float* second, ptrdiff_t i) {
  constexpr int line = 64 / sizeof(float);
  for (int k = 0; k < Floats; k += line) {
    AskAheadToWrite(first + i + k);
    if (second) AskAheadToWrite(second + i + k);
  }
}

// Whether a loop's load policy W is one that asks ahead for its writes.
template <class W>
constexpr bool kWritesAhead = false;

// The smaller of two lengths from which a loop changes form, 0 standing for
// never.
constexpr int FirstFrom(int a, int b) { return a == 0 ? b : b == 0 ? a : a < b ? a : b; }

} // namespace
