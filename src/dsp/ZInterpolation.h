#pragma once
// Coefficient records of the interpolation curves. The envelope segment items
// fill them; the curve kernels (dsp/kernels/ZInterpolation*.h) only read them.
// Plain data: any thread may read a record while nobody writes it.
//
// Also the windowed-sinc kernel table of the fractional delay and the
// resampler, and the in-place linear resampling of a delay's history.
#include "core/ZTypes.h"
#include "graphics/ZVector2D.h"

class ZInterpolation {
public:
  using Point = ZVector2DT<double>;

  // The interpolation kernel K(u) = fc sinc(fc u) w(u) at u = i / SincSteps
  // (fc = SincCutoff of the Nyquist frequency, w a Kaiser bell reaching 0
  // before u = 19.25); tools/gen_sinc_table.py writes it.
  static constexpr int SincCount = 2464;
  static constexpr int SincSteps = 128;
  static constexpr double SincCutoff = 0.8314723729548406;
  static const double SincCoefficients[SincCount];

  // K(u) for 0 <= u < 19, linear between the table's entries.
  static double Sinc(double u) {
    const double p = u * SincSteps;
    const int k = int(p);
    return SincCoefficients[k] + (SincCoefficients[k + 1] - SincCoefficients[k]) * (p - double(k));
  }

  // Resamples data[0 .. oldCount) in place to newCount samples by linear
  // interpolation; the first and last sample stay. The storage must hold
  // max(oldCount, newCount) samples. Never allocates.
  template <class T>
  static void ResizeBuffer(T* data, int oldCount, int newCount) {
    if (newCount < 2 || oldCount == newCount || oldCount <= 0) return;
    if (oldCount == 1) {
      for (int i = 1; i < newCount; ++i) data[i] = data[0];
      return;
    }
    const double step = double(oldCount - 1) / double(newCount - 1);
    auto at = [&](int i) {
      const double p = double(i) * step;
      const int j = int(p);
      const double a = double(data[j]);
      const double b = j + 1 < oldCount ? double(data[j + 1]) : a;
      return T(a + (b - a) * (p - double(j)));
    };
    if (newCount < oldCount) {
      // Ascending: every source index j >= i is still unread.
      for (int i = 1; i <= newCount - 2; ++i) data[i] = at(i);
      data[newCount - 1] = data[oldCount - 1];
    } else {
      // Descending: every source index j + 1 <= i stays untouched until used.
      data[newCount - 1] = data[oldCount - 1];
      for (int i = newCount - 2; i >= 1; --i) data[i] = at(i);
    }
  }

  // Resamples count source values into newCount destination values, as
  // ResizeBuffer does in place. The source is left as it was.
  template <class T>
  static void ResizeBufferOutPlace(const T* source, int count, T* destination, int newCount) {
    if (count <= 0 || newCount <= 0) return;
    // In place, one value keeps the first, as ResizeBuffer does; a shrink
    // below reads only indexes at or above the one it writes, so it may run
    // in place.
    if (source == destination && newCount < 2) return;
    if (count <= newCount) {
      for (int i = 0; i < count; ++i) destination[i] = source[i];
      ResizeBuffer<T>(destination, count, newCount);
      return;
    }
    const double step = double(count - 1) / double(newCount > 1 ? newCount - 1 : 1);
    for (int i = 0; i < newCount; ++i) {
      const double p = double(i) * step;
      const int j = int(p);
      const double a = double(source[j]);
      const double b = j + 1 < count ? double(source[j + 1]) : a;
      destination[i] = T(a + (b - a) * (p - double(j)));
    }
    destination[newCount - 1] = source[count - 1];
  }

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

    // The quadratic Bezier from p0 over the control point p1 to p2, as a
    // function of x.
    void Initialize(Point p0, Point p1, Point p2);
  };

  // v(x) = ((C3*x + C2)*x + C1)*x + C0
  struct Cubic {
    double C3 = 0.0;
    double C2 = 0.0;
    double C1 = 0.0;
    double C0 = 0.0;

    // The cubic through p0 with slope s0 and p1 with slope s1 (p0.x != p1.x).
    void InitializeByDerivatives(Point p0, double s0, Point p1, double s1);
  };

  // u = x + Offset; v = C4*u^4 + C3*u^3 + C2*u^2 + C1*u + C0
  struct FourthOrder {
    double Offset = 0.0;
    double C4 = 0.0;
    double C3 = 0.0;
    double C2 = 0.0;
    double C1 = 0.0;
    double C0 = 0.0;

    // Maps a curve over the unit square onto the rectangle from p0 to p1
    // (widths below 1e-5 count as 1e-5).
    void MoveToRect(Point p0, Point p1);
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

  // Fills 8192 destination samples by Catmull-Rom interpolation of the
  // periodic source of length samples, advancing step source samples per
  // destination sample; reads wrap around the period. The fourth and sixth
  // arguments are not used. No allocation; any thread.
  template <class T>
  static void ResizeBufferPeriodic(const T* source, int length, T* destination, int, double step, char) {
    if (length < 1) return;
    for (int i = 0; i < 8192; ++i) {
      const double p = i * step;
      const long long k = (long long)p;
      const double f = p - double(k);
      const double ym1 = source[(length - 1 + k) % length];
      const double y0 = source[k % length];
      const double y1 = source[(k + 1) % length];
      const double y2 = source[(k + 2) % length];
      const double c1 = (y1 - ym1) / 2;
      const double c2 = ym1 - 2.5 * y0 + 2 * y1 - y2 / 2;
      const double c3 = (y2 - ym1) / 2 + 1.5 * (y0 - y1);
      destination[i] = T(y0 + f * (c1 + f * (c2 + f * c3)));
    }
  }
};
