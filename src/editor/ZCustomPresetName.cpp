/*
 * Draws a button with the plug-in's current preset name on it and turns clicks into preset
 * actions. The text is fetched from the plug-in at each paint, so no copy has to be kept in step.
 * PresetID, read at load time, selects which name is shown and which action a click takes.
 */
#include "editor/ZCustomPresetName.h"

#include "graphics/ZDrawer.h"
#include "plugin/ZCustomPluginData.h"

namespace {
constexpr int ZPresetNameCommandKey = 0x10;
constexpr int ZPresetNameOptionKey = 0x20;
}  // namespace

// The base button gets no value; what is shown and changed goes through Plugin, which must outlive
// this control.
ZAudioPlugin::ZCustomPresetName::ZCustomPresetName(ZControl& parent, const ZStringT<60>& id, ZAudioPlugin& plugin)
    : ZCustomButton(parent, id, nullptr, 0), Plugin(&plugin) {
  SquareFrames = false;
}

void ZAudioPlugin::ZCustomPresetName::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) {
  ZCustomButton::LoadCustomDefinition(item, repository);
  LoadFontDefinition(item);
  PresetID = item.GetAttribute(ZStringAndHashT<24>("presetid"), ZStringT<60>());
}

ZStringT<60> ZAudioPlugin::ZCustomPresetName::GetShownText() {
  ZStringT<60> text;
  const ZCustomPluginData* data = Plugin->GetCustomPluginData();
  if (data && data->IsShowPresetFolders() != 0 && PresetID.IsEmpty()) {
    const ZStringT<60>& folder = Plugin->GetCustomPresetFolder(PresetID);
    // Without a folder the separator is left out too, so the text never starts with " / ".
    if (!folder.IsEmpty()) text << folder << ZStringT<60>(" / ");
  }
  text << Plugin->GetCustomPresetName(PresetID);
  return text;
}

bool ZAudioPlugin::ZCustomPresetName::PaintBackground(ZDrawer& drawer) {
  // The skin goes first, as the text is drawn over it.
  ZCustomButton::PaintBackground(drawer);
  ZStringT<60> text = GetShownText();
  if (text.IsEmpty()) return false;
  if (UpperCase) text.UpperCase();
  UpdateFont(GuiScale);
  drawer.AlignedTextOut(TextFont, ZRectT<int>(0, 0, Size.x - 1, Size.y - 1), text, ZSet<char>(1 | 8 | 16), Color,
                        ZColorOp::AlphaBlend);
  return false;
}

void ZAudioPlugin::ZCustomPresetName::Click(ZVector2DT<int> position) {
  ZCustomButton::Click(position);
  const int buttons = GetButtons();
  // Both buttons bits are tested in the state read after the base has handled the click.
  // Randomising returns early so that the preset window stays as it is; for the main ID the option
  // bit is ignored and the window call is made.
  if (!PresetID.IsEmpty() && (buttons & ZPresetNameOptionKey)) {
    Plugin->CustomPerformRandom(PresetID, char((buttons & ZPresetNameCommandKey) ? 1 : 0));
    return;
  }
  Plugin->ShowCustomPresets(*this, PresetID);
}
