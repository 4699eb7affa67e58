#pragma once
// ZAudioPlugin::ZPluginWindow: the editor window of a plug-in, a top-level
// control that the plug-in owns and a host shows inside a view of its own.
// It reports each new size to the plug-in's host interface and runs the
// plug-in's OnTimer on every user-interface tick while it exists, shown or
// not.
//
// User-interface thread only (the host's main thread).
#include "core/ZString.h"
#include "gui/ZControl.h"
#include "plugin/ZAudioPlugin.h"

class ZAudioPlugin::ZPluginWindow : public ZControl {
public:
  // A window of its own under parent (the module's root control) with the
  // given id. A host whose name begins like "Reason" (or is empty) turns
  // plug-in keyboard input off for the whole process. Subscribes to the
  // tick of the shared user-interface object when there is one.
  ZPluginWindow(ZControl& parent, const ZStringT<60>& id, ZAudioPlugin& plugin);
  // Unsubscribes from the tick first.
  ~ZPluginWindow() override;

  ZSet<char> DetectResizability() override { return ZSet<char>(3); }

  // Reports newSize to the host interface unless it is the size last
  // reported or equals oldSize (the toolkit announcing a placed system
  // window's size); remembers it in any case. The base's reaction is not run.
  void AfterChangeSize(ZVector2DT<int> oldSize, ZVector2DT<int> newSize) override;

  // The platform window follows a changed size, which is then reported as
  // AfterChangeSize reports it (ZAudioPluginWindow.cpp).
  // A size larger than the window's screen is first shrunk to the largest
  // of its shape that fits (FitToScreen).
  using ZControl::SetSize;
  void SetSize(ZVector2DT<int> size) override;

  // size unchanged when it fits screen (or either is empty); otherwise the
  // largest size of its shape within screen, integer arithmetic truncating,
  // each side at least 1.
  static ZVector2DT<int> FitToScreen(ZVector2DT<int> size, ZVector2DT<int> screen);

  // The tick handler: the plug-in's OnTimer.
  void OnTickHandler(ZOnNotifyParams&);

  // Whether a host of this name turns plug-in keyboard input off: the
  // first min(6, length) characters equal those of "Reason", case and
  // diacritics ignored (an empty name matches).
  static bool IsKeyboardlessHost(const ZStringT<60>& hostName);

  ZAudioPlugin* Plugin;
  // The size last passed to the host; (0, 0) at construction.
  ZVector2DT<int> LastReportedSize;
  // Whether the window has its system window (headless: a mark).
  bool SystemWindow = false;

private:
  // The user-interface object whose tick the window subscribed to.
  ZWindows* TickSource = nullptr;
};
