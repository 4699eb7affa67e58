#pragma once
// ZAreasGraphT: named value ranges (for the equalizer, frequency ranges)
// drawn as coloured boxes in rows along the horizontal axis. This is its
// data side: the items and their document form; painting comes with the
// graph editor.
//
// Threads: the user-interface thread. Store holds the graph's own lock for
// its whole run (so that a store never overlaps a paint), allocates, and
// throws the store's document errors and "Could not acquire lock.".
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/ZDspStoreAttributes.h"
#include "graphics/ZColor.h"
#include "gui/graphs/ZGraph.h"
#include "gui/values/ZTypeStorage.h"

template <class V>
class ZAreasGraphT : public ZGraph {
public:
  struct Item {
    Item()
        : Min(MakeValue()), Max(MakeValue()) {}

    // The range ends in the sub-items "Min" and "Max" (clamped into their
    // range), then always "Color", "Enabled", "Row", "Height" and "Name".
    // Loading keeps Row, Height and Name when absent; an absent colour
    // reads as opaque black.
    void Store(ZXmlStore& store) {
      ZXmlItem& item = store.GetItem();
      for (V* value : {&Min, &Max}) {
        const ZStringT<60> name(value == &Min ? "Min" : "Max");
        ZXmlItem* sub = store.IsSaving() ? &item.GetSubItem(name) : item.GetExistingSubItem(name);
        if (sub) {
          ZXmlStore substore(store, *sub);
          value->Store(substore);
        }
        value->EnsureRange();
      }
      auto key = [](const char* name) { return ZStringAndHashT<24>(ZStringT<60>(name)); };
      if (store.IsSaving()) {
        item.SetAttribute(key("Color"), ZVariant(Color.GetString()));
        item.SetAttribute(key("Enabled"), ZVariant(char(Enabled)));
        item.SetAttribute(key("Row"), ZVariant(int(Row)));
        item.SetAttribute(key("Height"), ZVariant(int(Height)));
        item.SetAttribute(key("Name"), ZVariant(Name));
        return;
      }
      Color.ParseString(item.HasAttribute(key("Color")) ? item.GetAttribute().GetString() : ZStringT<60>());
      Enabled = item.HasAttribute(key("Enabled")) ? item.GetAttribute().GetInt32() != 0 : true;
      if (item.HasAttribute(key("Row"))) Row = item.GetAttribute().GetInt32();
      if (item.HasAttribute(key("Height"))) Height = item.GetAttribute().GetInt32();
      if (item.HasAttribute(key("Name"))) Name = item.GetAttribute().GetString();
    }

    bool Enabled = true;
    ZStringT<60> Name{"Undefined"};
    V Min;
    V Max;
    ZColor Color{255, 0, 0, 100};
    int32 Row = 0;
    int32 Height = 1;
    int32 DisplayRow = 0;

  private:
    // log10 of 20 Hz to 20 kHz, at 440 Hz.
    static V MakeValue() {
      V value(ZTypeStorage<double>(2.6434526764861874, 0), 1.3010299956639813, 4.301029995663981);
      value.Inc = 0.00075;
      value.MaxInc = 0.0075;
      return value;
    }
  };

  ZAreasGraphT() = default;
  ~ZAreasGraphT() override = default;
  ZAreasGraphT(const ZAreasGraphT&) = delete;
  ZAreasGraphT& operator=(const ZAreasGraphT&) = delete;

  // The items ("Item" children, replacing the old ones on loading) and the
  // layout attributes.
  void Store(ZXmlStore& store) {
    ZLockerT<1> guard(&Lock, true, 1);
    store.StoreList(Items, ZStringT<60>("Item"), 1);
    const ZStringAndHashT<24> rowHeight{ZStringT<60>("RowHeight")};
    if (store.IsSaving()) {
      if (RowHeight != 20) store.GetItem().SetAttribute(rowHeight, ZVariant(int(RowHeight)));
    } else {
      RowHeight = store.GetItem().HasAttribute(rowHeight) ? store.GetItem().GetAttribute().GetInt32() : 20;
    }
    ZDspStore::Flag(store, "FromTop", FromTop, false);
    ZDspStore::Flag(store, "InvertRows", InvertRows, false);
    ZDspStore::Flag(store, "MaximizeRows", MaximizeRows, false);
    ZDspStore::Double(store, "Alpha", Alpha, 0.5);
    ZDspStore::Double(store, "BorderAlpha", BorderAlpha, 1.0);
  }

  ZList<Item, 0> Items;
  ZLock Lock;
  int32 RowHeight = 20;
  bool FromTop = false;
  bool InvertRows = false;
  bool MaximizeRows = true;
  double Alpha = 0.5;
  double BorderAlpha = 1.0;
};
