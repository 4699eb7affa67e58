#pragma once
// ZCustomOrderEditor: the skinned order editor of the plug-in editor, the
// toolkit's order editor (reordering by dragging, hit-testing, the order
// code) with boxes drawn as coloured rounded rectangles with their names
// or as frames of an image strip. ZNeedle: a straight needle from a centre
// towards a direction that follows its value; it takes no input.
//
// User-interface thread. LoadCustomDefinition throws the required-attribute
// error for a missing "size" (order; "count" with an image) or "size",
// "center", "min", "max" (needle), "Unusable number of items for order
// control." and "Incorrect number of item colors for order control.";
// painting never throws but for a font that cannot be loaded at all.
#include "editor/ZCustomControlWithFont.h"
#include "graphics/images/ZBitmapRepository.h"
#include "gui/controls/ZOrder12.h"

class ZCustomOrderEditor : public ZOrder12Editor, public ZCustomControlWithFont {
public:
  // value holds the order (borrowed).
  ZCustomOrderEditor(ZControl& parent, const ZStringT<60>& id, ZValue* value);
  ~ZCustomOrderEditor() override = default;

  // Refreshes the font; paints nothing and answers true (the base paints).
  bool PaintBackground(ZDrawer& drawer) override;
  void PaintItem(ZDrawer& drawer, int position, int item, ZRectT<int> rect, char highlighted) override;
  void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository);

  ZBitmapSet Image, ImageDisabled;
  ZVector2DT<double> GuiScale = ZVector2DT<double>(1, 1);
  int32 Round = 0;
};

class ZNeedle : public ZControl {
public:
  // The value is borrowed.
  ZNeedle(ZControl& parent, const ZStringT<60>& id, ZValue& value);
  ~ZNeedle() override = default;

  // The needle line; false.
  bool PaintBackground(ZDrawer& drawer) override;
  virtual void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository);
  // The scaled centre and end point for the value's ratio.
  void GetNeedle(ZVector2DT<double>& centre, ZVector2DT<double>& end) const;

  ZValue* Value;
  ZVector2DT<int> Center, Min, Max;
  ZColor Color = ZColor(0, 0, 0, 255);
  int32 LineWidth = 1;
  ZVector2DT<double> GuiScale = ZVector2DT<double>(1, 1);
  uint8 DisabledAlpha = 30;
};
