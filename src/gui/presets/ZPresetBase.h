#pragma once
// ZPresetBase: an object whose settings the preset manager can load, save
// and randomise. User-interface thread only.
#include "core/ZEvent.h"
#include "core/ZString.h"

class ZContent;
class ZControl;
class ZXmlItem;

class ZPresetBase : public ZEventTarget {
public:
  // A preview of a preset needs the preset's document.
  virtual bool IsPresetContentNeedData() { return false; }
  // The preview of a preset: its "name" ("Unnamed preset" when empty) as
  // text; false, with content untouched, when the item has no name. Throws
  // std::bad_alloc only.
  virtual bool GetPresetContent(ZXmlItem& item, ZContent& content, ZControl& control);
  // The default saving writes only "name" and "info": silent, nothing and
  // true; otherwise the name-and-information dialog over control, its name
  // proposed as name or else "Preset " and index + 1, asked again while
  // confirmed empty. False when cancelled, item untouched. Throws what the
  // dialog throws.
  virtual bool SavePreset(ZXmlItem& item, int index, ZControl& control, char silent, const ZStringT<60>& name);
  // Applies a preset document; false when the object cannot.
  virtual bool LoadPreset(ZXmlItem& item, ZControl* control) {
    (void)item;
    (void)control;
    return false;
  }
  // Runs after a preset mix was applied, when the randomizer allows it.
  virtual void RandomizeUsingPresets() {}
};
