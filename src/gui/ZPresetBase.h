#pragma once
// ZPresetBase: an object whose settings the preset manager can load and
// randomise. So far the operations the plug-in core inherits; the preset
// subsystem adds the content preview and the default preset saving.
#include "core/ZEvent.h"

class ZControl;
class ZXmlItem;

class ZPresetBase : public ZEventTarget {
public:
  // A preview of a preset needs the preset's document.
  virtual bool IsPresetContentNeedData() { return false; }
  // Applies a preset document; false when the object cannot.
  virtual bool LoadPreset(ZXmlItem& item, ZControl* control) {
    (void)item;
    (void)control;
    return false;
  }
  // Runs after a random preset was applied.
  virtual void RandomizeUsingPresets() {}
};
