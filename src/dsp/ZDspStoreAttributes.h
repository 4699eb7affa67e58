#pragma once
// Attribute helpers of the DSP blocks' document forms: one call saves or
// loads one setting on the store's current item, written only when it
// differs from its default, the default when absent. Loading never throws
// for a bad value: a double that is not finite loads as the default.
#include <cmath>

#include "core/ZStringAndHash.h"
#include "data/ZVariant.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"

namespace ZDspStore {

// Doubles differ from their default by 1e-10 or more to be written.
inline void Double(ZXmlStore& store, const char* key, double& value, double defaultValue) {
  ZXmlItem& item = store.GetItem();
  const ZStringAndHashT<24> name{ZStringT<60>(key)};
  if (store.IsSaving()) {
    if (std::fabs(value - defaultValue) >= 1e-10) item.SetAttribute(name, ZVariant(value));
    return;
  }
  value = defaultValue;
  if (item.HasAttribute(name)) {
    const double v = item.GetAttribute().GetDouble();
    if (std::isfinite(v)) value = v;
  }
}

// A time in seconds: loads clamped to 0 .. maxSeconds, so that a damaged
// value cannot size a window or a delay line of billions of samples.
inline void Time(ZXmlStore& store, const char* key, double& value, double defaultValue, double maxSeconds) {
  Double(store, key, value, defaultValue);
  if (store.IsLoading()) value = value < 0.0 ? 0.0 : (value > maxSeconds ? maxSeconds : value);
}

// A flag stored as the int8 0 or 1, written when it differs from its
// default.
template <class F>
inline void Flag(ZXmlStore& store, const char* key, F& value, bool defaultValue) {
  ZXmlItem& item = store.GetItem();
  const ZStringAndHashT<24> name{ZStringT<60>(key)};
  if (store.IsSaving()) {
    if ((value != 0) != defaultValue) item.SetAttribute(name, ZVariant(char(value != 0)));
    return;
  }
  value = F(item.HasAttribute(name) ? item.GetAttribute().GetInt8() != 0 : defaultValue);
}

// An enumeration stored by name (names[value]), written when it is not the
// default; resolve(text) gives the value or -1, which loads as fallback.
template <class Resolve>
inline void Name(ZXmlStore& store, const char* key, int32& value, int32 defaultValue, const char* const* names,
                 int count, int32 fallback, Resolve resolve) {
  ZXmlItem& item = store.GetItem();
  const ZStringAndHashT<24> name{ZStringT<60>(key)};
  if (store.IsSaving()) {
    if (value != defaultValue && value >= 0 && value < count) item.SetAttribute(name, ZVariant(names[value]));
    return;
  }
  if (!item.HasAttribute(name)) {
    value = defaultValue;
    return;
  }
  const int v = resolve(item.GetAttribute().GetString());
  value = v < 0 ? fallback : v;
}

}  // namespace ZDspStore
