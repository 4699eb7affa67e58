#pragma once
// ZCustomUnitDisplay: a parameter's value text with its units in a skinned
// font, over an optional nine-slice background image, with an optional
// highlight bar from the value's origin to its position. Changed by the
// dragging, wheel and keys of its base.
//
// User-interface thread. Loading never throws; painting throws only for a
// font that cannot be loaded at all.
#include "editor/ZCustomControlWithFont.h"
#include "graphics/images/ZBitmapRepository.h"

class ZDrawer;
class ZParameter;

class ZCustomUnitDisplay : public ZControlValueVerticalDragging, public ZCustomControlWithFont {
public:
  // Edits the parameter's value, which it does not own.
  ZCustomUnitDisplay(ZControl& parent, const ZStringT<60>& id, ZParameter& parameter);
  ~ZCustomUnitDisplay() override = default;

  // Image, highlight and text; nothing at all for an empty value text.
  // False (nothing more is painted).
  bool PaintBackground(ZDrawer& drawer) override;
  // The manual's section of the type: its name, what it is for and how it
  // is used (main thread; allocates the item's texts).
  void GetHelpInfo(ZXmlItem& item) override;
  virtual void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository);

  // The highlight bar of a w x h display at the image scale s: left and
  // right of the bar, and the track it runs in (top, bottom, left, right).
  struct Bar {
    ZRectT<int> Track;
    int From = 0, To = 0;
  };
  Bar GetHighlightBar(int w, int h, double s) const;

  ZParameter* Parameter;
  ZVector2DT<double> GuiScale = ZVector2DT<double>(1, 1);
  ZBitmapSet Image, ImageDisabled;
  ZVector2DT<int> Corner;
  ZVector2DT<int> HighlightCorner;
  ZVector2DT<int> HighlightBorder;
  ZVector2DT<int> HighlightOffset;
  double Resize = 1;
  uint8 BitmapAlpha = 255;
  ZColor HighlightColor = ZColor(0, 0, 0, 0);
  int32 HighlightRound = 0;
};
