#pragma once
// List values: the index of one item of a fixed list of named items (a mode,
// an enumeration setting, a note length). The text is the item's name, typed
// names select items, and the ratio spreads the items evenly over 0..1 (the
// first item 0, the last 1; a ratio selects the item whose equal share of
// the axis it falls in). Stored values are the item names, so saved
// settings survive a change in the order of the items.
//
// Names compare over the whole text, ignoring the case of A..Z and
// diacritics; the first item in table order that matches wins.
//
// Threads, allocation and errors as ZValue: no locks, nothing throws on bad
// input. An index outside the list reads as no item (empty text); the
// owner keeps the names table at least count entries long and alive as
// long as the value.
#include "gui/values/ZTypeStorage.h"
#include "gui/values/ZValue.h"

// Index, item count and default index; the discrete flag is set.
template <class I>
class ZValueListBaseT : public ZValue {
public:
  // Count 0, default 0, own slot holding index 0 with the changed flag set.
  ZValueListBaseT();

  I GetIndex() const { return Storage.Get(); }

  // The stored form is the item's name.
  ZStringT<60> GetString() const override { return GetText_(); }
  // Changed flag, the default index, EnsureRange; true when it wrote.
  bool SetDefault() override;
  bool IsDefault() const override { return Storage.Get() == Default; }

  // Count 0 or an index below 0: 0; at or above the count: count - 1. Every
  // correction (and every call with count 0) sets the changed flag.
  void EnsureRange() override;
  // By direction items (no wrap-around); the acceleration is ignored.
  bool UpDown(int direction, int acceleration) override;
  // By a quarter of steps items, at least one, in the direction of steps.
  bool Increase(int steps) override;
  // i / (count - 1) of the current item (limited to the last); 0 for the
  // first item and for lists of fewer than two items.
  double GetRatio() const override;
  // The item the ratio selects; changed flag, write, EnsureRange; true when
  // it wrote.
  bool SetRatio(double ratio) override;
  int GetAvailableValueCount() const override { return int(Count); }
  // Changed flag, the index without a range check; true when it wrote.
  bool SetAvailableValue(int index) override;

  // The item a ratio selects: round(count * ratio - 0.5) (halves to even)
  // within 0..count - 1; NaN selects item 0.
  I RatioToIndex(double ratio) const;
  // The ratio of an index as GetRatio computes it.
  double IndexToRatio(I index) const;

  I Count = 0;
  I Default = 0;
  ZTypeStorage<I> Storage;

protected:
  // Changed flag, write when different; true when it wrote.
  bool WriteIndex(I index);
  // The index after a step of delta items, limited to the index type.
  I Stepped(long long delta) const;
};

// A list over a table of names. Item is the name type, Table the table type;
// the value reads the table through a reference to the owner's variable
// that holds the table pointer, so the owner may swap the table.
template <class Item, class Table, class I>
class ZValueList : public ZValueListBaseT<I> {
public:
  // The owner's variable holding the table pointer (may be null: no names).
  void SetNamesReference(const Table* tableVariable) { Names = tableVariable; }
  const Table* GetNamesReference() const { return Names; }

  // The name of item index; empty outside 0..count - 1 and without a table.
  ZStringT<60> GetItemName(I index) const;
  // The first item whose name matches text, or -1.
  I FindItem(const ZStringT<60>& text) const;

  // The name of the current item.
  ZStringT<60> GetText_() const override { return GetItemName(this->GetIndex()); }
  // Selects the item named text: no match returns false and changes nothing;
  // a match sets the changed flag and writes the index when it differs (no
  // range check).
  bool SetText_(const ZStringT<60>& text) override;
  ZStringT<60> GetRatioText(double ratio) const override { return GetItemName(this->RatioToIndex(ratio)); }
  // i / (count - 1) of the matching item; 0 without a match and for a list
  // of one item.
  double ParseRatioText(const ZStringT<60>& text) const override;
  ZStringT<60> GetAvailableValueText(int index) const override { return GetItemName(I(index)); }

protected:
  const Table* Names = nullptr;
};

// The list value over static names owned elsewhere (an enumeration's Names
// table, a table of note lengths). A new one has the id "value", count 0,
// default 0, index 0 and no names; the owner sets the names reference and
// the count before use.
class ZValueStaticStringList : public ZValueList<const char*, const char* const*, int> {
public:
  ZValueStaticStringList() = default;
  ~ZValueStaticStringList() override;
};

extern template class ZValueListBaseT<int>;
extern template class ZValueList<const char*, const char* const*, int>;
