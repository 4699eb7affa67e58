#pragma once
// ZAlphaMask: an 8-bit coverage image (0 nothing, 255 all), rows top to
// bottom without padding: byte x + y * width is pixel (x, y). It shares the
// bitmap base (size, clip rectangle, changed flag, tags, texture) and may
// carry a span list naming the only pixels with coverage. Glyphs and shapes
// are kept as masks and painted in any colour; ZAlphaOp decides how new
// coverage combines with old.
//
// One thread at a time; nothing locks. Creating, loading, resizing and
// GetBitmap allocate; a mask never holds more than MaxPixelCount pixels
// ("Image is too large."). Load throws as it says.
#include <vector>

#include "core/ZSet.h"
#include "graphics/ZBitmap.h"

class ZFont;
class ZRenderingDrawer;
class ZStream;

// Coverage operators, each with an 8-bit amount a.
struct ZAlphaOp {
  // The pixel becomes the new coverage scaled by the amount.
  struct Set {
    uint8 Amount = 255;
  };
  // min(pixel + (((a + 1) * coverage) >> 8), 255).
  struct Add {
    uint8 Amount = 255;
  };
  // max(pixel, ((a + 1) * coverage) >> 8).
  struct Max {
    uint8 Amount = 255;
  };
};

class ZAlphaMask : public ZBaseBitmap {
public:
  // A run of covered pixels: row, first and last column (inclusive).
  struct Span {
    int32 Row;
    int32 First;
    int32 Last;
  };

  ZAlphaMask() = default;
  ~ZAlphaMask() override;

  // Resets the fields to empty without freeing anything.
  void Init();
  // Frees coverage, derived objects and texture; empty.
  void Clear();
  // Clear, then size x size coverage bytes, all 0, clip whole. A width or
  // height below 1 leaves it empty; above MaxPixelCount pixels throws
  // "Image is too large.".
  void Create(const ZVector2DT<int>& size);
  // Every byte becomes value; derived objects dropped; marked changed.
  void Fill(uint8 value);

  uint8* GetCoverage() { return Coverage; }
  const uint8* GetCoverage() const { return Coverage; }
  // The span list (sorted by row), or null.
  const std::vector<Span>* GetSpans() const { return Spans; }
  // Attaches a span list; the mask owns it from now on.
  void SetSpans(std::vector<Span>* spans);

  // A direct bitmap of the mask's size in c's colour with alpha ((c.A + 1)
  // * coverage) >> 8, owned by the mask and kept while asked for the same
  // colour. Null for an empty mask.
  ZBitmap* GetBitmap(ZColor c);
  // out becomes this mask turned 90 degrees counter-clockwise (L) or
  // clockwise (R).
  void GetRotatedL(ZAlphaMask& out) const;
  void GetRotatedR(ZAlphaMask& out) const;
  // This mask becomes source resampled to size (0 nearest, 1 and 2
  // bilinear); marked changed.
  void CreateSized(const ZAlphaMask& source, const ZVector2DT<int>& size, int filter);
  void ChangeSize(const ZVector2DT<int>& size, int filter);

  // Reads the "MASK" stream: magic, width, height, two reserved words (all
  // 32-bit little-endian), then width * height coverage bytes. Throws the
  // stream's short-read error, "Alphamask stream content is invalid." for a
  // wrong magic or a negative size, and "Image is too large."; the header is
  // checked before the mask is touched.
  void Load(ZStream& stream);
  // The same from a memory block, inflated first when compressed (a block
  // that does not inflate is read as plain data).
  void Load(const void* data, int size, bool compressed);

  // Adds source coverage (inverted when invert is non-zero) into dest,
  // clipped as a block transfer; honours the source's span list.
  template <class Op>
  void AlphaMask(ZRectT<int> dest, const ZAlphaMask& source, ZVector2DT<int> sourcePos, Op op, int invert);
  // Scaled copy of the source rectangle into dest, mapped as the bitmap's.
  template <class Op, class Source>
  void StretchBlt(ZRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2, Op op,
                  int filter);
  // An anti-aliased disc.
  template <class Op>
  void FillCircle(const ZVector2DT<int>& centre, int radius, Op op);
  // An anti-aliased line of sub-pixel ends, clipped to the clip rectangle:
  // a point walked in unit steps along its longer axis spreads its coverage
  // over the four pixels around it.
  template <class Op>
  void LineF(ZVector2DT<double> from, ZVector2DT<double> to, Op op);
  // An anti-aliased rounded rectangle (inclusive), its corner radius limited
  // to half the width and height less one.
  template <class Op>
  void FillRoundRectangle(ZRectT<int> rect, int radius, Op op);
  // Text laid out in rect with the layout flags (fonts/ZRenderingDrawer.h);
  // the coverage of each placed glyph is combined into the mask whole (the
  // rectangle is no clip; the clip rectangle is). Nothing without a loaded
  // font processor. Renders glyphs on their first use.
  template <class Op>
  void AlignedTextOut(ZRectT<int> rect, const ZStringT<60>& text, ZFont& font, ZSet<char> alignment, Op op);
  // The glyphs of every item the layout places.
  template <class Op, class Drawer>
  void TextOut(Drawer drawer, Op& op);

private:
  // Drops the auxiliary buffer, the span list and the coloured bitmap.
  void DropDerived();
  // Takes over other's coverage and size.
  void TakeCoverage(ZAlphaMask& other);

  uint8* Auxiliary = nullptr;
  ZBitmap* Colored = nullptr;
  ZColor ColoredFor;
  uint8* Coverage = nullptr;
  std::vector<Span>* Spans = nullptr;
};

template <>
void ZAlphaMask::AlphaMask<ZAlphaOp::Add>(ZRectT<int> dest, const ZAlphaMask& source, ZVector2DT<int> sourcePos,
                                          ZAlphaOp::Add op, int invert);
template <>
void ZAlphaMask::StretchBlt<ZAlphaOp::Set, ZAlphaMask>(ZRectT<int> dest, const ZAlphaMask& source, float sx1,
                                                       float sy1, float sx2, float sy2, ZAlphaOp::Set op, int filter);
template <>
void ZAlphaMask::FillCircle<ZAlphaOp::Set>(const ZVector2DT<int>& centre, int radius, ZAlphaOp::Set op);
template <>
void ZAlphaMask::FillCircle<ZAlphaOp::Add>(const ZVector2DT<int>& centre, int radius, ZAlphaOp::Add op);
template <>
void ZAlphaMask::LineF<ZAlphaOp::Add>(ZVector2DT<double> from, ZVector2DT<double> to, ZAlphaOp::Add op);
template <>
void ZAlphaMask::FillRoundRectangle<ZAlphaOp::Set>(ZRectT<int> rect, int radius, ZAlphaOp::Set op);
template <>
void ZAlphaMask::AlignedTextOut<ZAlphaOp::Add>(ZRectT<int> rect, const ZStringT<60>& text, ZFont& font,
                                               ZSet<char> alignment, ZAlphaOp::Add op);
template <>
void ZAlphaMask::TextOut<ZAlphaOp::Add, ZRenderingDrawer>(ZRenderingDrawer drawer, ZAlphaOp::Add& op);
