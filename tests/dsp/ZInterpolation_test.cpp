#include "dsp/ZInterpolation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ZInterpolationTests {

TEST(ZInterpolation, SincTableHasItsTellingEntries) {
  const double* T = ZInterpolation::SincCoefficients;
  EXPECT_EQ(T[0], 0.8314723729548406);
  EXPECT_EQ(T[2463], 0.0);
  struct Entry {
    int index;
    double value;
  };
  const Entry entries[] = {{64, 0.6124609274882937},     {128, 0.1586992324220288},
                           {256, -0.13174368939679199},  {1024, 0.014894145069194628},
                           {2048, -0.0002483677962776488}, {2304, 4.721331043794107e-06}};
  for (const Entry& e : entries) EXPECT_NEAR(T[e.index], e.value, 2e-6) << e.index;
  // Zero crossings at multiples of 1 / cutoff.
  for (int k = 1; k <= 15; ++k) {
    const double u = k / ZInterpolation::SincCutoff;
    const int i = int(u * 128);
    EXPECT_LE(T[i] * T[i + 1], 0.0) << k;
  }
  // Whole-distance values sum to 1: a constant passes the interpolator.
  double sum = T[0];
  for (int k = 1; k <= 18; ++k) sum += 2 * T[128 * k];
  EXPECT_NEAR(sum, 1.0, 2e-5);
}

double CubicAt(const ZInterpolation::Cubic& c, double x) { return ((c.C3 * x + c.C2) * x + c.C1) * x + c.C0; }

TEST(ZInterpolation, CubicMeetsBothPointsWithTheirSlopes) {
  ZInterpolation::Cubic c;
  c.InitializeByDerivatives({2.0, 1.0}, 0.5, {5.0, -2.0}, 3.0);
  EXPECT_NEAR(CubicAt(c, 2.0), 1.0, 1e-12);
  EXPECT_NEAR(CubicAt(c, 5.0), -2.0, 1e-12);
  auto slope = [&](double x) { return (3 * c.C3 * x + 2 * c.C2) * x + c.C1; };
  EXPECT_NEAR(slope(2.0), 0.5, 1e-12);
  EXPECT_NEAR(slope(5.0), 3.0, 1e-12);
}

// The record's value at x, as the curve kernels evaluate it.
double BezierAt(const ZInterpolation::BezierQuadratic& b, double x) {
  const double t = b.Linear ? x : b.TOffset + b.TScale * std::sqrt(std::max(0.0, b.RootSlope * x + b.RootConstant));
  return (b.C2 * t + b.C1) * t + b.C0;
}

TEST(ZInterpolation, BezierFollowsTheCurveInBothModes) {
  struct Case {
    double x0, y0, x1, y1, x2, y2;
    int linear;
  };
  const Case cases[] = {{0, 0, 0.25, 1, 1, 0.5, 0}, {1, 2, 3, 0, 4, 1, 0}, {0, 1, 1, 3, 2, -1, 1}, {2, 0, 2.5, 4, 3, 1, 1}};
  for (const Case& c : cases) {
    ZInterpolation::BezierQuadratic b;
    b.Initialize({c.x0, c.y0}, {c.x1, c.y1}, {c.x2, c.y2});
    EXPECT_EQ(b.Linear, c.linear);
    for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
      const double x = (1 - t) * (1 - t) * c.x0 + 2 * t * (1 - t) * c.x1 + t * t * c.x2;
      const double y = (1 - t) * (1 - t) * c.y0 + 2 * t * (1 - t) * c.y1 + t * t * c.y2;
      EXPECT_NEAR(BezierAt(b, x), y, 1e-9) << c.x1 << " t " << t;
    }
  }
}

TEST(ZInterpolation, FourthOrderMovesOntoItsRectangle) {
  // u^4 over the unit square, onto (1, 2)..(3, 6): y = 2 + 4 ((x - 1) / 2)^4.
  ZInterpolation::FourthOrder f;
  f.C4 = 1.0;
  f.MoveToRect({1, 2}, {3, 6});
  auto at = [&](double x) {
    const double u = x + f.Offset;
    return (((f.C4 * u + f.C3) * u + f.C2) * u + f.C1) * u + f.C0;
  };
  EXPECT_NEAR(at(1.0), 2.0, 1e-12);
  EXPECT_NEAR(at(2.0), 2.25, 1e-12);
  EXPECT_NEAR(at(3.0), 6.0, 1e-12);
  // A rectangle with no width takes 1e-5.
  ZInterpolation::FourthOrder g;
  g.C1 = 1.0;
  g.MoveToRect({4, 0}, {3, 1});
  EXPECT_NEAR(g.C1, 1e5, 1e-6);
  EXPECT_EQ(g.Offset, -4.0);
}

}  // namespace ZInterpolationTests

namespace ZInterpolationOutPlaceTests {

TEST(ZInterpolation, ResizeBufferOutPlaceKeepsTheEndsAndTheSource) {
  std::vector<float> source(2048);
  for (int i = 0; i < 2048; ++i) source[size_t(i)] = float(i);
  std::vector<float> out(1024);
  ZInterpolation::ResizeBufferOutPlace<float>(source.data(), 2048, out.data(), 1024);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1023], 2047);
  EXPECT_NEAR(out[512], 512 * 2047.0 / 1023, 1e-3);
  EXPECT_EQ(source[5], 5);  // untouched
  std::vector<float> small = {1, 3};
  ZInterpolation::ResizeBufferOutPlace<float>(small.data(), 2, out.data(), 1024);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1023], 3);
  EXPECT_NEAR(out[511], 1 + 2 * 511 / 1023.0, 1e-6);
}

TEST(ZInterpolation, ResizeBufferOutPlaceIntoItsOwnSourceIsTheInPlaceResize) {
  const struct {
    int from, to;
  } cases[] = {{2048, 1024}, {5, 3}, {7, 2}, {7, 1}, {3, 9}, {4, 4}};
  for (const auto& c : cases) {
    std::vector<float> inPlace(size_t(std::max(c.from, c.to)));
    for (int i = 0; i < c.from; ++i) inPlace[size_t(i)] = float(i * i % 17) - 3.5f;
    std::vector<float> aliased = inPlace;
    ZInterpolation::ResizeBuffer<float>(inPlace.data(), c.from, c.to);
    ZInterpolation::ResizeBufferOutPlace<float>(aliased.data(), c.from, aliased.data(), c.to);
    EXPECT_EQ(aliased, inPlace) << c.from << " to " << c.to;
  }
}

}  // namespace ZInterpolationOutPlaceTests
