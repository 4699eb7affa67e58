/*
 * Saves and loads a value as one attribute and gives ZValue its shared behaviour. Store asks the
 * store whether it is saving: if so it writes GetString unless the value is at its default; if not
 * it parses the attribute or falls back to SetDefault. ZValue wraps loading and parsing with
 * EnsureRange, so a stored text cannot leave the value out of range. The menu helpers map an index
 * to a position and then use GetRatioText and SetRatio, so derived types need only those two.
 */
#include "gui/values/ZValue.h"

#include "core/ZStringAndHash.h"
#include "data/ZVariant.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"

ZStorable::~ZStorable() = default;

void ZStorable::Store(ZXmlStore& store) {
  // The same key names the attribute when writing and when looking it up for loading.
  const ZStringAndHashT<24> key{ZStringT<60>(Id)};
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (!IsDefault()) item.SetAttribute(key, ZVariant(GetString()));
    return;
  }
  // Without the attribute the value is reset to its default, so it does not keep whatever value it
  // held before loading.
  if (item.HasAttribute(key))
    ParseString(item.GetAttribute().GetString());
  else
    SetDefault();
}

void ZValue::ParseString(const ZStringT<60>& text) {
  SetText_(text);
  EnsureRange();
}

void ZValue::Store(ZXmlStore& store) {
  ZStorable::Store(store);
  // This EnsureRange also covers the SetDefault branch, which the ParseString override does not go
  // through.
  EnsureRange();
}

void ZValue::LoadDefinition(ZXmlItem& item) {
  if (item.HasAttribute("id")) Id = item.GetAttribute().GetString();
}

void ZValue::GetContent(ZContent& content) const {
  if (ZValueHooks::MakeTextContent) ZValueHooks::MakeTextContent(content, GetText(), TextContentFlags);
}

void ZValue::GetRatioContent(double ratio, ZContent& content) const {
  if (ZValueHooks::MakeTextContent) ZValueHooks::MakeTextContent(content, GetRatioText(ratio), TextContentFlags);
}

double ZValue::GetAvailablePosition(int index) const {
  const int count = GetAvailableValueCount();
  // With count 5, index 2 gives 2 / 4 = 0.5; with count 0 or 1 the result is 0, avoiding a
  // division by zero.
  return count < 2 ? 0.0 : double(index) / double(count - 1);
}

ZStringT<60> ZValue::GetAvailableValueText(int index) const { return GetRatioText(GetAvailablePosition(index)); }

void ZValue::GetAvailableValueContent(int index, ZContent& content) const {
  if (ZValueHooks::MakeTextContent)
    ZValueHooks::MakeTextContent(content, GetAvailableValueText(index), TextContentFlags);
}

bool ZValue::SetAvailableValue(int index) { return SetRatio(GetAvailablePosition(index)); }
