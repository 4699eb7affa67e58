/*
 * Passes graph and control to the base class's Initialize, adding only the library name.
 */
#include "gui/shapes/ZEnvelopeGraphPresetManager.h"

#include "gui/shapes/ZEnvelopeGraph.h"

void ZEnvelopeGraphPresetManager::Initialize(ZEnvelopeGraph& graph, ZControl* control) {
  ZPresetManager::Initialize(graph, ZStringT<60>("zenvelope"), control, ZStringT<60>());
}
