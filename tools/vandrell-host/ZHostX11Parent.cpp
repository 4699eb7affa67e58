/*
 * Holds one X connection for the process and puts host windows on it, inside which an editor
 * opened on some other connection can place its own. Connection opens it on first need, after
 * installing the error handler, and the windows then share it through gDisplay. Each Pump drains
 * that connection's events and lets ServeXEmbed bring the editor's children into the state they
 * ask for; UnmappedEditor then judges whether one of them can be seen. Both of these also take a
 * caller's own display, and both silence its errors through gQuiet while they look at windows that
 * another client may destroy at any moment.
 */
#include "ZHostX11Parent.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ZHostFormat.h"

namespace vhost {
namespace {

// Stays null when DISPLAY is unset or cannot be opened; once open it is never closed here, so it
// outlives each X11ParentWindow.
Display* gDisplay = nullptr;
bool gTried = false;
// Runs for the whole process; TakeErrors resets gTaken but leaves this total alone.
int gErrors = 0;
// Since the last TakeErrors: the count and the first error's codes (its
// text is looked up later, outside the handler).
int gTaken = 0;
// Meaningful only while gTaken is above 0.
unsigned char gFirstCode = 0, gFirstRequest = 0;

// The connection whose errors are the host's own while it embeds: a
// client window may be gone between the query and the reads.
Display* gQuiet = nullptr;

int RecordError(Display* display, XErrorEvent* event) {
  // Skips just the embedding connection: an error on another connection in the same moment is
  // still counted.
  if (display == gQuiet) return 0;
  ++gErrors;
  // Only the first error since the last TakeErrors leaves its codes: after three errors gTaken is
  // 3 and the codes are still those of the first.
  if (gTaken++ == 0) {
    gFirstCode = event->error_code;
    gFirstRequest = event->request_code;
  }
  return 0;
}

Display* Connection() {
  if (gTried) return gDisplay;
  // Set before the attempt, so a failure is final too: later calls return null without trying
  // again, even if DISPLAY has changed since.
  gTried = true;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  // Installed before the connection exists, so that an error from its very first requests is
  // already recorded.
  RecordX11Errors();
  gDisplay = XOpenDisplay(nullptr);
  if (gDisplay) InternDesktopAtoms(gDisplay);
  return gDisplay;
}

// XEmbed's message and flag.
constexpr long XEmbedEmbeddedNotify = 0;
constexpr unsigned long XEmbedMapped = 1;
constexpr long XEmbedVersion = 0;

}  // namespace

void RecordX11Errors() { XSetErrorHandler(RecordError); }

void InternDesktopAtoms(Display* display) {
  // What a desktop's window manager (ICCCM, EWMH, Motif hints) and its
  // drag-and-drop and embedding protocols have made by the time a host
  // starts.
  static const char* const names[] = {
      "UTF8_STRING", "CLIPBOARD", "TARGETS", "MULTIPLE", "TIMESTAMP", "INCR", "TEXT", "COMPOUND_TEXT",
      "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE", "WM_CLIENT_LEADER",
      "WM_WINDOW_ROLE", "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING",
      "_NET_NUMBER_OF_DESKTOPS", "_NET_DESKTOP_GEOMETRY", "_NET_DESKTOP_VIEWPORT", "_NET_CURRENT_DESKTOP",
      "_NET_DESKTOP_NAMES", "_NET_ACTIVE_WINDOW", "_NET_WORKAREA", "_NET_VIRTUAL_ROOTS", "_NET_SHOWING_DESKTOP",
      "_NET_CLOSE_WINDOW", "_NET_MOVERESIZE_WINDOW", "_NET_WM_MOVERESIZE", "_NET_RESTACK_WINDOW",
      "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS", "_NET_WM_NAME", "_NET_WM_VISIBLE_NAME",
      "_NET_WM_ICON_NAME", "_NET_WM_VISIBLE_ICON_NAME", "_NET_WM_DESKTOP", "_NET_WM_WINDOW_TYPE",
      "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_TOOLBAR",
      "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_SPLASH",
      "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
      "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO",
      "_NET_WM_WINDOW_TYPE_DND", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_MODAL",
      "_NET_WM_STATE_STICKY", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
      "_NET_WM_STATE_SHADED", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_HIDDEN",
      "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW",
      "_NET_WM_STATE_DEMANDS_ATTENTION", "_NET_WM_STATE_FOCUSED", "_NET_WM_ALLOWED_ACTIONS",
      "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_SHADE",
      "_NET_WM_ACTION_STICK", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
      "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_CHANGE_DESKTOP", "_NET_WM_ACTION_CLOSE",
      "_NET_WM_ACTION_ABOVE", "_NET_WM_ACTION_BELOW", "_NET_WM_STRUT", "_NET_WM_STRUT_PARTIAL",
      "_NET_WM_ICON_GEOMETRY", "_NET_WM_ICON", "_NET_WM_PID", "_NET_WM_HANDLED_ICONS", "_NET_WM_USER_TIME",
      "_NET_WM_USER_TIME_WINDOW", "_NET_WM_PING", "_NET_WM_SYNC_REQUEST", "_NET_WM_SYNC_REQUEST_COUNTER",
      "_NET_WM_FULL_PLACEMENT", "_NET_WM_WINDOW_OPACITY", "_NET_WM_BYPASS_COMPOSITOR", "_NET_SYSTEM_TRAY_OPCODE",
      "_NET_SYSTEM_TRAY_S0", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_KDE_NET_WM_SYSTEM_TRAY_WINDOW_FOR",
      "_MOTIF_WM_HINTS", "_MOTIF_WM_INFO", "XdndAware", "XdndEnter", "XdndLeave", "XdndPosition", "XdndStatus",
      "XdndDrop", "XdndFinished", "XdndSelection", "XdndTypeList", "XdndProxy", "XdndActionList",
      "XdndActionDescription", "XdndActionCopy", "XdndActionMove", "XdndActionLink", "XdndActionAsk",
      "XdndActionPrivate", "text/plain", "text/plain;charset=utf-8", "text/uri-list", "_XEMBED", "_XEMBED_INFO"};
  // False asks the server to create a missing atom. The returned numbers are dropped because only
  // the atoms' existence matters.
  for (const char* atom : names) XInternAtom(display, atom, False);
}

// Meant to be called again and again: told limits the notice to one per window, while the mapped
// flag is read afresh each time, so an editor that changes it later is followed.
void ServeXEmbed(Display* display, unsigned long embedder, std::vector<unsigned long>& told) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  gQuiet = display;
  if (!XQueryTree(display, embedder, &root, &parent, &children, &count)) {
    // Errors arrive later than the requests that caused them. The sync brings them in while gQuiet
    // still covers them; clearing gQuiet first would count them as errors of the plug-in.
    XSync(display, False);
    gQuiet = nullptr;
    return;
  }
  const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
  const Atom message = XInternAtom(display, "_XEMBED", False);
  for (unsigned i = 0; i < count; ++i) {
    const ::Window client = children[i];
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, client, info, 0, 2, False, info, &type, &format, &items, &after, &data) !=
            Success ||
        !data)
      continue;
    // Xlib delivers format 32 data as an array of long, even where long has 64 bits, so index 1 is
    // the second item, the flags. A shorter property counts as flags 0, which means not mapped.
    const unsigned long flags = format == 32 && items >= 2 ? reinterpret_cast<unsigned long*>(data)[1] : 0;
    XFree(data);
    // A property stored under another type can still return data, but with no items to read.
    if (type != info) continue;
    if (std::find(told.begin(), told.end(), client) == told.end()) {
      told.push_back(client);
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = client;
      event.xclient.message_type = message;
      event.xclient.format = 32;
      event.xclient.data.l[0] = CurrentTime;
      event.xclient.data.l[1] = XEmbedEmbeddedNotify;
      event.xclient.data.l[3] = long(embedder);
      event.xclient.data.l[4] = XEmbedVersion;
      XSendEvent(display, client, False, NoEventMask, &event);
    }
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, client, &a)) continue;
    // Acts only on a difference: flag 1 with an unmapped window maps it, flag 0 with a mapped one
    // unmaps it. The test is against IsUnmapped because a window mapped inside a hidden parent is
    // IsUnviewable and needs no second request.
    if ((flags & XEmbedMapped) && a.map_state == IsUnmapped)
      XMapWindow(display, client);
    else if (!(flags & XEmbedMapped) && a.map_state != IsUnmapped)
      XUnmapWindow(display, client);
  }
  if (children) XFree(children);
  XSync(display, False);
  gQuiet = nullptr;
}

std::string UnmappedEditor(Display* display, unsigned long parent) {
  ::Window root = 0, above = 0, *children = nullptr;
  unsigned count = 0;
  gQuiet = display;
  bool shown = false;
  // A failed query leaves children null and is treated like a parent without children: no
  // complaint.
  if (!XQueryTree(display, parent, &root, &above, &children, &count)) count = 0;
  for (unsigned i = 0; i < count && !shown; ++i) {
    XWindowAttributes a{};
    // IsViewable needs the window and all its ancestors mapped, so a mapped editor in an unmapped
    // parent does not count as shown.
    shown = XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable;
  }
  if (children) XFree(children);
  XSync(display, False);
  gQuiet = nullptr;
  if (count == 0 || shown) return std::string();
  return "the editor's window inside the host's stays unmapped (" + std::to_string(count) +
         (count == 1 ? " window" : " windows") + ", none shown): the editor never appears";
}

bool X11Available(std::string& reason) {
  if (Connection()) return true;
  const char* name = std::getenv("DISPLAY");
  reason = !name || !*name ? "no X display (DISPLAY is not set)" : std::string("the X display ") + name +
                                                                        " cannot be opened";
  return false;
}

// Without a display mWindow stays 0, which the other methods take as no window. Width and height
// must be at least 1, as X allows no empty window.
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
  // The window must exist on the server before its number is handed out, since an editor uses it
  // from a different connection.
  XSync(display, False);
  mWindow = uintptr_t(window);
}

X11ParentWindow::~X11ParentWindow() {
  if (!mWindow || !gDisplay) return;
  // Takes any editor windows still inside it along, as X destroys a window's children with it.
  XDestroyWindow(gDisplay, Window(mWindow));
  XSync(gDisplay, False);
  // Cleared before Pump, which would otherwise run ServeXEmbed on the destroyed window; this last
  // Pump only drains the events left behind.
  mWindow = 0;
  Pump();
}

void X11ParentWindow::Pump() {
  if (!gDisplay) return;
  while (XPending(gDisplay) > 0) {
    XEvent event;
    XNextEvent(gDisplay, &event);
  }
  if (mWindow) ServeXEmbed(gDisplay, mWindow, mTold);
  XFlush(gDisplay);
}

std::string X11ParentWindow::Unmapped(const std::function<void()>& idle) {
  if (!gDisplay || !mWindow) return std::string();
  std::string unmapped;
  // 100 rounds of 0.02 s make the two seconds. A window that shows ends the wait at once;
  // otherwise the reason from the last round is returned.
  for (int round = 0; round < 100; ++round) {
    XSync(gDisplay, False);
    unmapped = UnmappedEditor(gDisplay, mWindow);
    if (unmapped.empty()) break;
    IdleFor(0.02, [&] {
      // Pump comes first, so a mapping the editor asked for through its flag is requested before
      // its idle runs.
      Pump();
      if (idle) idle();
    });
  }
  return unmapped;
}

int X11ParentWindow::Errors() { return gErrors; }

int X11ParentWindow::TakeErrors(std::string& first) {
  const int count = gTaken;
  first.clear();
  if (count > 0) {
    // Zeroed so that, without a connection to look the text up on, the generic wording is used.
    // Error code 3 on request 20, for example, reads "BadWindow (invalid Window parameter) (error
    // 3, request 20)".
    char text[160] = {};
    // The plug-in's connection may be closed by now: the text is looked up
    // on ours.
    if (gDisplay) XGetErrorText(gDisplay, gFirstCode, text, sizeof text);
    first = std::string(text[0] ? text : "an X error") + " (error " + std::to_string(int(gFirstCode)) +
            ", request " + std::to_string(int(gFirstRequest)) + ")";
  }
  // Back at 0, the next error becomes the first again and RecordError overwrites the stored codes.
  gTaken = 0;
  return count;
}

}  // namespace vhost
