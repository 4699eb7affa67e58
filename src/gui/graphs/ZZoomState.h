#pragma once
// ZZoomState: the stored zoom of a graph editor, kept by its owner so that
// the zoom survives closing and reopening: the view window (view units)
// and the lock flags of the two zoomers. User-interface thread; Store
// throws what the store throws.
#include <algorithm>
#include <cmath>

#include "data/ZXmlStore.h"

class ZZoomState {
public:
  // Saves or loads in the sub-item name: "MinX", "MaxX", "MinY", "MaxY",
  // "LX", "LY", each written only when it differs from its default; an
  // empty sub-item is removed again. A loaded window is made consistent:
  // starts below 1, ends at most 1 and above their starts; a value that is
  // not finite counts as absent.
  void Store(ZXmlStore& store, const ZStringT<60>& name) {
    ZXmlItem& item = store.GetItem().GetSubItem(name);
    if (store.IsSaving()) {
      const auto save = [&item](const char* key, double value, double defaultValue) {
        if (std::abs(value - defaultValue) >= 1e-10) item.SetAttribute(ZStringT<60>(key), ZVariant(value));
      };
      save("MinX", MinX, 0);
      MinX = std::min(MinX, MaxStart);
      save("MaxX", MaxX, 1);
      save("MinY", MinY, 0);
      MinY = std::min(MinY, MaxStart);
      save("MaxY", MaxY, 1);
      if (LX) item.SetAttribute("LX", ZVariant(char(LX)));
      if (LY) item.SetAttribute("LY", ZVariant(char(LY)));
    } else {
      const auto load = [&item](const char* key, double& value) {
        const ZStringAndHashT<24> attribute{ZStringT<60>(key)};
        if (!item.HasAttribute(attribute)) return false;
        const double v = item.GetAttribute().GetDouble();
        if (!std::isfinite(v)) return false;
        value = v;
        return true;
      };
      const auto loadAxis = [&](const char* minKey, const char* maxKey, double& min, double& max) {
        min = 0;
        load(minKey, min);
        min = std::min(min, MaxStart);
        double v = 1;
        max = load(maxKey, v) ? std::max(std::min(v, 1.0), min + 1e-10) : 1.0;
      };
      loadAxis("MinX", "MaxX", MinX, MaxX);
      loadAxis("MinY", "MaxY", MinY, MaxY);
      LX = item.HasAttribute("LX") ? item.GetAttribute().GetInt8() : char(0);
      LY = item.HasAttribute("LY") ? item.GetAttribute().GetInt8() : char(0);
    }
    if (item.GetAttributes().IsEmpty() && item.GetChildren().IsEmpty()) item.Delete();
  }

  bool operator==(const ZZoomState&) const = default;

  static constexpr double MaxStart = 0.9999999999;

  double MinX = 0;
  double MaxX = 1;
  double MinY = 0;
  double MaxY = 1;
  char LX = 0;
  char LY = 0;
};
