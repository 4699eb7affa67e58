#pragma once
// ZAreasGraphT: named value ranges (for the equalizer, frequency ranges)
// drawn as coloured boxes in rows along the horizontal axis, labelled with
// their names: the items, their document form and their painting.
//
// Threads: the user-interface thread. Store and Paint hold the graph's own
// lock for their whole run (so that a store never overlaps a paint) and
// throw "Could not acquire lock."; Store allocates and throws the store's
// document errors; Paint allocates the label texts.
#include <algorithm>
#include <cmath>

#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/ZDspStoreAttributes.h"
#include "graphics/ZColor.h"
#include "graphics/ZFont.h"
#include "gui/graphs/ZGraph.h"
#include "gui/graphs/ZGraphEditor.h"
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

  // The enabled items as boxes from their Min to their Max, DisplayRow
  // rows up from the field's bottom (down from its top with FromTop), the
  // rows renumbered by InvertRows and fitted to the field by MaximizeRows.
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override {
    ZLockerT<1> guard(&Lock, true, 1);
    if (Items.GetCount() == 0) return;
    ZClipRect clip(drawer, editor.Field, 1);
    if (clip.Empty) return;
    ZFont* font = drawer.GetFont(ZStdFont::Small);
    const ZColor shape = drawer.GetColor(ZStdColor::Shape);
    const int fa = Alpha255(Alpha), ba = Alpha255(BorderAlpha);
    const ZRectT<int>& field = editor.Field;
    double h = drawer.ConvertStandardY(RowHeight);
    const double gap = drawer.ConvertStandardY(0);
    for (Item* item : Items) item->DisplayRow = item->Row;
    if (InvertRows || MaximizeRows) {
      int64 first = 0, end = 0;
      bool any = false;
      for (Item* item : Items) {
        if (!item->Enabled) continue;
        const int64 top = int64(item->Row) + item->Height;
        first = any ? std::min(first, int64(item->Row)) : int64(item->Row);
        end = any ? std::max(end, top) : top;
        any = true;
      }
      if (!any) return;
      for (Item* item : Items) {
        int64 row = item->Row;
        if (InvertRows) row = first + end - (int64(item->Row) + item->Height);
        if (MaximizeRows) row -= first;
        item->DisplayRow = int32(std::clamp(row, int64(INT32_MIN), int64(INT32_MAX)));
      }
      // Rows spanning nothing (heights of 0 or less) keep the row height.
      if (MaximizeRows && end > first)
        h = (double(field.bottom) - field.top - double(end - first - 1) * gap) / double(end - first);
    }
    const double base = FromTop ? field.top : field.bottom;
    const double step = FromTop ? -h + gap : h + gap;
    const double zoomStart = editor.MinX.Get(), zoomEnd = editor.MaxX.Get();
    const double zoom = zoomEnd - zoomStart;
    const double width = double(field.right) - field.left;
    const auto column = [&](const V& value) {
      const double r = value.Max == value.Min ? 0.0 : value.ValueToRatio(value.GetValue());
      return Pixel(zoom != 0 ? (r - zoomStart) * width / zoom + field.left : field.left);
    };
    for (Item* item : Items) {
      if (!item->Enabled) continue;
      const int x1 = column(item->Min), x2 = column(item->Max);
      const int a = Pixel(std::round(double(item->DisplayRow) * step));
      const int b = Pixel(std::round((double(item->DisplayRow) + item->Height) * step));
      const ZRectT<int> box(std::min(x1, x2), Pixel(base - std::max(a, b)), std::max(x1, x2),
                            Pixel(base - std::min(a, b)));
      const ZColor c = item->Color;
      const int fill = ((c.A + 1) * fa) >> 8;
      drawer.FillRectangle(box, ZColor(c.R, c.G, c.B, uint8(fill)), ZColorOp::AlphaBlend);
      ZColor ink = shape;
      if (fill >= 128) {
        const int luma = (c.R * 19595 + c.G * 38469 + c.B * 7471) >> 16;
        const uint8 v = luma < 128 ? 255 : 0;
        ink = ZColor(v, v, v, uint8(fa));
      }
      drawer.Rectangle(box, ZColor(ink.R, ink.G, ink.B, uint8(((ink.A + 1) * ba) >> 8)), ZColorOp::AlphaBlend);
      if (!font) continue;
      ZStringT<60> label = item->Name;
      const int space = label.SearchCST<60>(ZStringT<60>(" "), 0);
      ZRectT<int> text(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
      if (space < 0 || font->GetTextWidth(label.GetSubString(0, space)) > box.right - box.left) {
        label.ReplaceAllT<60>(ZChar(' '), ZStringT<60>("\n"));
        text.left = box.left - 999;
        text.right = box.right + 999;
      }
      drawer.AlignedTextOut(*font, text, label, ZSet<char>(char(9)), ink, ZColorOp::AlphaBlend);
    }
  }

  ZList<Item, 0> Items;
  ZLock Lock;
  int32 RowHeight = 20;
  bool FromTop = false;
  bool InvertRows = false;
  bool MaximizeRows = true;
  double Alpha = 0.5;
  double BorderAlpha = 1.0;

private:
  // trunc(v * 255) modulo 256; stored opacities may be anything.
  static int Alpha255(double v) {
    const double a = v * 255;
    if (!(a == a)) return 0;
    return int(int64(std::trunc(std::fmax(-1e15, std::fmin(1e15, a)))) & 255);
  }
  // Pixels held to the int range.
  static int Pixel(double v) {
    if (!(v == v)) return 0;
    return int(std::fmax(-2e9, std::fmin(2e9, v)));
  }
};
