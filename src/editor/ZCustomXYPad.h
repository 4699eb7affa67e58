#pragma once
// ZCustomXYPad: the skinned two-value pad of the plug-in editor. The
// editing (drags, wheel, keys, reset, corners, circular clamping) is the
// toolkit pad's; this adds the background and handle images, a margin that
// keeps the handle inside the skin (from the handle size and the editor's
// current scale), colours, the editor's scale and, with "unitsinside", the
// two values as text in boxes along the field's top edge, drawn over the
// handle (while dragging too).
//
// User-interface thread. LoadCustomDefinition throws "No images are
// available for an XY pad." and the required-attribute error of a missing
// "size"; painting never throws.
#include "editor/ZCustomControlWithFont.h"
#include "graphics/images/ZBitmapRepository.h"
#include "gui/controls/ZXYPad.h"

class ZParameter;

class ZCustomXYPad : public ZXYPad, public ZCustomControlWithFont {
public:
  // Neither value is owned.
  ZCustomXYPad(ZControl& parent, const ZStringT<60>& id, ZValue* x, ZValue* y);
  ~ZCustomXYPad() override = default;

  // Nothing; true, so Paint paints everything.
  bool PaintBackground(ZDrawer&) override { return true; }
  void Paint(ZDrawer& drawer) override;
  // The manual's section of the type: its name, what it is for and how it
  // is used (main thread; allocates the item's texts).
  void GetHelpInfo(ZXmlItem& item) override;
  // The base's field less the handle margin at the current scale (also
  // before the first paint, so a drag and the painted handle agree).
  ZRectT<int> GetFieldRect() override;
  int ScaleX(int n) override;
  virtual void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository);
  // Four corners keep the square; any other count makes a circular pad.
  void ConfigureCircularPad(int n);

  ZBitmapSet Image, ImageDisabled, ImageBg, ImageBgDisabled;
  uint8 DisabledAlpha = 30;
  ZVector2DT<double> GuiScale = ZVector2DT<double>(1, 1);
  ZColor BgColor = ZColor(0, 0, 0, 0);
  ZColor LineColor = ZColor(0, 0, 0, 255);
  ZVector2DT<int> Corner, Border;
  ZVector2DT<int> HandleSize = ZVector2DT<int>(1, 1);
  double Resize = 1, ResizeBg = 1;
  bool ColoredLines = true;
  bool PaintLines = false;
  uint8 BitmapAlpha = 255, BitmapAlphaBg = 255;
  // The margin GetFieldRect or Paint computed last.
  ZVector2DT<int> HandleMargin;
  // The values' texts: "unitsinside" with its colours and border, as the
  // knobs read them; the names and parameters of the X and Y values (not
  // owned; the editor sets them).
  uint8 UnitsInside = 0;
  ZColor UnitsColor = ZColor(255, 255, 255, 255), UnitsBgColor = ZColor(0, 0, 0, 0);
  ZVector2DT<int> UnitsBorder;
  ZStringT<60> UnitsNames[2];
  ZParameter* UnitsParameters[2] = {nullptr, nullptr};
  // "FREQ 12.5%": the name and the parameter's value text (the value's
  // text without a parameter).
  ZStringT<60> GetUnitsText(int axis);

private:
  ZVector2DT<int> CurrentHandleMargin() const;
  void PaintUnitsInside(ZDrawer& drawer, int w);
};
