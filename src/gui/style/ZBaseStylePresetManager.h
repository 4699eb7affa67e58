#pragma once
// ZBaseStylePresetManager: the colour-scheme library of one style. A scheme
// is a preset holding the style's five main colours ("MainColor0" to
// "MainColor4") and its "InvertColors" and "EnableUpperCase" flags; the
// library of style "X" is "StyleSettings_X.presets". The preset object is
// the manager's own second base, which saves a style's colours into a
// preset, applies a preset to the style and draws a swatch preview.
//
// User-interface thread only.
#include "core/ZString.h"
#include "gui/presets/ZPresetManager.h"

class ZBaseStyle;
class ZContent;
class ZControl;
class ZXmlItem;

// The preset object of the colour-scheme manager.
class ZBaseStylePresetManagerBase : public ZPresetBase {
public:
  bool IsPresetContentNeedData() override { return true; }
  // A bitmap of five swatches (SwatchWidth x SwatchHeight each), the
  // preset's main colours with missing ones at their defaults, owned by
  // content. Throws what creating the bitmap throws.
  bool GetPresetContent(ZXmlItem& item, ZContent& content, ZControl& control) override;
  // Writes all seven scheme attributes from the style's configured (not
  // inverted) main colours and flags. False, with item untouched, while
  // no style is set.
  bool SavePreset(ZXmlItem& item, int kind, ZControl& control, char flags, const ZStringT<60>& name) override;
  // Puts the preset's main colours into both colour sets of the style and
  // its flags into the style's (absent: inversion off, upper case on). The
  // style is not initialised again: its user re-applies it. False while
  // no style is set.
  bool LoadPreset(ZXmlItem& item, ZControl* control) override;

  // Not owned; set by the user of the manager before presets are used.
  ZBaseStyle* Style = nullptr;
  int32 SwatchWidth = 24;
  int32 SwatchHeight = 24;
};

class ZBaseStylePresetManager : public ZPresetManager, public ZBaseStylePresetManagerBase {
public:
  // Named "StyleSettings" until SetStyleName.
  ZBaseStylePresetManager();

  // Keeps only the letters of name (written back into it) and renames the
  // manager "StyleSettings_" + those letters, which drops a loaded library.
  void SetStyleName(ZStringT<60>& name);

  // The scheme at index of the library named managerName, copied into out
  // (what the base style applies for settings naming a scheme). Throws
  // ZException "Preset hasn't been found." when there is no such scheme,
  // and what reading a damaged compressed scheme throws.
  static void LoadColorScheme(const ZStringT<60>& managerName, int index, ZXmlItem& out);
};
