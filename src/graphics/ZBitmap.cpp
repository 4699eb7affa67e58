// Bitmap storage and the PNG and ZIMG readers.
//
// libpng reports errors through a function that must not return. Ours long-
// jumps back to RunPngStep, whose frame and the frames it jumps over (libpng's
// C code and the steps below) hold no object with a destructor; nothing C++
// ever unwinds through libpng. The ZException is thrown once the step has
// returned.
#include "graphics/ZBitmap.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <png.h>
#include <vector>

#include "core/ZException.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZStream.h"
#include "data/ZZLibStream.h"

ZBitmap::~ZBitmap() { Clear(); }

void ZBitmap::Clear() {
  std::free(Pixels);
  Pixels = nullptr;
  Width = 0;
  Height = 0;
}

void ZBitmap::Create(const ZVector2DT<int>& size) {
  if (Pixels && size.x == Width && size.y == Height) return;
  Clear();
  if (size.x < 1 || size.y < 1) return;
  const int64 count = int64(size.x) * size.y;
  if (count > MaxPixelCount) throw ZException("", "Image is too large.");
  const size_t bytes = size_t(count) * sizeof(ZColor);
  void* block = std::malloc(bytes);
  if (!block) throw std::bad_alloc();
  std::memset(block, 0xFF, bytes);
  Pixels = static_cast<ZColor*>(block);
  Width = size.x;
  Height = size.y;
}

void ZBitmap::SwapToGetRGBA() {
  const int64 count = int64(Width) * Height;
  for (int64 i = 0; i < count; ++i) {
    const uint8 first = Pixels[i].R;
    Pixels[i].R = Pixels[i].B;
    Pixels[i].B = first;
  }
}

// --- PNG ----------------------------------------------------------------------------

namespace {

const char* const PngLoadError = "Error loading a PNG file.";

[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Reads exactly the requested bytes; anything less, or any exception of the
// stream, becomes libpng's error. The exception is left behind before the
// jump.
void png_user_read_data(png_structp png, png_bytep data, png_size_t length) {
  ZStream* stream = static_cast<ZStream*>(png_get_io_ptr(png));
  bool complete = false;
  try {
    png_size_t done = 0;
    while (done < length) {
      const int64 got = stream->Read(data + done, int64(length - done));
      if (got <= 0) break;
      done += png_size_t(got);
    }
    complete = done == length;
  } catch (...) {
    complete = false;
  }
  if (!complete) png_error(png, "read error");
}

// The shape of the image after the transformations.
struct PngLayout {
  png_uint_32 Width = 0;
  png_uint_32 Height = 0;
  int ColorType = 0;
  int Passes = 1;
  png_size_t RowBytes = 0;
};

// Reads the header and sets the transformations: one index or grey byte per
// pixel for palette and grey images, R, G, B, A bytes for the others.
void PngReadHeader(png_structp png, png_infop info, PngLayout* layout) {
  png_read_info(png, info);
  int depth = 0, colorType = 0;
  png_get_IHDR(png, info, &layout->Width, &layout->Height, &depth, &colorType, nullptr, nullptr, nullptr);
  if (depth == 16) png_set_scale_16(png);
  switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE:
      if (depth < 8) png_set_packing(png);
      break;
    case PNG_COLOR_TYPE_GRAY:
      if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      break;
    case PNG_COLOR_TYPE_RGB:
      png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      break;
    default:
      break;
  }
  layout->Passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->ColorType = colorType;
  layout->RowBytes = png_get_rowbytes(png, info);
}

struct PngRows {
  png_bytep First = nullptr;
  png_size_t Stride = 0;
  png_uint_32 Count = 0;
  int Passes = 1;
};

// Every pass over every row; each row is combined into the one before.
void PngReadRows(png_structp png, png_infop, PngRows* rows) {
  for (int pass = 0; pass < rows->Passes; ++pass)
    for (png_uint_32 y = 0; y < rows->Count; ++y) png_read_row(png, rows->First + y * rows->Stride, nullptr);
}

// Runs one libpng step with the error jump target set; false when libpng
// reported an error.
template <class Argument>
bool RunPngStep(void (*step)(png_structp, png_infop, Argument*), png_structp png, png_infop info,
                Argument* argument) {
  if (setjmp(png_jmpbuf(png))) return false;
  step(png, info, argument);
  return true;
}

// Owns the read and info structures.
struct PngReader {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~PngReader() { png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr); }
};

}  // namespace

void ZBitmap::LoadPNG(const ZStringT<60>& path) {
  ZFileStream stream(path, ZFileStream::ModeRead);
  LoadPNG(stream);
}

void ZBitmap::LoadPNG(ZStream& stream) {
  Clear();
  PngReader reader;
  reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!reader.Png) throw ZException("", "Could not initialize libpng.");
  reader.Info = png_create_info_struct(reader.Png);
  if (!reader.Info) throw ZException("", "Could not initialize libpng info structure.");
  png_set_read_fn(reader.Png, &stream, png_user_read_data);

  PngLayout layout;
  if (!RunPngStep(PngReadHeader, reader.Png, reader.Info, &layout)) throw ZException("", PngLoadError);
  const bool indexed = layout.ColorType == PNG_COLOR_TYPE_PALETTE || layout.ColorType == PNG_COLOR_TYPE_GRAY;
  // libpng bounds the header's size, Create the pixel count.
  const int width = int(layout.Width), height = int(layout.Height);
  if (layout.RowBytes != png_size_t(width) * (indexed ? 1 : 4)) throw ZException("", PngLoadError);

  // Palette and grey images: every entry starts opaque white, as the pixels
  // of indexes past the palette's end show.
  ZColor palette[256];
  for (ZColor& entry : palette) entry = ZColor(255, 255, 255, 255);
  if (layout.ColorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(reader.Png, reader.Info, &entries, &count);
    if (count > 256) throw ZException("", "Error loading PNG palette.");
    for (int i = 0; i < count; ++i) palette[i] = ZColor(entries[i].red, entries[i].green, entries[i].blue, 255);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (png_get_tRNS(reader.Png, reader.Info, &alphas, &alphaCount, nullptr) & PNG_INFO_tRNS) {
      for (int i = 0; i < alphaCount && i < 256; ++i) palette[i].A = alphas[i];
    }
  } else if (layout.ColorType == PNG_COLOR_TYPE_GRAY) {
    for (int i = 0; i < 256; ++i) palette[i] = ZColor(uint8(i), uint8(i), uint8(i), 255);
  }

  Create(ZVector2DT<int>(width, height));
  std::vector<uint8> indexes(indexed ? size_t(width) * size_t(height) : 0);
  PngRows rows;
  rows.First = indexed ? indexes.data() : reinterpret_cast<png_bytep>(Pixels);
  rows.Stride = layout.RowBytes;
  rows.Count = layout.Height;
  rows.Passes = layout.Passes;
  if (!RunPngStep(PngReadRows, reader.Png, reader.Info, &rows)) throw ZException("", PngLoadError);
  if (indexed) {
    for (size_t i = 0; i < indexes.size(); ++i) Pixels[i] = palette[indexes[i]];
  }
}

// --- ZIMG ---------------------------------------------------------------------------

namespace {

constexpr int ZimgHeaderSize = 36;
constexpr int32 ZimgMaxSide = 0x40000;

int32 LittleEndian32(const uint8* p) {
  return int32(uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24);
}

}  // namespace

void ZBitmap::LoadZIMG(ZStream& stream) {
  uint8 header[ZimgHeaderSize];
  if (stream.Read(header, ZimgHeaderSize) != ZimgHeaderSize) ZStream::ThrowOperatorError();
  const int32 width = LittleEndian32(header + 4), height = LittleEndian32(header + 8);
  if (std::memcmp(header, "ZIMG", 4) != 0 || width < 0 || width > ZimgMaxSide || height < 0 ||
      height > ZimgMaxSide)
    throw ZException("", "ZIMG file is corrupt.");
  const int32 type = LittleEndian32(header + 16);
  switch (type) {
    case 0: {
      Create(ZVector2DT<int>(width, height));
      if (!Pixels) return;
      ZZLibStream unpacked;
      unpacked.Reset(&stream, false, 100);
      const int64 bytes = int64(Width) * Height * int64(sizeof(ZColor));
      if (unpacked.Read(Pixels, bytes) != bytes) ZStream::ThrowOperatorError();
      SwapToGetRGBA();
      return;
    }
    case 1:
    case 2:
      // JPEG pictures, with (2) or without (1) a packed alpha plane.
      throw ZException("", "JPEG images in ZIMG files cannot be read yet.");
    default:
      throw ZException("", "Unknown ZIMG file type. Please update the software.");
  }
}

void ZBitmap::LoadZIMG(const void* data, int size) {
  ZMemoryStream memory;
  // The stream only reads; attached memory is never written.
  memory.Attach(const_cast<void*>(data), size < 0 ? 0 : size);
  LoadZIMG(memory);
}
