#pragma once
// ZPanel: a control that groups others, with the style's panel background
// or, as ZContainer, with none. Mouse transparency and the panel's keys of a
// definition come with the controls' own issue. User-interface thread.
#include "gui/ZControl.h"

class ZPanel : public ZControl {
public:
  ZPanel(ZControl& parent, const ZStringT<60>& id, char background) : ZControl(parent, id) {
    ControlType = background ? ZControlType::Panel : ZControlType::Empty;
    TabStop = false;
    if (!background) {
      UseParentHelp = true;
      HelpRoot = true;
    }
  }
  // Collapsing or expanding tells the panel's OnChange handlers (queued).
  void OnCollapsedChanged() override { ExecuteOnChange(); }
};

// A panel without background that only holds controls others put in it.
class ZContainer : public ZPanel {
public:
  ZContainer(ZControl& parent, const ZStringT<60>& id) : ZPanel(parent, id, 0) {}
};
