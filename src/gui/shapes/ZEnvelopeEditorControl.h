#pragma once
// ZEnvelopeEditorControl: a ready-made control showing one envelope in a
// graph editor (the child "EnvelopeEditorGraph", the control's client
// layout) with percent axes and the preset caption buttons of the
// "zenvelope" library. ZEnvelopeEditorControlEnabled is what "grapheditor"
// definitions make: an enabled control over an envelope of its own, the
// line from 0 to 1.
//
// User-interface thread. Construction allocates and throws what making the
// child editor and the caption buttons throws; what was made is undone.
#include "gui/ZControl.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "gui/shapes/ZEnvelopeGraphPresetManager.h"

class ZEnvelope;

// 100 v to the nearest integer, held to the int range (0 for no number):
// the percent label bounds of an envelope range.
int ZEnvelopeEditorPercent(double v);

class ZEnvelopeEditorControl : public ZControl {
public:
  // Edits envelope (borrowed; it outlives the control) and is enabled; a
  // null envelope leaves the control disabled over an empty envelope of the
  // graph's own and the editor with its own axes. A minimal size above 0
  // (standard units) becomes the editor's on both axes. The caption option
  // is the preset manager's: above 0 the Presets button shows the name.
  ZEnvelopeEditorControl(ZControl& parent, const ZStringT<60>& name, ZEnvelope* envelope, int minimalSize,
                         int captionOption);
  // The preset manager, the graph, the Y and the X renderer go before the
  // control and its editor.
  ~ZEnvelopeEditorControl() override;

  ZAxisRendererPercents XAxisRenderer;
  ZAxisRendererPercents YAxisRenderer;
  ZEnvelopeGraph Graph;
  // A child of this control.
  ZGraphEditor* Editor = nullptr;
  ZEnvelopeGraphPresetManager PresetManager;

private:
  // Every item event of a given envelope is a change of this control.
  void OnEnvelopeItemChanged(ZOnItemParams<int>& params);
};

class ZEnvelopeEditorControlEnabled : public ZEnvelopeEditorControl {
public:
  using ZEnvelopeEditorControl::ZEnvelopeEditorControl;
};
