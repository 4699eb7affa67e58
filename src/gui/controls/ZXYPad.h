#pragma once
// ZXYPad: the two-value pad. So far its corner geometry, which the macro
// controls use without a control: where N corners sit and how a point
// weighs them. The control itself comes with the controls. Any thread; no
// allocation.
#include <cmath>

#include "graphics/ZVector2D.h"

class ZXYPad {
public:
  // Corner positions in pad space (y grows downwards): four corners are the
  // square's top-left, top-right, bottom-left, bottom-right; three sit at
  // the top centre, lower left and lower right; other counts go round a
  // circle from the middle of the right edge.
  static void GetCornerPositions(int n, ZVector2DT<double>* positions) {
    if (n == 4) {
      positions[0] = ZVector2DT<double>(0, 0);
      positions[1] = ZVector2DT<double>(1, 0);
      positions[2] = ZVector2DT<double>(0, 1);
      positions[3] = ZVector2DT<double>(1, 1);
      return;
    }
    for (int i = 0; i < n; ++i) positions[i] = CornerPosition(n, i);
  }

  // One weight per corner for point, summing to 1: bilinear for four
  // corners (power unused), else inverse distances raised to power, each
  // distance floored at 1e-10 (a point on a corner gives it nearly all).
  // positions, when not null, receives the corner positions.
  static void GetCornerWeights(int n, ZVector2DT<double> point, double* weights, ZVector2DT<double>* positions,
                               double power) {
    if (n <= 0) return;
    const double x = point.x, y = point.y;
    if (n == 4) {
      weights[0] = (1 - x) * (1 - y);
      weights[1] = x * (1 - y);
      weights[2] = (1 - x) * y;
      weights[3] = x * y;
      if (positions) GetCornerPositions(4, positions);
      return;
    }
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      // Positions one at a time, so no scratch array is needed.
      const ZVector2DT<double> corner = CornerPosition(n, i);
      if (positions) positions[i] = corner;
      const double dx = corner.x - x, dy = corner.y - y;
      double d = std::sqrt(dx * dx + dy * dy);
      if (std::fabs(power - 1) < 1e-10) {
        // d as it is
      } else if (std::fabs(power - 2) < 1e-10) {
        d = d * d;
      } else if (std::fabs(power - 3) < 1e-10) {
        d = d * d * d;
      } else if (std::fabs(power - 4) < 1e-10) {
        d = d * d * d * d;
      } else if (std::fabs(power - 0.5) < 1e-10) {
        d = std::sqrt(d);
      } else {
        d = std::pow(d, power);
      }
      if (!(d >= 1e-10)) d = 1e-10;
      weights[i] = 1 / d;
      sum += weights[i];
    }
    const double scale = 1 / (sum > 1e-10 ? sum : 1e-10);
    for (int i = 0; i < n; ++i) weights[i] *= scale;
  }

private:
  static ZVector2DT<double> CornerPosition(int n, int i) {
    const double pi = 3.14159265358979323846;
    const double start = n == 3 ? -pi / 2 : 0.0;
    const double step = n == 3 ? -2 * pi / 3 : 2 * pi / n;
    const double a = start + i * step;
    return ZVector2DT<double>((std::cos(a) + 1) * 0.5, (std::sin(a) + 1) * 0.5);
  }
};
