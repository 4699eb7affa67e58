#pragma once
// ZValueContentListT: a list value whose items are contents (bank names as
// plain or styled text, bank numbers): the value behind a macro control's
// switcher or selector. The owner fills and keeps the content list alive
// while the value exists and keeps Count equal to its length.
//
// Reads never leave the list: an index outside both the entry count and the
// list reads as a fresh empty content (empty text). Threads and errors as
// ZValue: user-interface thread, nothing throws on bad input.
#include "core/ZList.h"
#include "gui/ZContent.h"
#include "gui/values/ZValueList.h"

template <class ListPointer, class I>
class ZValueContentListT : public ZValueListBaseT<I> {
public:
  // The contents (borrowed; null: none).
  ListPointer Contents = nullptr;

  // The content at index, or null outside the list.
  const ZContent* GetItem(I index) const {
    if (!Contents || index < 0) return nullptr;
    if (index >= this->Count || index >= I(Contents->GetCount())) return nullptr;
    return (*Contents)[index];
  }
  // The first item whose text equals text (ASCII case and diacritics
  // ignored), or -1.
  I FindItem(const ZStringT<60>& text) const {
    for (I i = 0;; ++i) {
      const ZContent* item = GetItem(i);
      if (!item) return -1;
      const ZStringT<60>& itemText = item->GetText();
      if (itemText.GetLength() == text.GetLength() && itemText.Compare(text) == 0) return i;
    }
  }

  ZStringT<60> GetText_() const override {
    const ZContent* item = GetItem(this->GetIndex());
    return item ? item->GetText() : ZStringT<60>();
  }
  void GetContent(ZContent& content) const override { content = ContentAt(this->GetIndex()); }
  // No match: false, nothing changes. A match sets the changed mark and
  // selects the item; true when the index moved.
  bool SetText_(const ZStringT<60>& text) override {
    const I index = FindItem(text);
    if (index < 0) return false;
    return this->WriteIndex(index);
  }
  void GetRatioContent(double ratio, ZContent& content) const override {
    content = ContentAt(this->RatioToIndex(ratio));
  }
  ZStringT<60> GetRatioText(double ratio) const override {
    ZContent content;
    GetRatioContent(ratio, content);
    return content.GetText();
  }
  // i / (count - 1) of the matching item; 0 without a match and for a
  // single item.
  double ParseRatioText(const ZStringT<60>& text) const override {
    const I index = FindItem(text);
    return index < 0 ? 0.0 : this->IndexToRatio(index);
  }
  void GetAvailableValueContent(int index, ZContent& content) const override { content = ContentAt(I(index)); }
  ZStringT<60> GetAvailableValueText(int index) const override { return ContentAt(I(index)).GetText(); }

private:
  ZContent ContentAt(I index) const {
    const ZContent* item = GetItem(index);
    return item ? *item : ZContent();
  }
};

using ZValueContentList = ZValueContentListT<const ZList<ZContent, 0>*, int>;
