#pragma once
// Cursor scopes over the user interface's cursor override (ZWindows):
// ZWaitCursor shows the wait cursor on every control while it lives,
// ZNormalCursor the normal one (inside a wait, while a dialog asks the
// user). Each puts back the override it found. User-interface thread.
#include "gui/ZCursor.h"
#include "gui/style/ZWindowsModule.h"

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
    ZWindows::SetCursor(ZStdCursor::Wait);
  }
  void SetNormal() {
    if (!Active) return;
    Active = false;
    ZWindows::SetCursor(Saved);
  }

private:
  bool Active = false;
  int Saved = -1;
};

class ZNormalCursor {
public:
  ZNormalCursor() : Saved(ZWindows::GetCursor()) { ZWindows::SetCursor(-1); }
  ~ZNormalCursor() { ZWindows::SetCursor(Saved); }
  ZNormalCursor(const ZNormalCursor&) = delete;
  ZNormalCursor& operator=(const ZNormalCursor&) = delete;

private:
  int Saved;
};
