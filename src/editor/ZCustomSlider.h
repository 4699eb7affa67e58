#pragma once
// ZCustomSlider: the skinned slider of the plug-in editor. A handle image
// travels along a straight track or a path of two segments, over an
// optional nine-slice background, a highlight revealed between the value's
// origin and its position, a shadow and two colour fills. Dragged like
// every value control of its base.
//
// User-interface thread. LoadCustomDefinition throws ZException for a
// slider without size and handle, and the required-attribute error for a
// vertical one without "height"; painting never throws.
#include "editor/ZCustomControlWithFont.h"
#include "graphics/images/ZBitmapRepository.h"

class ZDrawer;

class ZCustomSlider : public ZCustomControlWithFollow {
public:
  // The value is owned when ownsValue is set.
  ZCustomSlider(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue);
  ~ZCustomSlider() override = default;

  // Fills and images; false (nothing more is painted).
  bool PaintBackground(ZDrawer& drawer) override;
  virtual void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository);
  // The handle rectangle (left, top, right, bottom) in client pixels. A
  // handle picture of width or height 0 gives a rectangle of no handle
  // (HasHandle false).
  ZRectT<double> GetSliderRect() const;
  bool HasHandle() const;

  ZBitmapSet Image, ImageDisabled, ImageShadow, ImageShadowDisabled, ImageBg, ImageBgDisabled, ImageHighlight,
      ImageHighlightDisabled;
  uint8 DisabledAlpha = 30;
  bool PathMode = false;
  bool Vertical = true;
  bool Subpixel = true;
  ZVector2DT<double> PathPoints[3];
  ZVector2DT<double> HandleHalfSize;
  ZColor SpanColor = ZColor(0, 0, 0, 0);
  ZColor BgColor = ZColor(0, 0, 0, 0);
  ZVector2DT<int> BgInset, BgShift;
  int32 Border = 0;
  ZVector2DT<int> BgCorner;
  int32 Start = 0;
  uint8 ShadowAlpha = 128;
  uint8 HighlightAlpha = 255;
  uint8 BitmapAlpha = 255;
  uint8 BitmapAlphaBg = 255;
  ZVector2DT<double> GuiScale = ZVector2DT<double>(1, 1);

  // The value span of a paint, from the background rectangle and the
  // corner scale the background got (tests check its edges).
  ZRectT<int> GetSpan(const ZRectT<int>& background, double lo, double hi, double scale) const;
  ZRectT<int> GetBackgroundRect() const;

private:
  // The set and its state alpha: the normal set at 255 while enabled;
  // disabled, the disabled set at 255 when it has an image, else the normal
  // one at the disabled alpha.
  ZBitmapSet& Choose(ZBitmapSet& normal, ZBitmapSet& disabled, uint8& state) const;
};
