#pragma once
// Attribute reading shared by the textured style's painters and descriptors:
// an absent attribute keeps the value passed in; document numbers are read
// as the XML item model converts them, with non-finite floats counting as
// absent and conversions held to the int range. Internal to src/gui/style.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ZTypes.h"
#include "data/ZXmlItem.h"

inline int32 ZPaintReadInt(const ZXmlItem& element, const ZStringAndHashT<24>& name, int32 inherited) {
  return element.HasAttribute(name) ? element.GetAttribute().GetInt32() : inherited;
}

inline uint8 ZPaintReadByte(const ZXmlItem& element, const ZStringAndHashT<24>& name, uint8 inherited) {
  return element.HasAttribute(name) ? uint8(element.GetAttribute().GetInt32()) : inherited;
}

inline double ZPaintReadDouble(const ZXmlItem& element, const ZStringAndHashT<24>& name, double inherited) {
  if (!element.HasAttribute(name)) return inherited;
  const double v = element.GetAttribute().GetDouble();
  return std::isfinite(v) ? v : inherited;
}

// The integer part, saturated at the int range.
inline int32 ZPaintSaturatedInt(double v) {
  if (!(v == v)) return 0;
  constexpr double low = double(std::numeric_limits<int32>::min());
  constexpr double high = double(std::numeric_limits<int32>::max());
  return int32(std::clamp(std::trunc(v), low, high));
}

inline int32 ZPaintSaturatedInt(int64 v) {
  return int32(std::clamp<int64>(v, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()));
}
