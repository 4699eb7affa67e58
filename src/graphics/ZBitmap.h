#pragma once
// ZBaseBitmap: what bitmaps and alpha masks share: size, inclusive clip
// rectangle, flags (changed, no smoothing), pixel scale, eight tagged
// objects and the cached texture.
// ZBitmap: a 32-bit image of ZColor pixels (R, G, B, A bytes, straight
// alpha), rows top to bottom, four bytes per pixel with no padding: pixel
// (x, y) is element x + y * width. The palettised form keeps 256 palette
// colours and one index byte per pixel instead; drawing and the texture
// upload use the direct form (MakeNonpalletized converts).
//
// A bitmap is used by one thread at a time; nothing here locks. Creating,
// copying, resampling and loading allocate; allocation failure propagates.
// A bitmap never holds more than MaxPixelCount pixels: Create refuses more
// with "Image is too large.", so a damaged header cannot make a loader
// allocate without bound. The loaders throw ZException (see each) and leave
// the bitmap empty or partly filled after a failure.
#include <algorithm>

#include "core/ZSet.h"
#include "core/ZArray.h"
#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZTagSet.h"
#include "core/ZTypes.h"
#include "data/ZResourceLibrary.h"
#include "graphics/ZColor.h"
#include "graphics/ZColorOp.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"

class ZStream;
class ZAlphaMask;
class ZFont;
class ZOwnedTexture;
struct ZColorizationSettings;

class ZBaseBitmap {
public:
  enum Flag : uint8 {
    FlagChanged = 1,      // pixels or storage changed since the last upload
    FlagNoSmoothing = 2,  // the GPU enlarges with nearest sampling
    FlagConstructed = 4,
    // Sized in standard units: shown at the style's conversion of its pixel
    // size divided by PixelScale.
    FlagStandardSize = 8,
  };

  // The most pixels a bitmap or mask holds (8192 x 8192). Process-wide:
  // fuzzing programs lower it to 512 x 512 before any bitmap exists (a skin
  // resamples each of its images once per painter, which at the full limit
  // takes seconds an input under the sanitizers); nothing else writes it.
  static inline int64 MaxPixelCount = int64(1) << 26;

  ZBaseBitmap() = default;
  ZBaseBitmap(const ZBaseBitmap&) = delete;
  ZBaseBitmap& operator=(const ZBaseBitmap&) = delete;
  // Deletes the texture; the tag set deletes its owned objects.
  virtual ~ZBaseBitmap();

  int GetWidth() const { return Size.x; }
  int GetHeight() const { return Size.y; }
  bool IsChanged() const { return (Flags & FlagChanged) != 0; }
  void SetChanged() { Flags |= FlagChanged; }
  void ClearChanged() { Flags &= uint8(~FlagChanged); }
  // Deletes the cached texture, so the next draw uploads again.
  void ReleaseTexture();

  // clip = r limited to the bitmap.
  void SetClipRect(const ZRectT<int>& r);
  // Intersects r with the clip rectangle; true when nothing is left.
  bool ClipRectangle(ZRectT<int>& r) const;
  // Clips a one-to-one block transfer into dest from source at sourcePos
  // (both adjusted); true when nothing is left.
  bool ClipBlockTransfer(ZRectT<int>& dest, const ZBaseBitmap& source, ZVector2DT<int>& sourcePos) const;

  ZVector2DT<int> Size;
  ZRectT<int> ClipRect = ZRectT<int>::Empty();
  uint64 Reserved = 0;
  uint8 Flags = FlagConstructed;
  // Image pixels per point of the picture (2 for double-density images).
  uint8 PixelScale = 1;
  ZTagSet<8> Tags;
  ZOwnedTexture* Texture = nullptr;

  // Reads exactly count bytes; the stream's short-read error when it ends
  // first. For the image and mask readers.
  static void ReadExactly(ZStream& stream, void* data, int64 count);

protected:
  // Throws "Image is too large." above MaxPixelCount; the pixel count of a
  // valid size otherwise (0 for an empty one).
  static int64 CheckedPixelCount(const ZVector2DT<int>& size);
};

// The 256 colours of a palettised bitmap.
struct ZPalette {
  ZColor Colors[256];
};

class ZBitmap : public ZBaseBitmap {
public:
  // Empty: no size, no pixels, direct form.
  ZBitmap() = default;
  explicit ZBitmap(ZVector2DT<int> size);
  // A deep copy, marked changed.
  ZBitmap(const ZBitmap& other);
  ZBitmap& operator=(const ZBitmap& other);
  ~ZBitmap() override;
  // Takes other's size, form and pixels into this bitmap, whose storage must
  // be released already; clip whole, no texture, marked changed.
  virtual void Duplicate(const ZBitmap& other);

  // Resets the fields to empty without freeing anything.
  void Init();
  // Frees texture and storage; empty.
  void Clear();
  // Direct form of size, every byte 0xFF (opaque white), clip whole, marked
  // changed. A direct bitmap of that size keeps its pixels (only marked
  // changed); a width or height below 1 leaves it empty and unmarked. Throws
  // "Image is too large." (code 0) above MaxPixelCount pixels, leaving it
  // empty.
  void Create(const ZVector2DT<int>& size);
  // The same for the palettised form; new index bytes are 0 and the
  // palette of the first form opaque white.
  void CreatePalletized(const ZVector2DT<int>& size);
  void CreatePalletized(const ZVector2DT<int>& size, const ZPalette& palette);
  // Turns a palettised bitmap into the direct form (clip whole, marked
  // changed); nothing for a direct one.
  void MakeNonpalletized();
  // Exchanges bytes 0 and 2 of every pixel (palette entry): blue, green,
  // red, alpha data becomes the R, G, B, A form. Not marked changed.
  void SwapToGetRGBA();
  // Every pixel (palette entry) becomes c; marked changed.
  void Fill(ZColor c);

  bool IsPalletized() const { return Palletized != 0; }
  // Direct form: the pixels, null when empty or palettised.
  ZColor* GetPixels() { return Palletized ? nullptr : reinterpret_cast<ZColor*>(Storage); }
  const ZColor* GetPixels() const { return Palletized ? nullptr : reinterpret_cast<const ZColor*>(Storage); }
  // Palettised form: the 256 entries and the index bytes; null otherwise.
  ZColor* GetPalette() { return Palletized ? reinterpret_cast<ZColor*>(Storage) : nullptr; }
  const ZColor* GetPalette() const { return Palletized ? reinterpret_cast<const ZColor*>(Storage) : nullptr; }
  uint8* GetIndexes() const;
  // Pixel (x, y) of the direct form; no check.
  ZColor& At(int x, int y) { return GetPixels()[x + ptrdiff_t(y) * Size.x]; }
  const ZColor& At(int x, int y) const { return GetPixels()[x + ptrdiff_t(y) * Size.x]; }
  // Pixel (x, y) of either form; no check.
  ZColor GetColor(int x, int y) const;

  // Bilinear sample with 8-bit weights; the 2 x 2 cell is kept inside the
  // bitmap. Direct form, not empty.
  ZColor GetItemf(float x, float y) const;
  // Catmull-Rom bicubic sample over clamped indices. Direct form, not empty.
  ZColor GetItemfCubic(float x, float y) const;

  // Unblended copy of a block of source (from sourcePos) into dest, clipped
  // as ClipBlockTransfer; marked changed when anything was copied. Both
  // direct.
  void BitBltFast(ZRectT<int> dest, const ZBitmap& source, ZVector2DT<int> sourcePos);
  // r within the clip rectangle set to c; marked changed when anything was
  // filled. Direct form.
  void FillRectangleFast(ZRectT<int> r, ZColor c);

  // --- Pixel adjustments: every pixel, or the 256 entries of a palettised
  // bitmap; alpha kept unless said; marked changed. ---
  void Invert();
  void SetAlpha(uint8 a);
  void InvertBrightness();
  void AdjustContrastBrightness(double contrast, double brightness);
  void AdjustHSV(double hue, double saturation, double value);
  void ChangeSaturation(int add, float factor);
  // Gives fully transparent pixels of a direct bitmap the colour of their
  // most opaque neighbour (alpha stays 0); not marked changed.
  void FixZeroAlpha();

  // --- Geometry and resampling ---
  // Turns the bitmap 90 degrees clockwise (a palettised one keeps its
  // palette); clip whole, marked changed.
  void RotateRight();
  // Scaled and rotated copies of a source rectangle into dest (direct
  // forms); the first and last destination pixels take the source points
  // (sx1, sy1) and (sx2, sy2); no sample reads outside the source.
  template <class Op, class Source>
  void StretchBlt(ZRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2, Op op,
                  int filter);
  template <class Op, class Source>
  void RotatedBlt(ZRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2, float angle,
                  Op op);
  // One-pixel runs at coverage 255: column x from y1 to y2, row y from x1 to
  // x2 (ends in either order), limited to the clip rectangle.
  template <class Op>
  void VLine(int x, int y1, int y2, Op op);
  template <class Op>
  void HLine(int x1, int y, int x2, Op op);
  // This becomes source at half size (2 x 2 blocks averaged by alpha).
  void CreateHalfSized(const ZBitmap& source);
  // This becomes source resampled to size (0 nearest, 1 bilinear, 2
  // bicubic); marked changed.
  void CreateSized(const ZBitmap& source, const ZVector2DT<int>& size, int filter);
  void ChangeSize(const ZVector2DT<int>& size, int filter);
  // Applies colourisation settings; nothing at all when they are inactive.
  void Colorize(const ZColorizationSettings& settings);

  // --- Image files ---
  // By extension (png, zimg, jpg, jpeg; case ignored), falling back to TGA;
  // throws "Could not load image \"<path>\"." when nothing reads it.
  void Load(const ZStringT<60>& path);
  // PNG: palette and grey images become palettised; grey with alpha, grey
  // with tRNS and everything else direct; 16-bit samples scaled to 8 bits;
  // interlaced images read whole. Throws "Could not initialize libpng.",
  // "Could not initialize libpng info structure.", "Error loading PNG
  // palette." and, for any damage or short data, "Error loading a PNG file.".
  void LoadPNG(const ZStringT<60>& path);
  void LoadPNG(ZStream& stream);
  // 8-bit PNG, palette (with tRNS when any alpha is not 255) or RGBA. Throws
  // "Empty image cannot be saved to PNG." and "Error loading a PNG file." for
  // any libpng failure; stream errors pass through.
  void SavePNG(const ZStringT<60>& path);
  void SavePNG(ZStream& stream);
  // JPEG as RGB, alpha 255. Throws "Error loading JPEG file - <reason>".
  void LoadJPG(ZStream& stream);
  // TGA: colour-mapped (8-bit indexes, 24 or 32-bit entries) palettised,
  // 8/16/24/32-bit direct, raw or run-length coded. Throws "Invalid file
  // contents. No TGA header present." / "... Invalid TGA header." (code
  // 256), "TGA image file is corrupt." and the stream's short-read error.
  void LoadTGA(ZStream& stream);
  // The same from a resource of the module's library (inflated when stored
  // compressed).
  void LoadTGA(ZResourceLibrary::Item& item);
  // ZIMG types 0 (packed pixels), 1 (JPEG) and 2 (JPEG with packed alpha).
  // Throws the stream's short-read error, "ZIMG file is corrupt.", "Unknown
  // ZIMG file type. Please update the software." and the JPEG and zlib
  // errors.
  void LoadZIMG(ZStream& stream);
  // The same from size bytes at data, read in place (not copied, not owned,
  // not written).
  void LoadZIMG(const void* data, int size);
  // Reads the 36-byte header only and sets the size, without pixels.
  void LoadZIMGSize(ZStream& stream);

  // --- Drawing with a blend operator (the software drawer's loops). Each is
  // a template over the operator type of ZColorOp, defined in
  // graphics/raster/ZBitmapRaster.h; every one writes only inside the clip
  // rectangle, allocates nothing and throws nothing. Direct form. ---
  // 1:1 blit of source from sourcePos into dest (source-pixel form).
  template <class Op, class Source>
  void BitBlt(ZRectT<int> dest, const Source& source, ZVector2DT<int> sourcePos, Op op);
  // dest tiled with sourceRect of source, whose top-left pixel lies at
  // (anchorX, anchorY); sourceRect is cut to the source first.
  template <class Op, class Source>
  void PatBltFromRect(ZRectT<int> dest, const Source& source, ZRectT<int> sourceRect, Op op, int anchorX,
                      int anchorY);
  // The operator colour through the mask's coverage (255 - coverage with
  // invert), honouring its span list.
  template <class Op>
  void AlphaMask(ZRectT<int> dest, const ZAlphaMask& mask, ZVector2DT<int> maskPos, Op op, int invert);
  // Text laid out in rect with the layout flags (fonts/ZRenderingDrawer.h),
  // each placed glyph blitted whole through AlphaMask of the same operator
  // (the rectangle is no clip). Nothing without a loaded font processor.
  // Defined in graphics/raster/ZBitmapText.h; renders glyphs on their first
  // use and throws what the glyph cache throws.
  template <class Op>
  void AlignedTextOut(ZRectT<int> rect, const ZStringT<60>& text, ZFont& font, ZSet<char> flags, Op op);
  // Anti-aliased one-pixel lines between pixel positions and between
  // fractional positions (coverage form).
  template <class Op>
  void Line(ZVector2DT<int> from, ZVector2DT<int> to, Op op);
  template <class Op>
  void LineF(ZVector2DT<double> from, ZVector2DT<double> to, Op op);
  // Filled rectangle and one-pixel outline (sorted corners) at coverage 255.
  template <class Op>
  void FillRectangle(ZRectT<int> r, Op op);
  template <class Op>
  void Rectangle(const ZRectT<int>& r, Op op);

  // --- Scaled blits and shapes with a blend operator, defined in
  // graphics/raster/ZBitmapStretch.h and graphics/raster/ZBitmapShapes.h;
  // the same guarantees as the loops above. ---
  // Source rows top ... bottom repeated down dest from its top row, the
  // source positions left ... right stretched across (StretchBltV: the
  // same with the axes exchanged). A range that misses the source draws
  // nothing.
  template <class Op, class Source>
  void StretchBltH(ZRectT<int> dest, const Source& source, float left, int top, float right, int bottom, Op op);
  template <class Op, class Source>
  void StretchBltV(ZRectT<int> dest, const Source& source, int left, float top, int right, float bottom, Op op);
  // Nearest (truncated) stretched copy of the pixels of dest whose direction
  // from the centre of the drawn range lies between the two angles (radians,
  // clockwise from just left of straight down, either order).
  template <class Op, class Source>
  void StretchBltArc(ZRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2,
                     double angle1, double angle2, Op op);
  // Anti-aliased outline and fill of a rectangle (sorted corners) with
  // quarter-circle corners; the radius is limited to half the smaller side,
  // a negative one counts as 0.
  template <class Op>
  void RoundRectangle(ZRectT<int> rect, int radius, Op op);
  template <class Op>
  void FillRoundRectangle(ZRectT<int> rect, int radius, Op op);
  // Anti-aliased circle outline centred on radius r, and disc full up to r
  // fading out at r + 1. Radii above 46340 draw nothing.
  template <class Op>
  void Circle(const ZVector2DT<int>& centre, int radius, Op op);
  template <class Op>
  void FillCircle(const ZVector2DT<int>& centre, int radius, Op op);

  // One edge of a polygon for the scan fill: x on the current row in 16.16
  // fixed point (64-bit, so every int column fits), the upper and lower end
  // points (yTop < yBottom) and +1 when the outline runs down along it.
  struct PolygonEdge {
    int64 xFixed;
    int32 xTop, yTop, xBottom, yBottom, direction;
  };
  using PolygonEdgeWorking = PolygonEdge;
  // Fills the polygon of the edges (non-zero winding, whole pixels, rows
  // and columns on the outline included) at coverage 255; sorts edges by
  // yTop, xFixed, xBottom, xTop. allEdges is not read. Allocates the active
  // edge list.
  template <class Op>
  void FillPolygonProcessing(ZStaticList<PolygonEdge, 0>& edges, ZStaticList<PolygonEdge, 0>& allEdges, Op op);
  // Polygons from points: a triangle, and int and double polygons moved by
  // offset (double points truncated toward zero after the offset; a point
  // that is not finite draws nothing, coordinates are kept within 2^30).
  template <class Op>
  void FillPolygon(const ZArray<ZVector2DT<int>, 3, 0>& points, Op op);
  template <class Op, class Offset, class Polygon>
  void FillPolygon(const Polygon& polygon, const Offset& offset, Op op);

  // Pen positions of the software drawer's polylines.
  ZVector2DT<int> PenPosition;
  ZVector2DT<double> PenPositionF;

private:
  // Frees texture and storage, empty fields (flags and scale kept).
  void ReleaseStorage();
  // Replaces the storage by a block of the form and size (clip whole,
  // texture released, marked changed).
  void Allocate(const ZVector2DT<int>& size, bool palletized);
  template <class F>
  void ForEachColor(F&& f);

  uint8 Palletized = 0;
  uint8* Storage = nullptr;
};

template <>
void ZBitmap::StretchBlt<ZColorOp::CopyOp, ZBitmap>(ZRectT<int> dest, const ZBitmap& source, float sx1, float sy1,
                                                    float sx2, float sy2, ZColorOp::CopyOp op, int filter);
template <>
void ZBitmap::RotatedBlt<ZColorOp::CopyOp, ZBitmap>(ZRectT<int> dest, const ZBitmap& source, float sx1, float sy1,
                                                    float sx2, float sy2, float angle, ZColorOp::CopyOp op);

template <class Op>
void ZBitmap::VLine(int x, int y1, int y2, Op op) {
  if (!GetPixels() || x < ClipRect.left || x > ClipRect.right) return;
  const int from = std::max(std::min(y1, y2), ClipRect.top), to = std::min(std::max(y1, y2), ClipRect.bottom);
  for (int y = from; y <= to; ++y) Op::Apply(At(x, y), op.Color, op.Color.A);
}

template <class Op>
void ZBitmap::HLine(int x1, int y, int x2, Op op) {
  if (!GetPixels() || y < ClipRect.top || y > ClipRect.bottom) return;
  const int from = std::max(std::min(x1, x2), ClipRect.left), to = std::min(std::max(x1, x2), ClipRect.right);
  ZColor* row = &At(0, y);
  for (int x = from; x <= to; ++x) Op::Apply(row[x], op.Color, op.Color.A);
}

// Images of the state-variable filter types; no part of this product fills
// or reads them (those of ZFilterType live with that type).
struct ZFilterSVFType {
  static ZBitmap Images[5];
};

template <class F>
void ZBitmap::ForEachColor(F&& f) {
  ZColor* colors = Palletized ? GetPalette() : GetPixels();
  if (!colors) return;
  const int64 count = Palletized ? 256 : int64(Size.x) * Size.y;
  for (int64 i = 0; i < count; ++i) f(colors[i]);
}
