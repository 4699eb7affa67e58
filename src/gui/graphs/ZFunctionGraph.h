#pragma once
// ZFunctionGraphT: the curve painter. It plots a function y = f(x) of its
// graph type T across the editor's field as a fill down to the base value,
// an outline, or as bars, in the graph's colour or the rainbow.
//
// T is a graph (ranged already, or wrapped in ZGraphWithRanges here). Its
// own Paint runs first as a preparation step and draws nothing; its ranges
// (ReadRanges) are read again after it, so a type may move them there. It
// gives the function through one of
//   double GetValue(double x);
//   void Evaluate(const double* x, double* y, int count);   // a batch
// Values are limited to the vertical range; a non-finite value counts as
// the range's bottom (infinity: its top).
//
// User-interface thread. The point lists keep their storage between paints
// (they grow once per field width); nothing here throws beyond what T's
// function throws.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "dsp/ZGraphColors.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZPolygon.h"
#include "gui/graphs/ZArrayGraph.h"
#include "gui/graphs/ZGraphWithRanges.h"

template <class T>
concept ZRangedGraph = requires(T& graph, ZGraphEditor& editor) { graph.Actualise(editor); };

template <class T>
using ZRangedGraphT = std::conditional_t<ZRangedGraph<T>, T, ZGraphWithRanges<T>>;

template <class T>
class ZFunctionGraphT : public ZFunctionGraphBaseT<ZRangedGraphT<T>> {
  using Base = ZFunctionGraphBaseT<ZRangedGraphT<T>>;

public:
  // Constructor arguments go to T. A function graph starts with a full
  // 2-pixel line and a fill at 0.3.
  template <class... Args>
  explicit ZFunctionGraphT(Args&&... args) : Base(std::forward<Args>(args)...) {
    this->LineAlpha = 1.0f;
    this->LineWidth = 2;
    this->FillAlpha = 0.3f;
  }

  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override {
    ZClipRect clip(drawer, editor.Field, 1);
    if (clip.Empty || editor.Field.IsEmpty()) return;
    const ZRectT<int> area = drawer.GetClipRect();
    if (area.IsEmpty()) return;
    T::Paint(editor, drawer);
    this->Actualise(editor);
    ZColor colour = this->GetColorValue(editor, drawer);
    if (this->CurveFlags & Base::AdjustColour) colour = drawer.AdjustColor(colour);
    const int alpha = std::max(int(colour.A), 1);
    colour.A = uint8(alpha);
    const int baseline = int(std::lrint(this->YToPixel(this->Baseline)));
    if (this->Rainbow && *this->Rainbow) {
      ZGraphColorsValueToColorT<9> rainbow = ZGraphRainbow(this->Opacity, colour);
      PaintWith(editor, drawer, area, colour, baseline, rainbow);
    } else {
      ZGraphColorsConstant constant(colour, colour);
      PaintWith(editor, drawer, area, colour, baseline, constant);
    }
  }

  // The function at x, limited to the vertical range.
  double LimitedValue(double x) {
    double v;
    if constexpr (requires(Base& b, const double* in, double* out) { b.Evaluate(in, out, 1); }) {
      this->Evaluate(&x, &v, 1);
    } else {
      v = double(this->GetValue(x));
    }
    return Limit(v);
  }

private:
  double Limit(double v) const {
    const double low = std::min(this->ActualMinY, this->ActualMaxY), high = std::max(this->ActualMinY, this->ActualMaxY);
    if (std::isnan(v)) return low;
    return std::clamp(v, low, high);
  }

  void PaintWith(ZGraphEditor& editor, ZDrawer& drawer, const ZRectT<int>& area, ZColor colour, int baseline,
                 ZGraphColors& source) {
    (void)editor;
    if (this->Bars > 0) {
      PaintBars(drawer, baseline, source);
      return;
    }
    BuildPoints(area);
    const ZVector2DT<int> origin(0, 0);
    const bool twoSided = (this->CurveFlags & Base::TwoSidedFill) != 0;
    if (this->FillAlpha > 1e-10) {
      source.SetAlpha(this->FillAlpha);
      if (twoSided)
        drawer.PaintHorizontalIntervalGraph(this->Points, this->Points2, source.GetColorBase(0), ZColorOp::AlphaBlend,
                                            origin);
      else
        drawer.PaintHorizontalGraph(this->Points, baseline, source, ZColorOp::AlphaBlend, origin);
    }
    if (this->LineAlpha > 1e-10) {
      ZLineParams line;
      line.Color = colour;
      line.Color.A = uint8(std::clamp(double(this->LineAlpha) * colour.A, 0.0, 255.0));
      line.Width = this->LineWidth >= 2 ? drawer.ConvertStandardX(this->LineWidth) : this->LineWidth;
      line.Op = ZColorOp::AlphaBlend;
      drawer.PaintHorizontalPolyLine(this->Points, line, origin);
    }
  }

  // One point per pixel column of the clipped field. Two-sided: the parts
  // above and below 0 in the two lists.
  void BuildPoints(const ZRectT<int>& area) {
    const bool twoSided = (this->CurveFlags & Base::TwoSidedFill) != 0;
    this->Points.Clear();
    this->Points2.Clear();
    const int columns = area.right - area.left + 1;
    mX.resize(std::size_t(columns));
    mY.resize(std::size_t(columns));
    for (int i = 0; i < columns; ++i) mX[std::size_t(i)] = this->PixelToX(double(area.left + i));
    if constexpr (requires(Base& b, const double* in, double* out) { b.Evaluate(in, out, 1); }) {
      this->Evaluate(mX.data(), mY.data(), columns);
    } else {
      for (int i = 0; i < columns; ++i) mY[std::size_t(i)] = double(this->GetValue(mX[std::size_t(i)]));
    }
    for (int i = 0; i < columns; ++i) {
      const double x = double(area.left + i);
      const double v = Limit(mY[std::size_t(i)]);
      if (twoSided) {
        this->Points.Add(ZVector2DT<double>(x, this->YToPixel(Limit(std::max(v, 0.0)))));
        this->Points2.Add(ZVector2DT<double>(x, this->YToPixel(Limit(std::min(v, 0.0)))));
      } else {
        this->Points.Add(ZVector2DT<double>(x, this->YToPixel(v)));
      }
    }
  }

  // Bar i of n (1 ... n) shows the value at the middle of its share of the
  // horizontal range, from the previous bar's right edge plus 2 pixels to
  // the pixel of its share's end, in a gradient that fades to about 40 %
  // of its alpha at the base line.
  void PaintBars(ZDrawer& drawer, int baseline, ZGraphColors& source) {
    const int n = this->Bars;
    const double minX = this->ActualMinX, span = this->ActualMaxX - this->ActualMinX;
    int left = int(this->XToPixel(minX));
    for (int i = 1; i <= n; ++i) {
      const double v = LimitedValue(minX + span * ((i - 0.5) / n));
      const int right = int(this->XToPixel(minX + span * (double(i) / n)));
      const int top = int(std::lrint(this->YToPixel(v)));
      const ZColor high = source.GetColor(float(double(i - 1) / n));
      ZColor low = high;
      low.A = uint8(((int(high.A) + 1) * 100) >> 8);
      if (right >= left) {
        // Above the base line the bar fades downwards, below it upwards.
        if (top <= baseline)
          drawer.FillRectangleGradient(ZRectT<int>(left, top, right, baseline), high, low, ZOrientation::Vertical,
                                       ZColorOp::AlphaBlend);
        else
          drawer.FillRectangleGradient(ZRectT<int>(left, baseline, right, top), low, high, ZOrientation::Vertical,
                                       ZColorOp::AlphaBlend);
      }
      left = right + 2;
    }
  }

  std::vector<double> mX;
  std::vector<double> mY;
};
