#pragma once
// The passes that make a real transform of N = 2 half values out of a
// complex one of half values (the even values as real parts, the odd ones
// as imaginary parts), and back. Any thread; no lock; nothing allocates.
//
// ZArray_SplitSpectra_Complex(z, w, half)
//   z holds the half-length transform Z (half complex values, room for
//   half + 1); it becomes the real spectrum X[k] = E[k] + w^k O[k] for
//   k = 0 .. half, E[k] = (Z[k] + conj Z[half-k]) / 2 and
//   O[k] = (Z[k] - conj Z[half-k]) / 2i, w^k the pair (w[2k], w[2k + 1])
//   (e^(-2 pi i k / N), for k = 0 .. half / 2). X[0] = (Z0.re + Z0.im, 0),
//   X[half] = (Z0.re - Z0.im, 0).
//     per pair k < q = half - k, in float, each operation rounded:
//       er = 0.5 (ar + br), ei = 0.5 (ai - bi),
//       or = 0.5 (ai + bi), oi = 0.5 (-(ar - br)),
//       tr = wr or + -(wi oi), ti = wr oi + wi or,
//       X[k] = (er + tr, ei + ti), X[q] = (er - tr, -(ei - ti))
//     (a = Z[k], b = Z[q]; k = q = half / 2 is its own pair).
// ZArray_JoinSpectra_Complex(x, w, half)
//   the inverse of the split times two: x holds X[0 .. half] and becomes
//   Z[k] = E[k] + i O[k], E[k] = X[k] + conj X[half-k],
//   O[k] = (X[k] - conj X[half-k]) w^-k, Z[0] = (X0.re + Xh.re,
//   X0.re - Xh.re), so that the half-length inverse gives N times the even
//   and odd values.
//     per pair: er = ar + br, ei = ai - bi, dr = ar - br, di = ai + bi,
//       or = wr dr + -(-wi di), oi = wr di + -wi dr,
//       Z[k] = (er + -oi, ei + or), Z[q] = (er + oi, -ei + or).
//
// half >= 1. No fused step in any build: every build gives the same bits,
// NaNs included (a difference is the sum with the negated operand there
// too), and so does each build whatever the alignment of z and w.
#include "dsp/kernels/ZKernel.h"

#define ZARRAY_REAL_TRANSFORM_KERNELS(X)                                                             \
  X(void, ZArray_SplitSpectra_Complex, (float* z, const float* w, int half), (z, w, half))          \
  X(void, ZArray_JoinSpectra_Complex, (float* x, const float* w, int half), (x, w, half))

ZARRAY_REAL_TRANSFORM_KERNELS(ZKERNEL_DECLARE)
