#pragma once
// The step sequencer's graph: one bar per step of a sequence of up to 32
// values, drawn and edited with the mouse or touch contacts (16 pointers,
// each with its own state). With an oscillator it paints the rendered step
// sequence instead of the bars and a drawn step also takes the selected
// step type.
//
// The values, the count and the oscillator are borrowed from the owner and
// must outlive the graph. User-interface thread only. Painting renders into
// the graph's own buffer and reuses its outline (it allocates only when a
// field is wider than 32 pixels the first time); editing never allocates
// but through the default-value menu, which may throw what a menu window
// throws.
#include "core/ZEvent.h"
#include "core/ZOnItemParams.h"
#include "graphics/ZPolygon.h"
#include "gui/graphs/ZBarGraph.h"
#include "gui/graphs/ZGraphWithRanges.h"

class ZOscillator;
class ZOscillatorEditor;

// What the step graph holds: the borrowed sequence and the editing state.
class ZStepSequencerGraphBase : public ZGraphWithRanges<ZGraphWithRangesBase> {
public:
  static constexpr int PointerCount = 16;
  static constexpr int MaxSteps = 32;
  static constexpr int RenderLength = 8192;
  // Bits of StepFlags.
  enum : uint8 { StepsAlongX = 0x01, SameOpacity = 0x02 };

  struct PointerState {
    bool Left = false;
    bool Right = false;
    // The step a fine adjustment works on; -1 until its first move.
    int Locked = -1;
  };

  // The data range: 0 ... 1 across, Minimum ... Maximum up.
  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override {
    minX = 0;
    maxX = 1;
    minY = Minimum;
    maxY = Maximum;
  }

  double* Values = nullptr;
  int* Count = nullptr;
  ZOscillator* Oscillator = nullptr;
  ZOscillatorEditor* OwnerEditor = nullptr;
  // The step type a drawn step takes (0 ... 36), or -1 for none.
  int32 SelectedType = -1;
  double Minimum = -1;
  double Maximum = 1;
  double DefaultValue = 0;
  // Drawn values snap to this many levels when above 1.
  int QuantizationLevels = 1;
  ZStdColor::Enum BarColor = ZStdColor::Shape;
  uint8 BarOpacity = 220;
  PointerState Pointers[PointerCount];
  ZVector2DT<int> LastMouse;
  // Fired at once with the index of each changed step.
  ZEvent<ZOnItemParams<int>, ZHandlerNoAdditionals> OnStepChange;
  uint8 StepFlags = StepsAlongX | SameOpacity;
  // The oscillator's step sequence as last painted, with one guard.
  float RenderBuffer[RenderLength + 1] = {};
  ZPolygonT<ZVector2DT<double> > Outline;
};

template <>
class ZBarGraph<ZStepSequencerGraphBase> : public ZStepSequencerGraphBase {
public:
  // The bars of the first count steps, from the default value's level.
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override;
  // Non-zero when the event was used.
  int Event(ZGraphEditor& editor, const ZSystemEventParams& params) override;
  // "pen" while pointer 0 holds a button ("hollow" with Command), else
  // "arrow".
  int GetCursor(ZGraphEditor& editor, ZVector2DT<int> point, ZCursor** cursor) override;
  // Sets the step to the default value, as a drawn step.
  void Default(ZGraphEditor& editor, int step);

  // The step under an editor pixel (-1 when none) and the value there,
  // limited to the range.
  int StepAt(ZGraphEditor& editor, ZVector2DT<int> p) const;
  double ValueAt(ZGraphEditor& editor, ZVector2DT<int> p) const;
  // A value snapped to the quantization levels (unchanged below 2).
  double Snap(double value) const;
  // Stores value in step (single precision), with the selected type when
  // there is an oscillator; fires the events and repaints.
  void SetStep(ZGraphEditor& editor, int step, double value);
  // The editor pixel row of a value.
  double ValueToPixelY(ZGraphEditor& editor, double value) const;

private:
  // The default reset or the default-value menu, as the right-click
  // setting and Command decide.
  void RightAction(ZGraphEditor& editor, const ZSystemEventParams& params, int pointer, ZVector2DT<int> p);
  int LeftMove(ZGraphEditor& editor, const ZSystemEventParams& params, int pointer, ZVector2DT<int> p);
};

class ZStepSequencerGraph : public ZBarGraph<ZStepSequencerGraphBase> {
public:
  // With an oscillator its rendered step sequence, filled towards the zero
  // line; without, the bars.
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override;
};
