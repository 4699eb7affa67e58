#pragma once
// Whole-number parameters: ZParameterIntT holds an integer in a range (a
// count, a number of steps, a signed offset), ZParameterEnumBaseT the index
// of one item of a named list (a mode, a shape, a type), ZParameterEnumT an
// enumeration of the program over its Names table.
//
// Both keep one value for the edited and the processing side, are Stepped
// (host automation applies at once) and map their value linearly onto the
// host's 0..1 ratio:
//  - integers: (value - min) / (max - min); a ratio r selects
//    round(min + (max - min) * r), halves to even (0..10: 0.25 -> 2);
//  - lists: index / (count - 1); a ratio r selects round(count * r - 0.5),
//    halves to even, so each item owns an equal share of the axis (3 items:
//    1/3 -> item 0, 2/3 -> item 2).
//
// Stored values (ZParameterWithGUI's rules): integers as int32, lists by
// item name (the store-by-name option SetE turns on) or by index. Loading
// clamps into the range; a stored NaN loads as the default, a name that is
// not in the list as item 0.
//
// Threads: set-up, Store and texts on the main thread; SetParameterEdited
// and the getters on any thread that owns the parameter's value at the time
// (no locks, no allocation except in texts and documents).
#include <cmath>

#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "gui/values/ZValueList.h"
#include "gui/values/ZValueNumber.h"
#include "plugin/ZParameter.h"

namespace ZPrivate {
// The number a stored attribute holds, for the discrete kinds: integer kinds
// as they are, floating values and texts as doubles (a text that does not
// convert reads as 0). False for NaN: the caller takes its default.
bool ReadStoredNumber(const ZVariant& value, double& number);
// number (not NaN) clamped into [min, max] and rounded to the nearest
// integer, halves to even; infinities go to the ends.
int ClampStoredNumber(double number, int min, int max);
}  // namespace ZPrivate

// An integer parameter over an integral value type (ZValueNumber<int, int, 1,
// 0> or one derived from it). The owner sets Value.Min, Value.Max and the
// format; SetI sets the default and the value.
template <class V>
class ZParameterIntT : public ZParameterWithGUI {
public:
  // Option flags.
  enum : uint8 {
    // GenerateRandomSettings may pick a value.
    RandomAllowed = 1,
  };

  ZParameterIntT() = default;

  int GetParameterType() const override { return 2; }
  ZValue* GetValue() override { return &Value; }
  // Rounds the ratio to an integer of the range; false (nothing happens)
  // when that is the current value or the ratio is NaN; otherwise marks the
  // value, stores it and queues OnChangeGUI.
  bool SetParameterEdited(double ratio) override;
  double GetParameterEdited() override { return RatioOf(Value.Storage.Get()); }
  double GetParameterDefaultValue() override { return RatioOf(Value.Default); }
  int GetParameterValueCount() override {
    const long long count = (long long)Value.Max - (long long)Value.Min + 1;
    return count > 2147483647 ? 2147483647 : int(count);
  }
  void EnsureRange() override { Value.EnsureRange(); }
  // With RandomAllowed: min + draw mod (max - min + 1) from the framework's
  // global generator.
  void GenerateRandomSettings() override;
  ZStringT<60> GetParameterValueText() override { return Value.GetText_(); }
  ZStringT<60> GetParameterValueTextFrom01(double ratio) override { return Value.GetRatioText(ratio); }
  double ParseParameterValueText(const ZStringT<60>& text) override { return Value.ParseRatioText(text); }
  // Saving: nothing at the default unless generic, else the int32 value.
  // Loading: the value, or the default without the attribute, clamped into
  // the range and marked.
  void Store(ZXmlStore& store, bool generic) override;

  // Set-up: Initialize, Stepped on, RandomAllowed off, the default, and the
  // value set to it (marked). Main thread.
  void SetI(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier, const ZStringT<4>& help,
            int defaultValue);
  // Stores the value under a name of the owner's choosing in the store's
  // current item: saving writes the int32 only when it differs from
  // defaultValue; loading takes the attribute, or defaultValue without it,
  // clamped into the range, without marking the value.
  void StoreValue(ZXmlStore& store, const ZStringT<60>& name, int defaultValue);

  int GetInt() const { return Value.Storage.Get(); }

  // The value object; its own slot holds the parameter's integer.
  V Value;
  uint8 Options = 0;

private:
  double RatioOf(int value) const {
    const double width = double(Value.Max) - double(Value.Min);
    if (width == 0) return 0;
    const double r = (double(value) - double(Value.Min)) / width;
    return r < 0 ? 0 : (r > 1 ? 1 : r);
  }
  // The number of an attribute, or fallback without it or for NaN, clamped.
  int ReadClamped(const ZXmlItem& item, const ZStringT<60>& name, int fallback) const;
};

// An enumeration parameter over a list value (ZValueStaticStringList). The
// owner puts the names table into the table slot (SetNames), may offer
// fewer items than the table holds, then calls SetE.
template <class L>
class ZParameterEnumBaseT : public ZParameterWithGUI {
public:
  using Table = const char* const*;
  // Option flags.
  enum : uint8 {
    // Store and StoreValue write and read the item's name.
    StoreByName = 1,
  };

  // The list reads its names through the table slot.
  ZParameterEnumBaseT() { Value.SetNamesReference(&Names); }
  ~ZParameterEnumBaseT() override;

  int GetParameterType() const override { return 3; }
  ZValue* GetValue() override { return &Value; }
  // The item the ratio selects; false when it is the current one; otherwise
  // stores and marks it, keeps it inside the list and queues OnChangeGUI.
  bool SetParameterEdited(double ratio) override;
  double GetParameterEdited() override { return Value.GetRatio(); }
  double GetParameterDefaultValue() override { return Value.IndexToRatio(Value.Default); }
  int GetParameterValueCount() override { return Value.Count; }
  void EnsureRange() override { Value.EnsureRange(); }
  ZStringT<60> GetParameterValueText() override { return Value.GetText_(); }
  ZStringT<60> GetParameterValueTextFrom01(double ratio) override { return Value.GetRatioText(ratio); }
  double ParseParameterValueText(const ZStringT<60>& text) override { return Value.ParseRatioText(text); }
  // Saving (index first kept inside the list): nothing at the default index
  // unless generic, else the name (StoreByName) or the int32 index.
  // Loading: the name or index under the store's scheme; old documents
  // with StoreByName try the name under "parameter"ID"Enum" first.
  void Store(ZXmlStore& store, bool generic) override;

  // The table slot and the offered item count (at most the table's length).
  void SetNames(Table table, int count) {
    Names = table;
    Value.Count = count;
  }
  // Set-up: Initialize, Stepped on, the index set to the default (marked,
  // kept inside the list) and recorded as the default, StoreByName on.
  // Main thread.
  void SetE(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier, const ZStringT<4>& help,
            int defaultIndex);
  // Stores the index under a name of the owner's choosing: saving writes
  // only when it differs from the default index (name or index by
  // StoreByName); loading as Store's new scheme, then marks the value and
  // keeps it inside the list.
  void StoreValue(ZXmlStore& store, const ZStringT<60>& name);
  // The index of the item named text (case of A..Z and diacritics ignored,
  // first match), or -1.
  int ParseEName(const ZStringT<60>& text) const { return Value.FindItem(text); }

  int GetIndex() const { return Value.GetIndex(); }

  // The list value; its own slot holds the parameter's item index.
  L Value;
  // The table slot the list's names reference designates.
  Table Names = nullptr;
  uint8 Options = 0;

private:
  // Writes the index (name or int32) under name.
  void SaveIndex(ZXmlItem& item, const ZStringT<60>& name);
  // The index stored under name (new-scheme form), or the default index.
  int LoadIndex(const ZXmlItem& item, const ZStringT<60>& name) const;
  // The int32 form under name, or the default index, limited to count - 1
  // and then to at least 0.
  int LoadIndexNumber(const ZXmlItem& item, const ZStringT<60>& name) const;
  // Stores the loaded index, marked, and keeps it inside the list.
  void TakeLoadedIndex(int index);
};

// An enumeration E of the program (a struct with Enum and a Names table in
// enumerator order) as a parameter.
template <class E>
class ZParameterEnumT : public ZParameterEnumBaseT<ZValueStaticStringList> {};

extern template class ZParameterEnumBaseT<ZValueStaticStringList>;

// --- ZParameterIntT ------------------------------------------------------------------

template <class V>
bool ZParameterIntT<V>::SetParameterEdited(double ratio) {
  if (!(ratio == ratio)) return false;
  const double min = double(Value.Min);
  const double max = double(Value.Max);
  double v = min + (max - min) * ratio;
  v = v < min ? min : (v > max ? max : v);
  const int rounded = int(std::nearbyint(v));
  if (rounded == Value.Storage.Get()) return false;
  Value.Storage.Set(rounded);
  ZParameter::SetParameterEdited(ratio);
  return true;
}

template <class V>
void ZParameterIntT<V>::GenerateRandomSettings() {
  if (!(Options & RandomAllowed)) return;
  const long long span = (long long)Value.Max - (long long)Value.Min + 1;
  if (span <= 0) return;
  const unsigned int draw = ZRandT<ZRandBase, unsigned int>::Next();
  Value.Storage.Set(int((long long)Value.Min + (long long)(draw % (unsigned long long)span)));
}

template <class V>
int ZParameterIntT<V>::ReadClamped(const ZXmlItem& item, const ZStringT<60>& name, int fallback) const {
  double number = fallback;
  if (item.HasAttribute(name) && !ZPrivate::ReadStoredNumber(item.GetAttribute(), number)) number = fallback;
  return ZPrivate::ClampStoredNumber(number, Value.Min, Value.Max);
}

template <class V>
void ZParameterIntT<V>::Store(ZXmlStore& store, bool generic) {
  ZStringT<60> name;
  if (!GetStoreAttribute(store, generic, name)) return;
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (generic || Value.Storage.Get() != Value.Default) item.SetAttribute(name, ZVariant(int(Value.Storage.Get())));
    return;
  }
  Value.Storage.Set(ReadClamped(item, name, Value.Default));
}

template <class V>
void ZParameterIntT<V>::SetI(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier,
                             const ZStringT<4>& help, int defaultValue) {
  Initialize(plugin, name, identifier, ZStringT<60>(help));
  SetSetting(Stepped, true);
  Options &= uint8(~RandomAllowed);
  Value.Default = defaultValue;
  Value.Storage.Set(defaultValue);
}

template <class V>
void ZParameterIntT<V>::StoreValue(ZXmlStore& store, const ZStringT<60>& name, int defaultValue) {
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (Value.Storage.Get() != defaultValue) item.SetAttribute(name, ZVariant(int(Value.Storage.Get())));
    return;
  }
  Value.Storage.Write(ReadClamped(item, name, defaultValue));
}
