// A host's top-level X11 window for an editor, its loop, input and picture.
#include "ZHostX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

#include "ZHostFormat.h"
#include "ZHostX11Parent.h"

namespace vhost {

namespace {
Display* AsDisplay(void* handle) { return static_cast<Display*>(handle); }

// A window's picture from its top-left corner; false when the server
// gives none.
bool ReadWindow(Display* display, ::Window window, int width, int height, Picture& picture) {
  XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return false;
  picture.Width = width;
  picture.Height = height;
  picture.OpenGL = false;
  picture.Rgba.resize(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      uint8_t* to = &picture.Rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      to[0] = uint8_t((p >> 16) & 0xFF);
      to[1] = uint8_t((p >> 8) & 0xFF);
      to[2] = uint8_t(p & 0xFF);
      to[3] = 255;
    }
  XDestroyImage(image);
  return true;
}

// The viewable children of the root.
std::vector<::Window> ViewableTopLevels(Display* display) {
  std::vector<::Window> shown;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return shown;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable) shown.push_back(children[i]);
  }
  if (children) XFree(children);
  return shown;
}

void PressEscape(Display* display) {
  const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
  XTestFakeKeyEvent(display, escape, True, 0);
  XTestFakeKeyEvent(display, escape, False, 0);
  XSync(display, False);
}

// A user's right click at the root point on a connection of its own; the
// menu window it opens (a new viewable top-level window, once drawn) read,
// then Escape, and ended set. Runs while the host's thread is held by the
// menu's loop. Until back is set (the host's thread left the gesture) any
// other window that opens is ended with Escape too and said: a second
// menu would hold that thread for good.
std::string ClickMenu(int x, int y, unsigned button, Picture& picture, std::atomic<bool>& ended,
                      const std::atomic<bool>& back) {
  RecordX11Errors();
  Display* display = XOpenDisplay(nullptr);
  if (!display) return "no X display (DISPLAY) can be opened";
  std::vector<::Window> known = ViewableTopLevels(display);
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XTestFakeButtonEvent(display, button, True, 0);
  XTestFakeButtonEvent(display, button, False, 0);
  XSync(display, False);
  std::string why = "no menu window opened";
  for (int i = 0; i < 250 && !why.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (::Window w : ViewableTopLevels(display)) {
      if (std::find(known.begin(), known.end(), w) != known.end()) continue;
      XWindowAttributes a{};
      XGetWindowAttributes(display, w, &a);
      Picture middle;
      if (!ReadWindow(display, w, a.width, a.height, middle)) continue;
      const uint8_t* m = &middle.Rgba[(size_t(a.height / 2) * size_t(a.width) + size_t(a.width / 2)) * 4];
      if (m[0] == 0 && m[1] == 0 && m[2] == 0) continue;
      // Drawn: a little longer for the whole frame.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (ReadWindow(display, w, a.width, a.height, picture)) why.clear();
      // Still shown a while after the Escape.
      known.push_back(w);
      break;
    }
  }
  PressEscape(display);
  ended = true;
  // Ten seconds at most: the host's thread comes back once no loop holds it.
  for (int i = 0; i < 500 && !back; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<::Window> shown = ViewableTopLevels(display);
    if (std::all_of(shown.begin(), shown.end(),
                    [&](::Window w) { return std::find(known.begin(), known.end(), w) != known.end(); }))
      continue;
    if (why.empty()) why = "a second menu window opened after the first";
    PressEscape(display);
  }
  XCloseDisplay(display);
  return why;
}
}  // namespace

X11HostWindow::~X11HostWindow() {
  Display* display = AsDisplay(DisplayHandle);
  if (!display) return;
  if (Window) XDestroyWindow(display, Window);
  XCloseDisplay(display);
}

bool X11HostWindow::Open(int width, int height, std::string& error) {
  RecordX11Errors();
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    error = "no X display (DISPLAY) can be opened";
    return false;
  }
  DisplayHandle = display;
  InternDesktopAtoms(display);
  // A size of 0 is no window: an editor may report one before it is open.
  width = std::clamp(width, 1, 8192);
  height = std::clamp(height, 1, 8192);
  const int screen = DefaultScreen(display);
  XSetWindowAttributes set{};
  // No window manager moves it: the window stays at the screen's corner.
  set.override_redirect = True;
  set.background_pixel = BlackPixel(display, screen);
  set.event_mask = StructureNotifyMask | ExposureMask;
  Window = XCreateWindow(display, RootWindow(display, screen), 0, 0, unsigned(width), unsigned(height), 0,
                         CopyFromParent, InputOutput, CopyFromParent,
                         CWOverrideRedirect | CWBackPixel | CWEventMask, &set);
  XStoreName(display, Window, "vandrell-host");
  XMapRaised(display, Window);
  XSync(display, False);
  return true;
}

void* X11HostWindow::Handle() const { return reinterpret_cast<void*>(uintptr_t(Window)); }

void X11HostWindow::Resize(int width, int height) {
  Display* display = AsDisplay(DisplayHandle);
  XResizeWindow(display, Window, unsigned(std::clamp(width, 1, 8192)), unsigned(std::clamp(height, 1, 8192)));
  XSync(display, False);
}

void X11HostWindow::Pump(double seconds) {
  Display* display = AsDisplay(DisplayHandle);
  const int rounds = std::max(1, int(std::lround(seconds / 0.05)));
  for (int i = 0; i < rounds; ++i) {
    XSync(display, False);
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    ServeXEmbed(display, Window, Told);
    // The module's timers fall due on the system clock: a host's loop
    // waits between its idle calls.
    IdleFor(0.05, Idle);
  }
  XSync(display, False);
}

void X11HostWindow::Move(int x, int y) {
  Display* display = AsDisplay(DisplayHandle);
  ::Window child = 0;
  int rx = 0, ry = 0;
  XTranslateCoordinates(display, Window, DefaultRootWindow(display), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(display, -1, rx, ry, 0);
  Pump(0.05);
}

void X11HostWindow::Button(unsigned button, bool down) {
  XTestFakeButtonEvent(AsDisplay(DisplayHandle), button, down ? True : False, 0);
  Pump(0.05);
}

bool X11HostWindow::Capture(const std::vector<Gesture>& input, int width, int height, Picture& picture,
                            std::string& error) {
  Display* display = AsDisplay(DisplayHandle);
  int event = 0, errorBase = 0, major = 0, minor = 0;
  if (!input.empty() && !XTestQueryExtension(display, &event, &errorBase, &major, &minor)) {
    error = "the X server has no XTest extension for the input";
    return false;
  }
  Pump(0.25);
  const Gesture* held = nullptr;
  bool menu = false;
  for (const Gesture& g : input) {
    Move(g.X, g.Y);
    switch (g.Type) {
      case Gesture::Menu: {
        // The menu's loop holds this thread inside the editor's idle: the
        // user's hands and eyes are another client's, on a thread.
        menu = true;
        ::Window child = 0;
        int rx = 0, ry = 0;
        XTranslateCoordinates(display, Window, DefaultRootWindow(display), g.X, g.Y, &rx, &ry, &child);
        std::atomic<bool> ended{false}, back{false};
        std::string why;
        std::thread user([&] { why = ClickMenu(rx, ry, g.Left ? 1 : 3, picture, ended, back); });
        for (int i = 0; i < 400 && !ended; ++i) Pump(0.05);
        // What the click left queued runs while the watch still holds.
        Pump(0.25);
        back = true;
        user.join();
        if (!why.empty()) {
          error = why;
          return false;
        }
        Pump(0.1);
        continue;
      }
      case Gesture::Press:
        Button(1, true);
        held = &g;
        continue;
      case Gesture::Click:
        Button(1, true);
        Button(1, false);
        break;
      case Gesture::Drag:
        Button(1, true);
        Move(g.ToX, g.ToY);
        Button(1, false);
        break;
      case Gesture::Wheel: {
        const int notches = int(std::lround(g.Delta));
        for (int n = 0; n < std::abs(notches); ++n) {
          XTestFakeButtonEvent(display, notches > 0 ? 4 : 5, True, 0);
          XTestFakeButtonEvent(display, notches > 0 ? 4 : 5, False, 0);
        }
        Pump(0.05);
        break;
      }
    }
    Move(2, 2);
  }
  // Long enough for the ends of the edits the input began.
  if (!input.empty()) Pump(1.5);
  Pump(0.05);
  if (menu) return true;
  // The editor's requests travel on a connection of its own: up to two
  // seconds more for its window to show.
  std::string unmapped = UnmappedEditor(display, Window);
  for (int round = 0; round < 40 && !unmapped.empty(); ++round) {
    Pump(0.05);
    unmapped = UnmappedEditor(display, Window);
  }
  const bool read = ReadWindow(display, Window, std::clamp(width, 1, 8192), std::clamp(height, 1, 8192), picture);
  if (held) Button(1, false);
  if (!read) error = "the host window's picture could not be read";
  if (read && !unmapped.empty()) error = unmapped;
  return read && unmapped.empty();
}

std::string EditReport(const std::vector<std::pair<long, int>>& calls) {
  std::map<long, std::vector<int>> sequences;
  for (const auto& [id, kind] : calls) sequences[id].push_back(kind);
  int edited = 0, wrong = 0;
  for (const auto& [id, kinds] : sequences) {
    if (std::find(kinds.begin(), kinds.end(), 1) == kinds.end()) continue;
    ++edited;
    // Begin, changes, end, perhaps again: a change outside a begin-end pair
    // or an unmatched begin or end is out of order.
    bool open = false, bad = false;
    for (int kind : kinds) {
      if (kind == 0) bad |= open, open = true;
      else if (kind == 1) bad |= !open;
      else bad |= !open, open = false;
    }
    if (bad || open) ++wrong;
  }
  return "host edits: " + std::to_string(edited) + " edited, " + std::to_string(wrong) + " out of order";
}

bool SetX11Scale(double scale) {
  RecordX11Errors();
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const std::string text = "Xft.dpi:\t" + std::to_string(int(std::lround(96.0 * scale))) + "\n";
  XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

}  // namespace vhost
