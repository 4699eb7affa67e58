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
