#include "dsp/ZAnalysisUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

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
  float operator()(float r, float x) const { return x + d * (r - x); }
};
struct EnvelopeForward {
  float d;
  float operator()(float r, float x) const { return d * (r + x); }
};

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

}  // namespace

void ZSpectralUtils::GenerateSpectralEnvelope(const float* s, float* e, int n, double sampleRate,
                                              float* scratch) noexcept {
  if (n < 1) return;
  const double a = sampleRate * 0.021333333333333333 / n;
  const double exponents[3] = {-0.5145731728297583, -1.0, -1.7369655941662063};
  const int pad = EnvelopePad(n);
  const int piece = n / EnvelopeLanes;
  float factors[3];
  int warms[3];
  bool split = scratch != nullptr;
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
  if (!split || piece < 1) {
    GenerateSpectralEnvelope<float>(s, e, n, sampleRate);
    return;
  }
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
