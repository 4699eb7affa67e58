#pragma once
// A style for tests: every control state paints in its own flat colour
// over the whole control, with fixed metrics (no frames, layout space
// given by DefLayoutSpace). Red shows hot, green pushed, blue focused; a
// disabled control is near black.
#include "graphics/ZDrawer.h"
#include "gui/ZControl.h"
#include "gui/style/ZStyle.h"

class ZFlatTestStyle : public ZStyle {
public:
  static ZColor StateColor(ZControlState::Set state) {
    const uint8 bits = state.GetBits();
    if (!(bits & ZControlState::Enabled)) return ZColor(10, 10, 10, 255);
    return ZColor(uint8(bits & ZControlState::Hot ? 190 : 40), uint8(bits & ZControlState::Pushed ? 190 : 40),
                  uint8(bits & ZControlState::Focused ? 190 : 40), 255);
  }

  ZAlphaMask* GetIcon(ZStdIcon::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZBitmap* GetBitmap(ZStdBitmap::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZColor GetColor(ZStdColor::Enum, ZControl*, ZControlState::Set state) override { return StateColor(state); }
  ZColor AdjustColor(ZColor colour, ZControl*, ZControlState::Set) override { return colour; }
  int GetMetrics(ZStyleMetrics::Enum metric) override { return metric == ZStyleMetrics::DefLayoutSpace ? Space : 0; }
  uint8 GetTextShadowAlpha(ZControl&) override { return 0; }
  bool PaintBackground(ZControl& control, ZDrawer& drawer) override {
    ++Backgrounds;
    const ZVector2DT<int> s = control.GetEffectiveSize();
    drawer.FillRectangle(ZRectT<int>(0, 0, s.x - 1, s.y - 1), StateColor(control.GetControlState()), ZColorOp::Copy);
    return true;
  }

  int Space = 0;
  int Backgrounds = 0;
};
