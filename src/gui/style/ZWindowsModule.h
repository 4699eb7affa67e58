#pragma once
// The module class of the user-interface layer: every module shares the one
// user-interface object, made by the first module and deleted with the
// last.
#include "core/ZEvent.h"
#include "core/ZGlobals.h"
#include "core/ZLock.h"
#include "core/ZModule.h"
#include "data/ZXmlItem.h"
#include "graphics/ZColor.h"
#include "gui/ZWindowSystem.h"

// The user-interface object; so far only its sharing exists.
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
  // Frames per second of the user-interface tick.
  static inline int FPS = 30;
  // The GUI scale: the system's pixels per point, stored by the window
  // system's Initialize.
  static inline double DPIFactor = 1.0;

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
  // Counts the ticks until the widget toolkit runs its own.
  virtual void OnTimer() { ++Ticks; }
  int64 Ticks = 0;
  // --- End of the window system

private:
  // The module lock outlives every module, even those deleted at unload.
  static ZLock& GetLock() { return ZGlobalsInstance.ModuleLock; }
  static inline ZWindows* Instance = nullptr;
  static inline int Users = 0;
};

class ZWindowsModule : public ZModule {
public:
  ZWindowsModule() : Windows(ZWindows::Share()) {}
  ~ZWindowsModule() override { ZWindows::Release(); }
  ZWindows* GetWindows() const { return Windows; }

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
};
