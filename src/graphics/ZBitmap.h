#pragma once
// ZBitmap: a 32-bit image, R, G, B, A bytes with straight alpha (ZColor),
// rows top to bottom, packed at four bytes per pixel: pixel (x, y) is
// element x + y * Width. So far it holds its size, scale and pixels and reads
// PNG files and type-0 ZIMG images; it has no palettised form, clip
// rectangle, changed flag or texture yet.
//
// A bitmap is used by one thread at a time; nothing here locks. Creating and
// loading allocate; the loaders throw ZException (see each) and leave the
// bitmap empty or partly filled after a failure. A damaged image can never
// make a bitmap larger than MaxPixelCount pixels.
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "graphics/ZColor.h"
#include "graphics/ZVector2D.h"

class ZStream;

class ZBitmap {
public:
  // The most pixels a bitmap holds (8192 x 8192, 256 MiB); Create refuses
  // more with "Image is too large.", so a damaged header cannot make a
  // loader allocate without bound.
  static constexpr int64 MaxPixelCount = int64(1) << 26;

  // Empty: no size, no pixels, scale 1.
  ZBitmap() = default;
  virtual ~ZBitmap();
  // Pixels have one owner; copies come with the rest of the bitmap type.
  ZBitmap(const ZBitmap&) = delete;
  ZBitmap& operator=(const ZBitmap&) = delete;

  // Frees the pixels; size 0 x 0. The scale is kept.
  void Clear();
  // Keeps the pixels when the bitmap already has this size; otherwise frees
  // them and, for a width and height of at least 1, allocates new ones, all
  // opaque white (every byte 0xFF). A smaller size leaves it empty. Throws
  // "Image is too large." (code 0) above MaxPixelCount pixels, leaving it
  // empty.
  void Create(const ZVector2DT<int>& size);
  // Exchanges bytes 0 and 2 of every pixel: blue, green, red, alpha data
  // becomes the R, G, B, A form.
  void SwapToGetRGBA();

  // Null when empty.
  ZColor* GetPixels() { return Pixels; }
  const ZColor* GetPixels() const { return Pixels; }

  // Reads a PNG image, replacing the content: RGB images get alpha 255,
  // palette images take their alphas from a tRNS chunk (255 where it has
  // none), grey images become grey opaque pixels, 16-bit samples are scaled
  // to 8 bits, interlaced images are read whole. The path form opens a
  // ZFileStream for reading and passes on its failure. Throws "Could not
  // initialize libpng.", "Could not initialize libpng info structure.",
  // "Error loading PNG palette." and, for any damage, short data or read
  // error of the stream, "Error loading a PNG file." (all code 0).
  void LoadPNG(const ZStringT<60>& path);
  void LoadPNG(ZStream& stream);

  // Reads one ZIMG image from the stream's position: the 36-byte header
  // (little-endian: "ZIMG", width, height, reference rows, type, colour
  // size, alpha size, two reserved words), then the body of its type. Type
  // 0 is width x height pixels of blue, green, red, alpha bytes, zlib-packed.
  // Throws the stream's short-read error for a short header or pixel block,
  // "ZIMG file is corrupt." for a wrong magic or a width or height outside
  // 0 ... 262144, the zlib stream's errors for damaged packed data, "Unknown
  // ZIMG file type. Please update the software." for an unknown type, and
  // "JPEG images in ZIMG files cannot be read yet." for types 1 and 2.
  void LoadZIMG(ZStream& stream);
  // The same from size bytes at data, read in place (not copied, not owned,
  // not written).
  void LoadZIMG(const void* data, int size);

  int Width = 0;
  int Height = 0;
  // 2 marks an image made for double-density screens: its drawn size is its
  // pixel size divided by the scale.
  uint8 Scale = 1;

private:
  ZColor* Pixels = nullptr;
};

// Images of the filter types; no part of this product fills or reads them.
struct ZFilterType {
  static ZBitmap Images[12];
};
struct ZFilterSVFType {
  static ZBitmap Images[5];
};
