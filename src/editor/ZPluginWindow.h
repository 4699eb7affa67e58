#pragma once
// ZAudioPlugin::ZPluginWindow: the editor window of a plug-in, a control
// placed in the host's view. This is the least the plug-in core needs to
// create and destroy it; its contents come with the plug-in editor.
//
// User-interface thread.
#include "core/ZString.h"
#include "gui/ZControl.h"
#include "plugin/ZAudioPlugin.h"

class ZAudioPlugin::ZPluginWindow : public ZControl {
public:
  ZPluginWindow(ZControl& parent, const ZStringT<60>& name, ZAudioPlugin& plugin)
      : Parent(&parent), Name(name), Plugin(&plugin) {}
  ~ZPluginWindow() override = default;

  // A top-level window tells its plug-in's host interface about a new
  // size (ZAudioPluginWindow.cpp).
  void SetSize(int width, int height) override;

  ZControl* Parent;
  ZStringT<60> Name;
  ZAudioPlugin* Plugin;
  // Whether the window has its system window (headless: a mark).
  bool SystemWindow = false;
};
