#pragma once
// Address tests with which the combining, stereo and panorama kernel builds
// decide whether their block path gives the result of the plain ascending
// element loop. Static, so every build source keeps its own copy (see
// ZKernelBuild.h).
#include <cstddef>
#include <cstdint>

// True when dst begins less than `bytes` after other. The difference is
// unsigned: a destination below the other array never counts, one equal to it
// always does.
static inline bool ZArrayStartsWithin(const void* dst, const void* other, size_t bytes) {
  return reinterpret_cast<uintptr_t>(dst) - reinterpret_cast<uintptr_t>(other) < bytes;
}

// True when the ranges of `count` floats at a and at b share an element.
static inline bool ZArrayRangesOverlap(const float* a, const float* b, int count) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  const uintptr_t bytes = static_cast<uintptr_t>(count) * sizeof(float);
  return x < y + bytes && y < x + bytes;
}
