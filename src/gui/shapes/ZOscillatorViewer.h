#pragma once
// ZOscillatorViewer: one cycle of an oscillator's shape as it is being
// edited, drawn across the control's width, with a centre line, the area
// between the curve and the centre line, the highlight position and the
// custom sample depth. With a phase attached (Phase, -1 .. 1), dragging
// horizontally (endless: the pointer goes back to where the step began),
// the wheel (0.01 per notch) and a double click (back to 0) change it and
// fire OnChange at once; without one the viewer only shows.
//
// User-interface thread. Paint renders the oscillator's edited settings
// (which allocates inside the oscillator) and never throws out of the
// drawer's guard; events allocate nothing. The oscillator and the phase
// belong to the caller and must outlive the viewer.
#include <vector>

#include "dsp/ZOscillator.h"
#include "dsp/ZOscillatorInterpolator.h"
#include "graphics/ZPolygon.h"
#include "graphics/ZVector2D.h"
#include "gui/ZControl.h"

class ZOscillatorViewer : public ZControl {
public:
  ZOscillatorViewer(ZControl& parent, const ZStringT<60>& id, ZOscillator& oscillator);

  // Width 1, height 92 standard pixels of the window's style.
  void GetMinimalClientAreaSize(int& width, int& height) override;
  ZSet<char> DetectResizability() override { return ZSet<char>(char(3)); }
  void Paint(ZDrawer& drawer) override;
  int Event(const ZSystemEventParams& event) override;
  // "hollow" while dragging, "arrowlr" over an editable viewer.
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;

  ZOscillator& GetOscillator() { return *Oscillator; }
  // The rendered cycle as the kernels read it (Table[-1] .. Table[8193]).
  const ZOscillatorInterpolator& GetInterpolator() const { return Interpolator; }

  ZOscillatorInterpolator Interpolator;
  ZVector2DT<int> DragAnchor;
  bool Dragging = false;
  // The curve's polygon; kept between paints so it keeps its storage.
  ZPolygonT<ZVector2DT<double> > Points;
  // Null: display only.
  double* Phase = nullptr;

private:
  ZOscillator* Oscillator;
  // One guard sample, the cycle, two guard samples.
  float Table[ZOscillator::TableSize + 3] = {};
  // The samples of one paint, one per column; keeps its storage.
  std::vector<float> Samples;
};
