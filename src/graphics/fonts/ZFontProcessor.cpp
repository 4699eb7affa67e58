// Font processors, their glyph cache, the shared processor list and ZFont's
// loading.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "data/ZFileStream.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZFont.h"

namespace {

constexpr char FontSizeRefused[] = "Unable to accept required font size.";

// True when v * 64 is a finite value inside the int range, as FreeType's
// 26.6 sizes must be.
bool FitsFixed26Dot6(double v) { return std::isfinite(v) && std::fabs(v) * 64.0 < 2147483647.0; }

// A pixel size for FreeType: negative requests count as 0 (that dimension
// then follows the other).
FT_UInt PixelSize(double negated) {
  // Truncates toward zero; for example, 12.7 gives 12. Zero or a negated positive value gives 0,
  // which lets FreeType take that dimension from the other.
  const int v = int(negated);
  return v > 0 ? FT_UInt(v) : 0;
}

// The advance of a glyph without pixels: its design width under the face's
// transform, rounded up to whole pixels (26.6). The hinter rounds it to the
// nearest pixel, having no edges to fit, while it widens the glyphs around
// it; at small sizes a word space then shrank to little more than the gap
// between two letters ("0.00 dB" read as "0.00dB" at 10 pixels).
int BlankAdvance(FT_Face face, FT_GlyphSlot slot) {
  if (slot->linearHoriAdvance <= 0) return 0;
  FT_Matrix m;
  FT_Get_Transform(face, &m, nullptr);
  if (m.xx <= 0) return 0;
  // 16.16 pixels times a 16.16 factor: 32.32 pixels, rounded up.
  const int64 product = int64(slot->linearHoriAdvance) * int64(m.xx);
  const int64 pixels = (product + ((int64(1) << 32) - 1)) >> 32;
  return pixels < INT_MAX / 64 ? int(pixels * 64) : 0;
}

}  // namespace

ZFontCharacter::~ZFontCharacter() { delete Mask; }

ZFontProcessor::ZFontProcessor() = default;

// Masks are nulled after deleting, so the records' own destructors do not free them a second time.
ZFontProcessor::~ZFontProcessor() {
  CharacterMap.Clear();
  for (ZFontCharacter& c : Characters) {
    delete c.Mask;
    c.Mask = nullptr;
  }
  // Faces are closed under FontLock, as FreeType faces are everywhere in this code.
  if (FTFace) {
    ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
    FT_Done_Face(FTFace);
    FTFace = nullptr;
  }
  // FontData goes with the members, after the face that read it.
}

// The old face is closed first. FT_New_Memory_Face reads from data without copying it, so the
// buffer must outlive the face. On any failure FTFace stays null.
void ZFontProcessor::Load(const unsigned char* data, int size) {
  FT_Face face = nullptr;
  {
    ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
    if (FTFace) {
      FT_Done_Face(FTFace);
      FTFace = nullptr;
    }
    const FT_Error error = ZFont::Library ? FT_New_Memory_Face(ZFont::Library, data, size, 0, &face)
                                          : FT_Err_Invalid_Library_Handle;
    if (error != 0)
      throw ZException("",
                       error == FT_Err_Unknown_File_Format ? "Invalid file contents. Unknown font file format."
                                                           : "Invalid file contents. Invalid font file format.",
                       ZException::CodeReadWrite);
  }
  // SetFace fills Face, Italic and Bold from the face; if it throws, the new face is closed and
  // FTFace stays null.
  try {
    SetFace(face);
  } catch (...) {
    ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
    FT_Done_Face(face);
    throw;
  }
  FTFace = face;
  // Metrics stay 0 until SetSize fills them.
  Ascender = Descender = LineHeight = 0;
}

void ZFontProcessor::Load(ZStream& stream) {
  if (FTFace) {
    // The old face reads FontData until it is closed.
    ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
    FT_Done_Face(FTFace);
    FTFace = nullptr;
  }
  // Cleared only once no face still reads it; FontData then keeps the bytes alive for the new
  // face.
  FontData.Clear();
  try {
    // FreeType takes the size as a long, our callers as an int.
    if (stream.CopyTo(FontData, int64(INT_MAX) + 1) > INT_MAX)
      throw ZException("", "Invalid file contents. Invalid font file format.", ZException::CodeReadWrite);
    Load(FontData.GetData(), int(FontData.GetSize()));
  } catch (...) {
    FontData.Clear();
    throw;
  }
}

void ZFontProcessor::Load(const ZStringT<60>& path) {
  ZFileStream stream(path, ZFileStream::ModeRead);
  Load(stream);
  // Path is set only after loading succeeded.
  Path = path;
}

// Negative values request pixel sizes by magnitude; otherwise 26.6 character sizes are set. If
// FreeType refuses, or gives no line height, height shrinks by about 10% and retries until it is 1
// or below. A refused negative height throws at once, because shrinking keeps it negative.
void ZFontProcessor::SetSize(double height, double width) {
  if (!FitsFixed26Dot6(height) || !FitsFixed26Dot6(width) || !FTFace) throw ZException("", FontSizeRefused);
  for (;;) {
    FT_Error error;
    if (width < 0 || height < 0)
      error = FT_Set_Pixel_Sizes(FTFace, PixelSize(-width), PixelSize(-height));
    else
      error = FT_Set_Char_Size(FTFace, FT_F26Dot6(int(width * 64)), FT_F26Dot6(int(height * 64)), 0, 0);
    if (error == 0 && FTFace->size && FTFace->size->metrics.height > 0) break;
    height *= double(0.9f);
    if (!(height > 1.0)) throw ZException("", FontSizeRefused);
  }
  const FT_Size_Metrics& m = FTFace->size->metrics;
  // Metrics are in 26.6 units, and the divisions truncate. FreeType's descender is negative, so
  // negating it gives a depth. For example, 768, -192 and 896 give Ascender 12, Descender 3 and
  // LineHeight 15.
  Ascender = int(m.ascender / 64);
  Descender = -int(m.descender / 64);
  LineHeight = std::max(Ascender + Descender, int(m.height / 64));
  // The height kept is the one that worked, which may be smaller than the one asked for.
  Height = height;
  Width = width;
}

void ZFontProcessor::GrabCharacter(ZChar code, ZFontCharacter& out) {
  out.Loaded = 1;
  out.GlyphIndex = FTFace ? int(FT_Get_Char_Index(FTFace, code)) : 0;
  if (out.GlyphIndex == 0) return;
  if (FT_Load_Glyph(FTFace, FT_UInt(out.GlyphIndex), FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT) != 0) return;
  const FT_GlyphSlot slot = FTFace->glyph;
  delete out.Mask;
  out.Mask = nullptr;
  out.Mask = MaskFromBitmap(slot->bitmap);
  out.AdvanceX = int(slot->advance.x);
  if (slot->bitmap.width == 0 || slot->bitmap.rows == 0)
    out.AdvanceX = std::max(out.AdvanceX, BlankAdvance(FTFace, slot));
  out.AdvanceY = int(slot->advance.y / 64);
  out.Left = slot->bitmap_left;
  out.Top = slot->bitmap_top;
}

// Only gray and mono bitmaps become masks; an empty bitmap, such as a space's, gives null.
ZAlphaMask* ZFontProcessor::MaskFromBitmap(const FT_Bitmap& bitmap) {
  const bool coverage = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  if (bitmap.width == 0 || bitmap.rows == 0 || !bitmap.buffer || !coverage) return nullptr;
  const int w = int(bitmap.width), h = int(bitmap.rows);
  ZAlphaMask* mask = new ZAlphaMask;
  try {
    mask->Create(ZVector2DT<int>(w, h));
  } catch (...) {
    delete mask;
    throw;
  }
  uint8* to = mask->GetCoverage();
  const int pitch = bitmap.pitch;
  for (int y = 0; y < h; ++y, to += w) {
    // An upward flow (negative pitch) keeps its top row last in memory.
    const unsigned char* row = bitmap.buffer + (pitch >= 0 ? ptrdiff_t(y) * pitch : ptrdiff_t(h - 1 - y) * -pitch);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::memcpy(to, row, size_t(w));
    } else {
      // Mono rows hold eight pixels per byte, high bit first; x = 10 reads byte 1 with bit 0x80 >>
      // 2 = 0x20.
      for (int x = 0; x < w; ++x) to[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
  }
  return mask;
}

// Codes below 256 use the fixed array; others get a map record created on demand under Lock.
ZFontCharacter* ZFontProcessor::GetCharacter(ZChar code) {
  // Direct records never change once complete: the common path reads them
  // without the lock.
  if (code < 256 && Characters[code].Ready.load(std::memory_order_acquire)) return &Characters[code];
  ZLockerT<1> guard(Lock, true, 1);
  if (code < 256) {
    ZFontCharacter& c = Characters[code];
    if (!c.Loaded) {
      GrabCharacter(code, c);
      // This release store pairs with the acquire load above, so a reader that sees Ready also
      // sees the whole record.
      c.Ready.store(1, std::memory_order_release);
    }
    return &c;
  }
  if (ZFontCharacter* c = CharacterMap.Get(code)) return c;
  // Listed before rendering, so a failed render leaves no orphan.
  ZFontCharacter* c = new ZFontCharacter;
  CharacterMap.Add(code, c);
  GrabCharacter(code, *c);
  return c;
}

// Adds only the styles the face lacks, through a 16.16 transform: a 0x4000 (0.25) shear for italic
// and a 0x14000 (1.25) horizontal scale for bold. With nothing to add, no transform is set.
void ZFontProcessor::SynthesizeStyles(char bold, char italic) {
  FT_Matrix m;
  m.xx = 0x10000;
  m.xy = 0;
  m.yx = 0;
  m.yy = 0x10000;
  if (italic && !Italic) {
    Italic = 1;
    m.xy = 0x4000;
    if (bold && !Bold) {
      Bold = 1;
      m.xx = 0x14000;
    }
  } else if (bold && !Bold) {
    Bold = 1;
    m.xx = 0x14000;
  } else {
    return;
  }
  if (FTFace) FT_Set_Transform(FTFace, &m, nullptr);
}

// Processors are shared through FontLock by face, style flags and size, with sizes within 1e-4. A
// match gains a reference and brings its glyph cache along. A new processor is loaded with the
// lock held and listed with one reference. The flags compared are the ones left after synthesis.
ZFontProcessor* ZFontProcessor::GetFontProcessor(ZFontDescriptor& descriptor, double height, double width) {
  ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
  for (ZFontDescriptor* listed : ZGlobalsInstance.FontProcessors) {
    ZFontProcessor* p = static_cast<ZFontProcessor*>(listed);
    if (ZStringT<60>::CompareStrings(p->Face, 0, descriptor.Face, 0, 0x7fffffff) == 0 &&
        (p->Italic != 0) == (descriptor.Italic != 0) && (p->Bold != 0) == (descriptor.Bold != 0) &&
        std::fabs(p->Height - height) < 1e-4 && std::fabs(p->Width - width) < 1e-4) {
      p->References.fetch_add(1);
      return p;
    }
  }
  ZFontProcessor* p = new ZFontProcessor;
  try {
    p->Load(descriptor.Path);
    p->SynthesizeStyles(descriptor.Bold, descriptor.Italic);
    p->SetSize(height, width);
    p->References = 1;
    p->Listed = 1;
    ZGlobalsInstance.FontProcessors.Add(p);
  } catch (...) {
    delete p;
    throw;
  }
  return p;
}

// --- ZFont -----------------------------------------------------------------------------------

ZFont::~ZFont() { Clear(); }

// Returns early when a processor exists and the style asks for the same thing.
void ZFont::Load(const ZFontStyle& style) {
  if (Processor && Style.Bold == style.Bold && Style.Italic == style.Italic &&
      std::fabs(Style.Height - style.Height) < 1e-10 && std::fabs(Style.Width - style.Width) < 1e-10 &&
      Style.Family.Compare(style.Family) == 0 && (Style.AcceptOtherStyle != 0) == (style.AcceptOtherStyle != 0))
    return;
  Style = style;
  ZFontDescriptor descriptor;
  GetSystemFontDescriptor(style.Family, style.Bold, style.Italic, style.AcceptOtherStyle, descriptor);
  // The processor synthesises what the found face lacks.
  descriptor.Bold = style.Bold;
  descriptor.Italic = style.Italic;
  // Cleared only after the lookup succeeded, so a family that is not found keeps the current
  // processor.
  Clear();
  Processor = ZFontProcessor::GetFontProcessor(descriptor, style.Height, style.Width);
}

// A stream-loaded processor is never put on the shared list, so no other font reuses it.
void ZFont::LoadFile(ZStream& stream, char bold, char italic, double height, double width) {
  Clear();
  ZFontProcessor* p = new ZFontProcessor;
  try {
    p->Load(stream);
    p->SynthesizeStyles(bold, italic);
    p->SetSize(height, width);
  } catch (...) {
    delete p;
    throw;
  }
  Processor = p;
}

// Processor is nulled first, so the font is empty even if the release fails. A listed processor
// loses one reference under FontLock, and the last reference removes it from FontProcessors.
void ZFont::Clear() {
  ZFontProcessor* p = Processor;
  Processor = nullptr;
  if (!p) return;
  ZGuard("ZFont::Clear", [p] {
    if (!p->Listed) {
      delete p;
      return;
    }
    ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
    if (p->References.fetch_sub(1) > 1) return;
    auto& list = ZGlobalsInstance.FontProcessors;
    for (int i = 0; i < list.GetCount(); ++i)
      if (list[i] == static_cast<ZFontDescriptor*>(p)) {
        list.Delete(i, 0, 0);
        return;
      }
  });
}
