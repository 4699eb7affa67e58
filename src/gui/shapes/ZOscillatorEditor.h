#pragma once
// ZOscillatorEditor: the editor of an oscillator's shape. For now the
// control definitions make; its graphs, settings and the oscillator it
// edits come with the oscillator editors. User-interface thread.
#include "gui/ZControl.h"

class ZOscillatorEditor : public ZControl {
public:
  ZOscillatorEditor(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {}
};
