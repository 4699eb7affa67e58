#pragma once
// The offline host's X11 side: a top-level window to hand an editor as its
// parent, as Linux hosts do. One connection per process (XOpenDisplay of
// DISPLAY), opened on first use; X errors are recorded instead of ending
// the process (Xlib's default), which also keeps a plug-in's own errors
// from killing the host. With no window manager the atoms a desktop has
// (UTF8_STRING, WM_PROTOCOLS, the EWMH ones) are made, for plug-ins that
// look them up. Main thread only.
#include <cstdint>
#include <string>

namespace vhost {

// Whether an X display can be opened (false with the reason).
bool X11Available(std::string& reason);

class X11ParentWindow {
public:
  X11ParentWindow(int width, int height);
  ~X11ParentWindow();
  X11ParentWindow(const X11ParentWindow&) = delete;
  X11ParentWindow& operator=(const X11ParentWindow&) = delete;

  // The window id, as a VST 2 editor receives it (0 when none was made).
  uintptr_t Id() const { return mWindow; }
  // Handles the connection's pending events and flushes it.
  void Pump();
  // X errors seen since the connection opened.
  static int Errors();
  // The X errors since the last call (any connection of the process, the
  // plug-in's own too: Xlib's handler is one for the process), with what
  // the first of them was; the count starts again.
  static int TakeErrors(std::string& first);

private:
  uintptr_t mWindow = 0;
};

}  // namespace vhost
