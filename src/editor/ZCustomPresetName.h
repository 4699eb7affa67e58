#pragma once
// ZAudioPlugin::ZCustomPresetName: the skinned button of the "presets"
// target. It shows the current preset of its preset ID ("presetid",
// empty for the main ID) in the current A/B slot, for the main ID with
// "presetfoldersshow" preceded by the folder and " / "; a click opens or
// closes the product preset window, an Option-click on another ID's
// display randomises that ID (mild with Command too).
//
// User-interface thread. Painting and clicking throw "Unknown preset ID."
// for an ID the definition does not declare.
#include "editor/ZCustomButton.h"
#include "plugin/ZAudioPlugin.h"

class ZAudioPlugin::ZCustomPresetName : public ZCustomButton {
public:
  ZCustomPresetName(ZControl& parent, const ZStringT<60>& id, ZAudioPlugin& plugin);
  ~ZCustomPresetName() override = default;

  bool PaintBackground(ZDrawer& drawer) override;
  // The button's keys, the font keys, then "presetid".
  void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) override;
  void Click(ZVector2DT<int> position) override;
  // The text the display draws (before upper case).
  ZStringT<60> GetShownText();

  ZAudioPlugin* Plugin;
  ZStringT<60> PresetID;
};
