/*
 * Keeps a small child window on an X connection of its own, from creation to teardown. Open picks
 * by mShow whether the window maps itself or publishes _XEMBED_INFO for the embedder; Pump then
 * follows the events and calls Draw. A null mDisplay means closed, which Pump and Close check and
 * Draw leaves to Pump.
 */
#include "ZRawEmbedWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

// The XEmbed message an embedder sends once it has taken the window in.
constexpr long XEmbedEmbeddedNotify = 0;

}  // namespace

bool ZRawEmbedWindow::Open(unsigned long parent, unsigned long windowType, unsigned long normal) {
  // Reopening drops the earlier window and connection first, so neither leaks.
  Close();
  Display* display = XOpenDisplay(nullptr);
  if (!display || !parent) {
    if (display) XCloseDisplay(display);
    return false;
  }
  mDisplay = display;
  mWindow = XCreateSimpleWindow(display, ::Window(parent), 0, 0, Width, Height, 0, 0, 0);
  XSelectInput(display, mWindow, ExposureMask | StructureNotifyMask);
  mXEmbed = XInternAtom(display, "_XEMBED", False);
  mShown = false;
  mEmbedded = mShow == Show::MapTyped || mShow == Show::MapBlank;
  if (mShow == Show::MapTyped) {
    // As JUCE does: the atoms found at load, None included.
    const long type = long(normal);
    XChangeProperty(display, mWindow, Atom(windowType), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
  }
  if (mEmbedded) {
    XMapWindow(display, mWindow);
  } else {
    // Unmapped, version 0, the mapped flag as the case asks.
    const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
    // Format 32 makes Xlib read C longs, even where a long has 64 bits. AskMapped gives {0, 1},
    // AskUnmapped {0, 0}.
    const long flags[2] = {0, mShow == Show::AskMapped ? 1 : 0};
    XChangeProperty(display, mWindow, info, info, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(flags),
                    2);
  }
  // The host uses another connection, so the server must have handled these requests before Open
  // returns.
  XSync(display, False);
  return true;
}

void ZRawEmbedWindow::Pump() {
  Display* display = AsDisplay(mDisplay);
  if (!display) return;
  bool draw = false;
  // XNextEvent blocks on an empty queue; XPending prevents that.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose || event.type == MapNotify) {
      mShown = true;
      draw = true;
    } else if (event.type == UnmapNotify) {
      mShown = false;
    } else if (event.type == ClientMessage && event.xclient.message_type == Atom(mXEmbed) &&
               event.xclient.data.l[1] == XEmbedEmbeddedNotify) {
      mEmbedded = true;
      draw = true;
    }
  }
  // Showing and embedding may come in either order: the later one triggers the drawing, and
  // several events in one call paint once.
  if (draw && mShown && mEmbedded && mShow != Show::MapBlank) Draw();
}

void ZRawEmbedWindow::Draw() {
  Display* display = AsDisplay(mDisplay);
  GC gc = XCreateGC(display, mWindow, 0, nullptr);
  XSetForeground(display, gc, 0x3366CC);
  XFillRectangle(display, mWindow, gc, 0, 0, Width, Height / 2);
  XSetForeground(display, gc, 0xEEAA22);
  XFillRectangle(display, mWindow, gc, 0, Height / 2, Width, Height - Height / 2);
  XFreeGC(display, gc);
  XSync(display, False);
}

void ZRawEmbedWindow::Close() {
  Display* display = AsDisplay(mDisplay);
  if (!display) return;
  // The window needs its connection to be destroyed, so that closes last; the null display makes a
  // repeated Close harmless.
  XDestroyWindow(display, mWindow);
  XCloseDisplay(display);
  mDisplay = nullptr;
  mWindow = 0;
}
