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
      : MadeUnder(&parent), Name(name), Plugin(&plugin) {
    // Until the editor lays out its contents, the minimal size is the one
    // the window sets, and its host may resize it either way.
    ConstantMinSize = true;
  }
  ZSet<char> DetectResizability() override { return ZSet<char>(3); }
  ~ZPluginWindow() override = default;

  // A top-level window tells its plug-in's host interface about a new
  // size (ZAudioPluginWindow.cpp).
  using ZControl::SetSize;
  void SetSize(ZVector2DT<int> size) override;

  // The control the window was made under (the desktop of top-level
  // editor windows); the window itself is the root of its tree.
  ZControl* MadeUnder;
  ZStringT<60> Name;
  ZAudioPlugin* Plugin;
  // Whether the window has its system window (headless: a mark).
  bool SystemWindow = false;
};
