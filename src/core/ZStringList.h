#pragma once
// ZStringList: the list of ZStringT<60> texts (split results, words, file
// lists, menus); ZStringSet: stable 8-bit copies of many short names.
//
// Neither locks anything; the owner serialises access. Operations that add
// may allocate (std::bad_alloc).
#include "core/ZList.h"
#include "core/ZString.h"

class ZStringList : public ZListT<ZStringT<60>, ZItemType::Object, 0, 0> {
  using Base = ZListT<ZStringT<60>, ZItemType::Object, 0, 0>;

public:
  using Type = ZStringT<60>;
  using Base::Base;

  // All elements joined, with nothing or with separator between neighbours.
  ZStringT<60> GetString() const;
  ZStringT<60> GetString(const ZStringT<60>& separator) const;

  // Stable sorts: natural order (Preset 9 before Preset 10), or the
  // insensitive order of Compare (case of A..Z and diacritics ignored).
  void SortAlphaNum();
  void Sort();
  // Under the insensitive order, in a sorted list: the index at which value
  // was inserted, and the index of an element equal to key (or -1).
  int InsertSorted(const ZStringT<60>& value);
  int BinarySearch(const ZStringT<60>& key) const;

  // How well this list of words matches other (larger is better): when
  // every word of one list occurs in the other (case kept, diacritics
  // ignored) the score is near 2147483647; otherwise runs of words equal
  // ignoring case score quadratically in their length and other pairs by
  // the length of their common prefix.
  int GetSimilarity_Words(const ZStringList& other) const;
};

// Splitting into string lists is compiled once, in the library.
extern template void ZStringT<60>::SplitT(const ZStringT<60>::CutOffClassificators::Whitespace&, ZStringList&,
                                          const ZStringT<60>&) const;
extern template void ZStringT<60>::SplitT(const ZStringT<60>::CutOffClassificators::SpecificCharacter&,
                                          ZStringList&, const ZStringT<60>&) const;

class ZStringSet {
public:
  static constexpr int PageSize = 8192;

  ZStringSet() = default;
  ~ZStringSet() { Clear(); }
  ZStringSet(const ZStringSet&) = delete;
  ZStringSet& operator=(const ZStringSet&) = delete;

  // A 0-terminated 8-bit copy of text (units reduced as by GetASCII) that
  // stays valid until the set is cleared or destroyed; a literal text is
  // returned as its own pointer. Throws ZException "ZStringSet failure"
  // (code 0) for texts of PageSize characters or more.
  const char* Add(const ZStringT<60>& text);
  // Frees every page; returned pointers become invalid.
  void Clear();

private:
  ZListT<char*, ZItemType::Value, 1, 0> mPages;
  int32 mUsed = PageSize;  // bytes used in the last page
};
