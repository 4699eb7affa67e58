#pragma once
// Line graphs: a value of the owner shown as a straight line across the
// editor's field and dragged there (vertical lines at a position on the
// horizontal axis, horizontal lines at a level on the vertical one). The
// value is borrowed: without ValuePointer the line paints nothing, takes
// no event and shows no cursor. A line maps its value to the 0 ... 1
// ratio of its range and back, and names it, through the three virtual
// operations at the end of its table; derived lines replace them for their
// own scales. User-interface thread; painting allocates text layouts,
// nothing throws but what OnChange's handlers throw.
#include <algorithm>
#include <cmath>

#include "core/ZEvent.h"
#include "gui/graphs/ZGraphWithRanges.h"

class ZLineGraphBase : public ZGraphWithRanges<ZGraphWithRangesBase> {
public:
  ZLineGraphBase();
  ~ZLineGraphBase() override = default;

  virtual double PutValueInto01(double value) { return value; }
  virtual double GetValueFrom01(double position) { return position; }
  virtual ZStringT<60> GetValueText(ZGraphEditor& editor, double value) = 0;

  // The name label along the line rect (one column for a vertical line,
  // one row for a horizontal one); sets LabelRect, empty when no label.
  void PaintName(ZGraphEditor& editor, ZDrawer& drawer, ZRectT<int> line, char vertical);

  // Where the label was last painted (editor pixels); presses and the
  // cursor test use it.
  ZRectT<int> LabelRect = ZRectT<int>::Empty();
  // The pointer of the drag in progress (0 the mouse), -1 when idle.
  int32 DraggingPointer = -1;
  // The shown value, borrowed; it must outlive the line's stay in an editor.
  double* ValuePointer = nullptr;
  // Raised at once after every change made by dragging; the control is
  // the editor, Data the line.
  ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals> OnChange;
  // While dragging, the value's text is the editor's hint.
  uint8 ShowValueWhileDragging = 1;
  // Along the line: exactly 0 at its start, exactly 1 at its end, else
  // that fraction of its length.
  double LabelPosition = 0.0;
  // 0 centred on the line; 1 right of a vertical / above a horizontal
  // line; -1 left / below.
  int8 LabelSide = 0;
  // Three standard pixels wide instead of one pixel.
  bool ThickLine = false;
  ZVector2DT<int> LastPointerPos;
  // Line position minus pointer position at the press, along the drag axis.
  int32 DragOffset = 0;

protected:
  // The kinds share these; vertical tells the axis.
  void PaintLine(ZGraphEditor& editor, ZDrawer& drawer, bool vertical);
  int LineEvent(ZGraphEditor& editor, const ZSystemEventParams& params, bool vertical);
  int LineCursor(ZGraphEditor& editor, ZVector2DT<int> point, bool vertical);

private:
  // The line's pixel coordinate along the drag axis.
  double LinePixel(bool vertical);
  // The grab distance in the window's pixels.
  static int Tolerance(ZGraphEditor& editor, bool vertical);
  bool NearLine(ZGraphEditor& editor, ZVector2DT<int> point, bool vertical);
};

// A horizontal line, dragged up and down; its text is the editor's
// vertical unit text.
class ZLineGraphHorizontal : public ZLineGraphBase {
public:
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override { PaintLine(editor, drawer, false); }
  int Event(ZGraphEditor& editor, const ZSystemEventParams& params) override {
    return LineEvent(editor, params, false);
  }
  int GetCursor(ZGraphEditor& editor, ZVector2DT<int> point, ZCursor** cursor) override {
    (void)cursor;
    return LineCursor(editor, point, false);
  }
  ZStringT<60> GetValueText(ZGraphEditor& editor, double value) override { return editor.GetYUnitText(value); }
};

// A vertical line, dragged sideways; its text is the editor's horizontal
// unit text.
class ZLineGraphVertical : public ZLineGraphBase {
public:
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override { PaintLine(editor, drawer, true); }
  int Event(ZGraphEditor& editor, const ZSystemEventParams& params) override {
    return LineEvent(editor, params, true);
  }
  int GetCursor(ZGraphEditor& editor, ZVector2DT<int> point, ZCursor** cursor) override {
    (void)cursor;
    return LineCursor(editor, point, true);
  }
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
