#pragma once
// ZDrawerUsingStyle: a drawer (T: ZDrawer for a control's sub-drawer,
// ZDrawerToZBitmap for a painter) that answers the style queries from a
// style on behalf of one control in one state; every drawing operation is
// T's. Control and style are borrowed and outlive it; the control may be
// null.
#include "graphics/ZDrawer.h"
#include "gui/ZControl.h"
#include "gui/style/ZStyle.h"

template <class T>
class ZDrawerUsingStyle : public T {
public:
  ZDrawerUsingStyle() = default;
  ZDrawerUsingStyle(ZControl* control, ZControlState::Set state, ZStyle* style)
      : Control(control), ControlState(state), Style(style) {}

  ZAlphaMask* GetIcon(ZStdIcon::Enum icon) override { return Style->GetIcon(icon, Control, ControlState); }
  ZBitmap* GetBitmap(ZStdBitmap::Enum bitmap) override { return Style->GetBitmap(bitmap, Control, ControlState); }
  // -1: the control's own standard font, or "normal" without a control.
  ZFont* GetFont(ZStdFont::Enum font) override {
    if (font == ZStdFont::Enum(-1)) font = Control ? Control->GetStdFont() : ZStdFont::Normal;
    return Style->GetFont(font, Control, ControlState);
  }
  ZColor GetColor(ZStdColor::Enum colour) override { return Style->GetColor(colour, Control, ControlState); }
  ZColor AdjustColor(ZColor colour) override { return Style->AdjustColor(colour, Control, ControlState); }
  int GetMetrics(ZStyleMetrics::Enum metric) override { return Style->GetMetrics(metric); }
  int ConvertStandardX(int v) override { return Style->ConvertStandardX(v); }
  int ConvertStandardY(int v) override { return Style->ConvertStandardY(v); }
  ZControlState::Set GetControlState() const override { return ControlState; }
  void SetControlState(ZControlState::Set state) override { ControlState = state; }

  ZControl* Control = nullptr;
  ZControlState::Set ControlState;
  ZStyle* Style = nullptr;
};
