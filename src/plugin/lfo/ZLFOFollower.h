#pragma once
// ZLFOFollowerLevel: how a modulator in mode "Envelope" turns its detector
// value into a value from 0 to 1 between "Level min" and "Level max", by
// follower mode. Pure arithmetic: any thread, allocates nothing, throws
// nothing.
#include <algorithm>
#include <cmath>

#include "plugin/lfo/ZLFOEnums.h"

struct ZLFOFollowerLevel {
  // value: a followed level (amplitude), or with "Direct" the midpoint of
  // the block's extremes. Levels in dB; a maximum at or below the minimum
  // acts as the minimum + 1 dB. A value that is not a number maps to 0, so
  // a damaged input never reaches the targets.
  static double Map(double value, int followerMode, double levelMinDb, double levelMaxDb) {
    if (std::isnan(value)) return 0.0;
    const double m = levelMinDb;
    const double M = std::max(m + 1.0, levelMaxDb);
    const double lo = std::exp(m * 0.11512925464970228);
    const double hi = std::exp(M * 0.11512925464970228);
    switch (followerMode) {
      case ZLFOFollowerMode::Linear:
        return std::clamp((value - lo) / (hi - lo), 0.0, 1.0);
      case ZLFOFollowerMode::Squared:
        return std::sqrt(std::clamp((value - lo) / (hi - lo), 0.0, 1.0));
      case ZLFOFollowerMode::Direct:
        return std::clamp((value + lo) / (hi + lo), 0.0, 1.0);
      default: {
        const double dB = std::log(std::clamp(value, lo, hi)) * 8.685889638065037;
        return std::clamp((dB - m) / (M - m), 0.0, 1.0);
      }
    }
  }
};
