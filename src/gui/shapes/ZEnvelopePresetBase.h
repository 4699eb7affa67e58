#pragma once
// Presets of envelope graphs: the envelope itself is a preset's content.
// Saving stores the envelope with its four ranges ("minx", "maxx", "miny",
// "maxy"), loading replaces it (points mapped from the preset's ranges onto
// the envelope's own when those are not part of its stored form), and the
// preset browser shows a small picture of the curve.
//
// User-interface thread. The operations take the preset envelope's lock
// (shared to draw and to save, exclusive to load) and wait for it; they
// allocate, and throw what ZEnvelope::Store throws.
#include "core/ZLock.h"
#include "core/ZString.h"
#include "graphics/ZColorOp.h"

class ZContent;
class ZControl;
class ZDrawer;
class ZEnvelope;
class ZXmlItem;

class ZEnvelopePresetBase_Imp {
public:
  virtual ~ZEnvelopePresetBase_Imp() = default;

  // The envelope presets read and write; null for none.
  virtual ZEnvelope* GetPresetEnvelope() = 0;
  // The lock guarding it; null for no locking.
  virtual ZSynchronizer* GetPresetEnvelopeLock() = 0;
  // After a preset was loaded into the envelope, with the lock released.
  virtual void PresetEnvelopeLoaded() = 0;

  // The curve over the whole drawer: w - 2 values from MinX on (the last
  // one step before MaxX) at columns 1 ... w - 2, MaxY on row 0 and MinY on
  // row h - 2, one polyline in the drawer's "shape" colour. Nothing for a
  // drawer below 3 x 3 pixels or an axis narrower than 1e-10.
  static void GetGraphImage(ZEnvelope& envelope, ZDrawer& drawer, ZColorOp::Enum operation);
  // The content shows a 48 x 48 (standard units) picture of the envelope
  // stored in item, as loading it into the preset envelope would make it.
  // Leaves the preset mark set on item's root. True.
  bool Envelope_GetPresetContent(ZXmlItem& item, ZContent& content, ZControl& control);
  // The preset envelope and its ranges into item. True.
  bool Envelope_SavePreset(ZXmlItem& item, int index, ZControl& control, char flag, const ZStringT<60>& name);
  // The preset envelope from item, then PresetEnvelopeLoaded. True.
  bool Envelope_LoadPreset(ZXmlItem& item, ZControl* control);
};

// A graph class T whose presets are its envelope's.
template <class T>
class ZEnvelopePresetBaseT : public T, public ZEnvelopePresetBase_Imp {
public:
  using T::T;

  bool IsPresetContentNeedData() override { return true; }
  bool GetPresetContent(ZXmlItem& item, ZContent& content, ZControl& control) override {
    Envelope_GetPresetContent(item, content, control);
    return true;
  }
  bool SavePreset(ZXmlItem& item, int index, ZControl& control, char flag, const ZStringT<60>& name) override {
    Envelope_SavePreset(item, index, control, flag, name);
    return true;
  }
  bool LoadPreset(ZXmlItem& item, ZControl* control) override {
    Envelope_LoadPreset(item, control);
    return true;
  }
};
