#pragma once
// Pieces of the extra array kernels (stretch, positions, slope, complex exponential) that every build shares: the scalar
// tail of the positions kernel and the frame of the stretch. For the build
// sources only; everything is static, so each build keeps its own copy.
#include <climits>
#include <cmath>
#include <cstring>

#include "dsp/kernels/ZArrayExtra.h"

// Positions live on the stack up to this many outputs.
constexpr int ZStretchStackPositions = 1024;

// The spectral slope works through chunks of this many frequencies.
constexpr int ZSlopeChunk = 1024;
constexpr double ZSlopeExponentPerDecibel = 0.16609640474436813;  // log2(10) / 20

// One element of the spectral slope with the C library: s * max(x, 1)^k.
// A NaN x counts as 1, as maxps with the bound second.
static inline float ZSlopeScalar(float s, float x, float k) { return expf(k * logf(x > 1.0f ? x : 1.0f)) * s; }

// The complex exponential from value i on with the C library, ascending;
// each pair is read before it is written.
static inline void ZExpCFrom(float* dst, const float* src, int i, int count) {
  for (; i < count; ++i) {
    const float re = src[2 * i], im = src[2 * i + 1];
    const float e = expf(re);
    dst[2 * i] = e * cosf(im);
    dst[2 * i + 1] = e * sinf(im);
  }
}

// p + step, held at the end of the 64-bit range instead of wrapping.
static inline int64 ZPositionAdd(int64 p, int64 step) {
  int64 r;
  if (__builtin_add_overflow(p, step, &r)) return step > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

// The positions loop from element i with current position p.
static inline void ZPositionsFrom(int64* dst, int i, int count, int64 p, int64 step, int64 maximum,
                                  int& outCount) {
  for (; i < count; ++i) {
    dst[i] = p;
    p = ZPositionAdd(p, step);
    if (p > maximum) {
      outCount = i;
      return;
    }
  }
  outCount = count;
}

// x truncated towards zero, held at the ends of the 64-bit range; NaN gives
// the lower end, a position the stretch never reads.
static inline int64 ZStretchToFixed(double x) {
  if (x >= 9223372036854775808.0) return INT64_MAX;
  if (x >= -9223372036854775808.0) return static_cast<int64>(x);
  return INT64_MIN;
}

// The fraction (low half) and the sample index (high half) of a position.
static inline uint32 ZPositionFraction(const int* entry) {
  uint32 f;
  std::memcpy(&f, entry, sizeof f);
  return f;
}
static inline int ZPositionIndex(const int* entry) {
  int k;
  std::memcpy(&k, entry + 1, sizeof k);
  return k;
}

namespace {
// The blocking template of the stretch's interpolation; each build defines it
// for its processor.
template <class T, int Block, class P, class In, class Out>
void ZVectorizeManualto1(P& p, Out* dst, const In* entries, int count);
} // namespace

// The stretch: positions through the kernel pointer, cubic interpolation of
// the counted ones by the build's processor, zeros after.
template <class Processor>
static void ZStretchRun(float* dst, int dstCount, const float* src, int srcCount, double start, double step) {
  if (dstCount <= 0) return;
  alignas(32) int64 local[ZStretchStackPositions];
  int64* heap = nullptr;
  int64* positions = local;
  // The only call that can throw; nothing has been written yet. No cleanup
  // object is needed: nothing below throws.
  if (dstCount > ZStretchStackPositions) positions = heap = new int64[size_t(dstCount)];

  const int64 first = ZStretchToFixed(start * 4294967296.0), stride = ZStretchToFixed(step * 4294967296.0);
  const int64 end = int64(srcCount) * 4294967296LL;
  int n = 0;
  ZArray_CopyIncreasingMaxCntInt64_Int64Ptr(positions, dstCount, first, stride, end, n);
  // An ascending run from 0 or above stays in range by the count alone;
  // anything else is cut at its first position outside 0 .. end.
  if (first < 0 || stride <= 0) {
    int inRange = 0;
    while (inRange < n && positions[inRange] >= 0 && positions[inRange] < end) ++inRange;
    n = inRange;
  }

  // base = src - 1: index k addresses src[k - 1] .. src[k + 2]. Every block
  // of a stretch has evenly spaced positions.
  Processor processor{src - 1, true};
  ZVectorizeManualto1<float, 8, Processor, int, float>(processor, dst, reinterpret_cast<const int*>(positions), n);
  for (int i = n; i < dstCount; ++i) dst[i] = 0.0f;
  delete[] heap;
}
