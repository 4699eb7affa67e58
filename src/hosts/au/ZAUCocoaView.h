#pragma once
// The Audio Unit's Cocoa view: the view-factory class VandrellCocoaView
// that the view description names (registered with the class registry at
// start-up, so a host makes it by name) and the functions giving the
// editor's view for a unit or an adapter. Host main thread; nothing here
// throws: a failure gives no view.
#include <string>

#include "appkit/ZClassRegistry.h"
#include "audiounit/AUCocoaUIView.h"
#include "hosts/au/ZAUEntry.h"

class VandrellCocoaView : public NSObject, public AUCocoaUIBase {
public:
  // The registered class (the first call registers it).
  static Class ClassObject();
  VandrellCocoaView* init();
  unsigned interfaceVersion() override { return 0; }
  // The unit's editor view (the size is not used), or null when the unit is
  // not one of ours or has no editor.
  NSView* uiViewForAudioUnit(AudioUnit unit, NSSize preferredSize) override;
  std::string description() override { return " Cocoa View"; }

  // Cleared by init, not used afterwards.
  ZAudioPluginAUAdapter* Adapter = nullptr;
};

extern "C" {
// The unit's editor view, or null.
ZAU_EXPORT NSView* ZAUDispatchCreateCocoaGUI(AudioUnit unit);
}

// The adapter's editor view, or null: the editor window is made, sized to
// its stored size (not below its minimum), initialised and shown; a view
// made by this call is handed over autoreleased. When the host lets the
// view go, the editor is hidden and its system window destroyed.
NSView* ZAUCreateCocoaGUIImplementation(ZAudioPluginAUAdapter* adapter);
