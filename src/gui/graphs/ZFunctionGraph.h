#pragma once
// ZFunctionGraphT: a graph that plots a function y = f(x) as one line
// across the editor's field. T is the graph type: it derives from
// ZGraphWithRangesBase (its ranges), may paint first in its own Paint (and
// set itself up there), and gives the function a column at a time:
//   void Evaluate(const double* x, double* y, int count);
// The line takes the graph's colour; non-finite values break it.
// User-interface thread; painting allocates the point buffer once per
// field width.
#include <cmath>
#include <vector>

#include "graphics/ZPolygon.h"
#include "gui/graphs/ZGraphWithRanges.h"

template <class T>
class ZFunctionGraphT : public ZGraphWithRanges<T> {
public:
  using ZGraphWithRanges<T>::ZGraphWithRanges;

  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override {
    T::Paint(editor, drawer);
    const ZRectT<int>& field = editor.Field;
    const int columns = field.right - field.left + 1;
    if (columns <= 0 || field.bottom < field.top) return;
    mX.resize(size_t(columns));
    mY.resize(size_t(columns));
    for (int i = 0; i < columns; ++i) mX[size_t(i)] = this->PixelToX(double(field.left + i));
    this->Evaluate(mX.data(), mY.data(), columns);
    ZLineParams line;
    line.Color = this->GetColorValue(editor, drawer);
    mPoints.Clear();
    for (int i = 0; i < columns; ++i) {
      const double y = mY[size_t(i)];
      if (!std::isfinite(y)) {
        Flush(drawer, line);
        continue;
      }
      // Far outside the field the drawer gains nothing from exact values.
      const double py = std::fmax(field.top - 1e4, std::fmin(field.bottom + 1e4, this->YToPixel(y)));
      mPoints.Add(ZVector2DT<double>(double(field.left + i), py));
    }
    Flush(drawer, line);
  }

private:
  void Flush(ZDrawer& drawer, const ZLineParams& line) {
    if (mPoints.GetCount() == 1) {
      const ZVector2DT<double> p = mPoints[0];
      drawer.SetPixel(ZVector2DT<int>(int(p.x), int(std::lround(p.y))), line.Color);
    } else if (mPoints.GetCount() > 1) {
      drawer.PolyLineF(mPoints, line, ZVector2DT<int>(0, 0));
    }
    mPoints.Clear();
  }

  std::vector<double> mX;
  std::vector<double> mY;
  ZPolygonT<ZVector2DT<double> > mPoints;
};
