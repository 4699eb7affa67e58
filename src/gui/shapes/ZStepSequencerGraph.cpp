/*
 * Turns pointer input over the graph's field into step values and draws the sequence. Event tracks
 * the buttons of each pointer and hands presses and drags to LeftMove or RightAction, which find
 * the step with StepAt and store through SetStep, the one place here that writes a step, fires its
 * events and repaints. Count and Values point to the owner's data and may be null, so they are
 * tested before use. Without an oscillator the steps are painted as bars, with one as the curve
 * the oscillator renders.
 */
#include "gui/shapes/ZStepSequencerGraph.h"

#include <algorithm>
#include <cmath>

#include "dsp/ZGraphColors.h"
#include "dsp/ZOscillator.h"
#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/views/ZMenu.h"

namespace {

using ZEv = ZSystemEventParams;

constexpr uint8 ZModifiers = ZEv::ModifierCommand | ZEv::ModifierOption | ZEv::ModifierShift;

// NaN goes to the lower end: nothing stored may become NaN.
double ZClampTo(double v, double lo, double hi) { return !(v > lo) ? lo : v > hi ? hi : v; }

ZColor ZWithAlpha(ZColor c, int alpha) {
  c.A = uint8(std::clamp(alpha, 0, 255));
  return c;
}

// The field's width in pixels, its right edge included.
int ZFieldWidth(const ZGraphEditor& editor) { return editor.Field.right - editor.Field.left + 1; }

}  // namespace

using ZStepBarGraph = ZBarGraph<ZStepSequencerGraphBase>;

// Maps the value range to a view height of 0 to 1: in a range of -1 to 1, 0.5 lies at 0.75. An
// empty range gives 0 instead of a division by zero.
double ZStepBarGraph::ValueToPixelY(ZGraphEditor& editor, double value) const {
  const double span = Maximum - Minimum;
  return editor.ViewToPixelY(span != 0 ? (value - Minimum) / span : 0);
}

// Gives the step under a pixel, or -1 beside the field. With 16 steps on 320 pixels, 50 pixels
// from the left is 2.5, hence step 2.
int ZStepBarGraph::StepAt(ZGraphEditor& editor, ZVector2DT<int> p) const {
  const int count = Count ? *Count : 0;
  const int width = ZFieldWidth(editor);
  if (count <= 0 || width <= 0) return -1;
  const double ratio = double(p.x - editor.Field.left) / width;
  // Must be tested before the conversion to int, which cuts towards zero and would turn a point
  // just left of the field into step 0.
  if (!(ratio >= 0)) return -1;
  const double step = ratio * count;
  if (step >= count) return -1;
  return int(step);
}

// A pointer above or below the field gives the end of the range, so a drag may leave the field
// vertically.
double ZStepBarGraph::ValueAt(ZGraphEditor& editor, ZVector2DT<int> p) const {
  return ZClampTo(Minimum + editor.PixelToViewY(p.y) * (Maximum - Minimum), Minimum, Maximum);
}

// Rounds to the nearest of the evenly spaced levels. With 5 levels over -1 to 1, 0.3 is 2.6 units
// above the minimum, is rounded to 3 and becomes 0.5.
double ZStepBarGraph::Snap(double value) const {
  const int levels = QuantizationLevels;
  const double span = Maximum - Minimum;
  if (levels <= 1 || !(span > 0)) return value;
  const double unit = span / (levels - 1);
  return Minimum + std::nearbyint((value - Minimum) * (levels - 1) / span) * unit;
}

void ZStepBarGraph::SetStep(ZGraphEditor& editor, int step, double value) {
  if (!Values || !Count || step < 0 || step >= std::min(*Count, MaxSteps)) return;
  // The type is written before the value, so handlers of OnStepChange see both. A SelectedType of
  // -1 leaves the step's type alone.
  if (Oscillator && SelectedType >= 0 && SelectedType < ZOscillator::StepSequencerTypeCount) {
    Oscillator->Normal.Types[step] = SelectedType;
    Oscillator->OnTypeChange.ExecuteImmediately(ZOnItemParams<int>(step, &editor));
  }
  // Kept at float precision, as the editor's random values are.
  Values[step] = double(float(value));
  OnStepChange.ExecuteImmediately(ZOnItemParams<int>(step, &editor));
  editor.InvalidateGraphImmediately(*this);
}

void ZStepBarGraph::Default(ZGraphEditor& editor, int step) { SetStep(editor, step, DefaultValue); }

void ZStepBarGraph::RightAction(ZGraphEditor& editor, const ZSystemEventParams& params, int pointer,
                                ZVector2DT<int> p) {
  const int step = StepAt(editor, p);
  if (step < 0) return;
  const bool commandOnly = (params.flags & ZModifiers) == ZEv::ModifierCommand;
  // RightClickDefault swaps the two actions: when set, a plain click restores the default and the
  // command key alone brings the menu; when clear, it is the other way round.
  if (ZWindows::RightClickDefault != commandOnly) {
    Default(editor, step);
    return;
  }
  // The menu takes the button's release: a drag must not open it again.
  Pointers[pointer].Right = false;
  if (ZRunDefaultValueMenu(editor) == 1) Default(editor, step);
}

int ZStepBarGraph::LeftMove(ZGraphEditor& editor, const ZSystemEventParams& params, int pointer, ZVector2DT<int> p) {
  PointerState& state = Pointers[pointer];
  if (!(params.flags & ZEv::ModifierCommand)) {
    // Releasing the command key ends fine adjustment, so pressing it again locks the step then
    // under the pointer.
    state.Locked = -1;
    LastMouse = p;
    const int step = StepAt(editor, p);
    if (step >= 0) SetStep(editor, step, Snap(ValueAt(editor, p)));
    return 1;
  }
  // Fine adjustment: the pointer stays where the drag began.
  if (state.Locked < 0) {
    // The first event of a fine drag just picks the step. Beside the field this stays -1, and the
    // next event tries again.
    state.Locked = StepAt(editor, p);
    LastMouse = p;
    return 1;
  }
  const int moved = LastMouse.y - p.y;
  if (moved == 0) return 1;
  const int step = state.Locked;
  if (Values && Count && step < *Count) {
    // One pixel is a thousandth of the range, and upwards is positive: 10 pixels in a range of -1
    // to 1 add 0.02. The result is not snapped, since rounding would undo such small moves.
    const double value = Values[step] + 0.001 * (Maximum - Minimum) * moved;
    SetStep(editor, step, ZClampTo(value, Minimum, Maximum));
  }
  // Measures the next move from where the cursor was put back to, not from where the drag had
  // taken it.
  LastMouse = editor.SetCursorPos(LastMouse, p, char(pointer != 0));
  return 1;
}

int ZStepBarGraph::Event(ZGraphEditor& editor, const ZSystemEventParams& params) {
  const int pointer = params.pointerDevice;
  if (pointer < 0 || pointer >= PointerCount) return 0;
  // The button releases may go elsewhere once the focus is lost, so all pointers are reset. This
  // comes before the count test to work for an empty sequence as well.
  if (params.type == ZEv::FocusLost) {
    for (PointerState& state : Pointers) state = PointerState();
    return 0;
  }
  if (!Count || *Count <= 0) return 0;
  const ZVector2DT<int> p = params.position - editor.TotalPos;
  PointerState& state = Pointers[pointer];
  switch (params.type) {
    case ZEv::LeftButtonDown:
      state.Left = true;
      state.Locked = -1;
      LastMouse = p;
      return LeftMove(editor, params, pointer, p);
    case ZEv::MouseMove:
      if (state.Left) return LeftMove(editor, params, pointer, p);
      if (state.Right) {
        // Dragging with the right button held repeats the action for the steps it crosses.
        RightAction(editor, params, pointer, p);
        return 1;
      }
      return 0;
    case ZEv::RightButtonDown:
      state.Right = true;
      RightAction(editor, params, pointer, p);
      return 1;
    case ZEv::RightDoubleClick:
      if (!state.Right) return 0;
      RightAction(editor, params, pointer, p);
      return 1;
    case ZEv::LeftButtonUp:
      if (!state.Left) return 0;
      state.Left = false;
      state.Locked = -1;
      return 1;
    case ZEv::RightButtonUp:
      if (!state.Right) return 0;
      state.Right = false;
      return 1;
    default:
      return 0;
  }
}

int ZStepBarGraph::GetCursor(ZGraphEditor& editor, ZVector2DT<int>, ZCursor**) {
  const PointerState& state = Pointers[0];
  if (!state.Left && !state.Right) return ZStdCursor::Arrow;
  return (editor.GetButtons() & ZEv::ModifierCommand) ? ZStdCursor::Hollow : ZStdCursor::Pen;
}

void ZStepBarGraph::Paint(ZGraphEditor& editor, ZDrawer& drawer) {
  if (!Values || !Count) return;
  const int count = std::min(*Count, int(MaxSteps));
  const int width = ZFieldWidth(editor);
  if (count <= 0 || width < count) return;
  ZClipRect clip(drawer, editor.FieldFrame, 1);
  if (clip.Empty) return;
  const ZColor shape = GetColorValue(editor, drawer);
  // Adding 1 before the shift makes a fully opaque colour (255) come out at exactly BarOpacity.
  const ZColor fill = ZWithAlpha(shape, ((shape.A + 1) * BarOpacity) >> 8);
  const double base = ValueToPixelY(editor, ZClampTo(DefaultValue, Minimum, Maximum));
  for (int i = 0; i < count; ++i) {
    // Both edges come from the same formula, so neighbours meet without gaps or overlap: 3 steps
    // on 100 pixels cover 0 to 32, 33 to 65 and 66 to 99. Bars at least 3 pixels wide then give up
    // their last column as a separator.
    const int x0 = editor.Field.left + int(int64(i) * width / count);
    int x1 = editor.Field.left + int(int64(i + 1) * width / count) - 1;
    if (x1 - x0 + 1 >= 3) --x1;
    const double level = ValueToPixelY(editor, ZClampTo(Values[i], Minimum, Maximum));
    const int y0 = int(std::lround(std::min(base, level))), y1 = int(std::lround(std::max(base, level)));
    drawer.FillRectangle(ZRectT<int>(x0, y0, x1, y1), fill, ZColorOp::AlphaBlend);
  }
}

void ZStepSequencerGraph::Paint(ZGraphEditor& editor, ZDrawer& drawer) {
  if (!Oscillator) {
    ZBarGraph<ZStepSequencerGraphBase>::Paint(editor, drawer);
    return;
  }
  Oscillator->RenderStepSequencer(Oscillator->EditedNormal, RenderBuffer, 1.0);
  // Repeats the last sample in the extra element at the buffer's end.
  RenderBuffer[RenderLength] = RenderBuffer[RenderLength - 1];
  ZClipRect clip(drawer, editor.FieldFrame, 1);
  if (clip.Empty) return;
  const ZRectT<int> area = editor.Field.Intersect(drawer.GetClipRect());
  if (area.IsEmpty()) return;
  const ZColor colour = GetColorValue(editor, drawer);
  const int t = std::max(1, int(colour.A));
  const int width = ZFieldWidth(editor);
  Outline.Clear();
  int previous = -1;
  // Walks the whole field even when a part is repainted, so that previous is right at the first
  // visible column and the part matches a full paint.
  for (int x = editor.Field.left; x <= editor.Field.right; ++x) {
    const int index = std::min(int(int64(x - editor.Field.left) * RenderLength / width), RenderLength - 1);
    float v = RenderBuffer[index];
    // When several samples fall on one pixel the highest is taken, so narrow peaks are not
    // skipped: from sample 10 to 14, the largest of 11 to 14.
    if (previous >= 0 && index > previous) {
      v = RenderBuffer[previous + 1];
      for (int j = previous + 2; j <= index; ++j) v = std::max(v, RenderBuffer[j]);
    }
    previous = index;
    if (x < area.left || x > area.right) continue;
    const double value = ZClampTo(v, -1.0, 1.0);
    Outline.Add(ZVector2DT<double>(x, editor.ViewToPixelY((value + 1) * 0.5)));
  }
  if (Outline.GetCount() == 0) return;
  ZGraphColorsConstant colours(ZWithAlpha(colour, ((t + 1) * 100) >> 8), ZWithAlpha(colour, ((t + 1) * 100) >> 8));
  // The fill starts at mid height, where the value 0 lies.
  drawer.PaintHorizontalGraph(Outline, int(std::lround(editor.ViewToPixelY(0.5))), colours, ZColorOp::AlphaBlend,
                              ZVector2DT<int>(0, 0));
  ZLineParams line;
  line.Color = ZWithAlpha(colour, t);
  line.Width = drawer.ConvertStandardX(2);
  line.Op = ZColorOp::AlphaBlend;
  drawer.PolyLineF(Outline, line, ZVector2DT<int>(0, 0));
}
