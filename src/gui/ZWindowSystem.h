#pragma once
// ZWindowSystem: the platform interface through which the control tree gets
// its system windows and embedded views, moves, sizes, shows and paints them
// and runs modal loops. One instance per module, owned by ZWindows and
// reached through it; the platform implementation registers itself with
// ZWindows at start-up, so the control tree never links the platform code.
// User-interface thread only, unless an operation says otherwise.
#include "core/ZKeywordResolver.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"
#include "gui/ZCursor.h"

class ZBitmap;
class ZControl;
class ZDrawer;
class ZDrawerOpenGL;
class ZWindows;

// The result a modal state ends with.
enum ZModalValue : int32 { ZModalNone = 0, ZModalOk = 1, ZModalCancel = 2, ZModalYes = 3, ZModalNo = 4 };

// The keywords documents name modal results by ("modalvalue" of buttons and
// values), over the plain enumeration the modal calls pass around.
struct ZModalValueKeywords {
  using Enum = ZModalValue;
  static constexpr int Count = 5;
  static constexpr Enum Fallback = ZModalNone;
  static constexpr const char* Names[Count] = {"none", "ok", "cancel", "yes", "no"};
  // Any case; ZModalNone for an empty or unknown text.
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZModalValueKeywords>(text); }
};

class ZWindowSystem {
public:
  // Whether this process has a display an editor can show on. A peer that
  // needs a display connection installs the check at start-up; without one
  // (off-screen, or no window system) the answer is yes. Any thread; may
  // open and close a connection, never keeps one.
  using EditorDisplayHook = bool (*)();
  static inline EditorDisplayHook EditorDisplay = nullptr;
  static bool CanShowEditors() { return !EditorDisplay || EditorDisplay(); }
  // Whether hosts measure editors in pixels (X11 hosts) rather than in
  // points of the window's scale; installed by such a peer. Any thread.
  using HostPixelsHook = bool (*)();
  static inline HostPixelsHook HostUnitsArePixels = nullptr;

  // The operations in the order of the interface; "window" is the
  // control's system window.
  virtual ~ZWindowSystem() = default;
  virtual int GetCapabilities() = 0;
  virtual void GetInfo(ZStringT<60>& platform, ZStringT<60>& maker) = 0;
  virtual void Initialize(ZWindows& windows) = 0;
  virtual ZRectT<int> GetControlScreenRect(ZControl& window) = 0;
  virtual ZRectT<int> GetScreenRect(const ZVector2DT<int>* point) = 0;
  virtual void SetGenerateEvents(char a, char b) = 0;
  virtual void CreateWindowControl(ZControl& control, const ZStringT<60>& caption, char unused, ZVector2DT<int> position,
                                   ZVector2DT<int> size, char embedded) = 0;
  virtual void DestroyWindowControl(ZControl& window) = 0;
  virtual void InitializeWindowControl(ZControl& window) = 0;
  virtual double GetDPIFactor(ZControl& window) = 0;
  virtual void UpdateDPIFactor(ZControl& window) = 0;
  virtual void PrepareChangeStyle(ZControl& window) = 0;
  virtual void SetParent(ZControl& window, ZControl* parent, char owned) = 0;
  virtual void SetSystemParent(ZControl& window, void* parentView, void* unused) = 0;
  // Whether a handle a host gave is one of this window system's views, to
  // be used as a parent; decided without dereferencing it. Any thread.
  virtual bool IsSystemView(void* view) {
    (void)view;
    return false;
  }
  virtual void* GetSystemHandle(ZControl& window) = 0;
  virtual void* GetSystemViewHandle(ZControl& window) = 0;
  virtual bool IsVisible(ZControl& window) = 0;
  virtual void SetCaption(ZControl& window) = 0;
  virtual void SetPosition(ZControl& window, ZVector2DT<int> position) = 0;
  virtual void SetPositionAndSize(ZControl& window, ZRectT<int> rect) = 0;
  virtual ZRectT<int> GetPositionAndSize(ZControl& window) = 0;
  virtual bool StartWindowMoving(ZControl& window) = 0;
  virtual void Maximize(ZControl& window) = 0;
  virtual void UnMaximize(ZControl& window) = 0;
  virtual void Minimize(ZControl& window) = 0;
  virtual bool IsMaximized(ZControl& window) = 0;
  virtual bool IsMinimized(ZControl& window) = 0;
  virtual void Show(ZControl& window) = 0;
  virtual void Hide(ZControl& window) = 0;
  virtual void Activate(ZControl& window) = 0;
  virtual ZControl* GetActiveWindow() = 0;
  // Delivers up to 100 pending events; returns how many.
  virtual int FlushMessages(ZControl& window) = 0;
  // Runs the modal loop of the window until EndModal.
  virtual void DoModal(ZControl& window) = 0;
  virtual void EndModal(ZControl& window, ZModalValue value) = 0;
  virtual void DoZWindows() = 0;
  virtual void EndZWindows() = 0;
  virtual void DrawResizeRect(ZControl& window, int left, int top, int right, int bottom, char erase) = 0;
  virtual void Invalidate(ZControl& window, ZRectT<int> rect) = 0;
  virtual void Update(ZControl& window) = 0;
  // The window's current drawer with its clip reset; null without one.
  virtual ZDrawer* GetDrawer(ZControl& window) = 0;
  virtual bool GetScreenshot(ZControl& window, ZBitmap& bitmap) = 0;
  virtual void SetMouseCapture(ZControl& window, char capture) = 0;
  virtual void SetMouseCursor(ZControl& window, ZCursor& cursor, ZStdCursor::Enum standard) = 0;
  virtual void SetDefaultMouseCursor(ZControl&) {}
  // Before a window's first OpenGL frame: the drawer paints window, the
  // texture cache is released and the OpenGL limits are read, and a drawer
  // with a frame buffer of its own leaves the default one bound. The
  // context is current. Nothing on a system without OpenGL.
  virtual void PrepareOpenGL(ZControl& window, ZDrawerOpenGL& drawer) {
    (void)window;
    (void)drawer;
  }
  virtual ZVector2DT<int> GetMouseCursorPos() = 0;
  virtual ZVector2DT<int> GetWindowMouseCursorPos(ZControl& window) = 0;
  // Asks to move the pointer to a window position; true when it moved.
  virtual bool SetWindowMouseCursorPos(ZControl& window, ZVector2DT<int> position) = 0;
  virtual void ProcessMouseEnterLeave(ZControl& window, char enter) = 0;
  // Mouse buttons and modifier keys held now (the event record's bits).
  virtual int GetButtons() = 0;
  // What a host's idle call (or its run loop's timer and watched file)
  // drives where the host owns the event loop: pending system events, the
  // due timers of the user-interface loop, painting. Never blocks. Nothing
  // on a system whose loop runs itself.
  virtual void RunHostIdle() {}
  // The file descriptor of the display connection, for a host's run loop
  // to watch; -1 without one.
  virtual int GetEventFileDescriptor() { return -1; }
  // The scale a host gives for the window's display (its content scale
  // factor); 0 goes back to the system's. Nothing where views follow their
  // window's backing scale.
  virtual void SetHostScale(ZControl& window, double scale) {
    (void)window;
    (void)scale;
  }
};
