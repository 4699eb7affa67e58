#include "dsp/ZAnalysisUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

namespace {

// Chains per pass; eight hide the latency of a step (three dependent
// operations) behind each other's.
constexpr int EnvelopeLanes = 8;
// A chain started this many time constants early has forgotten its start
// (e^-18, about 2^-26, of it is left) on nearly every spectrum.
constexpr double EnvelopeForgetting = 18.0;

inline bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// The passes' steps, each the serial form's operations in its order.
struct EnvelopeBackward {
  float d;
  template <class F>
  F operator()(F r, F x) const { return x + d * (r - x); }
};
struct EnvelopeForward {
  float d;
  template <class F>
  F operator()(F r, F x) const { return d * (r + x); }
};

// Four of the eight chains of a row: the same operations lane by lane, in
// the baseline's 16-byte vector registers.
typedef float EnvelopeQuad __attribute__((vector_size(16)));

inline EnvelopeQuad LoadQuad(const float* p) {
  EnvelopeQuad v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void StoreQuad(float* p, EnvelopeQuad v) { std::memcpy(p, &v, sizeof v); }

// One pass from in to out, both holding n bins with zeros for at least
// `warm` entries either side. Position p is bin p forwards (dir 1) and bin
// n - 1 - p backwards (dir -1); lane s writes positions s * L ... and starts
// warm positions earlier, lane 0 in the zeros, which keep its state at
// the serial start of 0.
template <class Step>
void EnvelopePass(const float* in, float* out, int n, int warm, int dir, Step step) {
  const int L = n / EnvelopeLanes;
  const std::ptrdiff_t first = dir > 0 ? 0 : n - 1;
  auto at = [&](std::ptrdiff_t p) { return first + dir * p; };
  const float* src[EnvelopeLanes];
  float* dst[EnvelopeLanes];
  float r[EnvelopeLanes];
  for (int s = 0; s < EnvelopeLanes; ++s) {
    const std::ptrdiff_t i = at(std::ptrdiff_t(s) * L - warm);
    src[s] = in + i;
    dst[s] = out + i;
    r[s] = src[s][0];
  }
  std::ptrdiff_t o = 0;
  for (int j = 0; j < warm; ++j, o += dir) {
#pragma GCC unroll 8
    for (int s = 0; s < EnvelopeLanes; ++s) r[s] = step(r[s], src[s][o]);
  }
  float entry[EnvelopeLanes];
  for (int s = 0; s < EnvelopeLanes; ++s) entry[s] = r[s];
  for (int j = 0; j < L; ++j, o += dir) {
#pragma GCC unroll 8
    for (int s = 0; s < EnvelopeLanes; ++s) {
      r[s] = step(r[s], src[s][o]);
      dst[s][o] = r[s];
    }
  }
  // The last lane also takes the bins the division left over.
  float last = r[EnvelopeLanes - 1];
  for (std::ptrdiff_t p = std::ptrdiff_t(EnvelopeLanes) * L; p < n; ++p) {
    last = step(last, in[at(p)]);
    out[at(p)] = last;
  }
  // Each lane against the exact state its piece starts from (the piece
  // before it is exact by now): redone bin by bin until the two agree.
  for (int s = 1; s < EnvelopeLanes; ++s) {
    const std::ptrdiff_t start = std::ptrdiff_t(s) * L;
    const std::ptrdiff_t end = s == EnvelopeLanes - 1 ? n : start + L;
    float exact = out[at(start - 1)];
    if (SameBits(entry[s], exact)) continue;
    for (std::ptrdiff_t p = start; p < end; ++p) {
      exact = step(exact, in[at(p)]);
      if (SameBits(exact, out[at(p)])) break;
      out[at(p)] = exact;
    }
  }
}

// The same pass with a spectrum held as columns: n = C L bins as L rows of
// C, row o holding bin c L + o in column c, so that a step is one
// operation over a row (vector operations) where the form above took C
// scalar ones. Column c is the chain of the piece c L ... c L + L - 1 in
// either direction (a backward pass runs the rows from L - 1 down), started
// warm bins early in the neighbouring column (zeros beyond the ends). Each
// chain makes the form above's steps in its order, and the pieces are
// checked against their exact entry as there. S spectra (1 or 2) of the
// same size and factor run side by side, so that each one's chains wait
// less for their previous steps; w holds C warm floats a row and spectrum.
template <int C, int S, class Step>
void EnvelopeColumnsPass(const float* const* in, float* const* out, int L, int warm, int dir, Step step,
                         float* const* w) {
  static_assert(C % 4 == 0, "a row is whole quads");
  constexpr int R = C / 4;
  for (int t = 0; t < S; ++t)
    for (int j = 0; j < warm; ++j) {
      // Each row is a row of the input moved by one column: a copy of a
      // known size, which the compiler makes a few vector moves (the
      // element loop, whose arrays it could not tell apart, went a float
      // at a time).
      float* row = w[t] + std::ptrdiff_t(j) * C;
      if (dir > 0) {
        row[0] = 0.0f;
        std::memcpy(row + 1, in[t] + std::ptrdiff_t(L - warm + j) * C, sizeof(float) * (C - 1));
      } else {
        std::memcpy(row, in[t] + std::ptrdiff_t(warm - 1 - j) * C + 1, sizeof(float) * (C - 1));
        row[C - 1] = 0.0f;
      }
    }
  EnvelopeQuad r[R * S];
  for (int q = 0; q < R * S; ++q) r[q] = LoadQuad(w[q / R] + 4 * (q % R));
  for (int j = 0; j < warm; ++j)
    for (int q = 0; q < R * S; ++q) r[q] = step(r[q], LoadQuad(w[q / R] + std::ptrdiff_t(j) * C + 4 * (q % R)));
  float entry[S][C];
  for (int q = 0; q < R * S; ++q) StoreQuad(entry[q / R] + 4 * (q % R), r[q]);
  for (int j = 0; j < L; ++j) {
    const std::ptrdiff_t o = std::ptrdiff_t(dir > 0 ? j : L - 1 - j) * C;
    for (int q = 0; q < R * S; ++q) {
      r[q] = step(r[q], LoadQuad(in[q / R] + o + 4 * (q % R)));
      StoreQuad(out[q / R] + o + 4 * (q % R), r[q]);
    }
  }
  // Bin j of column c's piece in the pass's order.
  auto at = [&](int c, int j) { return std::ptrdiff_t(dir > 0 ? j : L - 1 - j) * C + c; };
  for (int t = 0; t < S; ++t)
    for (int s = 1; s < C; ++s) {
      const int c = dir > 0 ? s : C - 1 - s;
      const int before = dir > 0 ? c - 1 : c + 1;
      float exact = out[t][at(before, L - 1)];
      if (SameBits(entry[t][c], exact)) continue;
      for (int j = 0; j < L; ++j) {
        exact = step(exact, in[t][at(c, j)]);
        if (SameBits(exact, out[t][at(c, j)])) break;
        out[t][at(c, j)] = exact;
      }
    }
}

// rows x cols floats at from (row stride fromStride) to cols x rows at to
// (row stride toStride), element (r, c) to (c, r). Four by four in
// registers where both counts are multiples of 4 (the element by element
// copy stored a float a cycle at the best); copies only, so the bits stay.
void Transpose(const float* from, int fromStride, float* to, int toStride, int rows, int cols) {
  if (rows % 4 == 0 && cols % 4 == 0) {
    const std::ptrdiff_t f1 = fromStride, t1 = toStride;
    for (int r = 0; r < rows; r += 4)
      for (int c = 0; c < cols; c += 4) {
        const float* f = from + r * f1 + c;
        __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + f1), d = _mm_loadu_ps(f + 2 * f1), e = _mm_loadu_ps(f + 3 * f1);
        _MM_TRANSPOSE4_PS(a, b, d, e);
        float* t = to + c * t1 + r;
        _mm_storeu_ps(t, a);
        _mm_storeu_ps(t + t1, b);
        _mm_storeu_ps(t + 2 * t1, d);
        _mm_storeu_ps(t + 3 * t1, e);
      }
    return;
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) to[std::ptrdiff_t(c) * toStride + r] = from[std::ptrdiff_t(r) * fromStride + c];
}

// The three pairs of passes of S spectra of n = C L bins through columns:
// scratch[t] holds 2 n floats and the warm rows (at most L of C) each.
template <int C, int S>
void EnvelopeColumns(const float* const* s, float* const* e, int n, const float* factors, const int* warms,
                     float* const* scratch) {
  const int L = n / C;
  float *x[S], *y[S], *w[S];
  for (int t = 0; t < S; ++t) {
    x[t] = scratch[t];
    y[t] = scratch[t] + n;
    w[t] = scratch[t] + 2 * n;
    // Piece c (bins c L ...) becomes column c.
    Transpose(s[t], L, x[t], C, C, L);
  }
  for (int k = 0; k < 3; ++k) {
    EnvelopeColumnsPass<C, S>(x, y, L, warms[k], -1, EnvelopeBackward{factors[k]}, w);
    EnvelopeColumnsPass<C, S>(y, x, L, warms[k], 1, EnvelopeForward{factors[k]}, w);
  }
  for (int t = 0; t < S; ++t) Transpose(x[t], C, e[t], L, L, C);
}

// Columns of this many where the pieces hold each pass's warm steps:
// twice the chains a row, so each step's latency hides behind more work.
constexpr int EnvelopeWideLanes = 16;

}  // namespace

namespace {
// The passes' factors and warm steps (chains split into pieces forget
// their early start within them) and how many pieces a pass splits into:
// 16 or 8 where each piece and the pad hold the warm steps, else 0 (the
// serial passes).
int EnvelopeSplit(int n, double sampleRate, float* factors, int* warms) {
  const double a = sampleRate * 0.021333333333333333 / n;
  const double exponents[3] = {-0.5145731728297583, -1.0, -1.7369655941662063};
  const int pad = ZSpectralUtils::EnvelopePad(n);
  int most = 0;
  for (int k = 0; k < 3; ++k) {
    factors[k] = float(std::pow(2.0, exponents[k] * a));
    // Time constants of the factor per bin; chains that would start more
    // than a piece early gain nothing.
    const double fall = -std::log(double(factors[k]));
    const double warm = std::ceil(EnvelopeForgetting / fall);
    if (!(fall > 0) || !(warm <= pad) || !(warm <= n)) return 0;
    warms[k] = std::max(int(warm), 1);
    most = std::max(most, warms[k]);
  }
  if (n % EnvelopeWideLanes == 0 && most <= n / EnvelopeWideLanes) return EnvelopeWideLanes;
  return n / EnvelopeLanes >= 1 && most <= n / EnvelopeLanes ? EnvelopeLanes : 0;
}
}  // namespace

void ZSpectralUtils::GenerateSpectralEnvelopes(const float* s0, const float* s1, float* e0, float* e1, int n,
                                               double sampleRate, float* scratch0, float* scratch1) noexcept {
  float factors[3];
  int warms[3];
  const int lanes = n >= 1 && n % EnvelopeLanes == 0 && scratch0 && scratch1 ? EnvelopeSplit(n, sampleRate, factors, warms) : 0;
  if (lanes > 0) {
    const float* from[2] = {s0, s1};
    float* to[2] = {e0, e1};
    float* room[2] = {scratch0, scratch1};
    if (lanes == EnvelopeWideLanes)
      EnvelopeColumns<EnvelopeWideLanes, 2>(from, to, n, factors, warms, room);
    else
      EnvelopeColumns<EnvelopeLanes, 2>(from, to, n, factors, warms, room);
    return;
  }
  GenerateSpectralEnvelope(s0, e0, n, sampleRate, scratch0);
  GenerateSpectralEnvelope(s1, e1, n, sampleRate, scratch1);
}

void ZSpectralUtils::GenerateSpectralEnvelope(const float* s, float* e, int n, double sampleRate,
                                              float* scratch) noexcept {
  if (n < 1) return;
  float factors[3];
  int warms[3];
  const int lanes = scratch ? EnvelopeSplit(n, sampleRate, factors, warms) : 0;
  if (lanes == 0) {
    GenerateSpectralEnvelope<float>(s, e, n, sampleRate);
    return;
  }
  if (n % EnvelopeLanes == 0) {
    // Columns: the two arrays of n, then the warm rows (at most a piece's
    // worth, n floats, within the 4 pad left).
    const float* from[1] = {s};
    float* to[1] = {e};
    float* room[1] = {scratch};
    if (lanes == EnvelopeWideLanes)
      EnvelopeColumns<EnvelopeWideLanes, 1>(from, to, n, factors, warms, room);
    else
      EnvelopeColumns<EnvelopeLanes, 1>(from, to, n, factors, warms, room);
    return;
  }
  const int pad = EnvelopePad(n);
  float* x = scratch + pad;
  float* y = scratch + (n + 2 * pad) + pad;
  for (float* b : {x, y}) {
    std::fill_n(b - pad, pad, 0.0f);
    std::fill_n(b + n, pad, 0.0f);
  }
  std::copy_n(s, n, x);
  for (int k = 0; k < 3; ++k) {
    EnvelopePass(x, y, n, warms[k], -1, EnvelopeBackward{factors[k]});
    EnvelopePass(y, x, n, warms[k], 1, EnvelopeForward{factors[k]});
  }
  std::copy_n(x, n, e);
}
