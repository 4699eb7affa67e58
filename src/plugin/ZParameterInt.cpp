/*
 * Turns stored variants into numbers and clamps them, and implements the enum parameter base:
 * editing by ratio, and saving or loading its index by item name or by number. Store picks the
 * reading path from the document: new parameter identifiers go through LoadIndex, while older ones
 * try a separate name attribute before the number. Saving writes nothing while the index equals
 * the default, unless generic storage asks for it, and a missing attribute loads as the default.
 */
#include "plugin/ZParameterInt.h"

#include "data/ZVariant.h"

// --- Stored numbers ---------------------------------------------------------------

bool ZPrivate::ReadStoredNumber(const ZVariant& value, double& number) {
  // Integer kinds convert through int64; every other kind goes through GetDouble, and a NaN result
  // gives false.
  switch (value.GetKind()) {
    case ZVariant::KindInt64:
    case ZVariant::KindInt32:
    case ZVariant::KindInt16:
    case ZVariant::KindInt8:
      number = double(value.GetInt64());
      return true;
    default:
      number = value.GetDouble();
      return number == number;
  }
}

int ZPrivate::ClampStoredNumber(double number, int min, int max) {
  // Ends clamp first, then rounding follows the current mode; under the default, 2.5 gives 2 and
  // 3.5 gives 4.
  if (number <= double(min)) return min;
  if (number >= double(max)) return max;
  return int(std::nearbyint(number));
}

// --- ZParameterEnumBaseT ---------------------------------------------------------------

template <class L>
ZParameterEnumBaseT<L>::~ZParameterEnumBaseT() = default;

template <class L>
bool ZParameterEnumBaseT<L>::SetParameterEdited(double ratio) {
  const int index = Value.RatioToIndex(ratio);
  // An unchanged index returns false and skips the base call.
  if (index == Value.GetIndex()) return false;
  Value.Storage.Set(index);
  Value.EnsureRange();
  ZParameter::SetParameterEdited(ratio);
  return true;
}

template <class L>
void ZParameterEnumBaseT<L>::SetE(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier,
                                  const ZStringT<4>& help, int defaultIndex) {
  Initialize(plugin, name, identifier, ZStringT<60>(help));
  SetSetting(Stepped, true);
  // The index is stored and range-checked before it becomes the default.
  Value.Storage.Set(defaultIndex);
  Value.EnsureRange();
  Value.Default = defaultIndex;
  Options |= StoreByName;
}

template <class L>
void ZParameterEnumBaseT<L>::SaveIndex(ZXmlItem& item, const ZStringT<60>& name) {
  if (Options & StoreByName)
    // An index outside the list has no name; the empty text loads as item 0.
    item.SetAttribute(name, ZVariant(Value.GetItemName(Value.GetIndex())));
  else
    item.SetAttribute(name, ZVariant(int(Value.GetIndex())));
}

template <class L>
int ZParameterEnumBaseT<L>::LoadIndexNumber(const ZXmlItem& item, const ZStringT<60>& name) const {
  // A missing or NaN attribute keeps the default. For Count 4, 7.6 gives 3, -2 gives 0 and 1.5
  // gives 2.
  double number = Value.Default;
  if (item.HasAttribute(name) && !ZPrivate::ReadStoredNumber(item.GetAttribute(), number)) number = Value.Default;
  const int last = Value.Count - 1;
  // With Count 0, last is -1, and the next line lifts that to 0.
  if (number >= double(last)) number = last;
  if (number < 0) number = 0;
  return int(std::nearbyint(number));
}

template <class L>
int ZParameterEnumBaseT<L>::LoadIndex(const ZXmlItem& item, const ZStringT<60>& name) const {
  if (!(Options & StoreByName)) return LoadIndexNumber(item, name);
  if (!item.HasAttribute(name)) return Value.Default;
  // The stored name is turned back into an index by ParseEName.
  return ParseEName(item.GetAttribute().GetString());
}

template <class L>
void ZParameterEnumBaseT<L>::TakeLoadedIndex(int index) {
  Value.Storage.Set(index);
  Value.EnsureRange();
}

template <class L>
void ZParameterEnumBaseT<L>::Store(ZXmlStore& store, bool generic) {
  ZStringT<60> name;
  if (!GetStoreAttribute(store, generic, name)) return;
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    Value.EnsureRange();
    // Skipping the default keeps documents small; loading restores it because a missing attribute
    // yields Default.
    if (generic || Value.GetIndex() != Value.Default) SaveIndex(item, name);
    return;
  }
  if (store.HasNewParameterIDs()) {
    TakeLoadedIndex(LoadIndex(item, name));
    return;
  }
  // Old documents kept the name under a name of its own beside the index.
  if (Options & StoreByName) {
    ZStringT<60> enumName(name);
    enumName << ZStringT<60>("Enum");
    if (item.HasAttribute(enumName)) {
      TakeLoadedIndex(ParseEName(item.GetAttribute().GetString()));
      return;
    }
  }
  // Neither name attribute applies here, so the number is read with clamping.
  TakeLoadedIndex(LoadIndexNumber(item, name));
}

template <class L>
void ZParameterEnumBaseT<L>::StoreValue(ZXmlStore& store, const ZStringT<60>& name) {
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    // Unlike Store, no generic flag forces a write.
    if (Value.GetIndex() != Value.Default) SaveIndex(item, name);
    return;
  }
  TakeLoadedIndex(LoadIndex(item, name));
}

// The one list type instantiated here.
template class ZParameterEnumBaseT<ZValueStaticStringList>;
