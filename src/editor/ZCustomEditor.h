#pragma once
// ZAudioPlugin::ZCustomEditor: the skinned editor a product builds from its
// definition document. For now a recorded stand-in: Load reads the root
// attributes the editor uses and lists the targets of the "control" and
// "menu" items in document order; the plug-in editor builds the controls
// here.
//
// User-interface thread.
#include "core/ZStringList.h"
#include "data/ZXmlItem.h"
#include "editor/ZPluginWindow.h"
#include "plugin/ZCustomPluginData.h"

class ZAudioPlugin::ZCustomEditor : public ZAudioPlugin::ZPluginWindow {
public:
  ZCustomEditor(ZControl& parent, const ZStringT<60>& name, ZAudioPlugin& plugin, bool flag)
      : ZPluginWindow(parent, name, plugin), Flag(flag) {}

  // Without an item, the plug-in's definition (nothing without one).
  void Load(const ZXmlItem* item = nullptr) {
    if (!item) {
      ZCustomPluginData* data = Plugin->GetCustomPluginData();
      if (!data) return;
      item = &data->Definition;
    }
    Www = item->GetAttribute(ZStringAndHashT<24>("www"), ZStringT<60>());
    WwwHelp = item->GetAttribute(ZStringAndHashT<24>("wwwhelp"), ZStringT<60>());
    Email = item->GetAttribute(ZStringAndHashT<24>("email"), ZStringT<60>());
    Targets.Clear(0, 1);
    for (const ZXmlItem* child = item->GetChildren().GetFirst(); child; child = child->GetNext())
      if (child->Name.Compare(ZStringT<60>("control")) == 0 || child->Name.Compare(ZStringT<60>("menu")) == 0)
        Targets.Add(child->GetAttribute(ZStringAndHashT<24>("target"), ZStringT<60>()));
    ++LoadCount;
  }

  bool Flag;
  ZStringT<60> Www;
  ZStringT<60> WwwHelp;
  ZStringT<60> Email;
  ZStringList Targets;
  int LoadCount = 0;
};
