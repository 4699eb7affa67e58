// Stand-in bodies of textured-style operations built elsewhere; this file
// holds nothing else.
#include "gui/ZControl.h"
#include "gui/style/ZTexturedStyle.h"

void ZTexturedStyle::ControlWithCaptionPainter::Paint(ZControl& control, ZDrawer& drawer, ZTexturedStyle&,
                                                      ZRectT<int> rect, ZControlState::Set state) {
  // Hands painting straight to the control painter with 1 as its final argument; the style
  // argument is not read.
  ControlPainter::Paint(control, drawer, rect, state, 1);
}

// Paints nothing; no argument is read.
void ZTexturedStyle::RotatorDescriptor::Paint(ZTexturedStyle&, ZDrawer&, ZKnob&, char, ZControlState::Set) {}

// The client rect is the whole effective size in inclusive coordinates; a 40×20 control gives (0,
// 0, 39, 19).
ZRectT<int> ZTexturedStyle::RotatorDescriptor::GetClientRect(ZTexturedStyle&, ZControl& control) {
  const ZVector2DT<int> size = control.GetEffectiveSize();
  return ZRectT<int>(0, 0, size.x - 1, size.y - 1);
}

char ZTexturedStyle::TrackerDescriptor::Paint(ZControl&, ZDrawer&, double, double, ZRectT<int>, ZControlState::Set,
                                              char) {
  // Returns 1 without drawing anything.
  return 1;
}

// Right is below left, so the area is empty and no value button is placed.
ZRectT<int> ZTexturedStyle::GetTrackerButtonArea(ZTracker&) { return ZRectT<int>(0, 0, -1, -1); }

ZRectT<int> ZTexturedStyle::GetVTrackerButtonArea(ZVTracker&) { return ZRectT<int>(0, 0, -1, -1); }

ZTexturedStyle::ControlCaptionInstance* ZTexturedStyle::ControlCaptionInstance::Create(ZTexturedStyle&, ZControl&,
                                                                                       CaptionDescriptor&) {
  // Allocates a fresh instance with new; the style, control and descriptor are not read.
  return new ControlCaptionInstance;
}

// Does nothing.
void ZTexturedStyle::ControlCaptionInstance::Update(ZTexturedStyle&, ZControl&) {}
