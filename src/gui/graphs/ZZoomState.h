#pragma once
// ZZoomState: the stored zoom of a graph editor, both ranges in the
// editor's data units and whether each axis is locked. User-interface
// thread; Store throws what the store throws.
#include <cmath>

#include "data/ZXmlStore.h"

class ZZoomState {
public:
  // Saves or loads in the sub-item name: "MinX", "MaxX", "MinY", "MaxY",
  // "LX", "LY", each written only when it differs from its default; an
  // empty sub-item is removed again.
  void Store(ZXmlStore& store, const ZStringT<60>& name) {
    ZXmlItem& parent = store.GetItem();
    if (store.IsSaving()) {
      ZXmlItem& item = parent.GetSubItem(name);
      const auto saveDouble = [&item](const char* key, double value, double defaultValue) {
        if (std::abs(value - defaultValue) >= 1e-10) item.SetAttribute(ZStringT<60>(key), ZVariant(value));
      };
      saveDouble("MinX", MinX, 0);
      saveDouble("MaxX", MaxX, 1);
      saveDouble("MinY", MinY, 0);
      saveDouble("MaxY", MaxY, 1);
      if (LockX) item.SetAttribute("LX", ZVariant(char(1)));
      if (LockY) item.SetAttribute("LY", ZVariant(char(1)));
      if (item.GetAttributes().IsEmpty() && item.GetChildren().IsEmpty()) item.Delete();
      return;
    }
    *this = ZZoomState();
    const ZXmlItem* item = parent.GetExistingSubItem(name);
    if (!item) return;
    const auto loadDouble = [item](const char* key, double& value) {
      const ZStringAndHashT<24> attribute{ZStringT<60>(key)};
      if (item->HasAttribute(attribute)) {
        const double v = item->GetAttribute().GetDouble();
        if (std::isfinite(v)) value = v;
      }
    };
    loadDouble("MinX", MinX);
    loadDouble("MaxX", MaxX);
    loadDouble("MinY", MinY);
    loadDouble("MaxY", MaxY);
    if (item->HasAttribute("LX")) LockX = item->GetAttribute().GetInt8() != 0;
    if (item->HasAttribute("LY")) LockY = item->GetAttribute().GetInt8() != 0;
  }

  bool operator==(const ZZoomState&) const = default;

  double MinX = 0;
  double MaxX = 1;
  double MinY = 0;
  double MaxY = 1;
  bool LockX = false;
  bool LockY = false;
};
