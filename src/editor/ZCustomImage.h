#pragma once
// ZCustomImage: a static picture of the plug-in editor, one image stretched
// over the control, with a disabled variant and an alpha. It takes no input:
// the mouse passes through it.
//
// User-interface thread.
#include "editor/ZCustomControlWithFont.h"
#include "graphics/images/ZBitmapRepository.h"

class ZCustomImage : public ZControl {
public:
  ZCustomImage(ZControl& parent, const ZStringT<60>& id);
  ~ZCustomImage() override = default;

  // Draws the picture; false (nothing more is painted).
  bool PaintBackground(ZDrawer& drawer) override;
  // "image" and "imagedisabled" (never recoloured), "alpha", the disabled
  // alpha; the size becomes the normal image's nominal size, else the
  // disabled one's, else 0 x 0. Never throws.
  virtual void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository);

  ZBitmapSet Image, ImageDisabled;
  uint8 Alpha = 255;
  uint8 DisabledAlpha = 30;
};
