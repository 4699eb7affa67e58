#pragma once
// ZXYPad: edits two values at once on a field, the first as X, the second
// as Y (ratios 0..1). It may carry corners, each with a colour and a
// content, weighed from the current point: four corners make a square with
// bilinear weights, any other count sits on a circle with inverse-distance
// weights. The control lives on the user-interface thread; the static
// corner geometry (GetCornerPositions, GetCornerWeights) runs on any
// thread, the audio thread included: it allocates nothing, takes no lock
// and throws nothing.
#include <cmath>

#include "core/ZList.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZColor.h"
#include "graphics/ZVector2D.h"
#include "gui/ZContent.h"
#include "gui/ZControlValue.h"
#include "gui/values/ZTypeStorage.h"

class ZDrawer;

class ZXYPad : public ZControlValue {
public:
  enum : uint16 {
    Dragging = 0x001,
    XHeld = 0x002,
    YHeld = 0x004,
    ValueText = 0x008,
    NamedValueText = 0x010,
    NameLabels = 0x020,
    Axes = 0x100,
    YUpwards = 0x200,
    Circular = 0x400
  };

  // The X value becomes the control's value and the Y value its second
  // one, each owned when told so; then the corners are set up.
  ZXYPad(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& xName, ZValue* xValue,
         const ZStringT<60>& yName, ZValue* yValue, char ownsX, char ownsY, int cornerCount);
  ~ZXYPad() override;

  // A new count gets empty contents for new corners and the hue circle as
  // colours; the current count changes nothing.
  void SetCornerCount(int n);
  int GetCornerCount() const { return CornerContents.GetCount(); }
  // SetCornerCount, then no texts, labels or axes.
  void ConfigureCircularPad(int n);
  // Binds the exponent of the circular weights to an outside variable, or
  // takes a changed own value, else returns to the pad's own.
  void SetCircleRatioPower(const ZTypeStorage<double, double>& power);
  double GetCircleRatioPower() const { return CirclePower.Get(); }

  virtual ZRectT<int> GetFieldRect();
  virtual int ScaleX(int n);
  // The grid of the field.
  virtual void PaintSubAxes(ZDrawer& drawer, ZColor colour, ZRectT<int> field);

  // The handle in control coordinates; (-1, -1) without both values.
  ZVector2DT<double> GetPointPos();
  // Paints the pad in colour and answers the handle ((0, 0) when nothing
  // is painted: without both values or with fewer than three corners).
  ZVector2DT<int> PaintXYPad(ZDrawer& drawer, ZColor colour, char colouredLines, char paintHandle);

  ZStringT<60> GetValueName(char second) override;
  void DeInitializeStyle() override;
  void Paint(ZDrawer& drawer) override;
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  bool HasHelpInfo() const override { return true; }
  void GetHelpInfo(ZXmlItem& item) override;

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

  ZVector2DT<int> ReferencePoint{0, 0};
  double SavedXRatio = 0;
  double SavedYRatio = 0;
  ZStringT<60> XName;
  ZStringT<60> YName;
  ZAlphaMask YLabelMask;
  ZList<ZContent, 4> CornerContents;
  ZStaticList<ZColor, 4> CornerColors;
  uint16 PadFlags = 0x338;

private:
  // The circle power's own slot starts at 2 (a usable exponent before any
  // binding).
  ZTypeStorage<double, double> CirclePower{2.0, 0};

  // The current point in pad space (y downwards), kept in the circle on a
  // circular pad.
  ZVector2DT<double> PadPoint();
  ZVector2DT<double> KeepInCircle(double rx, double ry) const;
  // Single-value gestures act on Y in the upper-left half, else on X.
  bool InUpperLeftHalf(ZVector2DT<int> p);
  int KeyDown(const ZSystemEventParams& event);

  static ZVector2DT<double> CornerPosition(int n, int i) {
    const double pi = 3.14159265358979323846;
    const double start = n == 3 ? -pi / 2 : 0.0;
    const double step = n == 3 ? -2 * pi / 3 : 2 * pi / n;
    const double a = start + i * step;
    return ZVector2DT<double>((std::cos(a) + 1) * 0.5, (std::sin(a) + 1) * 0.5);
  }
};
