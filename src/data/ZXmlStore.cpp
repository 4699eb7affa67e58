/*
 * Holds the out-of-line members of ZXmlStore: the "#" parameter-ID marker, the numbered-name
 * builder, the attribute writers that skip defaults, and the text lookup that array loading
 * parses.
 */
#include "data/ZXmlStore.h"

#include <cmath>

void ZXmlStore::StoreNewParameterIDs() {
  if (IsSaving()) {
    mCurrent->SetAttribute("#", ZVariant(char(1)));
    return;
  }
  // Only bit 0 of "#" counts: "#" of 3 sets the bit, 2 clears it, and no "#" clears it.
  const bool newIDs = mCurrent->HasAttribute("#") && (mCurrent->GetAttribute().GetInt32() & 1) != 0;
  mFlags = uint8(newIDs ? mFlags | NewParameterIDs : mFlags & ~NewParameterIDs);
}

ZStringT<60> ZXmlStore::NumberedName(const ZStringT<60>& name, int number) {
  ZStringT<60> digits;
  digits.InitializeInt(number, 10);
  ZStringT<60> result(name);
  result << digits;
  return result;
}

void ZXmlStore::SaveElement(ZXmlItem& item, const ZStringAndHashT<24>& name, int value, int defaultValue) {
  if (value != defaultValue) item.SetAttribute(name, ZVariant(int32(value)));
}

void ZXmlStore::SaveElement(ZXmlItem& item, const ZStringAndHashT<24>& name, char value, char defaultValue) {
  // Truth values are compared, so a value of 2 against a default of 1 writes nothing.
  if ((value != 0) != (defaultValue != 0)) item.SetAttribute(name, ZVariant(value));
}

void ZXmlStore::SaveElement(ZXmlItem& item, const ZStringAndHashT<24>& name, double value, double defaultValue) {
  // Differences under 1e-10 count as equal: 0.5 against a default of 0.5 + 1e-12 writes nothing.
  if (std::fabs(value - defaultValue) >= 1e-10) item.SetAttribute(name, ZVariant(value));
}

bool ZXmlStore::FindElementText(const ZXmlItem& item, const ZStringAndHashT<24>& name, ZStringT<60>& text) {
  // A child item of that name (the older form) wins over an attribute of the same name.
  if (const ZXmlItem* older = item.GetExistingSubItem(name.GetString())) {
    text = older->GetExistingAttribute("value").GetString();
    return true;
  }
  if (!item.HasAttribute(name)) return false;
  text = item.GetAttribute().GetString();
  return true;
}
