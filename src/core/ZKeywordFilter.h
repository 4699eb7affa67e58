#pragma once
// ZKeywordFilter: a search text typed by the user, such as a filter of
// preset names, turned into groups of keywords. '|' separates alternative
// groups, '&' the keywords of a group that must all occur; matching ignores
// the case of A..Z and diacritics. Nothing is trimmed: spaces around '|' and
// '&' belong to the keywords.
//
// Initialize allocates (std::bad_alloc on failure); Is only reads and never
// allocates or throws. One thread at a time.
#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZStringSearch.h"

class ZKeywordFilter {
public:
  // One keyword group: the searches of its keywords, in order.
  class Item : public ZList<ZStringSearch, 0> {};
  using Groups = ZList<Item, 0>;

  // Replaces the groups by those of text. Empty groups are dropped; an empty
  // keyword between two '&' stays and matches every text. An empty text
  // gives no groups.
  void Initialize(const ZStringT<60>& text);

  // True without groups; else true when every keyword of some group occurs
  // in text.
  bool Is(const ZStringT<60>& text) const;

  const Groups& GetGroups() const { return mGroups; }

private:
  Groups mGroups;
};
