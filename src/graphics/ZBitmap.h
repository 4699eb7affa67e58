#pragma once
// ZBitmap: a 32-bit image, R, G, B, A bytes with straight alpha, rows packed
// at four bytes per pixel. Only the size and the scale exist so far.
#include "core/ZTypes.h"

class ZBitmap {
public:
  // Empty: no size, no pixels, scale 1.
  ZBitmap() = default;
  virtual ~ZBitmap() = default;

  int Width = 0;
  int Height = 0;
  // 2 marks an image made for double-density screens: its drawn size is its
  // pixel size divided by the scale.
  uint8 Scale = 1;
};

// Images of the filter types; no part of this product fills or reads them.
struct ZFilterType {
  static ZBitmap Images[12];
};
struct ZFilterSVFType {
  static ZBitmap Images[5];
};
