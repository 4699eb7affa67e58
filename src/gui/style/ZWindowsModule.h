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
#include "data/ZXmlStore.h"
#include "gui/ZTimer.h"
#include "gui/ZWindowSystem.h"

class ZControl;
class ZStyle;
class ZWindowsModule;

// The user-interface object shared by every module: the windows with system
// windows, the window system, the style registry, the queue of repaints
// asked for by other threads, the process-wide user-interface settings and
// the user-interface tick, a repeating timer on the main event loop.
class ZWindows : public ZEventTarget, public ZTimer {
public:
  // The shared object: made by the first module (reading "GPU.xml" and
  // starting the tick), deleted with the last. Share and Release take or
  // drop one module's reference under the globals' style-registry lock; any
  // thread.
  static inline ZWindows* Instance = nullptr;
  static ZWindows* Get() { return Instance; }
  static ZWindows* Share();
  static void Release();
  // The references of the living object; 0 when there is none.
  static int GetUsers();
  // One per living ZWindowsModule (and per test that shares the object).
  std::atomic<int32> RefCount{0};

  // Process-wide user-interface settings that plug-ins read (main thread
  // writes them). Those the audio thread reads are relaxed atomics.
  // The initial toolbar state of new plug-ins.
  static inline bool DefaultCollapsePluginToolbar = true;
  // A block that finds its plug-in busy is silenced instead of passed dry.
  static inline std::atomic<bool> SilenceWhenBusy{false};
  // --- Parameter touches
  // On: a plain right click goes to the control itself and one with
  // Command, Option or Shift opens the parameter menu; off: the reverse.
  static inline bool RightClickDefault = false;
  // --- Parameter replacement log
  // The log of translated parameter identifiers is shown after every load
  // that produced one, not only when asked for.
  static inline bool EnableSecretFeatures = false;
  // Every tick does nothing while set.
  static inline bool StopProcessingEvents = false;
  // The control the documentation generator documents; not owned.
  static inline ZControl* TheOnlyRelevantControl = nullptr;
  // Documentation mode of the documentation writers (2: extended).
  static inline int8 EnableDocumentation = 0;
  // The window system flushes pending messages only while non-zero;
  // UpdateStyle lowers it for its duration.
  static inline int32 FlushMessagesEnabled = 1;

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

  // --- The global GUI settings, kept in "GPU.xml" in the user data folder.
  // The initial values are those of a process that found no file.
  // Drawing through OpenGL (0 off; the editor's switch writes 0 or 2).
  static inline int32 EnableGPU = 2;
  static inline bool EnableHDPI = true;
  // Frames per second of the user-interface tick.
  static inline int32 FPS = 40;
  static inline bool EnablePluginKeyboardInput = false;
  // Plug-ins may sleep on silence; read by the processing road.
  static inline std::atomic<bool> PluginSleepOnSilence{true};
  // Saturation may use its antialiased routines; read by every saturation
  // set-up, on any thread.
  static inline std::atomic<bool> SaturationAntialiasing{true};
  // Stored and restored only.
  static inline int32 SamplePreloadingLength = 1;
  static inline int32 SampleMaxMemory = 10000;
  static inline bool SampleMinimizeSize = true;
  static inline int32 ParallelLoadingThreads = 4;
  // The sample folder; the default is the documents folder's "Samples", set
  // when the shared object is first made.
  static inline ZStringT<60> SampleRoot;
  static inline ZStringT<60> SampleRootDefault;
  // "TabletMode": dragged controls never move the pointer.
  static inline bool EnableTabletMode = false;
  static constexpr char GPUSettingsFile[] = "GPU.xml";

  // Moves every key between the store's item and the variables, in the
  // store's direction: loading takes absent keys' defaults (an "FPS" below
  // 1 loads as 40), saving writes only values that differ from them. Then
  // corrects "SampleRoot" (loading: the default when it names no folder).
  // Main thread; throws what the path correction throws.
  static void StoreGPUSettings(ZXmlStore& store);
  // Writes the settings into "GPU.xml" over what the file holds (unknown
  // keys stay), then restarts the tick at the current frame rate. Main
  // thread; a write failure's ZException passes on.
  static void StoreGPUSettings();
  // The tick's period in milliseconds: 1000 / FPS, FPS below 1 counting as 1.
  static int GetTickInterval() { return 1000 / (FPS < 1 ? 1 : FPS); }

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
  // The window system this object made itself (deleted with it).
  ZWindowSystem* OwnedWindowSystem = nullptr;
  // Attaches a window system unless one is attached: system, else the
  // platform's default. A ZException of its Initialize deletes it again
  // and passes on. Main thread.
  void Initialize(ZWindowSystem* system);
  // Reports a plug-in's editor hidden when the host closes its view; the
  // plug-in layer installs it at start-up (argument: the ZAudioPlugin).
  using PluginWindowHiddenHook = void (*)(void* plugin);
  static inline PluginWindowHiddenHook PluginWindowHidden = nullptr;

  // The GUI scale: the system's pixels per point, stored by the window
  // system's Initialize.
  static inline double DPIFactor = 1.0;
  // Windows may be larger than their screen (nothing sets it).
  static inline bool AllowWindowsBiggerThanScreen = false;
  // Window sizes are raised to a multiple of it: the window system's
  // Initialize sets it to the integer part of the highest backing scale of
  // the screens (with high-resolution display on). User-interface thread.
  int32 SizeGranularity = 1;
  // The granularity of the shared object; 1 without one.
  static int GetSizeGranularity() {
    const int g = Instance ? Instance->SizeGranularity : 1;
    return g > 1 ? g : 1;
  }
  // When set, closing a window while no registered window stays visible
  // ends the window system's event loop (EndZWindows).
  bool CloseEndsLoop = false;

  // Reads "GPU.xml" (a missing or unreadable file keeps the initial
  // values) and starts the tick. Made by Share only.
  ZWindows();
  ~ZWindows() override;
  ZWindows(const ZWindows&) = delete;
  ZWindows& operator=(const ZWindows&) = delete;

  // The user-interface tick; a handler for timer events (the window
  // system's modal loop drives the tick through it).
  void OnTimerHandler(ZOnNotifyParams&) { OnTimer(); }
  // One tick under the globals' tick lock: denormals off, the timer's own
  // handlers (open plug-in windows), the global event queue, then the
  // repaints queued from other threads and the windows' pending areas.
  // Nothing while StopProcessingEvents is set. Main thread; an exception
  // ends the tick quietly.
  void OnTimer() override;
  int64 Ticks = 0;
  // The invalidation step, installed by the control tree at start-up (the
  // framework makes modules without linking it).
  static inline void (*TickInvalidation)(ZWindows& windows) = nullptr;

  // --- Style registry: every style in use with its user count. Under the
  // globals' style-registry lock (recursive); main thread, except that
  // modules may release their styles from any thread.
  // A style listed twice carries two counts.
  void RegisterStyle(ZStyle& style);
  // Drops one user; the last user's release deletes the style and takes
  // every entry of it out of the registry. Throws "Index out of range."
  // when the count of a style that is not listed drops to zero (the style
  // is then kept).
  void ReleaseStyle(ZStyle& style);
  // A listed style whose configuration equals settings (one more user),
  // else a new style made by MakeStyle, configured from settings and
  // initialised for module. A ZException of the set-up releases the new
  // style and passes on; without MakeStyle: a ZException.
  ZStyle* GetStyleBySettings(ZWindowsModule& module, ZXmlItem& settings);
  // The style the caller may change: style itself when it has one user,
  // else a private copy configured like it (the shared one loses the
  // caller's count). The windows painted with it drop their mouse state
  // first.
  ZStyle* PrepareChangeStyle(ZStyle& style);
  // Lays out again every window painted with style (the others are
  // initialised again).
  void UpdateStyle(ZStyle& style);
  // Makes the style class the registry builds: the textured style, which
  // the widget toolkit installs at start-up unless a test installed its own.
  static inline ZStyle* (*MakeStyle)() = nullptr;
  ZPointerList<ZStyle, 0> Styles;

  // --- The control tree's part
  // Windows that have a system window, in the order they got it.
  // User-interface thread.
  ZPointerList<ZControl, 0> SystemWindows;
  // Whether control is among the registered windows (false for null).
  bool IsValidWindow(const ZControl* control) const;
  // Whether any registered window is shown; false with none.
  bool IsThereVisibleWindow() const;
  // Executed at once, with the documented control as sender, for each
  // window the documentation generator prepares (documentation on), after
  // its new layout. User-interface thread.
  ZEvent<ZOnNotifyParams> OnGenerateDocWindow;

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
};

// Why help is shown: 0 for help on a control (the help key, the help menu).
enum ZHelpReason : int32 { ZHelpOnControl = 0 };

class ZWindowsModule : public ZModule {
public:
  // Takes a reference on the shared user-interface object (made by the
  // first module). The framework makes the default module without the
  // widget toolkit, which deletes the root control through a hook.
  ZWindowsModule() : Windows(ZWindows::Share()) {}
  // Closes the module's user interface, then drops its reference (the last
  // module deletes the shared object).
  ~ZWindowsModule() override {
    CloseZWindows();
    ZWindows::Release();
  }
  ZWindows* GetWindows() const { return Windows; }

  // The parent argument of new windows: a control built under it is a
  // window of its own, with this module. Made on the first call.
  ZControl& GetRootControl();
  // The module's style, the style of windows without one of their own.
  // InitZWindows holds one registry user of it (released by CloseZWindows);
  // a style set here by hand is not the registry's and is never released.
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

  // --- The module's user interface. Main thread.
  // Attaches the window system (system, else the platform's), makes the
  // root control and builds the module's style: style when given (then the
  // module's, one registry user), else from the embedded style library with
  // defaults over its document, falling back to the style settings file.
  // Calling it again only repeats the window-system step. A ZException is
  // shown ("Could not initialize the GUI subsystem."), the root control and
  // style are dropped, and it passes on.
  void InitZWindows(ZXmlItem* defaults, ZStyle* style, ZWindowSystem* system);
  // Deletes the root control and releases the module's style. Any number of
  // times; never throws.
  void CloseZWindows() {
    if (CloseHook) CloseHook(*this);
  }
  // Installs the widget toolkit's closing (done at start-up).
  static void InstallCloseHook();
  // Builds the module's style (see InitZWindows); throws ZException "No style
  // couldn't be created. ..." when none could be built.
  void LoadAndInitializeStyleConfiguration(ZXmlItem* defaults);
  // Reads the style settings file into settings and sets SettingsOrigin;
  // true when the module's own file was wanted but the shared one was read.
  // A missing or unreadable file's ZException passes on.
  bool LoadStyleConfiguration(ZXmlItem& settings);
  // Names settings "StyleConfiguration" and lets the style write into it.
  void SaveStyleSettings(ZXmlItem& settings);
  // Writes the style settings file: the module's own (choice > 0), the
  // shared one (0) or the one the module's flag selects (< 0). A write
  // failure's ZException passes on.
  void SaveStyleSettings(int choice);
  // "StyleSettingsV13.cfg" in the module's user data folder (perModule) or
  // in the shared one; the folder is made when missing.
  ZStringT<60> GetStyleSettingsPath(bool perModule);
  static constexpr char StyleSettingsFile[] = "StyleSettingsV13.cfg";
  // Shrinks the style in steps of 0.2 of "Resize" (down to 1.0, or 0.6 on a
  // display scaled 1.5 or more), then falls back to "Neon" with default
  // colours, until window plus margin fits the screen; true when it fits
  // (or windows may be bigger than the screen). With save, a fitting change
  // is written to the settings file. False without a style or on an error.
  bool EnsureWindowFitsTheScreen(ZControl& window, bool save, ZVector2DT<int> margin);

  // Set to 1 by a new plug-in editor window before it is fitted to the
  // screen (the module keeps its style settings).
  int32 PluginWindowFitting = 0;

  // Where the style settings came from: 1 the module's own file, 0 the
  // shared file, -1 the load failed.
  int32 SettingsOrigin = 0;
  // The module's own settings file rather than the shared one.
  bool PerModuleSettings = true;
  // InitZWindows writes the settings file right after a failed load; the
  // settings road clears it when it completes without error.
  bool SaveAfterFailedLoad = false;

private:
  ZWindows* Windows;
  ZControl* RootControl = nullptr;
  // DefaultStyle is a registry user of this module's.
  bool StyleRegistered = false;
  // The widget toolkit's closing, installed with the first root control (a
  // module without one has nothing to close).
  static inline void (*CloseHook)(ZWindowsModule& module) = nullptr;
  void CloseModuleUserInterface();
  void ReleaseModuleStyle();
};
