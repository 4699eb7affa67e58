#include "dsp/ZAnalysisUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The same pass with a spectrum held as columns: n = 8 L bins as L rows of
// eight, row o holding bin c L + o in column c, so that a step is one
// operation over a row (vector operations) where the form above took eight
// scalar ones. Column c is the chain of the piece c L ... c L + L - 1 in
// either direction (a backward pass runs the rows from L - 1 down), started
// warm bins early in the neighbouring column (zeros beyond the ends). Each
// chain makes the form above's steps in its order, and the pieces are
// checked against their exact entry as there. S spectra (1 or 2) of the
// same size and factor run side by side, so that each one's chains wait
// less for their previous steps; w holds 8 warm floats a spectrum.
template <int S, class Step>
void EnvelopeColumnsPass(const float* const* in, float* const* out, int L, int warm, int dir, Step step,
                         float* const* w) {
  constexpr int C = EnvelopeLanes;
  static_assert(C == 8, "a row is two quads");
  for (int t = 0; t < S; ++t)
    for (int j = 0; j < warm; ++j) {
      float* row = w[t] + std::ptrdiff_t(j) * C;
      if (dir > 0) {
        row[0] = 0.0f;
        for (int c = 1; c < C; ++c) row[c] = in[t][std::ptrdiff_t(L - warm + j) * C + c - 1];
      } else {
        for (int c = 0; c + 1 < C; ++c) row[c] = in[t][std::ptrdiff_t(warm - 1 - j) * C + c + 1];
        row[C - 1] = 0.0f;
      }
    }
  EnvelopeQuad r[2 * S];
  for (int t = 0; t < S; ++t) {
    r[2 * t] = LoadQuad(w[t]);
    r[2 * t + 1] = LoadQuad(w[t] + 4);
  }
  for (int j = 0; j < warm; ++j)
    for (int q = 0; q < 2 * S; ++q) r[q] = step(r[q], LoadQuad(w[q / 2] + std::ptrdiff_t(j) * C + 4 * (q % 2)));
  float entry[S][C];
  for (int q = 0; q < 2 * S; ++q) StoreQuad(entry[q / 2] + 4 * (q % 2), r[q]);
  for (int j = 0; j < L; ++j) {
    const std::ptrdiff_t o = std::ptrdiff_t(dir > 0 ? j : L - 1 - j) * C;
    for (int q = 0; q < 2 * S; ++q) {
      r[q] = step(r[q], LoadQuad(in[q / 2] + o + 4 * (q % 2)));
      StoreQuad(out[q / 2] + o + 4 * (q % 2), r[q]);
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

// The three pairs of passes of S spectra of n = 8 L bins through columns:
// scratch[t] holds 2 n floats and 8 warm rows each.
template <int S>
void EnvelopeColumns(const float* const* s, float* const* e, int n, const float* factors, const int* warms,
                     float* const* scratch) {
  constexpr int C = EnvelopeLanes;
  const int L = n / C;
  float *x[S], *y[S], *w[S];
  for (int t = 0; t < S; ++t) {
    x[t] = scratch[t];
    y[t] = scratch[t] + n;
    w[t] = scratch[t] + 2 * n;
    for (int c = 0; c < C; ++c)
      for (int o = 0; o < L; ++o) x[t][std::ptrdiff_t(o) * C + c] = s[t][std::ptrdiff_t(c) * L + o];
  }
  for (int k = 0; k < 3; ++k) {
    EnvelopeColumnsPass<S>(x, y, L, warms[k], -1, EnvelopeBackward{factors[k]}, w);
    EnvelopeColumnsPass<S>(y, x, L, warms[k], 1, EnvelopeForward{factors[k]}, w);
  }
  for (int t = 0; t < S; ++t)
    for (int c = 0; c < C; ++c)
      for (int o = 0; o < L; ++o) e[t][std::ptrdiff_t(c) * L + o] = x[t][std::ptrdiff_t(o) * C + c];
}

}  // namespace

namespace {
// The passes' factors, and whether chains split into pieces forget their
// early start within a piece and the pad (then each pass's warm steps).
bool EnvelopeSplit(int n, double sampleRate, float* factors, int* warms) {
  const double a = sampleRate * 0.021333333333333333 / n;
  const double exponents[3] = {-0.5145731728297583, -1.0, -1.7369655941662063};
  const int pad = ZSpectralUtils::EnvelopePad(n);
  const int piece = n / EnvelopeLanes;
  bool split = piece >= 1;
  for (int k = 0; k < 3; ++k) {
    factors[k] = float(std::pow(2.0, exponents[k] * a));
    // Time constants of the factor per bin; chains that would start more
    // than a piece early gain nothing.
    const double fall = -std::log(double(factors[k]));
    const double warm = std::ceil(EnvelopeForgetting / fall);
    if (!(fall > 0) || !(warm <= piece) || !(warm <= pad))
      split = false;
    else
      warms[k] = std::max(int(warm), 1);
  }
  return split;
}
}  // namespace

void ZSpectralUtils::GenerateSpectralEnvelopes(const float* s0, const float* s1, float* e0, float* e1, int n,
                                               double sampleRate, float* scratch0, float* scratch1) noexcept {
  float factors[3];
  int warms[3];
  if (n >= 1 && n % EnvelopeLanes == 0 && scratch0 && scratch1 && EnvelopeSplit(n, sampleRate, factors, warms)) {
    const float* from[2] = {s0, s1};
    float* to[2] = {e0, e1};
    float* room[2] = {scratch0, scratch1};
    EnvelopeColumns<2>(from, to, n, factors, warms, room);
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
  if (!scratch || !EnvelopeSplit(n, sampleRate, factors, warms)) {
    GenerateSpectralEnvelope<float>(s, e, n, sampleRate);
    return;
  }
  if (n % EnvelopeLanes == 0) {
    // Columns: the two arrays of n, then the warm rows (at most a piece of
    // eight, within the 4 pad left).
    const float* from[1] = {s};
    float* to[1] = {e};
    float* room[1] = {scratch};
    EnvelopeColumns<1>(from, to, n, factors, warms, room);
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
