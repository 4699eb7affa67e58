#pragma once
// ZWindowSystemX11: the window system of a Linux host's editor. A control
// whose system parent is an X11 window (the number a host hands an editor)
// gets a child window of it on the module's own display connection, one per
// process shared by its views and closed when the last goes (kept for the
// process once OpenGL ran on it: see ZX11StartOpenGL). With the
// editor's OpenGL setting on and Mesa's EGL offering the X11 platform on
// that connection (a configuration of the window's visual), the OpenGL
// drawer paints whole frames into an EGL surface of the child, one context
// serving every view; otherwise, or after any failed step (said once), the
// software drawer's frame goes into the child (MIT-SHM images where the
// server offers them, plain images otherwise), only the invalidated
// rectangles. The child's events become the control tree's event records;
// a cursor's own image shows as a colour cursor (RENDER), a standard
// cursor without one as the cursor font's shape.
//
// While a view is in a host's window, the free-standing windows made then
// (pop-up menus, the preset window, dialogs) are X windows of their own on
// the same connection: pop-ups override-redirect at the screen position the
// toolkit asks for, holding the pointer and keyboard while shown so a click
// elsewhere ends them; other windows top-level, transient for the host's
// window. Everything else (windows made with no view in a host, views a host
// of the stand-in platform hands over) stays with the off-screen peer this
// one extends, which also keeps the free windows' own state.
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
  // A window with an X window of ours: its number (what an LV2 UI hands its
  // host as its widget); others the base's.
  void* GetSystemHandle(ZControl& window) override;
  void SetPositionAndSize(ZControl& window, ZRectT<int> rect) override;
  void Invalidate(ZControl& window, ZRectT<int> rect) override;
  void Update(ZControl& window) override;
  void SetMouseCursor(ZControl& window, ZCursor& cursor, ZStdCursor::Enum standard) override;
  ZVector2DT<int> GetWindowMouseCursorPos(ZControl& window) override;
  void CreateWindowControl(ZControl& control, const ZStringT<60>& caption, char unused, ZVector2DT<int> position,
                           ZVector2DT<int> size, char embedded) override;
  void SetPosition(ZControl& window, ZVector2DT<int> position) override;
  // A free window of ours is moved by the toolkit's own drag (false): its
  // caption is drawn inside the X window, where no window manager's move
  // reaches, and the server may have no window manager at all.
  bool StartWindowMoving(ZControl& window) override;
  void SetCaption(ZControl& window) override;
  void Show(ZControl& window) override;
  void Hide(ZControl& window) override;
  void Activate(ZControl& window) override;
  ZRectT<int> GetScreenRect(const ZVector2DT<int>* point) override;
  ZRectT<int> GetControlScreenRect(ZControl& window) override;
  ZVector2DT<int> GetMouseCursorPos() override;
  // The modal loop of a free window inside a host: the host's thread is
  // ours until the window ends. Each round waits on our connection for at
  // most a tick, then reads our events, runs the due timers and paints, as
  // the host's idle does. It ends cancelled when no click could end it
  // any more: the view left the host's window, the window went, or a
  // pop-up could not hold the pointer. A window that has no X window of its
  // own while a view is in a host's window ends at once, cancelled (the
  // off-screen loop would never return inside the host's).
  void DoModal(ZControl& window) override;
  void RunHostIdle() override;
  int GetEventFileDescriptor() override;
  void SetHostScale(ZControl& window, double scale) override;
  // The OpenGL drawer for a window on the OpenGL road, else the base's.
  ZDrawer* GetDrawer(ZControl& window) override;

private:
  ZX11View* FindView(const ZControl& window) const;
  void Paint(ZX11View& view);
  // One whole frame into the view's EGL surface; false when a step fails.
  bool PaintOpenGL(ZX11View& view);
  void DestroyView(ZX11View* view);
  void MakeFreeView(ZControl& window, const ZStringT<60>& caption, ZVector2DT<int> position, ZVector2DT<int> size);
  double HostScale = 0;
};
