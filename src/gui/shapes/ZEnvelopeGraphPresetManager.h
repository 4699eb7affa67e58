#pragma once
// ZEnvelopeGraphPresetManager: the preset manager of envelope graphs, over
// the preset library "zenvelope". User-interface thread.
#include "gui/presets/ZPresetManager.h"

class ZEnvelopeGraph;

class ZEnvelopeGraphPresetManager : public ZPresetManager {
public:
  // Binds the manager to the graph's presets and the control (may be
  // null). Again with the same graph changes nothing.
  void Initialize(ZEnvelopeGraph& graph, ZControl* control);
};
