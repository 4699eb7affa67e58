#pragma once
// A URID map as LV2 hosts keep one, for tests that act as a host: each URI
// gets the next number on first sight. One thread; allocates.
#include <map>
#include <string>

#include <lv2/urid/urid.h>

struct ZLV2TestUridMap {
  std::map<std::string, LV2_URID> Ids;
  LV2_URID_Map Feature{this, &ZLV2TestUridMap::Id};
  static LV2_URID Id(LV2_URID_Map_Handle handle, const char* uri) {
    auto& ids = static_cast<ZLV2TestUridMap*>(handle)->Ids;
    auto found = ids.find(uri);
    return found != ids.end() ? found->second : (ids[uri] = LV2_URID(ids.size() + 1));
  }
  LV2_URID operator()(const char* uri) { return Id(this, uri); }
};
