#pragma once
// The process-wide images by name (ZGlobals holds the one instance), loaded
// on first use. Filled by the plug-in's start-up code; its images live until
// unload. Not locked: filled before the editors use it.
#include "core/ZHashMap.h"
#include "graphics/ZBitmap.h"

// An image loaded on first use.
class ZBitmapOnDemand {
public:
  virtual ~ZBitmapOnDemand() = default;
  ZBitmap Bitmap;
};

// Name (case ignored) to owned image.
class ZBitmapRepository : public ZHashMapStringT<ZBitmapOnDemand, ZItemType::Owned> {};
