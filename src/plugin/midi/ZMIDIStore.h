#pragma once
// Plain settings attributes of the MIDI objects (reset triggers, bindings,
// arpeggiator): saving writes the value only when it differs from its
// default (doubles by 1e-10 or more); loading takes the default when the
// attribute is missing. Booleans are int8, integers int32. Main thread;
// throws what the document throws.
#include <cmath>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"

inline void ZStoreMIDIFlag(ZXmlStore& store, const char* key, bool& value, bool defaultValue) {
  const ZStringAndHashT<24> name(key);
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (value != defaultValue) item.SetAttribute(name, ZVariant(char(value ? 1 : 0)));
  } else {
    value = item.HasAttribute(name) ? item.GetAttribute().GetInt8() != 0 : defaultValue;
  }
}

inline void ZStoreMIDIInt(ZXmlStore& store, const char* key, int32& value, int32 defaultValue) {
  const ZStringAndHashT<24> name(key);
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (value != defaultValue) item.SetAttribute(name, ZVariant(int(value)));
  } else {
    value = item.HasAttribute(name) ? item.GetAttribute().GetInt32() : defaultValue;
  }
}

inline void ZStoreMIDIDouble(ZXmlStore& store, const char* key, double& value, double defaultValue) {
  const ZStringAndHashT<24> name(key);
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (std::fabs(value - defaultValue) >= 1e-10) item.SetAttribute(name, ZVariant(value));
  } else {
    value = item.HasAttribute(name) ? item.GetAttribute().GetDouble() : defaultValue;
  }
}
