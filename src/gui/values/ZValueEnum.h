#pragma once
// ZValueEnumT: the value whose value is one enumerator of an enumeration E
// (a standard icon, a cursor, a language, a check-box state ...). Its text
// and stored form are the enumerator's keyword; typed and stored texts read
// back through E::ParseString (any case), so a text that names nothing
// becomes E's fallback enumerator and is never rejected. The ratio spreads
// the enumerators evenly over 0..1; the available values are the
// enumerators themselves, each shown centred in menus.
//
// E follows the keyword convention (core/ZKeywordResolver.h): an Enum type,
// Count keywords in Names, a Fallback enumerator and a static ParseString.
// An E that declares a Default enumerator starts there instead of at 0.
//
// A number outside 0..Count-1 (a bound storage, SetAvailableValue) is kept
// as it is until EnsureRange; meanwhile it shows the keyword of the nearer
// end of the table. Threads, allocation and errors as ZValue: nothing
// throws on bad input, nothing allocates (keywords fit the inline text).
#include <algorithm>

#include "data/ZXmlItem.h"
#include "gui/values/ZValueList.h"

template <class E>
class ZValueEnumT : public ZValueListBaseT<int> {
  static_assert(E::Count >= 2, "an enumerated value chooses among at least two enumerators");

public:
  static constexpr int N = E::Count;

  // Id "value", discrete, enumerator 0 (or E::Default) as value and
  // default, changed flag set.
  ZValueEnumT() {
    Count = N;
    if constexpr (requires { E::Default; }) {
      Default = int(E::Default);
      Storage.Set(Default);
    }
  }
  // The same over the owner's int, which keeps its number.
  explicit ZValueEnumT(ZTypeStorage<int> storage) : ZValueEnumT() { Storage = storage; }

  typename E::Enum GetValue() const { return typename E::Enum(GetIndex()); }

  // "id"; then "default" sets default and value, "value" the value (and the
  // default too when there is no "default"); each by keyword, any case.
  void LoadDefinition(ZXmlItem& item) override {
    ZValue::LoadDefinition(item);
    const bool hasDefault = item.HasAttribute("default");
    if (hasDefault) {
      Default = E::ParseString(item.GetAttribute().GetString());
      Storage.Set(Default);
    }
    if (item.HasAttribute("value")) {
      const int value = E::ParseString(item.GetAttribute().GetString());
      Storage.Set(value);
      if (!hasDefault) Default = value;
    }
    EnsureRange();
  }

  // The keyword of the current enumerator.
  ZStringT<60> GetText_() const override { return Keyword(GetIndex()); }
  // Stores E::ParseString of text (always an enumerator); the changed flag
  // is set either way; true when the enumerator changed.
  bool SetText_(const ZStringT<60>& text) override { return WriteIndex(E::ParseString(text)); }

  // i / (N - 1), as the product with the reciprocal, i held to 0..N-1.
  double GetRatio() const override { return std::clamp(GetIndex(), 0, N - 1) * Reciprocal; }
  ZStringT<60> GetRatioText(double ratio) const override { return Keyword(RatioToIndex(ratio)); }
  // The ratio of the enumerator text names (of the fallback when none).
  double ParseRatioText(const ZStringT<60>& text) const override {
    return int(E::ParseString(text)) * Reciprocal;
  }
  ZStringT<60> GetAvailableValueText(int index) const override { return Keyword(index); }
  // The keyword centred on one line.
  void GetAvailableValueContent(int index, ZContent& content) const override {
    if (ZValueHooks::MakeTextContent) ZValueHooks::MakeTextContent(content, Keyword(index), CenteredTextFlags);
  }

private:
  // Centred horizontally and vertically, one line.
  static constexpr int CenteredTextFlags = 1 | 8 | 16;
  static constexpr double Reciprocal = 1.0 / (N - 1);

  // The keyword of an enumerator, of the nearer end outside 0..N-1.
  static ZStringT<60> Keyword(int index) { return ZStringT<60>(E::Names[std::clamp(index, 0, N - 1)]); }
};
