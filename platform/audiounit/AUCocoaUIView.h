#pragma once
// The Audio Unit Cocoa view-factory protocol: the class a unit names in its
// Cocoa view description implements it; the host makes an object of that
// class through the class registry and asks it for the unit's view. Main
// thread only.
#include <string>

#include "appkit/NSView.h"
#include "audiotoolbox/AudioUnitTypes.h"

class AUCocoaUIBase {
public:
  virtual ~AUCocoaUIBase() = default;
  // The protocol version the factory speaks.
  virtual unsigned interfaceVersion() = 0;
  // A view for the unit (the size is a wish), or null; a view the factory
  // made is handed over autoreleased.
  virtual NSView* uiViewForAudioUnit(AudioUnit unit, NSSize preferredSize) = 0;
  // The factory's name, as shown by hosts.
  virtual std::string description() = 0;
};
