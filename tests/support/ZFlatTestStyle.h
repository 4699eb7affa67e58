#pragma once
// A style for tests: every control state paints in its own flat colour
// over the whole control, with fixed metrics (no frames, layout space
// given by DefLayoutSpace). Red shows hot, green pushed, blue focused; a
// disabled control is near black. Its cursors are pictures drawn by
// tools/gen_test_cursors.py, one per cursor number.
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawer.h"
#include "gui/ZControl.h"
#include "gui/style/ZStyle.h"

namespace ZFlatTestStyleCursors {
#include "support/ZTestCursors.inc"
}  // namespace ZFlatTestStyleCursors

class ZFlatTestStyle : public ZStyle {
public:
  static constexpr int CursorCount = ZFlatTestStyleCursors::ZTestCursorCount;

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
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    switch (metric) {
      case ZStyleMetrics::DefLayoutSpace: return Space;
      case ZStyleMetrics::DefGridLayoutSpace: return GridSpace;
      case ZStyleMetrics::LabelSpace: return LabelSpace;
      default: return 0;
    }
  }
  uint8 GetTextShadowAlpha(ZControl&) override { return 0; }
  bool PaintBackground(ZControl& control, ZDrawer& drawer) override {
    ++Backgrounds;
    const ZVector2DT<int> s = control.GetEffectiveSize();
    drawer.FillRectangle(ZRectT<int>(0, 0, s.x - 1, s.y - 1), StateColor(control.GetControlState()), ZColorOp::Copy);
    return true;
  }

  // The picture of the cursor number (the arrow's for an unknown one).
  ZCursor* GetCursor(ZStdCursor::Enum cursor, ZControl*, ZControlState::Set) override {
    using namespace ZFlatTestStyleCursors;
    const int i = int(cursor) >= 0 && int(cursor) < CursorCount ? int(cursor) : 0;
    if (!mCursorImages[i].GetPixels()) {
      mCursorImages[i].Create(ZVector2DT<int>(ZTestCursorSize, ZTestCursorSize));
      const unsigned char* from = ZTestCursorPixels[i];
      for (int p = 0; p < ZTestCursorSize * ZTestCursorSize; ++p, from += 4)
        mCursorImages[i].GetPixels()[p] = ZColor(from[0], from[1], from[2], from[3]);
      mCursors[i].Image = &mCursorImages[i];
      mCursors[i].HotSpotX = int16(ZTestCursorHotSpots[i][0]);
      mCursors[i].HotSpotY = int16(ZTestCursorHotSpots[i][1]);
    }
    return &mCursors[i];
  }

  int Space = 0;
  int GridSpace = 0;
  int LabelSpace = 0;
  int Backgrounds = 0;

private:
  ZBitmap mCursorImages[CursorCount];
  ZCursor mCursors[CursorCount];
};
