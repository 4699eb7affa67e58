#pragma once
// Kernels with single users: resampling by cubic interpolation, the
// fixed-point positions it reads at, the spectral tilt and the complex
// exponential. Any thread; no lock; nothing allocates except a stretch of
// more than 1024 outputs. A count of 0 or less touches no array element.
//
// ZArray_CopyIncreasingMaxCntInt64_Int64(dst, count, start, step, maximum, outCount)
//   dst[i] = start + i * step while i < count; stops after the first
//   position whose successor exceeds maximum (that position is written but
//   not counted). outCount = the number of leading positions whose successor
//   does not exceed maximum, or count when none does (also for count <= 0).
//   A sum beyond the 64-bit range is held at the range's end.
//
// ZArrayStretch_CubicFast(dst, dstCount, src, srcCount, start, step)
//   dst[i] = Catmull-Rom cubic through src at position start + i * step
//   (fixed point with 32 fractional bits), for the leading positions the
//   positions kernel counts against srcCount; the rest of dst is set to 0.
//   Reads src[-1] .. src[srcCount + 1]: the caller makes that range
//   readable. dst must not overlap it. Positions below 0 or at or beyond
//   srcCount also end the interpolated stretch (so a negative start or a
//   step <= 0 cannot read outside that range). Up to 1024 outputs the
//   positions live on the stack; above, on the heap (std::bad_alloc
//   propagates before dst is touched).
//
// ZArray_SlopeFFT(dst, src, count, slope, scale)
//   dst[i] = src[i] * max(x, 1)^k with x = i * scale / (40 * count) and
//   k = slope * log2(10) / 20: the level rises by slope dB per doubling of
//   x. With scale = sample rate and count = bins of a half spectrum, x is
//   the bin frequency in units of 20 Hz. dst may be src.
//
// ZArrayExpC(dst, src, count)
//   complex exponential of count interleaved (re, im) pairs:
//   (exp(re) cos(im), exp(re) sin(im)). dst may be src.
//
// ZArray_Log10_Double(dst, src, count), ZArray_Exp_Double(dst, src, count)
//   dst[i] = log10(src[i]) and dst[i] = exp(src[i]); zeros, subnormals,
//   negative numbers, infinities, NaN and arguments near exp's range ends
//   give exactly what the C library gives. dst may be src.
//
// ZArray_LogOffset_Float(dst, src, offset, count)
//   dst[i] = ln(src[i] + offset) (the sum in float) as a float, widened: in
//   the portable build the double log10 times ln 10 rounded to float; in the
//   AVX2 builds the logarithm in float lanes, within 2 float ulp of that
//   (2e-7 absolute near 0). NaN gives NaN.
//
// ZArray_DelayCubicFeedback_Float(ring, length, position, offset, delays,
//   sideChain, feedback, feedbackStep, in, out, count) -> position
//   count steps of a feedback delay line over a ring of length samples (a
//   power of two; below 8 every step runs alone), starting at position: step n reads the
//   Catmull-Rom cubic at a = offset - d (d = delays[n], or 0 where
//   sideChain[n] is not finite; no side-chain is given as null) through
//   ring taps (i - 1 .. i + 2) & (length - 1), i = int(a) + position +
//   length, at the fraction a - int(a) as a float; out[n] = that value y,
//   then ring[position] = y * feedback[n * feedbackStep] + in[n] (+ 0 for
//   a null in) and position advances by one, wrapping. Returns the final
//   position. in may be out (then in[n] reads the y just written); no other
//   arrays overlap. Every build gives the bits of those steps one at a
//   time: four steps run side by side where none reads a tap another of
//   them writes and no read or write wraps, the others one at a time.
//
// The AVX2 builds approximate log, exp, sin and cos inline (a few ulp from
// the C library the portable build calls) and fuse the multiply-adds of the
// stretch's cubic; the delay line's cubic is unfused in every build.
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_EXTRA_KERNELS(X)                                                                             \
  X(void, ZArray_CopyIncreasingMaxCntInt64_Int64,                                                             \
    (int64 * dst, int count, int64 start, int64 step, int64 maximum, int& outCount),                          \
    (dst, count, start, step, maximum, outCount))                                                             \
  X(void, ZArrayStretch_CubicFast,                                                                            \
    (float* dst, int dstCount, const float* src, int srcCount, double start, double step),                    \
    (dst, dstCount, src, srcCount, start, step))                                                              \
  X(void, ZArray_SlopeFFT, (float* dst, const float* src, int count, double slope, double scale),             \
    (dst, src, count, slope, scale))                                                                          \
  X(void, ZArrayExpC, (float* dst, float* src, int count), (dst, src, count))                                  \
  X(void, ZArray_Log10_Double, (double* dst, const double* src, int count), (dst, src, count))                \
  X(void, ZArray_Exp_Double, (double* dst, const double* src, int count), (dst, src, count))                  \
  X(void, ZArray_LogOffset_Float, (double* dst, const float* src, float offset, int count), (dst, src, offset, count)) \
  X(int, ZArray_DelayCubicFeedback_Float,                                                                     \
    (float* ring, int length, int position, double offset, const float* delays, const float* sideChain,        \
     const float* feedback, int feedbackStep, const float* in, float* out, int count),                        \
    (ring, length, position, offset, delays, sideChain, feedback, feedbackStep, in, out, count))

ZARRAY_EXTRA_KERNELS(ZKERNEL_DECLARE)
