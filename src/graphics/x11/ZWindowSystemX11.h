#pragma once
// ZWindowSystemX11: the window system of a Linux host's editor. A control
// whose system parent is an X11 window (the number a host hands an editor)
// gets a child window of it on the module's own display connection, one per
// process shared by its views and closed when the last goes. The software
// drawer's frame goes into the child (MIT-SHM images where the server
// offers them, plain images otherwise), only the invalidated rectangles;
// the child's events become the control tree's event records. Everything
// else (free-standing windows, views a host of the stand-in platform hands
// over) stays with the off-screen peer this one extends.
//
// Nothing of ours runs on a thread of its own: the host's idle call (or its
// run loop) drives RunHostIdle, which reads the connection, runs the due
// timers of the user-interface loop and paints. The connection's errors are
// caught while our calls run and counted; the host's handler is put back
// after each batch. User-interface (host main) thread only, unless said.
#include "graphics/cocoa/ZWindowSystemCocoa.h"

class ZX11View;

class ZWindowSystemX11 : public ZWindowSystemCocoa {
public:
  ZWindowSystemX11() = default;
  ~ZWindowSystemX11() override;

  // Installs this peer's factory and the display check (start-up).
  static bool Register();
  // Whether an editor can show: a display can be opened now, or the
  // environment asks for off-screen editors (VANDRELL_OFFSCREEN_EDITOR=1,
  // our own host's pictures; no display is opened then). Any thread (the
  // open is serialised); keeps no connection.
  static bool DisplayAvailable();
  // X errors our calls met since the process started (tests).
  static int GetErrorCount();
  // The scale of a dots-per-inch setting (Xft.dpi): dpi / 96 to the nearest
  // whole number, 1 to 4; 1 for a missing or unreadable text.
  static double ScaleFromResources(const char* resources);

  void GetInfo(ZStringT<60>& platform, ZStringT<60>& maker) override;
  void Initialize(ZWindows& windows) override;
  void DestroyWindowControl(ZControl& window) override;
  double GetDPIFactor(ZControl& window) override;
  void SetSystemParent(ZControl& window, void* parentView, void* unused) override;
  bool IsSystemView(void* view) override;
  void SetPositionAndSize(ZControl& window, ZRectT<int> rect) override;
  void Invalidate(ZControl& window, ZRectT<int> rect) override;
  void Update(ZControl& window) override;
  void SetMouseCursor(ZControl& window, ZCursor& cursor, ZStdCursor::Enum standard) override;
  ZVector2DT<int> GetWindowMouseCursorPos(ZControl& window) override;
  // A modal loop of the off-screen platform would never end inside a
  // host's loop: while a view is in a host's window, modal windows end at
  // once, cancelled.
  void DoModal(ZControl& window) override;
  void RunHostIdle() override;
  int GetEventFileDescriptor() override;
  void SetHostScale(ZControl& window, double scale) override;

private:
  ZX11View* FindView(const ZControl& window) const;
  void Paint(ZX11View& view);
  void DestroyView(ZX11View* view);
  double HostScale = 0;
};
