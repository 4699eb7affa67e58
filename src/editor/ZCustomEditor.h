#pragma once
// ZAudioPlugin::ZCustomEditor: the skinned editor a product builds from its
// definition document. For now a recorded stand-in: Load reads the root
// and layout keys through the definition reader and lists the targets of
// the layout's "control" elements, then of the root's "menu" elements; the
// plug-in editor builds the controls here.
//
// User-interface thread.
#include "core/ZStringList.h"
#include "data/ZXmlItem.h"
#include "editor/ZEditorDefinition.h"
#include "editor/ZPluginWindow.h"
#include "plugin/ZCustomPluginData.h"

class ZAudioPlugin::ZCustomEditor : public ZAudioPlugin::ZPluginWindow {
public:
  ZCustomEditor(ZControl& parent, const ZStringT<60>& name, ZAudioPlugin& plugin, bool flag)
      : ZPluginWindow(parent, name, plugin), Flag(flag) {}

  // Without an item, the plug-in's definition (nothing without one).
  // Throws what the definition reader throws.
  void Load(ZXmlItem* item = nullptr) {
    if (!item) {
      ZCustomPluginData* data = Plugin->GetCustomPluginData();
      if (!data) return;
      item = &data->Definition;
    }
    const ZEditorDefinition definition(*item);
    const ZEditorRootKeys& keys = definition.GetRootKeys();
    Www = keys.Www;
    WwwHelp = keys.WwwHelp;
    Email = keys.Email;
    LayoutNumber = definition.ReduceLayoutNumber(LayoutNumber);
    Layout = ZEditorDefinition::ReadLayoutKeys(definition.GetLayout(LayoutNumber));
    Targets.Clear(0, 1);
    for (ZXmlItem* control : ZEditorDefinition::GetControls(definition.GetLayout(LayoutNumber)))
      Targets.Add(ZEditorDefinition::ReadControl(*control).Target);
    for (const ZStringT<60>& target : definition.GetMenuTargets()) Targets.Add(target);
    ++LoadCount;
  }

  bool Flag;
  ZStringT<60> Www;
  ZStringT<60> WwwHelp;
  ZStringT<60> Email;
  ZStringList Targets;
  ZEditorLayoutKeys Layout;
  int LayoutNumber = 0;
  int LoadCount = 0;
};
