#pragma once
// Per-bin kernels of the spectral modules: phase, magnitude and the polar
// forms of interleaved complex values (re, im pairs), and sine and cosine of
// doubles. Any thread; no lock; nothing allocates. A count of 0 or less
// touches nothing.
//
// ZArray_Phase_Complex(dst, src, count)
//   dst[i] = atan2(src[2i + 1], src[2i]).
// ZArray_Magnitude_Complex(dst, src, count)
//   dst[i] = |src pair i|: the root of the sum of the squares in double,
//   narrowed to float (no overflow or underflow on the way); an infinite
//   part gives +inf even beside a NaN one.
// ZArray_CartToPolar_Complex(magnitudes, phases, src, count)
//   both of the above. Either output may start where src starts.
// ZArray_PolarToCart_Complex(dst, magnitudes, phases, count)
//   dst pair i = (magnitudes[i] cos phases[i], magnitudes[i] sin phases[i]).
//   dst must not overlap the inputs.
// ZArray_SinCos_Double(sines, cosines, src, count)
//   sines[i] = sin src[i], cosines[i] = cos src[i]. Either output may be src.
// ZArray_Resynthesize_Double(out, magnitudes, phases, count)
//   out pair i += (float(magnitudes[i] cos phases[i]),
//   float(magnitudes[i] sin phases[i])): the sines and cosines of
//   ZArray_SinCos_Double, each product in double narrowed to float (the
//   same bits as that kernel followed by the products). out must not
//   overlap the inputs.
// ZArray_ResynthesizeCleared_Double(out, magnitudes, phases, count)
//   the same over pairs taken as +0 without reading them: each part is
//   +0.0f plus the narrowed product (so a -0 product gives +0), the bits
//   of clearing out and then calling the kernel above.
// ZArray_TrueFrequency_Double(frequencies, previous, phases, first, count, advance, width)
//   for bins k = first .. first + count - 1: the phase advance against the
//   previous frame less the bin's expected advance k x advance, wrapped by
//   whole turns towards 0, gives frequencies[k] = (k + d / advance) x width;
//   previous[k] becomes phases[k]. The same bits in every build (each step
//   is one rounded operation); NaN phases give NaN.
// ZArray_TrueFrequencyAt_Double(frequencies, previous, phases, bins, count, advance, width)
//   the same for the count bins listed (each k = bins[i] indexes all three
//   arrays), frequencies[k] alone written: previous stays as it is, for
//   the caller to advance over all bins (a frame that reads the true
//   frequencies of its peaks only). The same bits as the kernel above.
// ZArray_SpreadPeaks_Double(magnitudes, phases, weights, sourcePhases, size,
//   starts, ends, moves, gains, deltas, count)
//   for each peak p = 0 .. count - 1 in turn and each bin k from starts[p]
//   to ends[p] - 1, with o = k + moves[p] and c = weights[k] x gains[p]:
//   where c > magnitudes[o], magnitudes[o] = c and phases[o] =
//   sourcePhases[k] + deltas[p] (in double). A NaN never replaces nor is
//   replaced. The same bits in every build; all four arrays hold size
//   elements (every k and o below it), and magnitudes and phases overlap
//   none of the others. The vector builds may read elements of the arrays
//   beyond a peak's bins and write magnitudes and phases back unchanged
//   there.
// ZArray_EnvelopeRatios_Double(ratios, envelope, numerators, magnitudes, count)
//   ratios[k] = max(0, min(envelope[numerators[k]] / envelope[k], 100)) x
//   magnitudes[k] in double, a NaN quotient giving 0; every numerators[k]
//   must index envelope. The same bits in every build; ratios overlaps
//   none of the other arrays.
//
// The portable build calls the C library for the angles, sines and cosines.
// The AVX2 builds compute them inline over whole vectors (the last partial
// vector too, so every element gets the same formula): the phase within
// 2 ulp of the exact angle with the C library's signs for +-0 and infinite
// parts; float sine and cosine within 2 ulp of the exact value times the
// magnitude's rounding, for |phase| up to 8192; double sine and cosine
// within 2 ulp for |x| up to 2^28 (beyond, within 2^-40 absolute up to
// 2^30; larger arguments give sin 0, cos 1). Magnitudes are the same in
// every build. NaN in gives NaN out; angles of infinite arguments are NaN.
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_SPECTRAL_KERNELS(X)                                                                        \
  X(void, ZArray_Phase_Complex, (float* dst, const float* src, int count), (dst, src, count))             \
  X(void, ZArray_Magnitude_Complex, (float* dst, const float* src, int count), (dst, src, count))         \
  X(void, ZArray_CartToPolar_Complex, (float* magnitudes, float* phases, const float* src, int count),    \
    (magnitudes, phases, src, count))                                                                     \
  X(void, ZArray_PolarToCart_Complex, (float* dst, const float* magnitudes, const float* phases, int count), \
    (dst, magnitudes, phases, count))                                                                     \
  X(void, ZArray_SinCos_Double, (double* sines, double* cosines, const double* src, int count),         \
    (sines, cosines, src, count))                                                                     \
  X(void, ZArray_Resynthesize_Double, (float* out, const double* magnitudes, const double* phases, int count), \
    (out, magnitudes, phases, count))                                                                 \
  X(void, ZArray_ResynthesizeCleared_Double, (float* out, const double* magnitudes, const double* phases, int count), \
    (out, magnitudes, phases, count))                                                                 \
  X(void, ZArray_TrueFrequency_Double,                                                                \
    (double* frequencies, double* previous, const float* phases, int first, int count, double advance,  \
     double width),                                                                                   \
    (frequencies, previous, phases, first, count, advance, width))                                    \
  X(void, ZArray_TrueFrequencyAt_Double,                                                              \
    (double* frequencies, const double* previous, const float* phases, const int* bins, int count,     \
     double advance, double width),                                                                   \
    (frequencies, previous, phases, bins, count, advance, width))                                      \
  X(void, ZArray_SpreadPeaks_Double,                                                                  \
    (double* magnitudes, double* phases, const double* weights, const float* sourcePhases, int size,    \
     const int* starts, const int* ends, const int* moves, const double* gains, const double* deltas,   \
     int count),                                                                                      \
    (magnitudes, phases, weights, sourcePhases, size, starts, ends, moves, gains, deltas, count))      \
  X(void, ZArray_EnvelopeRatios_Double,                                                               \
    (double* ratios, const float* envelope, const int* numerators, const float* magnitudes, int count), \
    (ratios, envelope, numerators, magnitudes, count))

ZARRAY_SPECTRAL_KERNELS(ZKERNEL_DECLARE)
