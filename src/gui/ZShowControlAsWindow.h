#pragma once
// ZShowControlAsWindow: shows a control of a tree in a window of its own for
// a while and puts it back where it came from (parent, layout index or
// client layout, visibility, types); a second Show opens the window where it
// was last hidden. User-interface thread; failures of the moves are
// swallowed so the record stays consistent.
#include "core/ZString.h"
#include "graphics/ZRect.h"
#include "gui/ZControl.h"

class ZShowControlAsWindow {
public:
  // Shows control in a window owned by owner's window (none when owner is
  // the module's root); an empty caption takes the control's own.
  void Show(ZControl& control, ZControl& owner, const ZStringT<60>& caption);
  // Puts the shown control back; nothing when none is shown.
  void Hide();
  ZControl* GetShownControl() const { return Shown; }

private:
  ZControl* Shown = nullptr;
  ZControl* FormerParent = nullptr;
  ZLayout* FormerLayout = nullptr;
  int FormerIndex = -1;
  bool WasClientLayoutControl = false;
  bool WasVisible = false;
  ZControlType::Enum FormerControlType = ZControlType::Control;
  ZCaptionType::Enum FormerCaptionType = ZCaptionType::None;
  bool WindowRectKnown = false;
  ZRectT<int> WindowRect = ZControl::EmptyRect();
};
