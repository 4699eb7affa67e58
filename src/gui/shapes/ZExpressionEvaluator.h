#pragma once
// ZEnvelopeGraphMenu::ZExpressionEvaluator: the envelope point menu's
// formula box. A one-line text dialog (with its on-screen keyboard) and a
// "Number of points" knob below it; every change of the text or the knob
// replaces the graph's envelope by that many points sampled from the
// formula in x over the envelope's X range, each value limited to the Y
// range. A text that does not parse leaves the envelope as it is. Closing
// the dialog in any way keeps what was generated last.
//
// User-interface thread only. The points are replaced under the envelope's
// synchronizer (waiting, exclusive); the change is only counted (the graph
// follows the counter), no change event fires. Building throws what making
// the window throws; the change handler lets nothing out.
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/shapes/ZEnvelopeGraphMenu.h"
#include "gui/values/ZValueNumber.h"

class ZKnob;
struct ZOnStringParams;

class ZEnvelopeGraphMenu::ZExpressionEvaluator : public ZEditTextDialog {
public:
  static constexpr int MinCount = 2, MaxCount = 256, DefaultCount = 16;

  // A hidden window over parent acting on graph's envelope (both must
  // outlive it); the count starts at 16 each time.
  ZExpressionEvaluator(ZControl& parent, ZEnvelopeGraph& graph);
  ~ZExpressionEvaluator() override;

  // Regenerates the envelope from the edit's text and the count.
  void OnExpressionChange(ZOnNotifyParams& params);

  // The number of points to generate, 2 .. 256, with the id "value".
  ZValueNumber<int, int, 1, 0> Count;
  ZEnvelopeGraph* Graph;
  ZKnob* CountKnob = nullptr;

private:
  void OnTextAccepted(ZOnStringParams& params);
};
