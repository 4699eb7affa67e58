#pragma once
// What X11 editor tests do as a host: the display's resolution and a
// top-level window. One thread; the caller owns the connection.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

// The display's Xft.dpi, read by the module's user interface when it starts.
inline void ZSetTestDisplayDpi(Display* display, int dpi) {
  const std::string text = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
  XSync(display, False);
}

// A host's top-level window: 100 x 100 at the root's corner,
// override-redirect (no window manager places it), structure events
// selected, mapped and synchronised. The caller destroys it.
inline Window ZCreateTestHostWindow(Display* display) {
  XSetWindowAttributes set{};
  set.override_redirect = True;
  set.event_mask = StructureNotifyMask;
  const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &set);
  XMapRaised(display, window);
  XSync(display, False);
  return window;
}
