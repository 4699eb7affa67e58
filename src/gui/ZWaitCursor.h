#pragma once
// Cursor scopes over the user interface's cursor override (ZWindows):
// ZWaitCursor shows the wait cursor on every control while it lives,
// ZNormalCursor the normal one (inside a wait, while a dialog asks the
// user). Each puts back the override it found, and after every change the
// active window (when there is one) chooses its cursor again.
// User-interface thread.
#include "gui/ZControl.h"
#include "gui/ZCursor.h"
#include "gui/style/ZWindowsModule.h"

// Sets the override and lets the window system's active window show it.
inline void ZSetCursorOverride(int cursor) {
  ZWindows::SetCursor(cursor);
  if (ZWindowSystem* system = ZControl::GetWindowSystem())
    if (ZControl* active = system->GetActiveWindow()) active->UpdateCursor();
}

class ZWaitCursor {
public:
  ZWaitCursor() { SetWait(); }
  ~ZWaitCursor() { SetNormal(); }
  ZWaitCursor(const ZWaitCursor&) = delete;
  ZWaitCursor& operator=(const ZWaitCursor&) = delete;

  void SetWait() {
    if (Active) return;
    Active = true;
    Saved = ZWindows::GetCursor();
    ZSetCursorOverride(ZStdCursor::Wait);
  }
  void SetNormal() {
    if (!Active) return;
    Active = false;
    ZSetCursorOverride(Saved);
  }

private:
  bool Active = false;
  int Saved = -1;
};

// Built over the control that opens a dialog, which it only keeps.
class ZNormalCursor {
public:
  explicit ZNormalCursor(ZControl& control) : Control(control), Saved(ZWindows::GetCursor()) {
    ZSetCursorOverride(-1);
  }
  ~ZNormalCursor() { ZSetCursorOverride(Saved); }
  ZNormalCursor(const ZNormalCursor&) = delete;
  ZNormalCursor& operator=(const ZNormalCursor&) = delete;

  ZControl& GetControl() const { return Control; }

private:
  ZControl& Control;
  int Saved;
};
