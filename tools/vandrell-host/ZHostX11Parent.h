#pragma once
// The offline host's X11 side: a top-level window to hand an editor as its
// parent, as Linux hosts do. One connection per process (XOpenDisplay of
// DISPLAY), opened on first use; X errors are recorded instead of ending
// the process (Xlib's default), which also keeps a plug-in's own errors
// from killing the host. With no window manager the atoms a desktop's
// window manager makes (ICCCM, EWMH, Motif, XDND, XEmbed) are made first,
// for plug-ins that look them up only if they exist (JUCE). An editor's
// window inside the host's is embedded as Linux hosts do (XEmbed). Main
// thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace vhost {

// Whether an X display can be opened (false with the reason).
bool X11Available(std::string& reason);

// Records X errors instead of Xlib's default handler, which ends the
// process; the handler is one for the process, every connection's.
void RecordX11Errors();
// Makes the atoms a desktop's window manager has made before any client
// runs.
void InternDesktopAtoms(Display* display);

// The embedder's side of XEmbed for the children of a window: each child
// that carries _XEMBED_INFO is told it is embedded
// (XEMBED_EMBEDDED_NOTIFY, once; its window kept in told) and mapped or
// unmapped as its mapped flag asks.
void ServeXEmbed(Display* display, unsigned long embedder, std::vector<unsigned long>& told);
// Why the editor's windows inside the parent are not shown: the parent has
// child windows and none of them is viewable (empty when shown, or when
// the editor made no window of its own).
std::string UnmappedEditor(Display* display, unsigned long parent);

class X11ParentWindow {
public:
  X11ParentWindow(int width, int height);
  ~X11ParentWindow();
  X11ParentWindow(const X11ParentWindow&) = delete;
  X11ParentWindow& operator=(const X11ParentWindow&) = delete;

  // The window id, as a VST 2 editor receives it (0 when none was made).
  uintptr_t Id() const { return mWindow; }
  // Handles the connection's pending events, embeds the editor's window
  // (ServeXEmbed) and flushes it.
  void Pump();
  // UnmappedEditor of this window, once the editor had up to two seconds
  // (its idle called, the connection pumped) to show its window: its
  // requests travel on a connection of its own.
  std::string Unmapped(const std::function<void()>& idle);
  // X errors seen since the connection opened.
  static int Errors();
  // The X errors since the last call (any connection of the process, the
  // plug-in's own too: Xlib's handler is one for the process), with what
  // the first of them was; the count starts again.
  static int TakeErrors(std::string& first);

private:
  uintptr_t mWindow = 0;
  std::vector<unsigned long> mTold;
};

}  // namespace vhost
