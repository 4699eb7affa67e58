#pragma once
// Coefficient records of the interpolation curves. The envelope segment items
// fill them; the curve kernels (dsp/kernels/ZInterpolation*.h) only read them.
// Plain data: any thread may read a record while nobody writes it.
#include "core/ZTypes.h"

class ZInterpolation {
public:
  // v(x) = (C2*x + C1)*x + C0
  struct Quadratic {
    double C2 = 0.0;
    double C1 = 0.0;
    double C0 = 0.0;
  };

  // Starts with the quadratic's fields, so the same record can be handed to
  // the quadratic kernels when Linear is set (C2..C0 then form a quadratic in
  // x). Otherwise t = TOffset + TScale*sqrt(max(0, RootSlope*x + RootConstant))
  // and v = (C2*t + C1)*t + C0.
  struct BezierQuadratic : Quadratic {
    int32 Linear = 0;
    double TOffset = 0.0;
    double RootConstant = 0.0;
    double RootSlope = 0.0;
    double TScale = 0.0;
  };

  // v(x) = ((C3*x + C2)*x + C1)*x + C0
  struct Cubic {
    double C3 = 0.0;
    double C2 = 0.0;
    double C1 = 0.0;
    double C0 = 0.0;
  };

  // u = x + Offset; v = C4*u^4 + C3*u^3 + C2*u^2 + C1*u + C0
  struct FourthOrder {
    double Offset = 0.0;
    double C4 = 0.0;
    double C3 = 0.0;
    double C2 = 0.0;
    double C1 = 0.0;
    double C0 = 0.0;
  };

  // Positions below Split use Left, all others (Split itself too) Right.
  struct DoubleFourthOrder {
    FourthOrder Left;
    FourthOrder Right;
    double Split = 0.0;
  };

  // t = (x + Offset)*Scale; v = (1 - max(0, 1 - t^Power)^Power2)*Height + Base.
  // With Power2 = 1/Power the curve rises from Base (t = 0) to Base + Height
  // (t = 1) and holds there for t > 1.
  struct Exponential {
    double Offset = 0.0;
    double Scale = 0.0;
    double Base = 0.0;
    double Height = 0.0;
    double Power = 0.0;
    double Power2 = 0.0;
  };

  // Positions below Split use Left, all others (Split itself too) Right.
  struct DoubleExponential {
    Exponential Left;
    Exponential Right;
    double Split = 0.0;
  };
};
