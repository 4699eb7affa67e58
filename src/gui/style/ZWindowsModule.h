#pragma once
// The module class of the user-interface layer: every module shares the one
// user-interface object, made by the first module and deleted with the
// last.
#include <atomic>

#include "core/ZEvent.h"
#include "core/ZGlobals.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZModule.h"
#include "data/ZXmlItem.h"
#include "graphics/ZColor.h"
#include "gui/ZWindowSystem.h"

class ZControl;
class ZStyle;

// The user-interface object shared by every module: the windows with system
// windows, the window system, the queue of repaints asked for by other
// threads and the process-wide user-interface settings.
class ZWindows {
public:
  // The shared object, made on the first call; Release ends one share.
  // Both under the globals' module lock; any thread.
  static ZWindows* Share() {
    ZLockerT<1> guard(GetLock(), true, 1);
    if (Users++ == 0) Instance = new ZWindows;
    return Instance;
  }
  static void Release() {
    ZLockerT<1> guard(GetLock(), true, 1);
    if (Users > 0 && --Users == 0) {
      delete Instance;
      Instance = nullptr;
    }
  }
  static ZWindows* Get() { return Instance; }
  static int GetUsers() { return Users; }

  // Process-wide user-interface settings that plug-ins read (main thread
  // writes them; the audio thread only reads the sleep and busy flags).
  // The initial toolbar state of new plug-ins.
  static inline bool DefaultCollapsePluginToolbar = false;
  // Plug-ins may sleep on silence ("PluginSleepOnSilence").
  static inline bool PluginSleepOnSilence = true;
  // A block that finds its plug-in busy is silenced instead of passed dry.
  static inline bool SilenceWhenBusy = false;
  // Saturation may use its antialiased routines ("SaturationAntialiasing");
  // read without a lock by every saturation set-up.
  static inline bool SaturationAntialiasing = true;
  // --- Parameter touches
  // On: a plain right click goes to the control itself and one with
  // Command, Option or Shift opens the parameter menu; off: the reverse.
  static inline bool RightClickDefault = false;
  // --- Parameter replacement log
  // The log of translated parameter identifiers is shown after every load
  // that produced one, not only when asked for.
  static inline bool EnableSecretFeatures = false;

  // The opaque colour of list entry index (negative counts as 0): hue
  // 255 - (index * 47 mod 256) with the given saturation and value, so
  // neighbouring entries differ clearly. Any thread; header only.
  static ZColor GetColorList(int index, uint8 saturation, uint8 value) {
    const int i = index < 0 ? 0 : index;
    ZColor color(0, 0, 0, 255);
    color.SetHSV(uint8(255 - (i * 47) % 256), saturation, value);
    return color;
  }

  // Colourisation of controls up to "editor" (panels) and of the later
  // types.
  static inline bool EnableColorizePanels = true;
  static inline bool EnableColorize = true;

  // --- Window system
  // The platform's window system is made through a factory that the
  // platform layer registers at start-up, so this layer never links it;
  // without one the user interface is headless (WindowSystem null). The
  // graphics layer registers the release of its process-wide OpenGL objects
  // the same way. Main thread.
  using WindowSystemFactory = ZWindowSystem* (*)();
  using GlobalsRelease = void (*)();
  static inline WindowSystemFactory MakeWindowSystem = nullptr;
  static inline GlobalsRelease ReleaseGraphicsGlobals = nullptr;
  ZWindowSystem* WindowSystem = nullptr;
  // Reports a plug-in's editor hidden when the host closes its view; the
  // plug-in layer installs it at start-up (argument: the ZAudioPlugin).
  using PluginWindowHiddenHook = void (*)(void* plugin);
  static inline PluginWindowHiddenHook PluginWindowHidden = nullptr;

  // Settings the window system reads (from the settings file).
  static inline bool EnableHDPI = true;
  static inline bool EnableGPU = true;
  static inline bool FlushMessagesEnabled = true;
  static inline bool EnablePluginKeyboardInput = true;
  // "TabletMode": dragged controls never move the pointer.
  static inline bool EnableTabletMode = false;
  // Frames per second of the user-interface tick.
  static inline int FPS = 30;
  // The GUI scale: the system's pixels per point, stored by the window
  // system's Initialize.
  static inline double DPIFactor = 1.0;
  // Windows may be larger than their screen (nothing sets it).
  static inline bool AllowWindowsBiggerThanScreen = false;
  // The display scale step: the highest backing scale of the screens,
  // truncated, with high-resolution display on; 1 otherwise.
  static int GetScaleStep() {
    const int step = EnableHDPI ? int(DPIFactor) : 1;
    return step > 1 ? step : 1;
  }

  ZWindows() {
    if (MakeWindowSystem) {
      WindowSystem = MakeWindowSystem();
      if (WindowSystem) WindowSystem->Initialize(*this);
    }
  }
  virtual ~ZWindows() {
    delete WindowSystem;
    if (ReleaseGraphicsGlobals) ReleaseGraphicsGlobals();
  }
  ZWindows(const ZWindows&) = delete;
  ZWindows& operator=(const ZWindows&) = delete;

  // The user-interface tick; a handler for timer events.
  void OnTimerHandler(ZOnNotifyParams&) { OnTimer(); }
  // Counts the tick and runs the tick's invalidation step (controls queued
  // from other threads repainted, windows handed their pending areas).
  virtual void OnTimer() {
    ++Ticks;
    if (TickInvalidation) TickInvalidation(*this);
  }
  int64 Ticks = 0;
  // The invalidation step, installed by the control tree at start-up (the
  // framework makes modules without linking it).
  static inline void (*TickInvalidation)(ZWindows& windows) = nullptr;
  // --- End of the window system

  // --- The control tree's part
  // Windows that have a system window, in the order they got it.
  // User-interface thread.
  ZPointerList<ZControl, 0> SystemWindows;

  // Queues control for a repaint at the next tick. Any thread, the audio
  // thread included: never waits, never allocates; a control already queued
  // returns at once. The control must outlive the call.
  static void InvalidateThreadSafe(ZControl& control);
  // Takes a dying control out of the queue. User-interface thread.
  static void NotifyDestroyControl(ZControl& control);
  // The tick's invalidation step: Invalidate on every queued control, then
  // PerformInvalidate on every window with a system window. User-interface
  // thread.
  void ProcessInvalidations();
  // In-window drag and drop: the control the dragged item came from (null
  // when no drag is in progress) and the item's name. A destroyed source
  // ends its drag silently. User-interface thread.
  ZControl* DragSource = nullptr;
  ZStringT<60> DragName;
  // The cursor every control shows while set (a ZStdCursor value; -1 when
  // none): the wait cursor's scope sets it. User-interface thread.
  static int GetCursor() { return CursorOverride; }
  static void SetCursor(int cursor) { CursorOverride = cursor; }

  // Runs Invalidate on every queued control and empties the queue; the
  // other half of ProcessInvalidations, for a tick without a ZWindows
  // instance. User-interface thread.
  static void InvalidateQueuedControls();

private:
  // Head of the intrusive queue of controls to repaint (a push-only stack
  // that the user-interface thread takes whole).
  static inline std::atomic<ZControl*> ThreadSafeQueue{nullptr};
  static inline int CursorOverride = -1;
  static void PushThreadSafe(ZControl& control);

  // The module lock outlives every module, even those deleted at unload.
  static ZLock& GetLock() { return ZGlobalsInstance.ModuleLock; }
  static inline ZWindows* Instance = nullptr;
  static inline int Users = 0;
};

// Why help is shown: 0 for help on a control (the help key, the help menu).
enum ZHelpReason : int32 { ZHelpOnControl = 0 };

class ZWindowsModule : public ZModule {
public:
  // Inline: the framework makes the default module without the widget
  // toolkit, which then deletes the root control through a hook.
  ZWindowsModule() : Windows(ZWindows::Share()) {}
  ~ZWindowsModule() override {
    if (RootControl && DeleteRootControl) DeleteRootControl(RootControl);
    ZWindows::Release();
  }
  ZWindows* GetWindows() const { return Windows; }

  // The parent argument of new windows: a control built under it is a
  // window of its own, with this module. Made on the first call.
  ZControl& GetRootControl();
  // The style of windows without one of their own; null until the style
  // subsystem sets it. Not owned.
  ZStyle* DefaultStyle = nullptr;
  // The control that alone takes input while set (a pop-up menu); null.
  ZControl* ExclusiveControl = nullptr;
  // Composes the help of control (its own text, or its parent's where it
  // defers, and the texts of its caption buttons and sub-controls) and shows
  // it in a modal "Help" window; nothing for null or when there is no text.
  // The widget toolkit installs the composition with the first root
  // control; nothing happens before. User-interface thread.
  virtual void DoHelp(ZHelpReason reason, ZControl* control) {
    if (ShowHelp) ShowHelp(*this, reason, control);
  }
  // The help texts of control's visible caption buttons and listed visible
  // children, each after "<p><s/><left>"; empty when control does not show
  // sub-control help. Widget toolkit only.
  ZStringT<60> GetSubControlHelp(ZHelpReason reason, ZControl& control);
  static inline void (*ShowHelp)(ZWindowsModule& module, ZHelpReason reason, ZControl* control) = nullptr;
  // The composition itself (what DoHelp runs once installed).
  void ComposeAndShowHelp(ZHelpReason reason, ZControl* control);

  // Starts the user-interface module with the colours of configuration
  // ("MainColor0" to "MainColor3"); the other two arguments are passed as
  // null. For now a recorded stand-in: keeps a copy of the configuration
  // and counts the starts; the style subsystem starts the user interface
  // here. Throws ZException on failure (never, so far). Main thread.
  void InitZWindows(const ZXmlItem& configuration, void* second, void* third) {
    (void)second;
    (void)third;
    LastConfiguration = configuration;
    ++InitCount;
  }
  ZXmlItem LastConfiguration;
  int InitCount = 0;

  // The two option bytes: the first makes the first start of the user
  // interface store the style settings (an AAX view clears it).
  uint8 StoreStyleSettings = 1;
  uint8 Option2 = 0;

private:
  ZWindows* Windows;
  ZControl* RootControl = nullptr;
  static inline void (*DeleteRootControl)(ZControl* root) = nullptr;
};
