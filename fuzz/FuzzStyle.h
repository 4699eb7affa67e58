#pragma once
// A style for fuzz targets that paint: flat colours, no fonts or pictures,
// the two layout gaps settable.
#include "gui/style/ZStyle.h"

class ZFuzzFlatStyle : public ZStyle {
public:
  ZAlphaMask* GetIcon(ZStdIcon::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZBitmap* GetBitmap(ZStdBitmap::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZColor GetColor(ZStdColor::Enum, ZControl*, ZControlState::Set) override { return ZColor(90, 90, 90, 255); }
  ZColor AdjustColor(ZColor colour, ZControl*, ZControlState::Set) override { return colour; }
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    return metric == ZStyleMetrics::DefLayoutSpace ? Space : metric == ZStyleMetrics::DefGridLayoutSpace ? GridSpace : 0;
  }
  uint8 GetTextShadowAlpha(ZControl&) override { return 0; }
  int Space = 0;
  int GridSpace = 0;
};
