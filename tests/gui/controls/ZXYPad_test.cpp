// The pad's corner geometry: positions and weights.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/ZXYPad.h"

namespace ZXYPadTests {

using Point = ZVector2DT<double>;

TEST(ZXYPad, FourCornersWeighBilinearly) {
  double w[4];
  Point p[4];
  ZXYPad::GetCornerWeights(4, Point(0.25, 0.5), w, p, 7.0);
  const double expected[4] = {0.375, 0.125, 0.375, 0.125};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(w[i], expected[i]) << i;
  EXPECT_EQ(p[1].x, 1);
  EXPECT_EQ(p[1].y, 0);
  EXPECT_EQ(p[2].x, 0);
  EXPECT_EQ(p[2].y, 1);
}

TEST(ZXYPad, OtherCountsSitOnACircle) {
  Point p[6];
  ZXYPad::GetCornerPositions(3, p);
  EXPECT_NEAR(p[0].x, 0.5, 1e-12);  // top centre, then lower left and lower right
  EXPECT_NEAR(p[0].y, 0.0, 1e-12);
  EXPECT_LT(p[1].x, 0.5);
  EXPECT_GT(p[1].y, 0.5);
  EXPECT_GT(p[2].x, 0.5);
  ZXYPad::GetCornerPositions(6, p);
  EXPECT_NEAR(p[0].x, 1.0, 1e-12);  // from the right edge's middle, clockwise on screen
  EXPECT_NEAR(p[0].y, 0.5, 1e-12);
  EXPECT_GT(p[1].y, 0.5);
}

TEST(ZXYPad, InverseDistanceWeights) {
  for (double power : {0.5, 1.0, 2.0, 2.5, 3.0, 4.0}) {
    double w[5];
    Point p[5];
    const Point point(0.3, 0.6);
    ZXYPad::GetCornerWeights(5, point, w, p, power);
    double sum = 0;
    for (double v : w) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-12) << power;
    // Weights go as 1 / distance^power.
    const double d0 = std::hypot(p[0].x - point.x, p[0].y - point.y);
    const double d3 = std::hypot(p[3].x - point.x, p[3].y - point.y);
    EXPECT_NEAR(w[0] / w[3], std::pow(d3 / d0, power), 1e-9) << power;
  }
  // The centre weighs all corners alike; a corner takes (nearly) all.
  double w[6];
  ZXYPad::GetCornerWeights(6, Point(0.5, 0.5), w, nullptr, 3.0);
  for (double v : w) EXPECT_NEAR(v, 1.0 / 6, 1e-12);
  Point corner[3];
  ZXYPad::GetCornerPositions(3, corner);
  ZXYPad::GetCornerWeights(3, corner[2], w, nullptr, 2.0);
  EXPECT_NEAR(w[2], 1.0, 1e-9);
  EXPECT_NEAR(w[0], 0.0, 1e-9);
}

}  // namespace ZXYPadTests
