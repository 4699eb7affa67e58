#pragma once
// Array graphs: a float array drawn as a filled curve with an outline and
// optional dots. The copy base takes a snapshot of a borrowed source list
// (unrolled from its start offset) before each paint, so the source may keep
// changing while the graph paints; the function base holds the curve's
// points and look; ZArrayGraphT turns the copy into points and paints them
// as a fill down to the base value, an outline and dots. User-interface
// thread; the copies and point lists keep their storage between paints.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ZList.h"
#include "dsp/ZGraphColors.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZPolygon.h"
#include "graphics/ZVector2D.h"
#include "gui/graphs/ZGraphWithRanges.h"

// The data range (MinX, MaxX, MinY, MaxY) is the ranged base's.
class ZArrayGraphBase : public ZGraphWithRangesBase {};

template <class Base, class T>
class ZArrayGraphFromListWithCopyBaseT : public Base {
public:
  // The copy step: each source unrolled from its start offset (entries
  // s ... n - 1, then 0 ... s - 1); an empty source gives one value 0.
  void PreparePainting() {
    CopyFrom(Source, SourceStart, Values);
    if (Source2) CopyFrom(Source2, Source2Start, Values2);
  }

  std::vector<T> Values;
  std::vector<T> Values2;
  const std::vector<T>* Source = nullptr;  // not owned
  const std::vector<T>* Source2 = nullptr;
  int32 SourceStart = 0;
  int32 Source2Start = 0;

private:
  static void CopyFrom(const std::vector<T>* source, int start, std::vector<T>& copy) {
    const int n = source ? int(source->size()) : 0;
    if (n == 0) {
      copy.assign(1, T(0));
      return;
    }
    copy.resize(std::size_t(n));
    const int s = start >= 0 && start < n ? start : 0;
    std::copy(source->begin() + s, source->end(), copy.begin());
    std::copy(source->begin(), source->begin() + s, copy.begin() + (n - s));
  }
};

// The look of a curve. Bars and Rainbow are read by the curve painter
// (ZFunctionGraphT) only.
template <class Base>
class ZFunctionGraphBaseT : public Base {
public:
  using Base::Base;
  // Curve flags. Interval (array graphs): two curves, filled between;
  // TwoSidedFill (curve painter, the same bit): filled between the parts
  // above and below 0; AdjustColour: the colour goes through the drawer's
  // AdjustColor.
  enum : uint8 { Interval = 0x01, TwoSidedFill = 0x01, AdjustColour = 0x02 };
  using Point = ZVector2DT<double>;
  using PointList = ZPolygonT<Point>;

  PointList Points;
  PointList Points2;
  ZListT<ZVector2DT<int>, ZItemType::Value, 1, 0> Dots;
  float LineAlpha = 1.0f;
  int32 LineWidth = 1;
  float FillAlpha = 0.5f;
  float DotAlpha = 0.0f;
  int32 DotRadius = 0;
  uint8 CurveFlags = 0;
  double Baseline = 0;
  int32 Bars = 0;                 // 0: a curve
  const bool* Rainbow = nullptr;  // not owned; null or false: one colour
};

template <class Base>
class ZArrayGraphT : public Base {
public:
  // The points of one paint inside the editor's field: one per pixel step
  // (at most one per column), values limited to the vertical range, dots
  // off the base line when dots are shown, the second curve 2 pixels up in
  // interval mode. Returns the base line's pixel row.
  int BuildPoints(ZGraphEditor& editor) {
    this->Actualise(editor);
    const ZRectT<int>& field = editor.Field;
    this->Points.GetPoints().Clear(1, 0);
    this->Points2.GetPoints().Clear(1, 0);
    this->Dots.Clear(1, 0);
    const int baseline = int(std::lrint(this->Bottom + this->ScaleY * (this->Baseline + this->OffsetY)));
    if (field.IsEmpty()) return baseline;
    const int width = field.right - field.left + 1;
    const auto build = [&](const auto& values, typename Base::PointList& points, double shift, bool dots) {
      const int n = std::min(width, int(values.size()));
      const int step = n > 0 ? width / n : 1;
      for (int i = 0; i < n; ++i) {
        const double v = std::min(std::max(double(values[std::size_t(i)]), this->MinY), this->MaxY);
        const double x = field.left + i * step;
        const double y = this->Bottom + this->ScaleY * (v + this->OffsetY) - shift;
        points.Add(typename Base::Point(x, y));
        if (dots && std::abs(y - baseline) >= 1e-10) this->Dots.Add(ZVector2DT<int>(int(x), int(std::lrint(y))));
      }
    };
    build(this->Values, this->Points, 0, this->DotAlpha > 0);
    if (this->CurveFlags & Base::Interval) build(this->Values2, this->Points2, 2, false);
    return baseline;
  }

  // Clipped to the field; nothing when the field is outside the clip.
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override {
    ZClipRect clip(drawer, editor.Field, 1);
    if (clip.Empty || editor.Field.IsEmpty()) return;
    const int baseline = BuildPoints(editor);
    const ZColor c = this->GetColorValue(editor, drawer);
    const int a = std::max(int(c.A), 1);
    const auto alpha = [a](float factor) { return uint8(std::clamp(double(factor) * a, 0.0, 255.0)); };
    const ZVector2DT<int> origin(0, 0);
    const bool interval = (this->CurveFlags & Base::Interval) != 0;
    if (this->FillAlpha > 1e-10) {
      ZColor fill = c;
      fill.A = alpha(this->FillAlpha);
      if (interval) {
        drawer.PaintHorizontalIntervalGraph(this->Points, this->Points2, fill, ZColorOp::AlphaBlend, origin);
      } else {
        ZGraphColorsConstant colours(fill, fill);
        drawer.PaintHorizontalGraph(this->Points, baseline, colours, ZColorOp::AlphaBlend, origin);
      }
    }
    if (this->LineAlpha > 1e-10) {
      ZLineParams line;
      line.Color = c;
      line.Color.A = alpha(this->LineAlpha);
      line.Width = this->LineWidth >= 2 ? drawer.ConvertStandardX(this->LineWidth) : this->LineWidth;
      drawer.PaintHorizontalPolyLine(this->Points, line, origin);
      if (interval) drawer.PaintHorizontalPolyLine(this->Points2, line, origin);
    }
    if (this->DotAlpha > 1e-10) {
      const int radius = drawer.ConvertStandardX(this->DotRadius);
      ZColor dot = c;
      dot.A = alpha(this->DotAlpha);
      for (int i = 0; i < this->Dots.GetCount(); ++i) drawer.FillCircle(this->Dots[i], radius, dot, ZColorOp::AlphaBlend);
    }
  }
};

template <class T>
class ZArrayGraphFromListWithCopyT
    : public ZArrayGraphT<ZFunctionGraphBaseT<ZGraphWithRanges<ZArrayGraphFromListWithCopyBaseT<ZArrayGraphBase, T>>>> {
};
