// PNG reading and writing over libpng.
//
// libpng reports errors through a function that must not return. Ours long-
// jumps back to RunPngStep, whose frame and the frames it jumps over (libpng's
// C code and the steps below) hold no object with a destructor; nothing C++
// ever unwinds through libpng. The ZException is thrown once the step has
// returned.
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

#include "core/ZException.h"
#include "data/ZFileStream.h"
#include "data/ZStream.h"
#include "graphics/ZBitmap.h"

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

// Writing and flushing report a stream failure through libpng's error; the
// caller then throws the stream's own exception, kept here.
struct PngWriteTarget {
  ZStream* Stream = nullptr;
  bool Failed = false;
  ZException Error{"", ""};
};

// Runs a stream operation for libpng; a failure is kept and reported as
// libpng's error.
template <class Operation>
void PassToStream(png_structp png, Operation&& operation, const char* what) {
  PngWriteTarget* target = static_cast<PngWriteTarget*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    operation(*target->Stream);
  } catch (const ZException& e) {
    target->Error = e;
    ok = false;
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    target->Failed = true;
    png_error(png, what);
  }
}

void png_user_write_data(png_structp png, png_bytep data, png_size_t length) {
  PassToStream(png, [&](ZStream& stream) { stream.Write(data, int64(length)); }, "write error");
}

void png_user_flush_data(png_structp png) {
  PassToStream(png, [](ZStream& stream) { stream.Flush(); }, "flush error");
}

// The shape of the image after the transformations.
struct PngLayout {
  png_uint_32 Width = 0;
  png_uint_32 Height = 0;
  bool Indexed = false;  // one palette index or grey byte per pixel
  bool Palette = false;
  int Passes = 1;
  png_size_t RowBytes = 0;
};

// Reads the header and sets the transformations: one index or grey byte per
// pixel for palette and plain grey images, R, G, B, A bytes for the others
// (grey with alpha or with a transparent grey level included).
void PngReadHeader(png_structp png, png_infop info, PngLayout* layout) {
  png_read_info(png, info);
  int depth = 0, colorType = 0;
  png_get_IHDR(png, info, &layout->Width, &layout->Height, &depth, &colorType, nullptr, nullptr, nullptr);
  const bool transparentGrey = colorType == PNG_COLOR_TYPE_GRAY && png_get_valid(png, info, PNG_INFO_tRNS);
  if (depth == 16) png_set_scale_16(png);
  switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE:
      if (depth < 8) png_set_packing(png);
      layout->Indexed = layout->Palette = true;
      break;
    case PNG_COLOR_TYPE_GRAY:
      if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
      if (transparentGrey) {
        png_set_tRNS_to_alpha(png);
        png_set_gray_to_rgb(png);
      } else {
        layout->Indexed = true;
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      break;
    case PNG_COLOR_TYPE_RGB:
      if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
      else
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      break;
    default:
      break;
  }
  layout->Passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->RowBytes = png_get_rowbytes(png, info);
}

struct PngRows {
  png_bytep First = nullptr;
  png_size_t Stride = 0;
  png_uint_32 Count = 0;
  int Passes = 1;
};

// Every pass over every row; each pass is combined into the rows before.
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

struct PngWriter {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~PngWriter() { png_destroy_write_struct(&Png, Info ? &Info : nullptr); }
};

// What the write step needs; plain data only (the step may be jumped out of).
struct PngImage {
  int Width = 0;
  int Height = 0;
  bool Palettised = false;
  const ZColor* Palette = nullptr;
  const uint8* Rows = nullptr;
  png_size_t Stride = 0;
};

void PngWriteAll(png_structp png, png_infop info, PngImage* image) {
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, png_uint_32(image->Width), png_uint_32(image->Height), 8,
               image->Palettised ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (image->Palettised) {
    png_color entries[256];
    png_byte alphas[256];
    bool opaque = true;
    for (int i = 0; i < 256; ++i) {
      entries[i].red = image->Palette[i].R;
      entries[i].green = image->Palette[i].G;
      entries[i].blue = image->Palette[i].B;
      alphas[i] = image->Palette[i].A;
      opaque = opaque && alphas[i] == 255;
    }
    png_set_PLTE(png, info, entries, 256);
    if (!opaque) png_set_tRNS(png, info, alphas, 256, nullptr);
  }
  png_write_info(png, info);
  for (int y = 0; y < image->Height; ++y)
    png_write_row(png, const_cast<png_bytep>(image->Rows + png_size_t(y) * image->Stride));
  png_write_end(png, info);
}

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
  // libpng bounds the header's size, Create the pixel count.
  const int width = int(layout.Width), height = int(layout.Height);
  if (layout.RowBytes != png_size_t(width) * (layout.Indexed ? 1 : 4)) throw ZException("", PngLoadError);

  PngRows rows;
  if (layout.Indexed) {
    // Every entry starts opaque white, as indexes past the palette's end show.
    ZPalette palette;
    for (ZColor& entry : palette.Colors) entry = ZColor(255, 255, 255, 255);
    if (layout.Palette) {
      png_colorp entries = nullptr;
      int count = 0;
      png_get_PLTE(reader.Png, reader.Info, &entries, &count);
      if (count > 256) throw ZException("", "Error loading PNG palette.");
      for (int i = 0; i < count; ++i)
        palette.Colors[i] = ZColor(entries[i].red, entries[i].green, entries[i].blue, 255);
      png_bytep alphas = nullptr;
      int alphaCount = 0;
      if (png_get_tRNS(reader.Png, reader.Info, &alphas, &alphaCount, nullptr) & PNG_INFO_tRNS) {
        for (int i = 0; i < alphaCount && i < 256; ++i) palette.Colors[i].A = alphas[i];
      }
    } else {
      for (int i = 0; i < 256; ++i) palette.Colors[i] = ZColor(uint8(i), uint8(i), uint8(i), 255);
    }
    CreatePalletized(ZVector2DT<int>(width, height), palette);
    rows.First = GetIndexes();
  } else {
    Create(ZVector2DT<int>(width, height));
    rows.First = reinterpret_cast<png_bytep>(GetPixels());
  }
  if (!rows.First) throw ZException("", PngLoadError);
  rows.Stride = layout.RowBytes;
  rows.Count = layout.Height;
  rows.Passes = layout.Passes;
  if (!RunPngStep(PngReadRows, reader.Png, reader.Info, &rows)) throw ZException("", PngLoadError);
}

void ZBitmap::SavePNG(const ZStringT<60>& path) {
  // Refused before a temporary exists; the old file is replaced only by a
  // complete picture.
  if (Size.x < 1 || Size.y < 1 || !Storage) throw ZException("", "Empty image cannot be saved to PNG.");
  ZReplacingFileStream stream(path);
  SavePNG(stream);
  stream.Commit();
}

void ZBitmap::SavePNG(ZStream& stream) {
  if (Size.x < 1 || Size.y < 1 || !Storage) throw ZException("", "Empty image cannot be saved to PNG.");
  PngWriter writer;
  writer.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!writer.Png) throw ZException("", "Could not initialize libpng.");
  writer.Info = png_create_info_struct(writer.Png);
  if (!writer.Info) throw ZException("", "Could not initialize libpng info structure.");
  PngWriteTarget target;
  target.Stream = &stream;
  png_set_write_fn(writer.Png, &target, png_user_write_data, png_user_flush_data);

  PngImage image;
  image.Width = Size.x;
  image.Height = Size.y;
  image.Palettised = IsPalletized();
  image.Palette = GetPalette();
  image.Rows = image.Palettised ? GetIndexes() : reinterpret_cast<const uint8*>(GetPixels());
  image.Stride = png_size_t(Size.x) * (image.Palettised ? 1 : 4);
  if (!RunPngStep(PngWriteAll, writer.Png, writer.Info, &image)) {
    if (target.Failed && !target.Error.GetMessage().IsEmpty()) throw target.Error;
    throw ZException("", PngLoadError);
  }
}
