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

// ---- the feedback delay line's cubic reads ----

// The Catmull-Rom curve through ym, y0, y1, y2 at x in [0, 1), as the delay
// line's single reads compute it.
static inline float ZDelayCubic(float ym, float y0, float y1, float y2, float x) {
  const float c1 = 0.5f * (y1 - ym);
  const float c2 = ym - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
  const float c3 = 0.5f * (y2 - ym) + 1.5f * (y0 - y1);
  return ((c3 * x + c2) * x + c1) * x + y0;
}

// One step of the delay line at position p (see the header).
static inline void ZDelayStep(float* ring, int length, int p, double offset, const float* delays,
                              const float* sideChain, const float* feedback, int feedbackStep, const float* in,
                              float* out, int n) {
  const int mask = length - 1;
  const float d = sideChain && !__builtin_isfinite(sideChain[n]) ? 0.0f : delays[n];
  const double a = -double(d) + offset;
  const int whole = int(a);
  const int i = whole + p + length;
  const float y = ZDelayCubic(ring[(i - 1) & mask], ring[i & mask], ring[(i + 1) & mask], ring[(i + 2) & mask],
                              float(a - double(whole)));
  out[n] = y;
  ring[p] = y * feedback[n * feedbackStep] + (in ? in[n] : 0.0f);
}

// The delay line four steps at a time in 128-bit lanes (separate multiplies
// and adds, the single steps' order), where the four read only taps written
// before them and neither their taps nor their writes wrap; other groups
// and the tail one step at a time.
static int ZDelayCubicFeedback(float* ring, int length, int position, double offset, const float* delays,
                               const float* sideChain, const float* feedback, int feedbackStep, const float* in,
                               float* out, int count) {
  const int mask = length - 1;
  int n = 0;
  if (length >= 8) {
    const __m128i lanes = _mm_set_epi32(3, 2, 1, 0);
    const __m128i maskV = _mm_set1_epi32(mask);
    const __m128i lengthV = _mm_set1_epi32(length);
    // A step's taps lie (tap - p) & mask past the group's first write p:
    // from 4 to length - 1 for all four, the step reads nothing the group
    // writes. A first tap at most length - 4 keeps the four unwrapped.
    const __m128i fourV = _mm_set1_epi32(4);
    const __m128i lastV = _mm_set1_epi32(length - 4);
    const __m128i oneV = _mm_set1_epi32(1);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 largest = _mm_set1_ps(3.40282347e38f);
    const __m128d offsetV = _mm_set1_pd(offset);
    for (; n + 4 <= count; n += 4) {
      const int p = position;
      __m128 d = _mm_loadu_ps(delays + n);
      if (sideChain) {
        // Not finite (NaN included): the shortest delay, +0.
        const __m128 finite = _mm_cmple_ps(_mm_and_ps(_mm_loadu_ps(sideChain + n), absMask), largest);
        d = _mm_and_ps(d, finite);
      }
      const __m128d aLow = _mm_sub_pd(offsetV, _mm_cvtps_pd(d));
      const __m128d aHigh = _mm_sub_pd(offsetV, _mm_cvtps_pd(_mm_movehl_ps(d, d)));
      const __m128i wholeLow = _mm_cvttpd_epi32(aLow), wholeHigh = _mm_cvttpd_epi32(aHigh);
      const __m128i whole = _mm_unpacklo_epi64(wholeLow, wholeHigh);
      const __m128i positions = _mm_and_si128(_mm_add_epi32(_mm_set1_epi32(p), lanes), maskV);
      // Ring index of each step's first tap, i - 1.
      const __m128i first = _mm_and_si128(_mm_sub_epi32(_mm_add_epi32(_mm_add_epi32(whole, positions), lengthV), oneV), maskV);
      const __m128i past = _mm_and_si128(_mm_sub_epi32(first, _mm_set1_epi32(p)), maskV);
      const __m128i bad = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(fourV, past), _mm_cmpgt_epi32(past, lastV)),
                                       _mm_cmpgt_epi32(first, lastV));
      if (p > length - 4 || _mm_movemask_epi8(bad) != 0) {
        for (int k = 0; k < 4; ++k) {
          ZDelayStep(ring, length, position, offset, delays, sideChain, feedback, feedbackStep, in, out, n + k);
          position = (position + 1) & mask;
        }
        continue;
      }
      // The taps are mostly a few samples old, still queued as single
      // stores: single loads take them from the queue, where a vector load
      // across several of them would wait for all to be written.
      alignas(16) int starts[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(starts), first);
      const float* r0 = ring + starts[0];
      const float* r1 = ring + starts[1];
      const float* r2 = ring + starts[2];
      const float* r3 = ring + starts[3];
      const __m128 ym = _mm_setr_ps(r0[0], r1[0], r2[0], r3[0]);
      const __m128 y0 = _mm_setr_ps(r0[1], r1[1], r2[1], r3[1]);
      const __m128 y1 = _mm_setr_ps(r0[2], r1[2], r2[2], r3[2]);
      const __m128 y2 = _mm_setr_ps(r0[3], r1[3], r2[3], r3[3]);
      const __m128 x = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(aLow, _mm_cvtepi32_pd(wholeLow))),
                                     _mm_cvtpd_ps(_mm_sub_pd(aHigh, _mm_cvtepi32_pd(wholeHigh))));
      const __m128 half = _mm_set1_ps(0.5f);
      const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(y1, ym));
      const __m128 c2 = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(ym, _mm_mul_ps(_mm_set1_ps(2.5f), y0)),
                                              _mm_mul_ps(_mm_set1_ps(2.0f), y1)),
                                   _mm_mul_ps(half, y2));
      const __m128 c3 = _mm_add_ps(_mm_mul_ps(half, _mm_sub_ps(y2, ym)), _mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(y0, y1)));
      const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, x), c2), x), c1), x), y0);
      _mm_storeu_ps(out + n, y);
      const __m128 gain = feedbackStep ? _mm_loadu_ps(feedback + n) : _mm_set1_ps(feedback[0]);
      // Read after out is written: in may be out.
      const __m128 added = in ? _mm_loadu_ps(in + n) : _mm_setzero_ps();
      // Written one by one, for the single loads that read them back soon.
      const __m128 w = _mm_add_ps(_mm_mul_ps(y, gain), added);
      ring[p] = _mm_cvtss_f32(w);
      ring[p + 1] = _mm_cvtss_f32(_mm_shuffle_ps(w, w, 1));
      ring[p + 2] = _mm_cvtss_f32(_mm_shuffle_ps(w, w, 2));
      ring[p + 3] = _mm_cvtss_f32(_mm_shuffle_ps(w, w, 3));
      position = (p + 4) & mask;
    }
  }
  for (; n < count; ++n) {
    ZDelayStep(ring, length, position, offset, delays, sideChain, feedback, feedbackStep, in, out, n);
    position = (position + 1) & mask;
  }
  return position;
}
