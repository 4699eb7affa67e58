/*
 * Parses the filter text into owned groups of keyword searches and tests texts against them; Is
 * sees groups only after Initialize has run, and accepts a text as soon as every search of one
 * group hits.
 */
#include "core/ZKeywordFilter.h"

#include <memory>

namespace {

using Texts = ZStaticListC<ZStringT<60>, 0>;

void SplitAt(const ZStringT<60>& text, ZChar separator, Texts& fields) {
  text.SplitT(ZStringT<60>::CutOffClassificators::SpecificCharacter(separator), fields, ZStringT<60>());
}

}  // namespace

void ZKeywordFilter::Initialize(const ZStringT<60>& text) {
  mGroups.Clear(0, 1);
  Texts groups;
  SplitAt(text, u'|', groups);
  for (const ZStringT<60>& group : groups) {
    Texts keywords;
    SplitAt(group, u'&', keywords);
    if (keywords.IsEmpty()) continue;
    // Held by unique_ptr until the list owns it, so a throwing Add frees the new object; release
    // runs only after Add returns.
    auto owned = std::make_unique<Item>();
    Item* item = mGroups.Add(owned.get());
    owned.release();
    for (const ZStringT<60>& keyword : keywords) {
      auto search = std::make_unique<ZStringSearch>();
      search->Initialize(keyword, 0);
      item->Add(search.get());
      search.release();
    }
  }
}

bool ZKeywordFilter::Is(const ZStringT<60>& text) const {
  if (mGroups.IsEmpty()) return true;
  for (const Item* item : mGroups) {
    bool all = true;
    for (const ZStringSearch* search : *item) {
      if (search->Search(text, 0) < 0) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}
