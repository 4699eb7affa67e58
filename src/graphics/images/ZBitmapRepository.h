#pragma once
// Named images of the skins and of the product, loaded when first drawn.
// ZBitmapOnDemand knows where its pixels come from (a ZIMG file, an embedded
// ZIMG block or another lazily loaded bitmap it recolours) and its size;
// ZBitmapRepository maps names (case ignored) to owned ones (ZGlobals holds
// the repository of built-in images); ZBitmapSet gathers the numbered size
// variants of one image and picks one for a size.
//
// Used on the user-interface thread only; nothing locks. Loading allocates
// and throws ZException as each member says.
#include <memory>
#include <vector>

#include "core/ZHashMap.h"
#include "core/ZString.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZColorizationSettings.h"

class ZStream;

class ZBitmapOnDemand {
public:
  // From a file: anything but a ZIMG file (by extension) loads at once and
  // is colourised; a ZIMG file (a path without extension means one, and
  // falls back to the same name with "png" when missing) is only sized.
  // Loader errors pass on.
  void Preload(const ZStringT<60>& path, const ZColorizationSettings& settings);
  // From an embedded ZIMG block (not copied, must outlive this object): only
  // the size is read.
  void Preload(const void* data, int size, const ZColorizationSettings& settings);
  // The bitmap, loaded and colourised on the first call (a failed load is not
  // tried again). Throws "Error loading image from a copy.", "Error loading
  // image from a data storage." or "Error loading image <path>." when that
  // first load fails.
  ZBitmap& GetBitmap();

  char Loaded = 0;
  ZBitmapOnDemand* Source = nullptr;
  ZStringT<60> FilePath;
  const void* Data = nullptr;
  int DataSize = 0;
  ZColorizationSettings Colorization;
  // Before loading: the size without pixels.
  ZBitmap Bitmap;
};

class ZBitmapRepository : public ZHashMapStringT<ZBitmapOnDemand, ZItemType::Owned> {
public:
  // Registers an embedded ZIMG image under name, uncoloured.
  void LoadBitmapZIMG(const ZStringT<60>& name, const void* data, int size);

  // Knob strips stored as differences: every pixel byte against the frame
  // above (1), or an alpha plane read from alpha against the first frame (2).
  static void DecompressKnobImage1(ZBitmap& bitmap, int frameRows);
  static void DecompressKnobImage2(ZBitmap& bitmap, int frameRows, ZStream& alpha);
};

class ZBitmapSet {
public:
  // Adds the image (recoloured when the settings recolour) at the front;
  // false when it cannot be found or loaded.
  bool LoadGlobalOne(ZStringT<60> name, ZBitmapRepository* repository, const ZColorizationSettings& settings,
                     const ZStringT<60>& folder);
  // Adds the image and its numbered variants (stem + 2 ... 63, or from the
  // name's own number + 1), highest number first.
  void LoadGlobal(ZStringT<60> name, ZBitmapRepository* repository, const ZColorizationSettings& settings,
                  const ZStringT<60>& folder);
  // Inserts at index (clamped); with own the set deletes it.
  void Insert(int index, ZBitmapOnDemand& bitmap, char own);
  // Empties the set, deleting the members it owns.
  void Clear() {
    Members.clear();
    Owned.clear();
  }
  // The member for size; with allowHalfSize a half-size copy of the first
  // member is made (once) when it suits better. Null for an empty set.
  ZBitmap* GetBitmap(int size, char allowHalfSize);

  std::vector<ZBitmapOnDemand*> Members;
  std::vector<std::unique_ptr<ZBitmapOnDemand>> Owned;
};
