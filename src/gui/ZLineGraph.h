#pragma once
// Line graphs: draggable lines at a value across the editor's field
// (horizontal lines at a level, vertical lines at a position). A line maps
// its value to the 0 ... 1 field position and back, and names it, through
// the three virtual operations at the end of its table; derived lines
// replace them for their own scales. Painting, dragging and the cursor come
// with the graph editor control. User-interface thread.
#include "core/ZEvent.h"
#include "gui/ZGraphWithRanges.h"

class ZLineGraphBase : public ZGraphWithRanges<ZGraphWithRangesBase> {
public:
  ~ZLineGraphBase() override = default;

  virtual double PutValueInto01(double value) { return value; }
  virtual double GetValueFrom01(double position) { return position; }
  virtual ZStringT<60> GetValueText(ZGraphEditor& editor, double value) = 0;

  // The line's value in its own units and its label.
  double Value = 0;
  ZStringT<60> Name;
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
