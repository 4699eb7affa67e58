#pragma once
// ZWindowSystemCocoa: the window system on the Cocoa platform. Every control
// that becomes a window gets a descriptor (its view, its panel unless
// embedded, its two drawers and the software canvas) kept in the control's
// tag set, so it dies with the control. Positions convert between control
// pixels (origin top-left) and Cocoa points (origin bottom-left of the main
// screen) with the system scale s; sizes with the window's backing scale d.
// Main thread only; operations touching platform objects never throw out.
//
// The static helpers serve the host views (header-only: the hosts do not
// link the window system): a window's DPI factor is the control's field,
// which the window system keeps equal to d; the screen is a settable
// rectangle; the style's resize factor comes through a hook.
#include "core/ZString.h"
#include "graphics/ZRect.h"
#include "gui/ZControl.h"
#include "gui/ZWindowSystem.h"

class ZCocoaWindowDescriptor;
class ZDrawerOpenGL;

class ZBitmap;

class ZWindowSystemCocoa : public ZWindowSystem {
public:
  // --- Host helpers
  // Window pixels per host view unit for the window's screen.
  static double GetWindowDPIFactor(const ZControl& window) { return window.DPIFactor > 0.0 ? window.DPIFactor : 1.0; }
  // The main screen (inclusive pixels) while there is no window system.
  static inline ZRectT<int> Screen{0, 0, 2559, 1439};
  // A test's own size factor for a window; null: the factor of the style
  // painting it (the user-interface zoom times the display's scale).
  using ResizeFactorHook = double (*)(ZControl& window);
  static inline ResizeFactorHook ResizeFactor = nullptr;
  // Names the plug-in whose editor a handed-out view shows, so the view's
  // end reports the editor hidden; installed by Register, null without a
  // window system.
  using ViewPluginHook = void (*)(void* view, void* plugin);
  static inline ViewPluginHook SetViewPlugin = nullptr;

  // --- The window system
  ZWindowSystemCocoa() = default;
  ~ZWindowSystemCocoa() override = default;

  int GetCapabilities() override { return 3; }
  void GetInfo(ZStringT<60>& platform, ZStringT<60>& maker) override;
  void Initialize(ZWindows& windows) override;
  ZRectT<int> GetControlScreenRect(ZControl& window) override;
  ZRectT<int> GetScreenRect(const ZVector2DT<int>* point) override;
  void SetGenerateEvents(char a, char b) override;
  void CreateWindowControl(ZControl& control, const ZStringT<60>& caption, char unused, ZVector2DT<int> position,
                           ZVector2DT<int> size, char embedded) override;
  void DestroyWindowControl(ZControl& window) override;
  void InitializeWindowControl(ZControl&) override {}
  double GetDPIFactor(ZControl& window) override;
  void UpdateDPIFactor(ZControl& window) override;
  void PrepareChangeStyle(ZControl& window) override;
  void SetParent(ZControl&, ZControl*, char) override {}
  void SetSystemParent(ZControl& window, void* parentView, void* unused) override;
  bool IsSystemView(void* view) override;
  void* GetSystemHandle(ZControl& window) override;
  void* GetSystemViewHandle(ZControl& window) override;
  bool IsVisible(ZControl& window) override;
  void SetCaption(ZControl& window) override;
  void SetPosition(ZControl& window, ZVector2DT<int> position) override;
  void SetPositionAndSize(ZControl& window, ZRectT<int> rect) override;
  ZRectT<int> GetPositionAndSize(ZControl& window) override;
  bool StartWindowMoving(ZControl& window) override;
  void Maximize(ZControl& window) override;
  void UnMaximize(ZControl& window) override;
  void Minimize(ZControl& window) override;
  bool IsMaximized(ZControl& window) override;
  bool IsMinimized(ZControl& window) override;
  void Show(ZControl& window) override;
  void Hide(ZControl& window) override;
  void Activate(ZControl& window) override;
  ZControl* GetActiveWindow() override { return nullptr; }
  int FlushMessages(ZControl& window) override;
  void DoModal(ZControl& window) override;
  void EndModal(ZControl& window, ZModalValue value) override;
  void DoZWindows() override;
  void EndZWindows() override;
  void DrawResizeRect(ZControl&, int, int, int, int, char) override {}
  void Invalidate(ZControl& window, ZRectT<int> rect) override;
  void Update(ZControl& window) override;
  ZDrawer* GetDrawer(ZControl& window) override;
  bool GetScreenshot(ZControl& window, ZBitmap& bitmap) override;
  void SetMouseCapture(ZControl&, char) override {}
  void SetMouseCursor(ZControl& window, ZCursor& cursor, ZStdCursor::Enum standard) override;
  ZVector2DT<int> GetMouseCursorPos() override;
  ZVector2DT<int> GetWindowMouseCursorPos(ZControl& window) override;
  // The platform never moves the pointer for an application.
  bool SetWindowMouseCursorPos(ZControl&, ZVector2DT<int>) override { return false; }
  void ProcessMouseEnterLeave(ZControl&, char) override {}
  int GetButtons() override;
  void PrepareOpenGL(ZControl& window, ZDrawerOpenGL& drawer) override;

  // The view's destruction by its owner: forgets the view, clears the
  // OpenGL drawer.
  void ViewDestroyed(ZControl& window);
  // The paint entry of the view (context null: the OpenGL road, with the
  // window's context current; else the bitmap road into that context).
  static void PaintWindow(ZControl& window, ZRectT<int> rect, void* cgContext);
  // The window's descriptor, or null.
  static ZCocoaWindowDescriptor* FindDescriptor(const ZControl& window);
  // The system scale s.
  double GetScale() const { return Scale; }
  // The main screen's bottom B (points).
  int GetMainScreenBottom() const { return MainScreen.bottom; }
  uint8 GetGenerateEvents() const { return GenerateEvents; }

  // Registers the window system's factory and the release of the OpenGL
  // globals with the user-interface module (done once at start-up).
  // With replace false the factory is installed only where no other peer
  // installed its own first (start-up order across objects is unspecified).
  static bool Register(bool replace = true);

protected:
  // The rectangle of a frame (clipped to it) back to a fresh bitmap's
  // pixels, opaque white, before a paint: translucent pixels (a menu's
  // rounded corners) would otherwise blend over what earlier paints left.
  static void ResetPixels(ZBitmap& frame, ZRectT<int> r);

  ZWindows* Windows = nullptr;
  double Scale = 1.0;
  uint32 GUIThread = 0;
  uint8 GenerateEvents = 0;
  ZRectT<int> MainScreen{0, 0, -1, -1};
  int32 CallDepth = 0;
  uint32 CallerThread = 0;
};
