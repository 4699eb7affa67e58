#pragma once
// Line graphs: draggable lines at a value across the editor's field
// (horizontal lines at a level, vertical lines at a position). A line maps
// its value to the 0 ... 1 field position and back, and names it, through
// the three virtual operations at the end of its table; derived lines
// replace them for their own scales. Painting, dragging and the cursor come
// with the graph editor control. User-interface thread.
#include <algorithm>
#include <cmath>

#include "core/ZEvent.h"
#include "gui/graphs/ZGraphWithRanges.h"

class ZLineGraphBase : public ZGraphWithRanges<ZGraphWithRangesBase> {
public:
  ~ZLineGraphBase() override = default;

  virtual double PutValueInto01(double value) { return value; }
  virtual double GetValueFrom01(double position) { return position; }
  virtual ZStringT<60> GetValueText(ZGraphEditor& editor, double value) = 0;

  // The line's value in its own units (its label is the graph's Name).
  double Value = 0;
  // Raised when a drag changed Value.
  ZEvent<ZOnNotifyParams> OnNotify;
};

// A horizontal line; its text is the editor's vertical unit text.
class ZLineGraphHorizontal : public ZLineGraphBase {
public:
  ZStringT<60> GetValueText(ZGraphEditor& editor, double value) override { return editor.GetYUnitText(value); }
};

// A vertical line; its text is the editor's horizontal unit text.
class ZLineGraphVertical : public ZLineGraphBase {
public:
  ZStringT<60> GetValueText(ZGraphEditor& editor, double value) override { return editor.GetXUnitText(value); }
};

// A horizontal line at a level in decibels on a scale from -80 dB (bottom)
// to 0 dB (top); levels outside map outside 0 ... 1 unchanged.
class ZLineGraphHorizontaldBLR1 : public ZLineGraphHorizontal {
public:
  double PutValueInto01(double dB) override { return dB * 0.0125 + 1; }
  double GetValueFrom01(double position) override { return 80 * position - 80; }
};

// Up to N vertical lines at values on the horizontal range, across the
// whole field (a level indicator over a curve). Only the first LineCount
// values are drawn; with 0 nothing is. User-interface thread.
template <int N>
class ZLineGraphIndicatorVertical : public ZGraphWithRanges<ZGraphWithRangesBase> {
public:
  static_assert(N > 0, "at least one line");

  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override {
    const ZRectT<int>& field = editor.Field;
    const ZColor colour = GetColorValue(editor, drawer);
    for (int i = 0; i < Lines(); ++i) {
      int x;
      if (!Column(editor, Values[i], x)) continue;
      drawer.FillRectangle(ZRectT<int>(x, field.top, x, field.bottom), colour, ZColorOp::AlphaBlend);
    }
  }

  int Lines() const { return LineCount < 0 ? 0 : (LineCount > N ? N : LineCount); }

  double Values[N] = {};
  int LineCount = 0;
  // The graph whose values the lines mark (borrowed; null for none).
  ZGraph* LinkedGraph = nullptr;

private:
  // The pixel column of value; false outside the field or not finite.
  bool Column(ZGraphEditor& editor, double value, int& x) const {
    const double px = XToPixel(value);
    if (!std::isfinite(px)) return false;
    const double rounded = std::floor(px + 0.5);
    if (rounded < editor.Field.left || rounded > editor.Field.right) return false;
    x = int(rounded);
    return true;
  }
};
