#include "dsp/ZInterpolation.h"

#include <algorithm>
#include <cmath>

void ZInterpolation::Cubic::InitializeByDerivatives(Point p0, double s0, Point p1, double s1) {
  // The local cubic y0 + s0 t + q t^2 + r t^3 (t = x - x0), then in powers of x.
  const double x0 = p0.x, y0 = p0.y;
  const double d = p1.x - x0;
  const double q = (3 * (p1.y - y0) - (2 * s0 + s1) * d) / (d * d);
  const double r = (p1.y - y0 - (d * d * q + d * s0)) / (d * d * d);
  C3 = r;
  C2 = q - 3 * r * x0;
  C1 = 3 * r * x0 * x0 - 2 * q * x0 + s0;
  C0 = q * x0 * x0 + y0 - (x0 * x0 * r + s0) * x0;
}

void ZInterpolation::BezierQuadratic::Initialize(Point p0, Point p1, Point p2) {
  const double a = p0.y - 2 * p1.y + p2.y;
  const double b = 2 * (p1.y - p0.y);
  const double h = p0.x - 2 * p1.x + p2.x;
  if (std::fabs(h) >= 1e-10) {
    // x is quadratic in the curve parameter: t = TOffset + sqrt(RootSlope x + RootConstant) TScale.
    C2 = a;
    C1 = b;
    C0 = p0.y;
    TOffset = (p0.x - p1.x) / h;
    RootConstant = p1.x * p1.x - p0.x * p2.x;
    RootSlope = h;
    TScale = 1.0 / h;
    Linear = 0;
  } else {
    // Evenly spaced x: t = (x - x0) g, so y is a quadratic in x.
    const double g = 1.0 / (p2.x - p0.x);
    const double x0 = p0.x;
    C2 = g * g * a;
    C1 = 2 * (-x0 * g * g * a) + b * g;
    C0 = p0.y - (b * g - x0 * g * g * a) * x0;
    Linear = 1;
  }
}

void ZInterpolation::FourthOrder::MoveToRect(Point p0, Point p1) {
  Offset = -p0.x;
  const double c = 1.0 / std::max(p1.x - p0.x, 1e-5);
  const double d = p1.y - p0.y;
  const double c2 = c * c;
  C4 *= c2 * c2 * d;
  C3 *= c2 * c * d;
  C2 *= c2 * d;
  C1 *= c * d;
  C0 = C0 * d + p0.y;
}
