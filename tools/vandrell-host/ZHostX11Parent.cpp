#include "ZHostX11Parent.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>

namespace vhost {
namespace {

Display* gDisplay = nullptr;
bool gTried = false;
int gErrors = 0;
// Since the last TakeErrors: the count and the first error's codes (its
// text is looked up later, outside the handler).
int gTaken = 0;
unsigned char gFirstCode = 0, gFirstRequest = 0;

int RecordError(Display*, XErrorEvent* event) {
  ++gErrors;
  if (gTaken++ == 0) {
    gFirstCode = event->error_code;
    gFirstRequest = event->request_code;
  }
  return 0;
}

Display* Connection() {
  if (gTried) return gDisplay;
  gTried = true;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  XSetErrorHandler(RecordError);
  gDisplay = XOpenDisplay(nullptr);
  if (!gDisplay) return nullptr;
  // What a desktop's window manager would have made already.
  for (const char* atom : {"UTF8_STRING", "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "_NET_WM_PID",
                           "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MODAL", "_NET_WM_PING",
                           "_NET_ACTIVE_WINDOW", "_NET_SUPPORTED", "_XEMBED", "_XEMBED_INFO", "_MOTIF_WM_HINTS"})
    XInternAtom(gDisplay, atom, False);
  return gDisplay;
}

}  // namespace

bool X11Available(std::string& reason) {
  if (Connection()) return true;
  const char* name = std::getenv("DISPLAY");
  reason = !name || !*name ? "no X display (DISPLAY is not set)" : std::string("the X display ") + name +
                                                                        " cannot be opened";
  return false;
}

X11ParentWindow::X11ParentWindow(int width, int height) {
  Display* display = Connection();
  if (!display) return;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width),
                                            unsigned(height), 0, BlackPixel(display, screen),
                                            BlackPixel(display, screen));
  XStoreName(display, window, "vandrell-host");
  XSelectInput(display, window, StructureNotifyMask | ExposureMask);
  XMapWindow(display, window);
  XSync(display, False);
  mWindow = uintptr_t(window);
}

X11ParentWindow::~X11ParentWindow() {
  if (!mWindow || !gDisplay) return;
  XDestroyWindow(gDisplay, Window(mWindow));
  XSync(gDisplay, False);
  Pump();
}

void X11ParentWindow::Pump() {
  if (!gDisplay) return;
  while (XPending(gDisplay) > 0) {
    XEvent event;
    XNextEvent(gDisplay, &event);
  }
  XFlush(gDisplay);
}

int X11ParentWindow::Errors() { return gErrors; }

int X11ParentWindow::TakeErrors(std::string& first) {
  const int count = gTaken;
  first.clear();
  if (count > 0) {
    char text[160] = {};
    // The plug-in's connection may be closed by now: the text is looked up
    // on ours.
    if (gDisplay) XGetErrorText(gDisplay, gFirstCode, text, sizeof text);
    first = std::string(text[0] ? text : "an X error") + " (error " + std::to_string(int(gFirstCode)) +
            ", request " + std::to_string(int(gFirstRequest)) + ")";
  }
  gTaken = 0;
  return count;
}

}  // namespace vhost
