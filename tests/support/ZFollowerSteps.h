#pragma once
// The follower's attack-and-release stage written as its steps read, one
// pass each, through the C library's logarithm and exponential: the plain
// form the follower's results are checked against (within a few ulp), and
// the anchor of its benchmark.
#include <algorithm>
#include <cmath>

#include "dsp/ZDynamicsProcessorFollower.h"

// Square roots, the sliding hold, the logarithms of the whole block whenever
// a logarithmic processor is selected, and the running logarithm renewed
// after every linear step. Expects no averaging, no exponential hold and
// at most ZFollowerStepsMost values.
constexpr int ZFollowerStepsMost = 4096;
inline void ZFollowerByTheSteps(ZDynamicsProcessorFollower& f, ZDynamicsProcessorFollower::State& s, float* x, int n) {
  for (int i = 0; i < n; ++i) x[i] = std::sqrt(x[i]);
  if (f.trueHold)
    for (int i = 0; i < n; ++i) x[i] = s.peakHold.Process(x[i]);
  const bool anyLog = f.attackLogarithmic || f.releaseLogarithmic;
  float logs[ZFollowerStepsMost] = {};
  if (anyLog)
    for (int i = 0; i < n; ++i) logs[i] = std::log(x[i] + 1e-15f);
  // The running logarithm goes on from the block before, as the follower's.
  double e = s.envelope, rc = s.releaseCoefficient, peak = 0.0;
  double L = s.logStale ? std::log(1e-15 + e) : s.logEnvelope;
  for (int i = 0; i < n; ++i) {
    const double in = x[i], lx = logs[i];
    const bool attack = e < in;
    double r = attack ? f.attackProcessor(s, e, in, s.attackCoefficient, lx, L)
                      : f.releaseProcessor(s, e, in, rc, lx, L);
    if (f.floorLevel <= 1e-5 && f.limitLevel) r = std::min(r, 1.0);
    if (f.floorLevel > 1e-5) r = std::max(r, f.floorLevel);
    e = r;
    if (anyLog && !(attack ? f.attackLogarithmic : f.releaseLogarithmic)) L = std::log(1e-15 + e);
    rc = f.releaseTimeProcessor(f.params, s, rc, e);
    x[i] = float(e);
    peak = std::max(peak, double(x[i]));
  }
  s.envelope = e;
  s.releaseCoefficient = rc;
  s.blockPeak = peak;
  s.logEnvelope = L;
  s.logStale = false;
}
