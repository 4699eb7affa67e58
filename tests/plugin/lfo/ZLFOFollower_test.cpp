#include "plugin/lfo/ZLFOFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ZLFOFollowerTests {
namespace {

double FromDb(double dB) { return std::pow(10.0, dB / 20.0); }

TEST(ZLFOFollowerLevel, LogarithmicDefaultsMapDecibelsLinearly) {
  const int log = ZLFOFollowerMode::Logarithmic;
  EXPECT_NEAR(ZLFOFollowerLevel::Map(FromDb(-25.0), log, -50.0, 0.0), 0.5, 1e-12);
  EXPECT_EQ(ZLFOFollowerLevel::Map(FromDb(-50.0), log, -50.0, 0.0), 0.0);
  EXPECT_EQ(ZLFOFollowerLevel::Map(FromDb(-90.0), log, -50.0, 0.0), 0.0);
  EXPECT_EQ(ZLFOFollowerLevel::Map(0.0, log, -50.0, 0.0), 0.0);
  EXPECT_EQ(ZLFOFollowerLevel::Map(1.0, log, -50.0, 0.0), 1.0);
  EXPECT_EQ(ZLFOFollowerLevel::Map(3.0, log, -50.0, 0.0), 1.0);
  // A block without samples maps the mapped value once more.
  EXPECT_NEAR(ZLFOFollowerLevel::Map(0.5, log, -50.0, 0.0), (20.0 * std::log10(0.5) + 50.0) / 50.0, 1e-12);
}

TEST(ZLFOFollowerLevel, LinearSquaredAndDirect) {
  const double lo = FromDb(-50.0), hi = 1.0, mid = (lo + hi) / 2;
  EXPECT_NEAR(ZLFOFollowerLevel::Map(mid, ZLFOFollowerMode::Linear, -50.0, 0.0), 0.5, 1e-12);
  EXPECT_NEAR(ZLFOFollowerLevel::Map(mid, ZLFOFollowerMode::Squared, -50.0, 0.0), std::sqrt(0.5), 1e-12);
  EXPECT_EQ(ZLFOFollowerLevel::Map(-1.0, ZLFOFollowerMode::Linear, -50.0, 0.0), 0.0);
  EXPECT_EQ(ZLFOFollowerLevel::Map(2.0, ZLFOFollowerMode::Squared, -50.0, 0.0), 1.0);
  // A symmetric signal's midpoint is 0.
  EXPECT_NEAR(ZLFOFollowerLevel::Map(0.0, ZLFOFollowerMode::Direct, -50.0, 0.0), lo / (hi + lo), 1e-12);
  EXPECT_EQ(ZLFOFollowerLevel::Map(-1.0, ZLFOFollowerMode::Direct, -50.0, 0.0), 0.0);
  EXPECT_EQ(ZLFOFollowerLevel::Map(1.0, ZLFOFollowerMode::Direct, -50.0, 0.0), 1.0);
}

TEST(ZLFOFollowerLevel, MaximumAtOrBelowMinimumActsAsOneDecibelAbove) {
  for (int mode = 0; mode < ZLFOFollowerMode::Count; ++mode)
    for (double v : {0.0, 0.01, FromDb(-20.5), 0.5}) {
      EXPECT_EQ(ZLFOFollowerLevel::Map(v, mode, -20.0, -30.0), ZLFOFollowerLevel::Map(v, mode, -20.0, -19.0));
      EXPECT_EQ(ZLFOFollowerLevel::Map(v, mode, -20.0, -20.0), ZLFOFollowerLevel::Map(v, mode, -20.0, -19.0));
    }
  EXPECT_NEAR(ZLFOFollowerLevel::Map(FromDb(-19.5), ZLFOFollowerMode::Logarithmic, -20.0, -30.0), 0.5, 1e-12);
}

TEST(ZLFOFollowerLevel, NotANumberMapsToZero) {
  for (int mode = 0; mode < ZLFOFollowerMode::Count; ++mode)
    EXPECT_EQ(ZLFOFollowerLevel::Map(std::numeric_limits<double>::quiet_NaN(), mode, -50.0, 0.0), 0.0);
}

}  // namespace
}  // namespace ZLFOFollowerTests
