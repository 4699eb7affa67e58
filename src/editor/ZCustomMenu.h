#pragma once
// ZCustomMenu: the current choice of a value with named choices, as text in
// the definition's font over an optional skin, with optional arrow
// triangles. A press on an arrow zone steps the choice, elsewhere it opens
// the list of choices; in click-switch mode every press steps on. The wheel
// and the Up and Down keys step too. ZCustomSet: an invisible click area
// whose left press sets its parameter to one fixed value.
//
// User-interface thread. LoadCustomDefinition throws the required-attribute
// error of a menu without "image" and "size" and of a set without "value"
// or "size"; events and painting never throw but for a font that cannot be
// loaded at all.
#include "editor/ZCustomControlWithFont.h"
#include "graphics/images/ZBitmapRepository.h"

class ZDrawer;
class ZParameter;

class ZCustomMenu : public ZControlValue, public ZCustomControlWithFont {
public:
  // The value is owned when ownsValue is set.
  ZCustomMenu(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue);
  ~ZCustomMenu() override = default;

  bool PaintBackground(ZDrawer& drawer) override;
  int Event(const ZSystemEventParams& event) override;
  // The manual's section of the type: its name, what it is for and how it
  // is used (main thread; allocates the item's texts).
  void GetHelpInfo(ZXmlItem& item) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  virtual void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository);

  // The text shown for a value text ("hidecategory" drops up to " # ").
  ZStringT<60> GetShownText(const ZStringT<60>& text) const;
  // The left and right arrow triangles of a w x h menu.
  void GetArrows(int w, int h, ZVector2DT<int> left[3], ZVector2DT<int> right[3]) const;

  int32 ArrowWidth = 0;
  int32 ArrowHeight = 0;
  ZBitmapSet Image, ImageDisabled;
  ZVector2DT<double> GuiScale = ZVector2DT<double>(1, 1);
  ZColor BgColor = ZColor(0, 0, 0, 0);
  ZVector2DT<int> Corner, ContentCorner;
  double Resize = 1;
  uint8 BitmapAlpha = 255;
  bool ShowArrows = false;
  bool ClickSwitch = false;
  bool HideCategory = false;
  ZColor ArrowColor = ZColor(0, 0, 0, 0);
  ZColor ArrowFillColor = ZColor(0, 0, 0, 0);
  int32 ArrowX = 0, ArrowW = 0, ArrowH = 0;

private:
  // Steps by d through UpDown; the next (+1) or previous (-1) choice.
  void Step(int d);
  void Cycle(int d);
};

class ZCustomSet : public ZControl {
public:
  // The editor sets Parameter.
  ZCustomSet(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {}
  ~ZCustomSet() override = default;

  // Paints nothing; false.
  bool PaintBackground(ZDrawer&) override { return false; }
  int Event(const ZSystemEventParams& event) override;
  // Always the link cursor.
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  virtual void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository);

  ZParameter* Parameter = nullptr;  // borrowed
  ZStringT<60> ValueText;
  ZVector2DT<double> GuiScale = ZVector2DT<double>(1, 1);
  double Ratio = -1;
};
