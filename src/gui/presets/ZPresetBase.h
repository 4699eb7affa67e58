#pragma once
// ZPresetBase: an object whose settings the preset manager can load, save
// and randomise.
#include "core/ZEvent.h"
#include "core/ZString.h"

class ZContent;
class ZControl;
class ZPresetBase;
class ZXmlItem;

// What the default preset saving needs of the preset subsystem, which fills
// it in at start-up. Null: nothing can be saved.
struct ZPresetBaseHooks {
  // Asks the user for the preset's name and writes the object's own keys
  // into item; false when the user cancels. User-interface thread.
  static inline bool (*SavePreset)(ZPresetBase& base, ZXmlItem& item, int kind, ZControl& control, char flags,
                                   const ZStringT<60>& name) = nullptr;
};

class ZPresetBase : public ZEventTarget {
public:
  // A preview of a preset needs the preset's document.
  virtual bool IsPresetContentNeedData() { return false; }
  // The preview of a preset: by default its "name" attribute ("Unnamed
  // preset" when empty) as text; false, with content untouched, when the
  // item has no name. User-interface thread; throws std::bad_alloc only.
  virtual bool GetPresetContent(ZXmlItem& item, ZContent& content, ZControl& control);
  // The default saving: through ZPresetBaseHooks::SavePreset; false without
  // the hook or when the user cancels.
  virtual bool SavePreset(ZXmlItem& item, int kind, ZControl& control, char flags, const ZStringT<60>& name) {
    return ZPresetBaseHooks::SavePreset ? ZPresetBaseHooks::SavePreset(*this, item, kind, control, flags, name)
                                        : false;
  }
  // Applies a preset document; false when the object cannot.
  virtual bool LoadPreset(ZXmlItem& item, ZControl* control) {
    (void)item;
    (void)control;
    return false;
  }
  // Runs after a random preset was applied.
  virtual void RandomizeUsingPresets() {}
};
