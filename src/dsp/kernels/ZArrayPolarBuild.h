#pragma once
// The magnitude and the true frequency every build shares. For the build
// sources only (static).
#include <algorithm>
#include <cmath>

#include "dsp/kernels/ZArrayPolar.h"

// The squares are exact in double and their sum cannot overflow, so the
// root narrowed to float is the correctly rounded float hypot but for
// double rounding; an infinite part wins over a NaN one, as in hypot.
static inline float ZSpectralMagnitude(float re, float im) {
  const float m = float(std::sqrt(double(re) * double(re) + double(im) * double(im)));
  if (m == m) return m;
  return std::isinf(re) || std::isinf(im) ? __builtin_inff() : m;
}

// One bin's true frequency (see ZArray_TrueFrequency_Double). The half-turn
// count is truncated and halved as doubles, as the vector build does: the
// value of the integer count where that is representable, and a NaN or
// infinite difference never meets an integer conversion.
static inline double ZTrueFrequency(float phase, double& previous, int k, double advance, double width) {
  double d = double(phase) - (previous + double(k) * advance);
  previous = phase;
  // Wrapped by whole turns towards 0, without a branch on the sign: the
  // same values as taking d / pi or -d / pi by side (x - (-y) is x + y).
  const double q = std::trunc(std::fabs(d) / 3.141592653589793);
  d -= std::copysign(6.283185307179586 * std::floor((q + 1.0) * 0.5), d > 0.0 ? 1.0 : -1.0);
  return (double(k) + d / advance) * width;
}

// One bin's envelope ratio times its magnitude (see
// ZArray_EnvelopeRatios_Double): std::min keeps a NaN quotient, std::max
// then gives 0 for it.
static inline double ZEnvelopeRatio(const float* envelope, const int* numerators, const float* magnitudes, int k) {
  const double q = double(envelope[numerators[k]]) / double(envelope[k]);
  return std::max(0.0, std::min(q, 100.0)) * double(magnitudes[k]);
}

// One bin of a peak's spreading (see ZArray_SpreadPeaks_Double).
static inline void ZSpreadBin(double& magnitude, double& phase, double weight, float source, double gain,
                              double delta) {
  const double c = weight * gain;
  if (c > magnitude) {
    magnitude = c;
    phase = double(source) + delta;
  }
}

// Bins k ... k + Lanes::Width - 1 of a peak (m and ph moved by it), through
// the build's lane operations (Lanes: V, Width, Set, Load, Widen (floats to
// doubles), Mul, Add, Greater (a mask), And, Choose (mask ? a : b), Store);
// the comparison's mask picks each lane's new or old values, so a NaN keeps
// the old. Not Whole: only the lanes of keep may change, the others are
// written back as they were (Whole ignores keep).
template <class Lanes, bool Whole = true>
static inline void ZSpreadStep(double* m, double* ph, const double* weights, const float* sourcePhases, int k,
                               typename Lanes::V g, typename Lanes::V d, typename Lanes::V keep) {
  using V = typename Lanes::V;
  const V c = Lanes::Mul(Lanes::Load(weights + k), g);
  const V old = Lanes::Load(m + k);
  V larger = Lanes::Greater(c, old);
  if constexpr (!Whole) larger = Lanes::And(larger, keep);
  Lanes::Store(m + k, Lanes::Choose(larger, c, old));
  const V fresh = Lanes::Add(Lanes::Widen(sourcePhases + k), d);
  Lanes::Store(ph + k, Lanes::Choose(larger, fresh, Lanes::Load(ph + k)));
}

// The spreading, Lanes::Width bins a step (ZSpreadStep). A peak's last bins
// go to tail(m, ph, k, end, move, g, d) first, which does them and answers
// true, or answers false for them to go bin by bin.
template <class Lanes, class Tail>
static void ZSpreadPeaks(double* magnitudes, double* phases, const double* weights, const float* sourcePhases,
                         const int* starts, const int* ends, const int* moves, const double* gains,
                         const double* deltas, int count, Tail tail) {
  using V = typename Lanes::V;
  for (int p = 0; p < count; ++p) {
    const int move = moves[p];
    double* m = magnitudes + move;
    double* ph = phases + move;
    const double gain = gains[p], delta = deltas[p];
    const V g = Lanes::Set(gain), d = Lanes::Set(delta);
    int k = starts[p];
    const int end = ends[p];
    for (; k + Lanes::Width <= end; k += Lanes::Width) ZSpreadStep<Lanes>(m, ph, weights, sourcePhases, k, g, d, g);
    if (k < end && tail(m, ph, k, end, move, g, d)) continue;
    for (; k < end; ++k) ZSpreadBin(m[k], ph[k], weights[k], sourcePhases[k], gain, delta);
  }
}
